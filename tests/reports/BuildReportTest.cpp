// The dispatcher, the site-day checks and the chart step, on a small database.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "platform/Database.h"
#include "reports/AnalysedDays.h"
#include "reports/BuildReport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportChart.h"
#include "reports/ReportPeriod.h"
#include "reports/chart/ChartRenderer.h"

namespace kovra {
namespace {

// SetUp opens an in-memory database for each test, so rows or tables changed by one test cannot
// reach another.
class BuildReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(":memory:", true);
    db.Exec(
        "create table daytotal(CENTERID integer, RIQI text, PAGEVIEW integer, CYEAR text, CMONTH text, CDAY text);"
        "create table webservice(CENTERID integer, NOTES text);"
        "insert into webservice values (30, '新闻网');");
    // The day 2007/09/10 is stored with 0 page views, which separates a stored day from an
    // analysed one. CYEAR gets a trailing blank ("2007 ") and CDAY a leading one (" 07"), so a
    // test that expects "2007" or "07" also shows that the blanks are dropped.
    for (auto [day, views] : std::vector<std::pair<std::string, int>>{
             {"2006/12/05", 3}, {"2007/09/01", 5}, {"2007/09/07", 5}, {"2007/09/10", 0}}) {
      db.Run("insert into daytotal values (30, ?, ?, ?, ?, ?)", day, views, day.substr(0, 4) + " ", day.substr(5, 2),
             " " + day.substr(8, 2));
    }
  }

  ReportRequest Request(const ReportPeriod& period, int index) {
    return MakeReportRequest(period, "30", "新闻网", index, "/nowhere/");
  }

  Database db;
};

TEST_F(BuildReportTest, AReportWithoutRowsShowsItsColumns) {
  // SetUp creates only daytotal and webservice, yet the report must still count as built and name
  // its columns.
  ReportTable t = BuildReport(db, Request(DayPeriod("2007/09/07"), kRegionViewsReport));
  EXPECT_TRUE(t.built);
  EXPECT_EQ(t.ShownColumns(), (std::vector<std::string>{"排行", "地区", "浏览数", "占总浏览数%"}));
  EXPECT_TRUE(t.rows.empty());
  EXPECT_EQ(t.jlzs, "0");
  ASSERT_TRUE(t.chart.has_value());  // a chart without bars replaces the old picture
  EXPECT_TRUE(t.chart->labels.empty());
}

TEST_F(BuildReportTest, CategoriesIndicesOutsideTheTreeAndTrendDaysBuildNothing) {
  // -1 and ReportNodeCount() lie just outside the tree on either side; the three categories
  // between them are nodes that have no table of their own.
  for (int index : {-1, kGeneralCategory, kTrendCategory, kTrafficCategory, ReportNodeCount()})
    EXPECT_FALSE(BuildReport(db, Request(DayPeriod("2007/09/07"), index)).built) << index;
  // The loop relies on the trend reports having consecutive indices. A single day is refused with
  // a text, while a month or a range of days is accepted.
  for (int index = kViewsTrendReport; index <= kHitsTrendReport; ++index) {
    EXPECT_EQ(ReportRefusal(Request(DayPeriod("2007/09/07"), index)), "趋势分析没有日报表！...");
    EXPECT_FALSE(BuildReport(db, Request(DayPeriod("2007/09/07"), index)).built);
    EXPECT_EQ(ReportRefusal(Request(MonthPeriod("2007", "09"), index)), "");
    EXPECT_TRUE(BuildReport(db, Request(RangePeriod("2007/09/01", "2007/09/07"), index)).built);
  }
  // A category gets no refusal text although it builds nothing, so an empty refusal does not
  // promise a table.
  EXPECT_EQ(ReportRefusal(Request(DayPeriod("2007/09/07"), kTrendCategory)), "");
}

TEST_F(BuildReportTest, CaptionOverridesReplaceColumnsByPosition) {
  ReportTable t;
  t.columns = {"a", "b", "c"};
  // Positions count from 0, so 1 replaces "b"; 5 and -1 fall outside the three columns and must
  // change nothing.
  t.captionOverrides = {{1, "B"}, {5, "ignored"}, {-1, "ignored"}};
  EXPECT_EQ(t.ShownColumns(), (std::vector<std::string>{"a", "B", "c"}));
}

TEST_F(BuildReportTest, AnalysedDaysCountOnlyDaysWithPageViews) {
  EXPECT_EQ(AnalysedYears(db, "30"), (std::vector<std::string>{"2006", "2007"}));
  EXPECT_EQ(AnalysedDays(db, "30", "2007", "09"), (std::vector<std::string>{"01", "07"}));
  EXPECT_TRUE(HasAnalysedDays(db, " 30 "));
  EXPECT_FALSE(HasAnalysedDays(db, "31"));
  // Taken as part of a condition this text would match the rows of site 30, so it must be turned
  // down as no site number.
  EXPECT_FALSE(HasAnalysedDays(db, "30 or 1=1"));
  // September has no 31st, but the bound must still work as the end of the month.
  EXPECT_TRUE(HasAnalysedDaysIn(db, "30", "2007/09/01", "2007/09/31"));
  EXPECT_FALSE(HasAnalysedDaysIn(db, "30", "2007/09/08", "2007/09/31"));  // only the day without page views
  EXPECT_EQ(LatestAnalysedDay(db, "30"), "2007/09/07");
  EXPECT_EQ(LatestAnalysedDay(db, "31"), "");
  EXPECT_EQ(SiteNameOf(db, "30"), "新闻网");
  EXPECT_EQ(SiteNameOf(db, "31"), "");
}

TEST(ReportChart, TheRequestIsSavedAsTheStemsPictureInTheReportFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Neither level of this path exists yet, so MakeReportFolder has to create both, one of them
  // with a Chinese name.
  const std::string folder = dir.path().toStdString() + "/Report/站_Report";
  ASSERT_TRUE(MakeReportFolder(folder));
  ChartRenderer renderer;
  ChartRequest chart;
  chart.kind = ChartRenderer::kLine;
  chart.labels = {"09/01", "09/02", "09/03"};
  chart.values = {1, 2, 3};
  chart.lineValues = {10, 30, 20};
  chart.title = "浏览数趋势";
  chart.stem = "daytrend";
  AppliedChart applied = ApplyChart(renderer, chart, folder);
  EXPECT_EQ(applied.path, folder + "/daytrend.jpg");
  EXPECT_TRUE(applied.saved);
  EXPECT_TRUE(std::filesystem::exists(applied.path));
  EXPECT_EQ(renderer.Points().size(), 3u);
  EXPECT_EQ(renderer.Title(), "浏览数趋势");

  // Into a folder that is not there: no picture, and the caller knows.
  chart.stem = "dayregion";
  applied = ApplyChart(renderer, chart, folder + "/missing");
  EXPECT_FALSE(applied.saved);
  EXPECT_FALSE(std::filesystem::exists(applied.path));
}

}  // namespace
}  // namespace kovra
