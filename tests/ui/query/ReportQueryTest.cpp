// The report query tab: the date lists from daytotal, their cascade on the user's choice,
// the refusals, and the labels handed to the report window.
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

#include "ui/UiFixture.h"
#include "ui/main/CurrentSite.h"
#include "reports/ReportCatalog.h"
#include "ui/reports/ReportTreeView.h"
#include "ui/main/MainWindow.h"
#include "ui/reports/ReportWindow.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

// Rows are read in list order, so comparing the result checks the order as well as the contents;
// an empty list gives an empty vector.
std::vector<std::string> Items(const QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// What the report window holds when it is shown.
struct Shown {
  // Copies of the texts as they stood while the window was open, so a test can compare them after
  // the window has closed.
  std::string caption, bblx, bbmc, ksrq, jsrq, wz, wzym, nn, bbindex, bb;
  std::vector<std::string> sites;
  int siteIndex = -1;
  // Member by member, the site list included: one differing text or row makes two values unequal.
  bool operator==(const Shown&) const = default;
};

// GoogleTest finds this overload by argument lookup and prints a failed comparison with it. The
// site names are not printed, so two values that differ only there print alike.
void PrintTo(const Shown& s, std::ostream* os) {
  *os << s.caption << "|" << s.bblx << "|" << s.bbmc << "|" << s.ksrq << "|" << s.jsrq << "|" << s.wz << "|"
      << s.wzym << "|" << s.nn << "|" << s.bbindex << "|" << s.bb << "|" << s.siteIndex;
}

// Each test drives the query tab of a running program and then looks in two places: a query that
// goes through leaves an entry in shown, a refused one leaves a message in Boxes().
class ReportQueryTest : public UiFixture {
 protected:
  // Site 30 analysed on 2006/12/05, 2007/08/30, 2007/09/01 and 2007/09/07; 2007/09/10 has a
  // row without page views. Site 70 has a day of its own.
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    // Both sites and their days are written before StartProgram, so the program finds them when it
    // comes up.
    Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
         " values (30,30,'新闻网','f','http://www.news.cn/','u','p',21,'htm'),"
         " (70,70,'商城','f','http://www.shop.cn/','u','p',21,'htm');");
    for (const char* day : {"2006/12/05", "2007/08/30", "2007/09/01", "2007/09/07"}) AddDay(30, day, 5);
    // This would be the latest day of the site. The tests expect 07 as the last and chosen day,
    // which shows that a row with zero page views stays out of the lists.
    AddDay(30, "2007/09/10", 0);
    AddDay(70, "2008/01/02", 9);
    StartProgram();
    // The position in the site list, not the site's id: 0 is the demo site, 1 is site 30 and 2 is
    // site 70.
    ASSERT_TRUE(mainWindow->SwitchSite(1));
    Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheet3"));
    // Stands in for the user when the report window opens: it records what the window holds and
    // answers Accepted, so the query call returns and the test goes on.
    modals["ReportWindow"] = [this](QDialog& d) {
      ReportWindow& v = *reportWindow;
      // The values are matched to the members of Shown by position. The first ten are all strings,
      // so two swapped ones would still compile; keep both orders in step.
      Shown s{d.windowTitle().toStdString(), v.bblx->text().toStdString(), v.bbmc->text().toStdString(),
              v.ksrq->text().toStdString(),  v.jsrq->text().toStdString(), v.wz->text().toStdString(),
              v.wzym->text().toStdString(),  v.nn->text().toStdString(),   v.bbindex->text().toStdString(),
              v.bb->text().toStdString(),    Items(v.ComboBox7),           v.ComboBox7->currentIndex()};
      shown.push_back(s);
      return int(QDialog::Accepted);
    };
  }

  // For 2007/09/07 the year is stored as "2007 " with a blank behind, the month as "09" and the
  // day as " 07" with a blank before; RIQI keeps the whole date.
  void AddDay(int site, const std::string& day, int pageviews) {
    // CYEAR and friends as the analysis stores them, with blanks the lists trim away.
    Exec("insert into daytotal(CENTERID,RIQI,PAGEVIEW,CYEAR,CMONTH,CDAY) values (" + std::to_string(site) + ",'" +
         day + "'," + std::to_string(pageviews) + ",'" + day.substr(0, 4) + " ','" + day.substr(5, 2) + "',' " +
         day.substr(8, 2) + "')");
  }

  // Takes the index of a category as well as that of a report.
  static void ChooseReport(int index) {
    Part<QTreeWidget>("TreeView1")->setCurrentItem(ReportTreeNode(Part<QTreeWidget>("TreeView1"), index));
  }

  std::vector<Shown> shown;
};

// Each list depends on the choice before it: with 2007 chosen the months are 08 and 09, without
// the 12 of 2006, and with 09 chosen the days are 01 and 07.
TEST_F(ReportQueryTest, TheListsHoldTheAnalysedDaysAndPointAtTheLatest) {
  MainWindow& w = *mainWindow;
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox2")), (std::vector<std::string>{"2006", "2007"}));
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox3")), (std::vector<std::string>{"08", "09"}));
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox4")), (std::vector<std::string>{"01", "07"}));
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox5")), Items(Part<QComboBox>("ComboBox2")));
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox6")), Items(Part<QComboBox>("ComboBox3")));
  EXPECT_EQ(Part<QComboBox>("ComboBox2")->currentText().toStdString(), "2007");
  EXPECT_EQ(Part<QComboBox>("ComboBox3")->currentText().toStdString(), "09");
  EXPECT_EQ(Part<QComboBox>("ComboBox4")->currentText().toStdString(), "07");
  EXPECT_EQ(Part<QComboBox>("ComboBox6")->currentText().toStdString(), "09");
  EXPECT_EQ(Part<QDateEdit>("DateTimePicker4")->date(), QDate::currentDate().addDays(-1));
  EXPECT_EQ(Part<QDateEdit>("DateTimePicker5")->date(), QDate::currentDate().addDays(-1));

  // The site combo switches the lists to the other site's days.
  Part<QComboBox>("ComboBox7")->setCurrentIndex(2);
  // Setting the index from code does not stand for a user's choice, so the handler is called
  // directly. Site 70's only day, 2008/01/02, leaves a single 02.
  w.ComboBox7Change();
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox4")), (std::vector<std::string>{"02"}));
}

// Qt emits activated only when the user picks an entry, not when code sets the index, so the test
// emits it by hand after setting the index.
TEST_F(ReportQueryTest, OnlyTheUsersChoiceCascades) {
  Part<QComboBox>("ComboBox2")->setCurrentIndex(0);  // from code: nothing follows
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox3")), (std::vector<std::string>{"08", "09"}));
  emit Part<QComboBox>("ComboBox2")->activated(0);  // the user's choice of 2006
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox3")), (std::vector<std::string>{"12"}));
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox4")), (std::vector<std::string>{"05"}));

  // Back in 2007 the month falls to the latest, 09; choosing 08 then leaves only the 30th.
  Part<QComboBox>("ComboBox2")->setCurrentIndex(1);
  emit Part<QComboBox>("ComboBox2")->activated(1);
  EXPECT_EQ(Part<QComboBox>("ComboBox3")->currentText().toStdString(), "09");
  Part<QComboBox>("ComboBox3")->setCurrentIndex(0);
  emit Part<QComboBox>("ComboBox3")->activated(0);
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox4")), (std::vector<std::string>{"30"}));

  // The year and month of the month query cascade as a pair of their own.
  Part<QComboBox>("ComboBox5")->setCurrentIndex(0);
  emit Part<QComboBox>("ComboBox5")->activated(0);
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox6")), (std::vector<std::string>{"12"}));
}

TEST_F(ReportQueryTest, TheQueriesHandTheirLabelsToTheReportWindow) {
  MainWindow& w = *mainWindow;
  Part<QDateEdit>("DateTimePicker4")->setDate(QDate(2007, 9, 1));
  Part<QDateEdit>("DateTimePicker5")->setDate(QDate(2007, 9, 7));
  const std::vector<std::string> sites{"Demo网站", "新闻网", "商城"};

  // The report has to be chosen before each query, which takes it from the tree's current item.
  ChooseReport(kVisitLengthReport);
  w.Query().SpeedButton1Click();
  ChooseReport(kViewsTrendReport);  // a trend report: a month and a period, but no day
  w.Query().SpeedButton4Click();
  ChooseReport(kHourTrafficReport);
  w.Query().SpeedButton8Click();

  ASSERT_EQ(shown.size(), 3u);
  // A day query gives the same date as start and end; it comes from the lists, which still point
  // at the latest day, and not from the period set above.
  EXPECT_EQ(shown[0], (Shown{"Kovra 分析报表--日报表", "日", "访问时长分析", "2007/09/07", "2007/09/07", "新闻网", "30",
                             "2007/09/07", std::to_string(kVisitLengthReport), "访问时长分析", sites, 1}));
  EXPECT_EQ(shown[1], (Shown{"Kovra 分析报表--月报表", "月", "浏览数趋势分析", "2007/09/01", "2007/09/31", "新闻网",
                             "30", "2007年09月", std::to_string(kViewsTrendReport), "浏览数趋势分析", sites, 1}));
  EXPECT_EQ(shown[2], (Shown{"Kovra 分析报表--任意时间段报表", "任意时间段", "时段流量分析", "2007/09/01", "2007/09/07",
                             "新闻网", "30", "2007/09/01--2007/09/07", std::to_string(kHourTrafficReport), "时段流量分析",
                             sites, 1}));
  EXPECT_EQ(currentCenterId, "30");
}

TEST_F(ReportQueryTest, ADayQueryRefusesTheTrendReports) {
  // The loop relies on the trend reports having consecutive indexes. Six boxes mean one refusal
  // for each of the six.
  for (int index = kViewsTrendReport; index <= kHitsTrendReport; ++index) {
    ChooseReport(index);
    mainWindow->Query().SpeedButton1Click();
  }
  EXPECT_EQ(Boxes().size(), 6u);
  for (const BoxRequest& b : Boxes()) {
    EXPECT_EQ(b.text, "趋势分析没有日报表！...");
    EXPECT_EQ(b.caption, "错误");
    EXPECT_EQ(b.icon, BoxIcon::Information);
  }
  EXPECT_TRUE(shown.empty());
}

TEST_F(ReportQueryTest, NoReportOrACategoryQueriesTheSummary) {
  EXPECT_EQ(Part<QLabel>("bb")->text().toStdString(), "xxxxxx");
  // Nothing has been chosen in the tree yet, so this covers the case of no report; the next query
  // covers a category.
  mainWindow->Query().SpeedButton1Click();
  ChooseReport(kTrendCategory);
  EXPECT_EQ(Part<QLabel>("bb")->text().toStdString(), "");
  mainWindow->Query().SpeedButton1Click();
  ASSERT_EQ(shown.size(), 2u);
  for (const Shown& s : shown) {
    EXPECT_EQ(s.bbindex, std::to_string(kSummaryReport));
    EXPECT_EQ(s.bbmc, "概要分析");
  }
  EXPECT_EQ(Part<QLabel>("bb")->text().toStdString(), "概要分析");
}

TEST_F(ReportQueryTest, ASiteWithoutAnalysedDaysOnlyOpensPeriods) {
  // The demo site has no rows in daytotal, so its lists come out empty and neither a day nor a
  // month can be formed.
  ASSERT_TRUE(mainWindow->SwitchSite(0));
  mainWindow->Query().LoadDateCombos();
  for (QComboBox* c : {Part<QComboBox>("ComboBox2"), Part<QComboBox>("ComboBox3"), Part<QComboBox>("ComboBox4"),
                       Part<QComboBox>("ComboBox5"), Part<QComboBox>("ComboBox6")})
    EXPECT_EQ(c->count(), 0);
  mainWindow->Query().SpeedButton1Click();
  mainWindow->Query().SpeedButton4Click();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, "查询日期不正确！...");
  EXPECT_EQ(Boxes()[1].text, "查询日期不正确！...");
  mainWindow->Query().SpeedButton8Click();  // yesterday to yesterday
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].wzym, "0");
  EXPECT_EQ(shown[0].ksrq, shown[0].jsrq);
  // Start and end are equal here, so the start may be used twice, and the test need not work out
  // yesterday's date.
  EXPECT_EQ(shown[0].nn, shown[0].ksrq + "--" + shown[0].ksrq);
}

TEST_F(ReportQueryTest, APeriodEndingBeforeItsStartIsRefused) {
  // One day backwards is the smallest refused period; equal dates are accepted, as the test before
  // this one shows.
  Part<QDateEdit>("DateTimePicker4")->setDate(QDate(2007, 9, 2));
  Part<QDateEdit>("DateTimePicker5")->setDate(QDate(2007, 9, 1));
  mainWindow->Query().SpeedButton8Click();
  EXPECT_TRUE(HasBox("结束日期不能早于开始日期！..."));
  EXPECT_TRUE(shown.empty());
}

TEST_F(ReportQueryTest, TheReportTreeHasTenCategoriesAndThirtySixReports) {
  QTreeWidget* tree = Part<QTreeWidget>("TreeView1");
  EXPECT_EQ(tree->topLevelItemCount(), 10);
  std::vector<int> categories;
  int reports = 0;
  // The iterator visits a parent before its children, so the categories are collected in the order
  // the tree shows them; an item without a parent counts as a category.
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if ((*it)->parent())
      ++reports;
    else
      categories.push_back(ReportIndexOf(*it));
  }
  // Categories and reports share one numbering. The gaps between these indexes hold 6, 2, 2, 3, 6,
  // 3, 5, 3 and 4 numbers, 34 in all, so 36 reports numbered without holes put two more after 43.
  // A report added in the middle shifts the later categories.
  EXPECT_EQ(categories, (std::vector<int>{0, 7, 10, 13, 17, 24, 28, 34, 38, 43}));
  EXPECT_EQ(reports, 36);
}

}  // namespace
}  // namespace kovra::test
