// The windows of a fixed size on a screen smaller than they are (a 1600 by 1000 screen at 200%):
// each lies inside the screen's free area, and the user scrolls to every control of it and
// clicks the one that closes the window.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "reports/ReportPeriod.h"
#include "reports/RowActions.h"
#include "ui/ShownText.h"
#include "ui/UiFixture.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/OpenReportWindow.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/TwoRowReport.h"

namespace kovra::test {
namespace {

struct SmallScreenCase {
  const char* name;
  QDialog* (*show)();  // as its opener shows it
  const char* close;   // the button that closes it
  std::vector<const char*> buttons;  // named buttons the window must show
};

QDialog* ShowReportWindow() {
  EXPECT_TRUE(OpenReportWindow(1, DayPeriod("2007/09/07"), 8));
  return reportWindow;
}

QDialog* ShowExtensionWindow() {
  const ReportRow page{"1", {"/a.asp"}};
  ReportRequest request;
  request.kind = "日";
  request.start = request.end = "2007/09/07";
  request.centerId = "30";
  request.siteName = "新闻网";
  extensionReportWindow->Prepare(RegionButton(25, &page).drill, request, "2007/09/07", "Kovra 分析报表--日报表");
  extensionReportWindow->show();
  return extensionReportWindow;
}

void PrintTo(const SmallScreenCase& c, std::ostream* os) { *os << c.name; }

const SmallScreenCase kWindows[] = {
    {"ReportWindow", ShowReportWindow, "BitBtn1", {"BitBtn3", "BitBtn2", "BitBtn1"}},
    {"ExtensionWindow", ShowExtensionWindow, "BitBtn1", {"BitBtn3", "BitBtn2", "BitBtn1"}},
};

// A control the user works with, not a part of another one.
bool IsControl(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
        qobject_cast<const QComboBox*>(p) || qobject_cast<const QTextEdit*>(p))
      return false;
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// Scrolls the control into view as the user would, where the window scrolls.
void Reach(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 0, 0);
  QApplication::processEvents();
}

QString Where(const QWidget* w) {
  const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
  return QString("%1 at %2,%3 %4x%5").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class SmallScreenTest : public UiFixture, public ::testing::WithParamInterface<SmallScreenCase> {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
         " values (30,30,'新闻网','f','http://www.news.cn/','u','p',21,'htm');"
         "insert into daytotal(CENTERID,RIQI,PAGEVIEW,CYEAR,CMONTH,CDAY) values (30,'2007/09/07',5,'2007','09','07');");
    StartProgram();
    reportWindow->SetReportSource([](const ReportRequest&) { return TwoRowReport(); });
    extensionReportWindow->SetReportSource([](const ExtensionRequest&) { return TwoRowReport(); });
  }

  void TearDown() override {
    if (window_) window_->hide();
    UiFixture::TearDown();
  }

  QDialog* window_ = nullptr;
};

TEST_P(SmallScreenTest, TheWindowFitsTheScreenAndEveryControlIsReachable) {
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(free.size(), QSize(800, 500));
  window_ = GetParam().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  EXPECT_TRUE(free.contains(window_->frameGeometry())) << window_->frameGeometry().width() << "x"
                                                       << window_->frameGeometry().height();

  for (const char* name : GetParam().buttons) {
    auto* button = window_->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisibleTo(window_)) << name;
  }
  int controls = 0;
  for (QWidget* w : window_->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window_) || !IsControl(w)) continue;
    ++controls;
    Reach(w);
    const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
    EXPECT_TRUE(free.contains(onScreen)) << Where(w).toStdString();
    EXPECT_EQ(VisiblePart(w), w->rect()) << Where(w).toStdString();
  }
  EXPECT_GE(controls, 4);

  auto* close = window_->findChild<QAbstractButton*>(GetParam().close);
  Reach(close);
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_FALSE(window_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Windows, SmallScreenTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<SmallScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovra::test
