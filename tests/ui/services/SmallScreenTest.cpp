// The windows on a laptop's screen at 200%, smaller than the windows are made for: each lies
// inside the screen's free area, and the user scrolls to every control of it and clicks the
// one that closes the window; a window scrolled and closed opens again at its top left.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "reports/ReportPeriod.h"
#include "reports/RowActions.h"
#include "sites/SiteFolders.h"
#include "ui/ShownText.h"
#include "ui/UiFixture.h"
#include "ui/analysis/LogSourceDialog.h"
#include "ui/ftp/LogDownloadWindow.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/MainWindow.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/OpenReportWindow.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/SummaryWindow.h"
#include "ui/reports/TwoRowReport.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

struct SmallScreenCase {
  const char* name;
  QWidget* (*show)();           // as its opener shows it
  QAbstractButton* (*close)();  // the button that closes it
  int controls = 4;             // how many controls it shows at least
};

QWidget* ShowReportWindow() {
  EXPECT_TRUE(OpenReportWindow(1, DayPeriod("2007/09/07"), 8));
  return reportWindow;
}

QWidget* ShowExtensionWindow() {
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

QWidget* ShowSummaryWindow() {
  summaryWindow->bbindex->setText("1");
  summaryWindow->show();
  return summaryWindow;
}

QWidget* ShowLogSourceDialog() {
  QStringList sites;
  for (int i = 0; i < Part<QComboBox>("ComboBox7")->count(); ++i) sites << Part<QComboBox>("ComboBox7")->itemText(i);
  const std::string folder = SiteLogFolder(currentCenterId, currentSiteName);
  MakeFolders(folder);
  logSourceDialog->Prepare(folder, sites, Part<QComboBox>("ComboBox7")->currentIndex());
  logSourceDialog->show();
  return logSourceDialog;
}

// A download into the log folder of a site named with 69 characters, a path wider than the
// screen, from a server that takes the connection and never answers: the download stays at
// its start, where "终止" is the way out.
QWidget* ShowDownloadWindow() {
  auto* silent = new QTcpServer(logDownloadWindow);
  EXPECT_TRUE(silent->listen(QHostAddress::LocalHost));
  const std::string site = QString("新闻网").repeated(23).toStdString();
  currentFtpLog = ftplog{"127.0.0.1", "u", "p", silent->serverPort(), "", 0, "/logs", "ex261102.log",
                         LogFolderOf(site) + "/ex261102.log"};
  logDownloadWindow->show();
  EXPECT_TRUE(QTest::qWaitFor([] { return logDownloadWindow->stop->isVisible(); }, 5000));
  // The whole path, over as many lines as it takes.
  const QTextEdit* path = logDownloadWindow->localdir;
  EXPECT_EQ(path->toPlainText().toStdString(), currentFtpLog.localFile);
  EXPECT_EQ(path->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(path->horizontalScrollBar()->maximum(), 0);
  return logDownloadWindow;
}

QWidget* ShowMainWindow() {
  mainWindow->show();
  return mainWindow;
}

void PrintTo(const SmallScreenCase& c, std::ostream* os) { *os << c.name; }

const SmallScreenCase kWindows[] = {
    {"MainWindow", ShowMainWindow, []() -> QAbstractButton* { return Part<QPushButton>("Btn_Exit"); }},
    {"ReportWindow", ShowReportWindow, []() -> QAbstractButton* { return reportWindow->BitBtn1; }},
    {"ExtensionWindow", ShowExtensionWindow, []() -> QAbstractButton* { return extensionReportWindow->BitBtn1; }},
    {"SummaryWindow", ShowSummaryWindow, []() -> QAbstractButton* { return summaryWindow->BitBtn1; }},
    {"LogSourceDialog", ShowLogSourceDialog, []() -> QAbstractButton* { return logSourceDialog->BitBtn1; }},
    {"LogDownloadWindow", ShowDownloadWindow, []() -> QAbstractButton* { return logDownloadWindow->stop; }, 2},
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
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      // The whole control, not only its text cursor as the area's own call would.
      const QPoint centre = w->mapTo(area->widget(), w->rect().center());
      area->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1, w->height() / 2 + 1);
    }
  QApplication::processEvents();
}

QString Where(const QWidget* w) {
  const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
  const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
  return QString("%1 at %2,%3 %4x%5").arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class SmallScreenTest : public UiFixture, public ::testing::WithParamInterface<SmallScreenCase> {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    Exec(std::string(kNewsSiteInsert) + ";"
         "insert into daytotal(CENTERID,RIQI,PAGEVIEW,CYEAR,CMONTH,CDAY) values (30,'2007/09/07',5,'2007','09','07');");
    StartProgram();
    reportWindow->SetReportSource([](const ReportRequest&) { return TwoRowReport(); });
    extensionReportWindow->SetReportSource([](const ExtensionRequest&) { return TwoRowReport(); });
  }

  void TearDown() override {
    if (window_) window_->hide();
    UiFixture::TearDown();
  }

  QWidget* window_ = nullptr;
};

TEST_P(SmallScreenTest, TheWindowFitsTheScreenAndEveryControlIsReachable) {
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_LE(free.width(), 800);
  ASSERT_LE(free.height(), 500);
  window_ = GetParam().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  EXPECT_TRUE(free.contains(window_->frameGeometry())) << window_->frameGeometry().width() << "x"
                                                       << window_->frameGeometry().height();

  // Every page of every tab as the user opens it by its tab.
  std::vector<std::pair<QTabBar*, int>> pages{{nullptr, 0}};
  for (QTabBar* bar : window_->findChildren<QTabBar*>())
    for (int i = 0; i < bar->count(); ++i) pages.emplace_back(bar, i);
  int controls = 0;
  for (const auto& [bar, index] : pages) {
    if (bar) {
      Reach(bar);
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
      ASSERT_EQ(bar->currentIndex(), index) << bar->tabText(index).toStdString();
    }
    for (QWidget* w : window_->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(window_) || !IsControl(w)) continue;
      ++controls;
      Reach(w);
      const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
      EXPECT_TRUE(free.contains(onScreen)) << Where(w).toStdString();
      EXPECT_EQ(VisiblePart(w), w->rect()) << Where(w).toStdString();
    }
  }
  EXPECT_GE(controls, GetParam().controls);

  QAbstractButton* close = GetParam().close();
  Reach(close);
  boxAnswer = [](const BoxRequest&) { return int(kBoxYes); };  // the main window asks first
  QTest::mouseClick(close, Qt::LeftButton);
  // A download ends once its connection is closed.
  EXPECT_TRUE(WaitFor([&] { return !window_->isVisible(); }, 10000));
}

// The report window closed where the user had scrolled to "退出" opens again at its top left:
// the title bar drawn in the window's corner, and the keys on a control the user sees.
TEST_F(SmallScreenTest, AScrolledWindowOpensAgainAtItsTopLeft) {
  window_ = ShowReportWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  QAbstractButton* close = reportWindow->BitBtn1;
  Reach(close);
  const QPoint corner = reportWindow->Panel3->mapTo(window_, QPoint(0, 0));
  ASSERT_NE(corner, QPoint(0, 0)) << "the window does not scroll";
  QTest::mouseClick(close, Qt::LeftButton);
  ASSERT_FALSE(window_->isVisible());

  window_ = ShowReportWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  QApplication::processEvents();
  EXPECT_EQ(reportWindow->Panel3->mapTo(window_, QPoint(0, 0)), QPoint(0, 0));
  const QImage shown = window_->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(2, 2)), QColor(128, 128, 128)) << "the title bar's grey";
  EXPECT_EQ(VisiblePart(reportWindow->TreeView1).topLeft(), QPoint(0, 0));
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(VisiblePart(focus), focus->rect()) << Where(focus).toStdString();
}

// The help link of a scrolled report window still turns red under the mouse and blue again
// over the window's background, here the strip left of the button bar.
TEST_F(SmallScreenTest, TheHelpLinkTurnsBlueAgainOverTheScrolledBackground) {
  window_ = ShowReportWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  QLabel* link = reportWindow->Label6;
  Reach(link);
  QTest::mouseMove(link, link->rect().center());
  EXPECT_EQ(link->styleSheet().left(14).toStdString(), "color: #ff0000");
  const QPoint background = link->mapTo(window_, QPoint(-link->x() - 2, link->height() / 2));
  ASSERT_TRUE(window_->rect().contains(background));
  QTest::mouseMove(window_, background);
  EXPECT_EQ(link->styleSheet().left(14).toStdString(), "color: #0000ff");
}

INSTANTIATE_TEST_SUITE_P(Windows, SmallScreenTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<SmallScreenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kovra::test
