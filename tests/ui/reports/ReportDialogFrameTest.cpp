// The frame the report window and the extension report window share, driven on each window
// as the user meets it: the grey title bar drawn across the top, the hidden labels, the help
// link turning red under the mouse and blue again over the list, its click, and the closing
// by the Escape key that empties the list, a new showing that builds it again.
#include <QImage>
#include <QLabel>
#include <QTest>

#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"
#include "reports/RowActions.h"
#include "TwoRowReport.h"
#include "ui/UiFixture.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/OpenReportWindow.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportWindow.h"

namespace kovra::test {
namespace {

// One window of the frame as a test reaches it.
struct FrameWindow {
  QDialog* window;
  QLabel* title;
  QLabel* link;
  ReportList* list;
  std::function<void()> show;  // as its opener shows it
};

struct FrameCase {
  const char* name;
  int width;
  int height;
  FrameWindow (*reach)();
};

FrameWindow ReachReportWindow() {
  ReportWindow* w = reportWindow;
  return {w, w->Panel3, w->Label6, w->ListView1,
          [] { ASSERT_TRUE(OpenReportWindow(1, DayPeriod("2007/09/07"), kRegionViewsReport)); }};
}

FrameWindow ReachExtensionWindow() {
  ExtensionReportWindow* w = extensionReportWindow;
  return {w, w->Panel3, w->Label1, w->ListView1, [w] {
            const ReportRow page{"1", {"/a.asp"}};
            ReportRequest request;
            request.kind = "日";
            request.start = request.end = "2007/09/07";
            request.centerId = "30";
            request.siteName = "新闻网";
            w->Prepare(RegionButton(kPageViewReport, &page).drill, request, "2007/09/07", "Kovra 分析报表--日报表");
            w->show();
          }};
}

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const FrameCase kFrames[] = {
    {"ReportWindow", 850, 582, ReachReportWindow},
    {"ExtensionWindow", 536, 551, ReachExtensionWindow},
};

class ReportDialogFrameTest : public UiFixture, public ::testing::WithParamInterface<FrameCase> {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    Exec(std::string(kNewsSiteInsert) + ";"
         "insert into daytotal(CENTERID,RIQI,PAGEVIEW,CYEAR,CMONTH,CDAY) values (30,'2007/09/07',5,'2007','09','07');");
    StartProgram();
    reportWindow->SetReportSource([](const ReportRequest&) { return TwoRowReport(); });
    extensionReportWindow->SetReportSource([](const ExtensionRequest&) { return TwoRowReport(); });
    f = GetParam().reach();
  }

  void TearDown() override {
    if (f.window) f.window->hide();
    UiFixture::TearDown();
  }

  std::string HiddenText(const char* name) const { return f.window->findChild<QLabel*>(name)->text().toStdString(); }
  std::string LinkColour() const { return f.link->styleSheet().toStdString().substr(0, 14); }

  FrameWindow f{};
};

TEST_P(ReportDialogFrameTest, TitleBarAcrossTheTopAndHiddenLabelsByName) {
  f.show();
  EXPECT_EQ(f.window->size(), QSize(GetParam().width, GetParam().height));
  EXPECT_EQ(f.window->windowTitle().toStdString(), "Kovra 分析报表--日报表");
  EXPECT_EQ(f.title->geometry(), QRect(0, 0, GetParam().width, 32));
  EXPECT_TRUE(f.title->font().bold());
  EXPECT_EQ(f.title->font().pixelSize(), 19);
  // Drawn: a grey field at the bar's corners, white letters of the title in between.
  const QImage bar = f.title->grab().toImage();
  EXPECT_EQ(bar.pixelColor(1, 1), QColor(128, 128, 128));
  EXPECT_EQ(bar.pixelColor(bar.width() - 2, bar.height() - 2), QColor(128, 128, 128));
  bool white = false;
  for (int x = 0; x < bar.width() && !white; ++x)
    for (int y = 0; y < bar.height() && !white; ++y) white = bar.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_TRUE(white);

  for (const char* name : {"bblx", "bbmc", "ksrq", "jsrq", "bbindex", "wzym"}) {
    auto* label = f.window->findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_FALSE(label->isVisibleTo(f.window)) << name;
  }
  EXPECT_EQ(HiddenText("bblx"), "日");
  EXPECT_EQ(HiddenText("ksrq"), "2007/09/07");
  EXPECT_EQ(HiddenText("wzym"), "30");
}

TEST_P(ReportDialogFrameTest, TheHelpLinkTurnsRedUnderTheMouseAndOpensTheHelpPage) {
  f.show();
  // The mouse reaches only a window on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window));
  EXPECT_EQ(f.link->text().toStdString(), "点击这里查看报表数据项说明");
  EXPECT_EQ(f.link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(LinkColour(), "color: #0000ff");
  QTest::mouseMove(f.link, f.link->rect().center());
  EXPECT_EQ(LinkColour(), "color: #ff0000");
  QTest::mouseMove(f.list->viewport(), f.list->viewport()->rect().center());
  EXPECT_EQ(LinkColour(), "color: #0000ff");
  QTest::mouseMove(f.link, f.link->rect().center());
  QTest::mouseMove(f.window, QPoint(f.window->width() - 2, f.window->height() / 2));
  EXPECT_EQ(LinkColour(), "color: #0000ff");

  // A click beside the link opens nothing; on it, the help page.
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.list->viewport()->rect().center());
  EXPECT_TRUE(RecordedServices().opened.empty());
  QTest::mouseClick(f.link, Qt::LeftButton, {}, f.link->rect().center());
  EXPECT_EQ(RecordedServices().opened, std::vector<std::string>{"file://" + Home() + "help/index.html#reportitems"});
}

TEST_P(ReportDialogFrameTest, EscapeEmptiesTheListAndTheNextShowingBuildsItAgain) {
  f.show();
  EXPECT_EQ(f.list->RowCount(), 2);
  QTest::keyClick(f.window, Qt::Key_Escape);
  EXPECT_FALSE(f.window->isVisible());
  EXPECT_EQ(f.list->RowCount(), 0);
  EXPECT_EQ(f.list->ColumnCount(), 0);
  f.show();
  EXPECT_EQ(f.list->RowCount(), 2);
  EXPECT_GT(f.list->ColumnCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, ReportDialogFrameTest, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovra::test
