// The report window offscreen: opening, date lists, confirming a period, the site switch,
// the layout from the catalog and the application of a built table. A fake report source
// stands for the builders and records every request.
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMetaObject>
#include <QCursor>
#include <fstream>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "TwoRowReport.h"
#include "engine/HandOff.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportFiles.h"
#include "reports/ReportPeriod.h"
#include "reports/HtmlExport.h"
#include "reports/chart/ChartRenderer.h"
#include "ui/ShownText.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/ReportTreeView.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/PathView.h"
#include "ui/reports/ReportList.h"
#include "ui/UiFixture.h"
#include "ui/reports/ListHeader.h"
#include "ui/reports/OpenReportWindow.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/MainWindow.h"
#include "ui/WindowPart.h"

// jemalloc's control interface, when the test is linked with it.
extern "C" int mallctl(const char* name, void* oldp, std::size_t* oldlenp, void* newp, std::size_t newlen)
    __attribute__((weak));

namespace kovra::test {
namespace {

std::vector<std::string> Items(const QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

std::vector<std::string> Headers(const ReportList* list) {
  std::vector<std::string> headers;
  for (int c = 0; c < list->ColumnCount(); ++c)
    headers.push_back(list->Captions()[static_cast<std::size_t>(c)] + " " + std::to_string(list->columnWidth(c)));
  return headers;
}

std::string T(const QLabel* label) { return label->text().toStdString(); }

// The labels a confirmation writes.
struct Labels {
  std::string caption, bblx, ksrq, jsrq, nn;
  bool operator==(const Labels&) const = default;
};
void PrintTo(const Labels& l, std::ostream* os) { *os << l.caption << "|" << l.bblx << "|" << l.ksrq << "|" << l.jsrq << "|" << l.nn; }

// Sites by position of the site combo: 0 Demo网站 (no days), 1 新闻网 (30), 2 商城 (70), 3 空站 (80, no days).
class ReportWindowTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
         " values (30,30,'新闻网','f','http://www.news.cn/','u','p',21,'htm'),"
         " (70,70,'商城','f','http://www.shop.cn/','u','p',21,'htm'),"
         " (80,80,'空站','f','http://www.none.cn/','u','p',21,'htm');");
    for (const char* day : {"2006/12/05", "2007/02/10", "2007/08/30", "2007/09/01", "2007/09/07"}) AddDay(30, day, 5);
    AddDay(30, "2007/09/10", 0);  // a row without page views is no analysed day
    AddDay(70, "2007/09/07", 4);
    AddDay(70, "2008/01/02", 9);
    AddDay(70, "2008/01/15", 9);
    AddDay(80, "2008/01/20", 0);
    StartProgram();
    w = reportWindow;
    w->SetReportSource([this](const ReportRequest& r) {
      requests.push_back(r);
      return TwoRowReport();
    });
  }

  void TearDown() override {
    if (w) w->hide();
    UiFixture::TearDown();
  }

  void AddDay(int site, const std::string& day, int pageviews) {
    Exec("insert into daytotal(CENTERID,RIQI,PAGEVIEW,CYEAR,CMONTH,CDAY) values (" + std::to_string(site) + ",'" +
         day + "'," + std::to_string(pageviews) + ",'" + day.substr(0, 4) + "','" + day.substr(5, 2) + "','" +
         day.substr(8, 2) + "')");
  }

  void Open(int sitePosition, const ReportPeriod& period, int index) {
    ASSERT_TRUE(OpenReportWindow(sitePosition, period, index));
  }

  Labels Shown() const {
    return {w->windowTitle().toStdString(), T(w->bblx), T(w->ksrq), T(w->jsrq), T(w->nn)};
  }

  void PickSite(int position) {
    w->ComboBox7->setCurrentIndex(position);
    w->ComboBox7Change();
  }

  void ChooseKind(int position) {
    w->ComboBox1->setCurrentIndex(position);
    w->ComboBox1Click();
  }

  // Clicks "查询" on a report whose table brings a notice; probe's values go to whileBuilt as
  // the table is built and to atBoxes whenever a box waits (this click's and any later).
  template <typename Probe, typename Value>
  void QueryWithNotice(Probe probe, std::vector<Value>& whileBuilt, std::vector<Value>& atBoxes) {
    w->SetReportSource([probe, &whileBuilt](const ReportRequest&) {
      whileBuilt.push_back(probe());
      ReportTable t = TwoRowReport();
      t.notices = {{"当前时间段首页浏览数为0", "Kovra 提示...", BoxIcon::Information}};
      return t;
    });
    boxAnswer = [probe, &atBoxes](const BoxRequest&) {
      atBoxes.push_back(probe());
      return int(kBoxOk);
    };
    Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
    whileBuilt.clear();
    atBoxes.clear();
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
  }

  ReportWindow* w = nullptr;
  std::vector<ReportRequest> requests;
};

TEST_F(ReportWindowTest, OpeningLaysOutAndBuildsTheReportExactlyOnce) {
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  ASSERT_EQ(requests.size(), 1u);
  const ReportRequest& r = requests[0];
  EXPECT_EQ(r.kind, "日");
  EXPECT_EQ(r.start, "2007/09/07");
  EXPECT_EQ(r.end, "2007/09/07");
  EXPECT_EQ(r.centerId, "30");
  EXPECT_EQ(r.index, kRegionViewsReport);
  EXPECT_EQ(r.reportFolder, Home() + "Report/新闻网_Report");
  EXPECT_TRUE(std::filesystem::is_directory(r.reportFolder));

  EXPECT_EQ(ReportIndexOf(w->TreeView1->currentItem()), kRegionViewsReport);
  EXPECT_EQ(T(w->Panel3), "《浏览数地区分析》");
  EXPECT_EQ(Headers(w->ListView1), (std::vector<std::string>{"排行 40", "地区 170", "浏览数 100", "占总浏览数% 100"}));
  EXPECT_EQ(w->RichEdit1->toPlainText().toStdString(),
            "    “浏览数地区分析”：按照浏览数从大到小的降幂排列给出网站在不同地区的访问情况。");
  ASSERT_EQ(w->ListView1->RowCount(), 2);
  EXPECT_EQ(w->ListView1->Text(1, 1).toStdString(), "上海");
  EXPECT_EQ(T(w->jlzs), "2");
  EXPECT_FALSE(w->Panel5->isHidden());
  EXPECT_TRUE(w->GroupBox4->isHidden());
  EXPECT_EQ(w->StatusText(), "操作提示：选择报表名称查看对应的分析数据...");
  EXPECT_EQ(Items(w->ComboBox7), (std::vector<std::string>{"Demo网站", "新闻网", "商城", "空站"}));

  // Closing empties the list of rows and columns; reopening on the same node builds once more.
  w->BitBtn1Click();
  EXPECT_EQ(w->ListView1->RowCount(), 0);
  EXPECT_EQ(w->ListView1->ColumnCount(), 0);
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(w->ListView1->ColumnCount(), 4);
}

TEST_F(ReportWindowTest, TheQueryButtonOfTheMainWindowOpensTheWindow) {
  modals["ReportWindow"] = [this](QDialog& d) {
    d.show();
    d.hide();
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(mainWindow->SwitchSite(1));
  mainWindow->Query().LoadDateCombos();
  Part<QTreeWidget>("TreeView1")->setCurrentItem(ReportTreeNode(Part<QTreeWidget>("TreeView1"), kHourTrafficReport));
  mainWindow->Query().SpeedButton4Click();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].index, kHourTrafficReport);
  EXPECT_EQ(requests[0].kind, "月");
  EXPECT_EQ(requests[0].start, "2007/09/01");
  EXPECT_EQ(requests[0].end, "2007/09/31");
  EXPECT_EQ(T(w->Panel3), "《流量时段分析》");
}

TEST_F(ReportWindowTest, TheDateListsHoldTheDaysWithPageViews) {
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  EXPECT_EQ(Items(w->ComboBox2), (std::vector<std::string>{"2006", "2007"}));
  EXPECT_EQ(Items(w->ComboBox3), (std::vector<std::string>{"02", "08", "09"}));
  EXPECT_EQ(Items(w->ComboBox4), (std::vector<std::string>{"01", "07"}));  // not the 10th: no page views
  EXPECT_EQ(w->ComboBox4->currentText().toStdString(), "07");
  EXPECT_EQ(w->DateTimePicker2->date(), QDate::currentDate().addDays(-1));
  EXPECT_FALSE(w->ComboBox4->isHidden());
  EXPECT_TRUE(w->DateTimePicker2->isHidden());

  w->ComboBox2->setCurrentIndex(0);
  w->ComboBox2Change();
  EXPECT_EQ(Items(w->ComboBox3), (std::vector<std::string>{"12"}));
  EXPECT_EQ(Items(w->ComboBox4), (std::vector<std::string>{"05"}));
  w->ComboBox2->setCurrentIndex(1);
  w->ComboBox2Change();
  w->ComboBox3->setCurrentIndex(0);
  w->ComboBox3Change();
  EXPECT_EQ(Items(w->ComboBox4), (std::vector<std::string>{"10"}));
  EXPECT_EQ(requests.size(), 1u);  // the lists change no label and build nothing
}

std::string Current(const QComboBox* combo) { return combo->currentText().toStdString(); }

// The main window opens the window on a day or month that need not be the newest: the lists
// show that date, and "确定" pressed as they stand shows the same date's report again.
TEST_F(ReportWindowTest, TheDateListsShowTheReportsOwnDayOrMonth) {
  w->SetReportSource([this](const ReportRequest& r) {
    requests.push_back(r);
    ReportTable t;
    t.built = true;
    t.AddRow("1", {r.start, r.end, "100.00"});
    t.jlzs = "1";
    return t;
  });
  struct Case {
    ReportPeriod period;
    std::string year, month, day;  // the lists' current texts; the day list's only for a day
    std::vector<std::string> days;
  };
  const Case cases[] = {
      {DayPeriod("2007/02/10"), "2007", "02", "10", {"10"}},
      {DayPeriod("2007/08/30"), "2007", "08", "30", {"30"}},
      {DayPeriod("2006/12/05"), "2006", "12", "05", {"05"}},
      {MonthPeriod("2006", "12"), "2006", "12", "", {"05"}},
      {MonthPeriod("2007", "08"), "2007", "08", "", {"30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period.shown);
    Open(1, c.period, kRegionViewsReport);
    // The lists keep every analysed year and month.
    EXPECT_EQ(Items(w->ComboBox2), (std::vector<std::string>{"2006", "2007"}));
    EXPECT_EQ(Items(w->ComboBox4), c.days);
    const auto atReportDate = [&] {
      EXPECT_EQ(Current(w->ComboBox2), c.year);
      EXPECT_EQ(Current(w->ComboBox3), c.month);
      if (!c.day.empty()) {
        EXPECT_EQ(Current(w->ComboBox4), c.day);
      }
    };
    atReportDate();
    requests.clear();
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].start, c.period.start);
    EXPECT_EQ(Shown(), (Labels{c.period.caption, c.period.kind, c.period.start, c.period.end, c.period.shown}));
    ASSERT_EQ(w->ListView1->RowCount(), 1);
    EXPECT_EQ(w->ListView1->Text(0, 1).toStdString(), c.period.start);
    atReportDate();
    w->hide();
  }

  // The site switch keeps the date where the new site has it: its lists show that date.
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  PickSite(2);
  EXPECT_EQ(Items(w->ComboBox2), (std::vector<std::string>{"2007", "2008"}));
  EXPECT_EQ(Current(w->ComboBox2) + "/" + Current(w->ComboBox3) + "/" + Current(w->ComboBox4), "2007/09/07");

  // A day the lists do not hold (no page views) leaves them at the newest day.
  Open(1, DayPeriod("2007/09/10"), kRegionViewsReport);
  EXPECT_EQ(Current(w->ComboBox2) + "/" + Current(w->ComboBox3) + "/" + Current(w->ComboBox4), "2007/09/07");
}

struct Confirm {
  const char* name;
  int kind;  // ComboBox1 position
  int year, month, day;  // list positions; -1 leaves the list empty
  QDate start, end;
  std::string refusal;
  Labels labels;
};

TEST_F(ReportWindowTest, ConfirmingTheDatesRefusesOrWritesTheLabels) {
  const Labels before{"Kovra 分析报表--日报表", "日", "2007/09/07", "2007/09/07", "2007/09/07"};
  const std::vector<Confirm> cases = {
      {"day", 0, 1, 0, 0, {}, {}, "", {"Kovra 分析报表--日报表", "日", "2007/02/10", "2007/02/10", "2007/02/10"}},
      {"month", 1, 1, 0, -1, {}, {}, "", {"Kovra 分析报表--月报表", "月", "2007/02/01", "2007/02/31", "2007年02月"}},
      {"period", 2, -1, -1, -1, QDate(2007, 9, 1), QDate(2007, 9, 1), "",
       {"Kovra 分析报表--任意时间段报表", "任意时间段", "2007/09/01", "2007/09/01", "2007/09/01--2007/09/01"}},
      {"day without a day", 0, 1, 0, -2, {}, {}, "查询日期不正确！...", before},
      {"month without a month", 1, 1, -2, -2, {}, {}, "查询日期不正确！...", before},
      {"period ending before it starts", 2, -1, -1, -1, QDate(2007, 9, 2), QDate(2007, 9, 1),
       "结束日期不能早于开始日期！...", before},
  };
  for (const Confirm& c : cases) {
    SCOPED_TRACE(c.name);
    Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
    RecordedServices().boxes.clear();
    requests.clear();
    ChooseKind(c.kind);
    if (c.year >= 0) {
      w->ComboBox2->setCurrentIndex(c.year);
      w->ComboBox2Change();
    }
    if (c.month >= 0) {
      w->ComboBox3->setCurrentIndex(c.month);
      w->ComboBox3Change();
    }
    if (c.month == -2) w->ComboBox3->clear();
    if (c.day == -2) w->ComboBox4->clear();
    if (c.start.isValid()) {
      w->DateTimePicker2->setDate(c.start);
      w->DateTimePicker5->setDate(c.end);
    }
    w->SpeedButton1Click();
    EXPECT_EQ(Shown(), c.labels);
    if (c.refusal.empty()) {
      EXPECT_TRUE(Boxes().empty());
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].start, c.labels.ksrq);
    } else {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].text, c.refusal);
      EXPECT_EQ(Boxes()[0].caption, "错误");
      EXPECT_EQ(Boxes()[0].icon, BoxIcon::Information);
      EXPECT_TRUE(requests.empty());
    }
    w->hide();
  }
}

TEST_F(ReportWindowTest, ASiteWithoutDaysLeavesTheListsEmptyAndRefusesDayAndMonth) {
  Open(0, DayPeriod("2007/09/07"), kRegionViewsReport);
  ASSERT_EQ(requests.size(), 1u);  // the report is built all the same, for the labels' dates
  EXPECT_EQ(requests[0].centerId, "0");
  for (QComboBox* c : {w->ComboBox2, w->ComboBox3, w->ComboBox4}) EXPECT_EQ(c->count(), 0);
  w->SpeedButton1Click();
  ChooseKind(1);
  w->SpeedButton1Click();
  ASSERT_EQ(Boxes().size(), 2u);
  for (const BoxRequest& b : Boxes()) EXPECT_EQ(b.text, "查询日期不正确！...");
}

TEST_F(ReportWindowTest, AMonthReportSwitchedToAPeriodTakesTheMonthsRealDays) {
  Open(1, MonthPeriod("2007", "02"), kRegionViewsReport);
  ChooseKind(2);  // the labels hold 2007/02/01 .. 2007/02/31
  EXPECT_EQ(w->DateTimePicker2->date(), QDate(2007, 2, 1));
  EXPECT_EQ(w->DateTimePicker5->date(), QDate(2007, 2, 28));
  EXPECT_FALSE(w->DateTimePicker2->isHidden());
  EXPECT_TRUE(w->ComboBox2->isHidden());
  EXPECT_EQ(T(w->Label2), "开始日期：");
  w->SpeedButton1Click();
  EXPECT_EQ(Shown(), (Labels{"Kovra 分析报表--任意时间段报表", "任意时间段", "2007/02/01", "2007/02/28",
                             "2007/02/01--2007/02/28"}));
  ChooseKind(1);
  EXPECT_TRUE(w->ComboBox4->isHidden());
  EXPECT_FALSE(w->ComboBox3->isHidden());
  EXPECT_EQ(T(w->Label2), "报表日期：");
}

TEST_F(ReportWindowTest, ATrendReportIsNoDayReport) {
  Open(1, MonthPeriod("2007", "09"), kVisitorsTrendReport);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(T(w->Panel3), "《用户数趋势分析》");
  const Labels month = Shown();
  ChooseKind(0);
  w->SpeedButton1Click();
  EXPECT_TRUE(HasBox("趋势分析没有日报表！..."));
  EXPECT_EQ(Boxes().back().caption, "错误");
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(T(w->bbindex), std::to_string(kVisitorsTrendReport));
  EXPECT_EQ(Shown(), month);
  EXPECT_EQ(w->ListView1->RowCount(), 2);

  // A day report: choosing a trend report in the tree is refused too; the report in view
  // stays the current one.
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  requests.clear();
  RecordedServices().boxes.clear();
  w->TreeView1->setCurrentItem(ReportTreeNode(w->TreeView1, kViewTimeTrendReport));
  EXPECT_TRUE(HasBox("趋势分析没有日报表！..."));
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(T(w->Panel3), "《浏览数地区分析》");
  EXPECT_EQ(T(w->bbindex), std::to_string(kRegionViewsReport));
  EXPECT_EQ(T(w->bb), "浏览数地区分析");
  EXPECT_EQ(w->reportIndex, kRegionViewsReport);
  EXPECT_EQ(ReportIndexOf(w->TreeView1->currentItem()), kRegionViewsReport);
  w->SpeedButton1Click();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].index, kRegionViewsReport);
}

TEST_F(ReportWindowTest, ACategoryShowsItsIntroductionWithABlueHeading) {
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  requests.clear();
  w->TreeView1->setCurrentItem(ReportTreeNode(w->TreeView1, kVisitorsCategory));
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(T(w->bb), "用户数分析");
  EXPECT_EQ(w->reportIndex, kRegionViewsReport);
  EXPECT_EQ(w->ListView1->RowCount(), 2);
  EXPECT_EQ(T(w->Panel3), "《浏览数地区分析》");
  // Blue exactly from “ through ：, by characters; red before and after.
  const QString text = w->RichEdit1->toPlainText();
  EXPECT_TRUE(text.startsWith("    “用户数分析”：给出网站"));
  QTextCursor cursor(w->RichEdit1->document());
  auto colourAt = [&](int position) {
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
  };
  const int open = text.indexOf("“"), colon = text.indexOf("：");
  EXPECT_EQ(colourAt(open - 1), QColor(255, 0, 0));
  EXPECT_EQ(colourAt(open), QColor(0, 0, 255));
  EXPECT_EQ(colourAt(colon), QColor(0, 0, 255));
  EXPECT_EQ(colourAt(colon + 1), QColor(255, 0, 0));
}

TEST_F(ReportWindowTest, SiteSwitchToASiteWithoutDataRestoresThePreviousSite) {
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  requests.clear();
  PickSite(3);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "所选择网站目前还没有任何分析数据...");
  EXPECT_EQ(Boxes()[0].caption, "Kovra提示信息");
  EXPECT_EQ(w->ComboBox7->currentIndex(), 1);
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->currentIndex(), 1);
  EXPECT_EQ(currentCenterId, "30");
  EXPECT_EQ(T(w->wzym), "30");
  EXPECT_TRUE(requests.empty());
}

TEST_F(ReportWindowTest, SiteSwitchWithDataForTheDayBuildsTheSameReport) {
  Open(1, DayPeriod("2007/09/07"), kPageViewReport);
  requests.clear();
  PickSite(2);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].centerId, "70");
  EXPECT_EQ(requests[0].start, "2007/09/07");
  EXPECT_EQ(requests[0].index, kPageViewReport);
  EXPECT_EQ(T(w->wz), "商城");
  EXPECT_EQ(T(w->wzym), "70");
  EXPECT_EQ(currentCenterId, "70");
  EXPECT_TRUE(std::filesystem::is_directory(Home() + "Report/商城_Report"));
  EXPECT_EQ(Items(w->ComboBox2), (std::vector<std::string>{"2007", "2008"}));
  EXPECT_EQ(T(w->Panel3), "《网页浏览数分析》");
}

TEST_F(ReportWindowTest, SiteSwitchWithoutDataForTheDayAsksForTheLatestDay) {
  Open(1, DayPeriod("2007/09/01"), kRegionViewsReport);
  requests.clear();
  boxAnswer = [](const BoxRequest&) { return int(kBoxNo); };
  PickSite(2);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "所选择网站2007/09/01没有分析数据，是否查看最新日期的分析数据？");
  EXPECT_EQ(Boxes()[0].icon, BoxIcon::Question);
  EXPECT_EQ(Boxes()[0].buttons, kBoxYes | kBoxNo);
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(currentCenterId, "30");
  EXPECT_EQ(w->ComboBox7->currentIndex(), 1);

  boxAnswer = nullptr;  // Yes
  PickSite(2);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].centerId, "70");
  EXPECT_EQ(Shown(), (Labels{"Kovra 分析报表--日报表", "日", "2008/01/15", "2008/01/15", "2008/01/15"}));
}

TEST_F(ReportWindowTest, SiteSwitchOfAPeriodAnsweredYesMovesBothPickersToTheLatestDay) {
  Open(1, RangePeriod("2007/08/01", "2007/08/31"), kRegionViewsReport);
  requests.clear();
  PickSite(2);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "所选择网站在2007/08/01到2007/08/31没有分析数据，是否查看最新日期的分析数据？");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Shown(), (Labels{"Kovra 分析报表--任意时间段报表", "任意时间段", "2008/01/15", "2008/01/15",
                             "2008/01/15--2008/01/15"}));

  // A month without data of the new site moves to its latest month.
  Open(1, MonthPeriod("2007", "02"), kRegionViewsReport);
  requests.clear();
  PickSite(2);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Shown(), (Labels{"Kovra 分析报表--月报表", "月", "2008/01/01", "2008/01/31", "2008年01月"}));
}

TEST_F(ReportWindowTest, TheLayoutFollowsTheReport) {
  Open(1, DayPeriod("2007/09/07"), kPageViewReport);
  EXPECT_FALSE(w->BitBtn11->isHidden());
  EXPECT_EQ(w->BitBtn11->x(), 167);
  EXPECT_EQ(w->BitBtn1->x(), 747);
  EXPECT_FALSE(w->BitBtn9->isHidden());
  EXPECT_EQ(w->BitBtn4->text().toStdString(), "网页地区");
  EXPECT_TRUE(w->N9->isVisible());
  EXPECT_TRUE(w->N11->isVisible());

  auto choose = [this](int index) { w->TreeView1->setCurrentItem(ReportTreeNode(w->TreeView1, index)); };
  choose(29);
  EXPECT_EQ(w->BitBtn7->text().toStdString(), "显示进入网页");
  EXPECT_EQ(w->BitBtn11->x(), 321);
  EXPECT_EQ(w->BitBtn1->x(), 749);
  EXPECT_TRUE(w->BitBtn9->isHidden());
  choose(4);
  EXPECT_EQ(w->BitBtn7->text().toStdString(), "显示访问网页");
  EXPECT_EQ(w->BitBtn8->text().toStdString(), "显示来源URL");
  EXPECT_FALSE(w->BitBtn8->isHidden());
  EXPECT_EQ(w->BitBtn11->x(), 206);
  EXPECT_FALSE(w->GroupBox5->isHidden());
  EXPECT_FALSE(w->Panel6->isHidden());
  EXPECT_TRUE(w->Panel5->isHidden());
  EXPECT_EQ(w->ListView1->y(), 130);
  EXPECT_EQ(w->ListView1->height(), 300);
  choose(3);
  EXPECT_FALSE(w->BitBtn6->isHidden());
  EXPECT_TRUE(w->BitBtn11->isHidden());
  EXPECT_TRUE(w->BitBtn7->isHidden());
  EXPECT_TRUE(w->N6->isVisible());
  choose(8);
  for (QPushButton* b : {w->BitBtn4, w->BitBtn5, w->BitBtn6}) EXPECT_TRUE(b->isHidden());
  for (QAction* a : {w->N4, w->N5, w->N6}) EXPECT_FALSE(a->isVisible());
  choose(1);
  EXPECT_FALSE(w->GroupBox4->isHidden());
  EXPECT_EQ(w->RichEdit2->toPlainText().toStdString(), "    单击选择具体统计项目查看统计项说明");
  EXPECT_EQ(w->ListView1->y(), 134);
  EXPECT_TRUE(w->Panel5->isHidden());

  // The raw records' filters are emptied whenever report 4 is laid out.
  choose(4);
  w->Edit3->setText("10.0.");
  w->ComboBox1->setCurrentIndex(0);
  w->SpeedButton1Click();
  EXPECT_EQ(w->Edit3->text().toStdString(), "");
}

TEST_F(ReportWindowTest, ABuiltTableReachesTheListTheLabelsAndTheChart) {
  w->SetReportSource([](const ReportRequest&) {
    ReportTable t;
    t.built = true;
    t.AddRow("首页浏览数", {"10", "8", "2", "25.00"});
    t.jlzs = "1";
    t.captionOverrides = {{1, "2007/09/07"}};
    t.labels = {{"dqy", "3"}, {"zys", "7"}};
    ChartRequest chart;
    chart.labels = {"北京", "上海"};
    chart.values = {12, 8};
    chart.title = "浏览数地区前十名";
    chart.stem = "dayregion";
    t.chart = chart;
    t.notices = {{"当前时间段首页浏览数为0", "Kovra 提示...", BoxIcon::Information}};
    return t;
  });
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  EXPECT_EQ(w->ListView1->Captions()[1], "2007/09/07");
  EXPECT_EQ(w->ListView1->Text(0, 0).toStdString(), "首页浏览数");
  EXPECT_EQ(w->ListView1->Text(0, 3).toStdString(), "2");
  EXPECT_EQ(T(w->jlzs), "1");
  EXPECT_EQ(T(w->dqy), "3");
  EXPECT_EQ(T(w->zys), "7");
  EXPECT_EQ(w->reportJpegPath, Home() + "Report/新闻网_Report/dayregion.jpg");
  EXPECT_TRUE(std::filesystem::exists(w->reportJpegPath));
  EXPECT_FALSE(w->Image1->pixmap().isNull());
  EXPECT_TRUE(HasBox("当前时间段首页浏览数为0"));
  EXPECT_EQ(w->ShownTable().ShownColumns(),
            (std::vector<std::string>{"排行", "2007/09/07", "浏览数", "占总浏览数%"}));
}

// A year's report holds the window's thread for a while: the wait cursor shows while it is
// built, and is gone again when the list is shown and before a box is.
TEST_F(ReportWindowTest, TheWaitCursorShowsWhileTheReportIsBuiltAndNotOverItsBoxes) {
  auto cursorNow = [] {
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
  };
  std::vector<Qt::CursorShape> whileBuilt, atBoxes;
  QueryWithNotice(cursorNow, whileBuilt, atBoxes);
  EXPECT_EQ(whileBuilt, std::vector<Qt::CursorShape>{Qt::WaitCursor});
  EXPECT_EQ(atBoxes, std::vector<Qt::CursorShape>{Qt::ArrowCursor});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(w->ListView1->RowCount(), 2);

  // An export refused with its box leaves no wait cursor behind either.
  w->ListView1->ClearRows();
  atBoxes.clear();
  QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
  QTest::mouseClick(w->BitBtn3, Qt::LeftButton);
  EXPECT_EQ(atBoxes, (std::vector<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A year's list frees its tables on the way and then takes as much again for its rows and
// items: the freed pages are kept while it is built and filled, and given back as before once
// it is, not kept while a box waits for the user.
TEST_F(ReportWindowTest, FreedPagesAreKeptWhileTheReportIsBuiltAndNotOverItsBoxes) {
  if (!mallctl) GTEST_SKIP() << "built without jemalloc";
  const auto decay = [] {
    ssize_t value = -3;
    std::size_t size = sizeof value;
    EXPECT_EQ(mallctl("arena.0.dirty_decay_ms", &value, &size, nullptr, 0), 0);
    return value;
  };
  const ssize_t before = decay();
  ASSERT_NE(before, -1);
  std::vector<ssize_t> whileBuilt, atBoxes;
  QueryWithNotice(decay, whileBuilt, atBoxes);
  EXPECT_EQ(whileBuilt, std::vector<ssize_t>{-1});
  EXPECT_EQ(atBoxes, std::vector<ssize_t>{before});
  EXPECT_EQ(decay(), before);
  EXPECT_EQ(w->ListView1->RowCount(), 2);
}

// A year's page takes seconds to write: meanwhile the window goes on with its events (it draws)
// and drops the user's input. The page's template is a pipe here: the export, once it reads
// it, waits until the window's thread has run a call the test posts, then gets its text.
TEST_F(ReportWindowTest, TheWindowGoesOnWhileThePageIsWrittenAndDropsClicks) {
  std::filesystem::copy(std::filesystem::path(KOVRA_DATA_SOURCE) / "reportmodels", Home() + "reportmodels");
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  const std::string pipe = Home() + "reportmodels/dayreport.htm";
  std::filesystem::remove(pipe);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<std::string> order = ColumnCells(w->ListView1, 1);
  const int flip = w->sort.sortFlip;
  std::mutex m;
  std::condition_variable ran;
  bool windowRan = false, ranWhileWritten = false;
  std::thread writer([&] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);  // returns once the export reads the template
    PostCall(w, [&] {
      ClickHeader(w->ListView1, 2);  // dropped: the export is under way
      const std::lock_guard<std::mutex> lock(m);
      windowRan = true;
      ran.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    // The bound only ends the wait when the window's thread is held (the fault).
    ranWhileWritten = ran.wait_for(lock, std::chrono::seconds(20), [&] { return windowRan; });
    lock.unlock();
    const std::string text = "<p>[数据列表]</p>";
    EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
  });
  RecordedServices().opened.clear();
  QTest::mouseClick(w->BitBtn3, Qt::LeftButton);
  const int release = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // a writer still waiting goes on
  writer.join();
  ::close(release);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ranWhileWritten);
  ASSERT_EQ(RecordedServices().opened.size(), 1u);
  std::ifstream in(RecordedServices().opened[0]);
  const std::string page((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(page.find("<td>北京</td>"), std::string::npos);
  EXPECT_EQ(ColumnCells(w->ListView1, 1), order);
  EXPECT_EQ(w->sort.sortFlip, flip);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReportWindowTest, TheLinkOpensTheShippedHelpPageAndTurnsRedUnderTheMouse) {
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  w->Label6Click();
  ASSERT_EQ(RecordedServices().opened.size(), 1u);
  EXPECT_EQ(RecordedServices().opened[0], "file://" + Home() + "help/index.html#reportitems");

  auto linkColour = [this] { return w->Label6->styleSheet().toStdString().substr(0, 14); };
  EXPECT_EQ(linkColour(), "color: #0000ff");
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(w->Label6, &enter);
  EXPECT_EQ(linkColour(), "color: #ff0000");
  QCoreApplication::sendEvent(w->ListView1->viewport(), &enter);
  EXPECT_EQ(linkColour(), "color: #0000ff");
}

// Without a desktop opener the page written, the row's address, the help page and a step of
// the path view are each named in a box, the file by its full path.
TEST_F(ReportWindowTest, WhatTheDesktopCannotOpenIsNamedInABox) {
  std::filesystem::copy(std::filesystem::path(KOVRA_DATA_SOURCE) / "reportmodels", Home() + "reportmodels");
  SetShellResponder([](const std::string&) { return false; });
  w->SetReportSource([](const ReportRequest&) {
    ReportTable t;
    t.built = true;
    t.AddRow("1", {"http://www.news.cn/a.htm", "未定义网页", "3", "1.00"});
    t.jlzs = "1";
    return t;
  });
  Open(1, DayPeriod("2007/09/07"), kPageViewReport);
  w->ListView1->SetCurrentRow(0);
  const std::string page = Home() + "Report/新闻网_Report/report.htm";
  const std::string help = "file://" + Home() + "help/index.html#reportitems";
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { w->BitBtn9->click(); }, "http://www.news.cn/a.htm"},
      {[&] { w->BitBtn3->click(); }, page},
      {[&] { w->Label6Click(); }, help},
      {[&] {
         pathView->Label1->setText("http://www.news.cn/a.htm->http://www.news.cn/b.htm");
         pathView->Label2->setText("甲->乙");
         pathView->FillPathSteps();
         pathView->ListView1->setCurrentItem(pathView->ListView1->topLevelItem(1));
         pathView->BitBtn2->click();
       },
       "http://www.news.cn/b.htm"},
  };
  for (const auto& [action, target] : cases) {
    Boxes().clear();
    RecordedServices().opened.clear();
    action();
    EXPECT_EQ(RecordedServices().opened, std::vector<std::string>{target});
    ASSERT_EQ(Boxes().size(), 1u) << target;
    EXPECT_NE(Boxes()[0].text.find("\n" + target + "\n"), std::string::npos) << Boxes()[0].text;
    EXPECT_EQ(Boxes()[0].caption, "Kovra提示");
  }
  EXPECT_TRUE(std::filesystem::exists(page));
}

TEST_F(ReportWindowTest, BothTreesGiveTheSameIndexForTheSameReport) {
  QTreeWidgetItemIterator mine(w->TreeView1), main(Part<QTreeWidget>("TreeView1"));
  int count = 0;
  for (; *mine && *main; ++mine, ++main, ++count) {
    EXPECT_EQ((*mine)->text(0), (*main)->text(0));
    EXPECT_EQ(ReportIndexOf(*mine), ReportIndexOf(*main));
    EXPECT_EQ(ReportIndexOf(*mine), count);
    EXPECT_EQ((*mine)->parent() == nullptr, IsReportCategory(count));
  }
  EXPECT_EQ(count, ReportNodeCount());
  EXPECT_EQ(*mine, nullptr);
  EXPECT_EQ(*main, nullptr);
}

}  // namespace
}  // namespace kovra::test

namespace kovra::test {
namespace {

TEST_F(ReportWindowTest, HtmlWritesThePageOfTheShownListAndOpensIt) {
  std::filesystem::copy(std::filesystem::path(KOVRA_DATA_SOURCE) / "reportmodels", Home() + "reportmodels");
  w->SetReportSource([](const ReportRequest&) {
    ReportTable t = TwoRowReport();
    t.rows[0].subItems[0] = "北京<b>";  // a text the page escapes
    return t;
  });
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  ASSERT_EQ(w->ListView1->RowCount(), 2);
  RecordedServices().opened.clear();
  w->BitBtn3Click();
  ASSERT_EQ(RecordedServices().opened.size(), 1u);
  const std::string page = RecordedServices().opened[0];
  EXPECT_EQ(page, Home() + "Report/新闻网_Report/report.htm");  // no chart in this table: the folder's page
  std::ifstream in(page);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("<td>北京&lt;b&gt;</td>"), std::string::npos);
  EXPECT_NE(text.find("新闻网日报表--《浏览数地区分析》"), std::string::npos);

  // An empty list is refused and opens nothing.
  w->SetReportSource([](const ReportRequest&) {
    ReportTable t;
    t.built = true;
    t.status = "读取分析数据时发生错误：locked";
    return t;
  });
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  EXPECT_EQ(w->StatusText(), "读取分析数据时发生错误：locked");
  RecordedServices().opened.clear();
  w->BitBtn3Click();
  EXPECT_TRUE(RecordedServices().opened.empty());
  EXPECT_TRUE(HasBox("本报表没有分析数据，不能导出Html格式报表。"));
}


// A keyword whose right-to-left override would show "evil" as "live" shows the override as a
// mark in the list, on the page and in the chart's labels; the row itself keeps it.
TEST_F(ReportWindowTest, ATextThatTurnsItsDirectionShowsTheTurnAsAMark) {
  std::filesystem::copy(std::filesystem::path(KOVRA_DATA_SOURCE) / "reportmodels", Home() + "reportmodels");
  const std::string keyword = "good \xE2\x80\xAE" "evil", marked = "good <U+202E>evil";
  const auto drawnChart = [this](const std::string& label) {
    w->SetReportSource([label](const ReportRequest&) {
      ReportTable t;
      t.built = true;
      t.AddRow("1", {label, "3", "100.00"});
      t.jlzs = "1";
      ChartRequest chart;
      chart.kind = 2;  // green bars: every drawing alike but for its label
      chart.labels = {label};
      chart.values = {3};
      chart.title = "搜索关键字前十名";
      chart.stem = "daylldr";
      t.chart = chart;
      return t;
    });
    Open(1, DayPeriod("2007/09/07"), kSearchKeywordReport);
    return QImage(QString::fromStdString(w->reportJpegPath));
  };
  const QImage drawn = drawnChart(keyword);
  ASSERT_EQ(w->ListView1->RowCount(), 1);
  EXPECT_EQ(w->ListView1->Text(0, 1).toStdString(), marked);
  EXPECT_EQ(w->ListView1->Row(0).subItems[0], keyword);  // what a drill-down asks for

  RecordedServices().opened.clear();
  QTest::mouseClick(w->BitBtn3, Qt::LeftButton);
  ASSERT_EQ(RecordedServices().opened.size(), 1u);
  std::ifstream in(RecordedServices().opened[0]);
  const std::string page((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(page.find("good &lt;U+202E&gt;evil"), std::string::npos);
  EXPECT_EQ(page.find("\xE2\x80\xAE"), std::string::npos);

  // The chart draws the label as it draws the mark written out, not as the override turns it.
  ASSERT_FALSE(drawn.isNull());
  EXPECT_TRUE(drawn == drawnChart(marked));
  EXPECT_FALSE(drawn == drawnChart("good evil"));

  // The path view's steps show the mark too; "打开网页" opens the address as it was logged.
  const std::string address = "http://www.news.cn/" + keyword + ".htm";
  pathView->Label1->setText(QString::fromStdString("http://www.news.cn/a.htm->" + address));
  pathView->Label2->setText(QString::fromStdString("甲->" + keyword));
  pathView->FillPathSteps();
  QTreeWidgetItem* step = pathView->ListView1->topLevelItem(1);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->text(1).toStdString(), "http://www.news.cn/" + marked + ".htm");
  EXPECT_EQ(step->text(2).toStdString(), marked);
  pathView->ListView1->setCurrentItem(step);
  RecordedServices().opened.clear();
  QTest::mouseClick(pathView->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(RecordedServices().opened, std::vector<std::string>{address});
}

// A keyword whose direction controls turn it around, drilled into from the keyword report by a
// double click and by the row menu: every label of the extension window shows the marks as the
// list does, the site's name too, and none is cut; the report it asks for and its page take the
// texts as they were logged and named.
TEST_F(ReportWindowTest, ADrillIntoATextThatTurnsItsDirectionShowsTheMarksInEveryLabel) {
  std::filesystem::copy(std::filesystem::path(KOVRA_DATA_SOURCE) / "reportmodels", Home() + "reportmodels");
  const std::string site = "新闻\xE2\x81\xA7网";  // U+2067 before the last character
  Exec("update webservice set NOTES='" + site + "' where CENTERID=30");
  mainWindow->Sites().LoadSiteList();
  struct Case {
    std::string keyword, subject;
  };
  const std::vector<Case> cases = {
      {"\xE2\x80\xAE" "abc", "搜索关键字：<U+202E>abc"},                       // drawn "cba" without the mark
      {"\xE2\x81\xA6" "def\xE2\x80\x8F", "搜索关键字：<U+2066>def<U+200F>"},  // drawn "def"
  };
  ExtensionReportWindow* ext = extensionReportWindow;
  std::vector<ExtensionRequest> asked;
  ext->SetReportSource([&asked](const ExtensionRequest& r) {
    asked.push_back(r);
    ReportTable t;
    t.built = true;
    t.AddRow("1", {"百度", "3", "100.00", "http://www.baidu.com/s?wd=1"});
    t.jlzs = "1";
    return t;
  });
  for (const Case& c : cases) {
    for (const bool byMenu : {false, true}) {
      SCOPED_TRACE(c.subject + (byMenu ? " by the menu" : " by a double click"));
      w->SetReportSource([&c](const ReportRequest&) {
        ReportTable t;
        t.built = true;
        t.AddRow("1", {c.keyword, "3", "100.00"});
        t.jlzs = "1";
        return t;
      });
      Open(1, DayPeriod("2007/09/07"), kSearchKeywordReport);
      std::map<std::string, std::string> labels;
      std::string caption, page;
      std::vector<std::string> cut;
      bool shown = false;
      modals["ExtensionReportWindow"] = [&](QDialog& dialog) {
        dialog.show();
        shown = true;
        for (const QLabel* label : ext->findChildren<QLabel*>())
          if (label->isVisibleTo(ext)) labels[label->objectName().toStdString()] = label->text().toStdString();
        caption = ext->windowTitle().toStdString();
        cut = CutTexts(ext);
        RecordedServices().opened.clear();
        QTest::mouseClick(ext->BitBtn3, Qt::LeftButton);
        if (RecordedServices().opened.size() == 1) {
          std::ifstream in(RecordedServices().opened[0]);
          page.assign(std::istreambuf_iterator<char>(in), {});
        }
        QTest::mouseClick(ext->BitBtn1, Qt::LeftButton);
        return dialog.result();
      };
      asked.clear();
      ClickRow(w->ListView1, 0);
      const QPoint row = w->ListView1->RowRect(0).center();
      if (byMenu) {
        // A right click, and the menu request the system sends with it.
        QTest::mouseClick(w->ListView1->viewport(), Qt::RightButton, {}, row);
        QContextMenuEvent request(QContextMenuEvent::Mouse, row, w->ListView1->viewport()->mapToGlobal(row));
        QApplication::sendEvent(w->ListView1->viewport(), &request);
        ASSERT_TRUE(w->PopupMenu2->isVisible());
        QTest::mouseClick(w->PopupMenu2, Qt::LeftButton, {}, w->PopupMenu2->actionGeometry(w->N4).center());
      } else {
        QTest::mouseDClick(w->ListView1->viewport(), Qt::LeftButton, {}, row);
      }
      ASSERT_TRUE(shown);
      EXPECT_EQ(labels, (std::map<std::string, std::string>{{"Panel3", "《搜索引擎分析》"},
                                                             {"wz1", "网站："},
                                                             {"wz", "新闻<U+2067>网"},
                                                             {"Label7", "时间："},
                                                             {"nn", "2007/09/07"},
                                                             {"nr", c.subject},
                                                             {"Label5", "记录总数："},
                                                             {"jlzs", "1"},
                                                             {"Image1", ""},
                                                             {"Label1", "点击这里查看报表数据项说明"}}));
      EXPECT_EQ(caption, "Kovra 分析报表--日报表");
      EXPECT_EQ(cut, std::vector<std::string>{});
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].item, c.keyword);
      EXPECT_EQ(asked[0].period.siteName, site);
      EXPECT_EQ(asked[0].period.reportFolder, Home() + "Report/" + site + "_Report");
      EXPECT_NE(page.find(HtmlEscape(c.subject)), std::string::npos) << page;
      EXPECT_EQ(page.find(c.keyword), std::string::npos);
    }
  }
}

TEST_F(ReportWindowTest, RawRecordsPageThroughTheSelectionOfTheLastQuery) {
  for (int i = 0; i < 250; ++i)
    Exec("insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,IP,PAGE,CODE) values (30,'2007/09/07','10:" +
         std::string(i / 60 < 10 ? "0" : "") + std::to_string(i / 60) + ":" + (i % 60 < 10 ? "0" : "") +
         std::to_string(i % 60) + "','" + (i < 120 ? "1.1.1.1" : "2.2.2.2") + "','/p','200')");
  w->SetReportSource(nullptr);
  Open(1, DayPeriod("2007/09/07"), kRawRecordReport);
  auto state = [&] {
    return T(w->dqy) + "/" + T(w->zys) + " " + T(w->Label20) + " " + std::to_string(w->ListView1->RowCount()) +
           " " + (w->sy->isEnabled() ? "s" : "-") + (w->qy->isEnabled() ? "q" : "-") + (w->xy->isEnabled() ? "x" : "-") +
           (w->wy->isEnabled() ? "w" : "-");
  };
  EXPECT_EQ(state(), "1/3 250 100 --xw");
  w->wyClick();
  EXPECT_EQ(state(), "3/3 250 50 sq--");
  EXPECT_EQ(w->ListView1->Text(0, 1).toStdString(), "10:03:20");
  w->qyClick();
  EXPECT_EQ(state(), "2/3 250 100 sqxw");
  // A filter typed but not queried does not change what the pages show.
  w->Edit3->setText("2.2.2.2");
  w->xyClick();
  EXPECT_EQ(state(), "3/3 250 50 sq--");
  w->BitBtn10Click();
  EXPECT_EQ(state(), "1/2 130 100 --xw");
  w->xyClick();
  EXPECT_EQ(state(), "2/2 130 30 sq--");
}


TEST_F(ReportWindowTest, HeaderClicksSortWithADirectionThatFlipsAcrossColumns) {
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);  // rows 北京 12, 上海 8
  w->sort = SortState{};
  ClickHeader(w->ListView1, 2);  // count, largest first
  EXPECT_EQ(ColumnCells(w->ListView1, 1), (std::vector<std::string>{"北京", "上海"}));
  ClickHeader(w->ListView1, 2);  // smallest first
  EXPECT_EQ(ColumnCells(w->ListView1, 1), (std::vector<std::string>{"上海", "北京"}));
  ClickHeader(w->ListView1, 1);  // back to ascending: 北 before 上
  EXPECT_EQ(ColumnCells(w->ListView1, 1), (std::vector<std::string>{"北京", "上海"}));
  EXPECT_EQ(w->sort.sortFlip, 1);
  Open(1, DayPeriod("2007/09/07"), kSummaryReport);  // the summary never sorts
  const std::vector<std::string> first = ColumnCells(w->ListView1, 0);
  ClickHeader(w->ListView1, 0);
  EXPECT_EQ(w->sort.sortFlip, 1);
  EXPECT_EQ(w->sort.sortColumn, 1);
  EXPECT_EQ(ColumnCells(w->ListView1, 0), first);
}

// A month of paths (report 33) of 200,000 rows, a row in the middle clicked, then "步骤数": the
// rows come by their step count, largest first, equal counts in their rank order; the next
// click, on "排行", puts the ranks smallest first. The clicked row stays selected, current and in
// view, and is the row the row actions read.
TEST_F(ReportWindowTest, HeaderClicksOnALargeListKeepTheClickedRow) {
  constexpr int kRows = 200000;
  constexpr int kMostSteps = 13;
  const auto steps = [](int i) { return (i * 7919) % kMostSteps + 1; };
  w->SetReportSource([&](const ReportRequest&) {
    ReportTable t;
    t.built = true;
    for (int i = 0; i < kRows; ++i)
      t.AddRow(std::to_string(i + 1), {"/p" + std::to_string(i) + ".htm", "页", std::to_string(steps(i)), "1"});
    t.jlzs = std::to_string(kRows);
    return t;
  });
  Open(1, MonthPeriod("2007", "09"), kPathReport);
  ReportList* list = w->ListView1;
  ASSERT_EQ(list->RowCount(), kRows);
  const std::string clicked = std::to_string(kRows / 2 + 1);
  list->scrollTo(list->model()->index(kRows / 2, 0));
  ClickRow(list, kRows / 2);
  ASSERT_EQ(list->SelectedRows(), std::vector<int>{kRows / 2});

  w->sort = SortState{};
  ClickHeader(list, 3);
  std::vector<std::string> expected;
  for (int count = kMostSteps; count >= 1; --count)
    for (int i = 0; i < kRows; ++i)
      if (steps(i) == count) expected.push_back(std::to_string(i + 1));
  EXPECT_TRUE(SameCells(ColumnCells(list, 0), expected));
  EXPECT_TRUE(KeptRow(list, RowOfCaption(list, clicked)));

  ClickHeader(list, 0);
  expected.clear();
  for (int i = 1; i <= kRows; ++i) expected.push_back(std::to_string(i));
  EXPECT_TRUE(SameCells(ColumnCells(list, 0), expected));
  EXPECT_TRUE(KeptRow(list, kRows / 2));
  const std::optional<ReportRow> row = list->SelectedRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->caption, clicked);
}

// Durations order by their seconds, sign included, and hour ranges by their first hour:
// ascending on the first click of the run, then the other way; the page written next lists
// the rows as sorted, their cells as they were.
TEST_F(ReportWindowTest, HeaderClicksOrderDurationsAndHourRangesByTheirValues) {
  struct Case {
    int index, column;
    std::vector<std::string> cells, ascending;
  };
  const std::vector<Case> cases = {
      {kViewTimeTrendReport, 1, {"9:59:59", "6347:49:22", "0:00:05", "10:00:00"},
       {"0:00:05", "9:59:59", "10:00:00", "6347:49:22"}},
      {kViewTimeTrendReport, 2, {"0:02:00", "-0:01:00", "-10:00:00", "-9:00:00"},
       {"-10:00:00", "-9:00:00", "-0:01:00", "0:02:00"}},
      {kChannelReport, 4, {"1:00:00", "10:00:00", "0:59:59"}, {"0:59:59", "1:00:00", "10:00:00"}},
      {kHourViewsReport, 1, {"2--3", "10--11", "0--1", "9--10"}, {"0--1", "2--3", "9--10", "10--11"}},
      {kHourTrafficReport, 0, {"23--24", "3--4", "11--12"}, {"3--4", "11--12", "23--24"}},
  };
  std::filesystem::copy(std::filesystem::path(KOVRA_DATA_SOURCE) / "reportmodels", Home() + "reportmodels");
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.index) + "/" + std::to_string(c.column);
    w->SetReportSource([&c](const ReportRequest&) {
      ReportTable t;
      t.built = true;
      const std::size_t columns = ReportNodeAt(c.index)->columns.size();
      for (const std::string& cell : c.cells) {
        ReportRow row{"1", std::vector<std::string>(columns - 1, "1")};
        (c.column == 0 ? row.caption : row.subItems[static_cast<std::size_t>(c.column - 1)]) = cell;
        t.rows.push_back(row);
      }
      t.jlzs = std::to_string(t.rows.size());
      return t;
    });
    Open(1, MonthPeriod("2007", "09"), c.index);
    ASSERT_EQ(ColumnCells(w->ListView1, c.column), c.cells) << where;
    w->sort = SortState{};
    ClickHeader(w->ListView1, c.column);
    EXPECT_EQ(ColumnCells(w->ListView1, c.column), c.ascending) << where;
    ClickHeader(w->ListView1, c.column);
    const std::vector<std::string> descending(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(ColumnCells(w->ListView1, c.column), descending) << where;

    RecordedServices().opened.clear();
    w->BitBtn3Click();
    ASSERT_EQ(RecordedServices().opened.size(), 1u) << where;
    const std::string page = ReadFileText(RecordedServices().opened[0]);
    std::size_t at = 0;
    for (const std::string& cell : descending) {
      at = page.find("<td>" + cell + "</td>", at);
      ASSERT_NE(at, std::string::npos) << where << " " << cell;
    }
  }
}

// The list's items read the shown table's rows: a table shown next replaces them whole, the
// window's copy of the table and what the exports read agree with the list, and drawing the
// list after the builder's table is gone reads live rows.
TEST_F(ReportWindowTest, ANewTableReplacesTheRowsTheListShowsAndDraws) {
  Open(1, DayPeriod("2007/09/07"), kRegionViewsReport);
  const std::vector<ReportRow> next = {{"1", {"广州", "30", "75.00"}}, {"2", {"深圳", "7", "17.50"}},
                                       {"3", {"杭州", "3", "7.50"}}};
  {
    ReportTable t;
    t.built = true;
    t.rows = next;
    t.jlzs = "3";
    w->ApplyTable(std::move(t));
  }
  EXPECT_EQ(w->ListView1->Rows(), next);
  EXPECT_EQ(w->ShownTable().rows, next);
  EXPECT_EQ(w->Snapshot().rows, next);
  EXPECT_EQ(T(w->jlzs), "3");
  // The first row drawn holds its texts' pixels (a row read from freed rows would draw nothing
  // or fail under the sanitizer).
  w->ListView1->SetCurrentRow(-1);
  w->ListView1->clearSelection();
  const QRect first = w->ListView1->RowRect(0);
  const QImage image = w->ListView1->viewport()->grab(first).toImage();
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(dark, 20);
}

TEST_F(ReportWindowTest, RowActionsOpenTheDrillDownThePathViewAndWebAddressesOnly) {
  std::vector<DrillDown> drills;
  w->openExtension = [&](const DrillDown& d, const ReportRequest&) { drills.push_back(d); };
  w->SetReportSource([](const ReportRequest& r) {
    ReportTable t;
    t.built = true;
    if (r.index == kPathReport)
      t.AddRow("1", {"http://a.cn/x->http://a.cn/y", "首页->新闻", "2", "7"});
    else
      t.AddRow("1", {"404", "未找到", "3", "75.00"});
    return t;
  });
  Open(1, DayPeriod("2007/09/07"), kErrorReport);
  w->ListView1DblClick();  // nothing selected
  EXPECT_TRUE(HasBox("请首先从上面的列表中单击选择一条记录..."));
  w->ListView1->SetCurrentRow(0);
  EXPECT_EQ(w->RowMenu(), 2);
  w->ListView1DblClick();
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_EQ(drills[0].subject, "错误代码：404");
  EXPECT_EQ(drills[0].dimension, "地区");
  w->BitBtn5Click();
  ASSERT_EQ(drills.size(), 2u);
  EXPECT_EQ(drills[1].title, "《错误类型时段分析》");

  RecordedServices().modals.clear();
  SetModalResponder([](QDialog&) { return 0; });
  Open(1, DayPeriod("2007/09/07"), kPathReport);
  w->ListView1->SetCurrentRow(0);
  w->BitBtn4Click();
  ASSERT_EQ(RecordedServices().modals.size(), 1u);
  EXPECT_EQ(RecordedServices().modals[0], "PathView");
  ASSERT_EQ(pathView->ListView1->topLevelItemCount(), 2);
  EXPECT_EQ(pathView->ListView1->topLevelItem(1)->text(2).toStdString(), "新闻");
  EXPECT_EQ(drills.size(), 2u);  // the extension window stays closed

  // The row's page of report 25 opens only as a web address.
  RecordedServices().opened.clear();
  w->SetReportSource([](const ReportRequest&) {
    ReportTable t;
    t.built = true;
    t.AddRow("1", {"javascript:alert(1)", "未定义网页", "3", "1.00"});
    t.AddRow("2", {"http://www.news.cn/a.htm", "未定义网页", "3", "1.00"});
    return t;
  });
  Open(1, DayPeriod("2007/09/07"), kPageViewReport);
  w->ListView1->SetCurrentRow(0);
  w->BitBtn9Click();
  EXPECT_TRUE(RecordedServices().opened.empty());
  w->ListView1->SetCurrentRow(1);
  w->BitBtn9Click();
  EXPECT_EQ(RecordedServices().opened, (std::vector<std::string>{"http://www.news.cn/a.htm"}));
}

// What the mouse does on the list's rows: a click on a row of the summary explains that row; a
// double click on a row of a list that drills down opens the drill-down, as its button does.
TEST_F(ReportWindowTest, AClickExplainsASummaryRowAndADoubleClickDrillsDown) {
  w->SetReportSource([](const ReportRequest& r) {
    ReportTable t;
    t.built = true;
    if (r.index == kSummaryReport)
      for (const char* item : {"基本访问", "首页浏览数", "浏览数"}) t.AddRow(item, {"1", "1", "0", "0.00"});
    else
      t.AddRow("1", {"404", "未找到", "3", "75.00"});
    return t;
  });
  Open(1, DayPeriod("2007/09/07"), kSummaryReport);
  EXPECT_EQ(w->RichEdit2->toPlainText().toStdString(), kExplanationHint);
  ClickRow(w->ListView1, 2);
  EXPECT_EQ(w->RichEdit2->toPlainText().toStdString(), SummaryExplanation(2));
  ClickRow(w->ListView1, 1);
  EXPECT_EQ(w->RichEdit2->toPlainText().toStdString(), SummaryExplanation(1));

  std::vector<DrillDown> drills;
  w->openExtension = [&](const DrillDown& d, const ReportRequest&) { drills.push_back(d); };
  Open(1, DayPeriod("2007/09/07"), kErrorReport);
  // A double click as the system sends it: the first click, then the second as a double click.
  ClickRow(w->ListView1, 0);
  QTest::mouseDClick(w->ListView1->viewport(), Qt::LeftButton, {}, w->ListView1->RowRect(0).center());
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_EQ(drills[0].subject, "错误代码：404");
}

}  // namespace
}  // namespace kovra::test
