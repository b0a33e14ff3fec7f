// The extension reports against a two-day database of the shipped schema: one table over the
// drills of the catalog, (parent, dimension) with the builder chosen, the rows of a day and of both
// days, and the chart; then the decisions each builder shares.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "reports/SchemaDatabaseTest.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"
#include "reports/RowActions.h"
#include "reports/extension/ExtensionReports.h"

namespace kovra {
namespace {

using Cells = std::vector<std::string>;
using Rows = std::vector<Cells>;  // the sub-items of each row; captions run 1, 2, 3 ...
constexpr const char* kDay1 = "2007/09/01";
constexpr const char* kDay2 = "2007/09/02";
constexpr const char* kDay3 = "2007/09/03";  // detail rows without any total

// Detail rows of one item. Every table gets, for its item, the names A and B on day 1 with
// 2 and 1 page views, and A and C on day 2 with 1 each. Visitors differ from page views and run
// the other way (A 1 and B 5 on day 1, A 4 and C 3 on day 2), so a list that reads or orders by
// the wrong column shows it; the view time is 3725 seconds per page view. The reference totals
// are 3 on day 1 and 5 on day 2.
struct Detail {
  // The table and column names go straight into the insert text of Put; the key and the names are
  // bound.
  const char* table;
  const char* keyColumn;
  std::string key;
  // One column or several, separated by commas. Each of a, b and c must hold as many values as
  // there are columns here, because Put counts its parameter marks from the values.
  const char* nameColumns;
  Cells a, b, c;
  int extras;  // 0 page views only, 1 with visitors, 2 with visitors and view time
};

// One entry for each detail table and key column. daysearchdetail appears twice, keyed once by
// engine and once by keyword; the two sets share the table but no key, so neither turns up in the
// other's list.
const std::vector<Detail>& Details() {
  static const Cells regionA{"甲"}, regionB{"乙"}, regionC{"丙"};
  static const Cells hourA{"0"}, hourB{"23"}, hourC{"5"};
  static const Cells pageA{"/a.asp", "-"}, pageB{"/b.asp", "产品"}, pageC{"/c.asp", "新闻"};
  static const std::vector<Detail> details = {
      {"daycolumnregion", "COLUMNID", "5", "REGION", regionA, regionB, regionC, 1},
      {"daycolumntime", "COLUMNID", "5", "PERIOD", hourA, hourB, hourC, 1},
      {"daycolumnpage", "COLUMNID", "5", "PAGE,PAGEFUNC", pageA, pageB, pageC, 0},
      {"dayerrorregion", "ERRORID", "404", "REGION", regionA, regionB, regionC, 0},
      {"dayerrortime", "ERRORID", "404", "PERIOD", hourA, hourB, hourC, 0},
      {"dayippage", "IP", "10.0.0.1", "PAGE,PAGEFUNC", pageA, pageB, pageC, 0},
      {"daypageregion", "PAGE", "/it's.asp", "REGION", regionA, regionB, regionC, 0},
      {"daypagetime", "PAGE", "/it's.asp", "PERIOD", hourA, hourB, hourC, 0},
      {"dayfwcsregion", "FWCS", "11", "REGION", regionA, regionB, regionC, 2},
      {"dayfwscregion", "FWSC", "0", "REGION", regionA, regionB, regionC, 2},
      {"daylldrpage", "DRWZ", "www.x.com", "DRYM", {"http://www.x.com/a.asp?id=1"}, {"http://www.x.com/b"},
       {"?q=1"}, 0},
      {"daysearchdetail", "SEARCHENGINES", "百度", "SEARCHDETAIL,DRYM", {"瑜伽", "http://s.com/1"},
       {"it's", "http://s.com/2"}, {"瑜伽", "http://s.com/3"}, 0},
      {"daysearchdetail", "SEARCHDETAIL", "茶", "SEARCHENGINES,DRYM", {"谷歌", "http://s.com/1"},
       {"必应", "http://s.com/2"}, {"谷歌", "http://s.com/3"}, 0},
      {"dayjrfsregion", "JRFS", "ADSL", "REGION", regionA, regionB, regionC, 2},
      {"dayjrfstime", "JRFS", "ADSL", "PERIOD", hourA, hourB, hourC, 2},
      {"dayproviderregion", "PROVIDER", "电信", "REGION", regionA, regionB, regionC, 2},
      {"dayprovidertime", "PROVIDER", "电信", "PERIOD", hourA, hourB, hourC, 2},
  };
  return details;
}

class ExtensionReportsTest : public SchemaDatabaseTest {
 protected:
  void SetUp() override {
    SchemaDatabaseTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // inserts would run on a database that was never opened properly.
    if (HasFatalFailure()) return;
    // Channel 5 belongs to site 7 and is the one the detail rows use. Channel 6 belongs to site 8,
    // so its name must not be found for site 7.
    db.Run("insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values (5,7,'新闻',1,-1),(6,8,'体育',1,-1)");
    // Totals for the percent cells: 2 of 3 page views is 66.67 on day 1, and 3 of 3 + 5 is 37.50
    // over both days. The 100 of site 8 would shrink these figures if the site were not filtered.
    // daysearch counts in SSCS instead of PAGEVIEW.
    for (const char* total : {"daytotal(CENTERID,RIQI,PAGEVIEW)", "dayerror(CENTERID,RIQI,PAGEVIEW)",
                              "daylldr(CENTERID,RIQI,PAGEVIEW)", "daysearch(CENTERID,RIQI,SSCS)"})
      db.Run(std::string("insert into ") + total + " values (7,?,3),(7,?,5),(8,?,100)", kDay1, kDay2, kDay1);
    for (const Detail& d : Details()) {
      Put(d, 7, kDay1, d.a, 2, 1);
      Put(d, 7, kDay1, d.b, 1, 5);
      Put(d, 7, kDay2, d.a, 1, 4);
      Put(d, 7, kDay2, d.c, 1, 3);
      // Day 3 lies outside both periods under test, so these 4 page views would raise A's count if
      // a range ran too far.
      Put(d, 7, kDay3, d.a, 4, 6);
      // C has no row for the tested site and item on day 1. If the filter on site or item is lost,
      // it appears in the day's list with 50 or 60 page views and comes first.
      Put(d, 8, kDay1, d.c, 50, 51);  // another site
      Detail other = d;
      other.key = "1";  // another item of the site
      Put(other, 7, kDay1, d.c, 60, 61);
    }
  }

  // Inserts one detail row. The column list, the marks and the Bind calls are built separately and
  // must keep the same order: site, day, key, names, page views, then the extras.
  void Put(const Detail& d, int site, const char* day, const Cells& names, int pageViews, int visitors) {
    std::string columns = std::string("CENTERID,RIQI,") + d.keyColumn + "," + d.nameColumns + ",PAGEVIEW";
    if (std::string(d.table) == "daysearchdetail") columns = std::string("CENTERID,RIQI,") + d.keyColumn + "," +
                                                             d.nameColumns + ",SSCS";
    if (d.extras >= 1) columns += ",VISITOR";
    if (d.extras >= 2) columns += ",VIEWTIME";
    // Three fixed columns, the names, the page views and the extras. dayjrfsregion gives 3 + 1 + 1
    // + 2 = 7 marks, daycolumnpage 3 + 2 + 1 + 0 = 6.
    const int count = 3 + static_cast<int>(names.size()) + 1 + d.extras;
    std::string marks;
    for (int i = 0; i < count; ++i) marks += i ? ",?" : "?";
    Statement st = db.Prepare(std::string("insert into ") + d.table + "(" + columns + ") values (" + marks + ")");
    int n = 0;
    st.Bind(++n, site);
    st.Bind(++n, day);
    st.Bind(++n, d.key);
    for (const std::string& name : names) st.Bind(++n, name);
    st.Bind(++n, pageViews);
    if (d.extras >= 1) st.Bind(++n, visitors);
    // 2 page views make 7450 seconds, shown as 2:04:10; the 3 of a range make 11175, shown as
    // 3:06:15.
    if (d.extras >= 2) st.Bind(++n, pageViews * 3725.0);
    st.Run();
  }

  // Every request is for site 7, so the rows put in for site 8 must never show.
  ExtensionRequest Request(int parent, const std::string& dimension, const std::string& item, const ReportPeriod& p) {
    return {MakeReportRequest(p, "7", "站点", parent, "/nowhere/"), dimension, item};
  }
  ReportTable Build(int parent, const std::string& dimension, const std::string& item, const ReportPeriod& p) {
    return BuildExtReport(db, Request(parent, dimension, item, p));
  }
};

// Derives the lists without visitors from those with them. The column counts the sub-items from 0,
// not the caption: dropping 2 from 甲, 2, 1, 66.67 leaves 甲, 2, 66.67. The index must lie inside
// every row.
Rows Without(const Rows& rows, std::size_t column) {
  Rows out = rows;
  for (Cells& cells : out) cells.erase(cells.begin() + static_cast<long>(column));
  return out;
}

// The shapes of the lists, by what follows the name: page views, visitors, percent or time.
const Rows kRegionsDay = {{"甲", "2", "1", "66.67"}, {"乙", "1", "5", "33.33"}};
// Both days are summed by name: 甲 has 2 + 1 page views and 1 + 4 visitors. Rows run by page views,
// highest first, and equal counts by name, so 丙 stands before 乙 although it has fewer visitors.
const Rows kRegionsRange = {{"甲", "3", "5", "37.50"}, {"丙", "1", "3", "12.50"}, {"乙", "1", "5", "12.50"}};
const Rows kHoursDay = {{"0--1", "2", "1", "66.67"}, {"23--24", "1", "5", "33.33"}};
// Hours run by the clock, not by page views, and compare as numbers: as text, 23 would come before
// 5.
const Rows kHoursRange = {{"0--1", "3", "5", "37.50"}, {"5--6", "1", "3", "12.50"}, {"23--24", "1", "5", "12.50"}};
const Rows kTimedRegionsDay = {{"甲", "2", "1", "2:04:10"}, {"乙", "1", "5", "1:02:05"}};
// Here the last cell is the summed view time instead of a percent, so these lists need no total.
const Rows kTimedRegionsRange = {{"甲", "3", "5", "3:06:15"}, {"丙", "1", "3", "1:02:05"}, {"乙", "1", "5", "1:02:05"}};
const Rows kTimedHoursDay = {{"0--1", "2", "1", "2:04:10"}, {"23--24", "1", "5", "1:02:05"}};
const Rows kTimedHoursRange = {
    {"0--1", "3", "5", "3:06:15"}, {"5--6", "1", "3", "1:02:05"}, {"23--24", "1", "5", "1:02:05"}};

// One drill with all it should give. The item is the text picked in the parent's row, which need
// not be the stored key: the channel 新闻 is stored as 5, and 访问超过十次 as 11.
struct ExtCase {
  int parent;
  const char* dimension;
  const char* item;
  const char* builder;
  Rows day, range;
  // The chart's file name without its extension. It is usually the name of the detail table, but
  // the two search reports share a table and have stems of their own.
  std::string stem;
  std::vector<std::string> dayLabels;  // the bars of the day's ranked chart; empty for hours
};

// One case for every drill of the catalog that opens an extension report.
const std::vector<ExtCase>& ExtCases() {
  // Built on the first call, by copying the row constants above. Calling it from a test body is
  // fine, since those constants are ready by then; calling it while globals are being initialised
  // might not be.
  static const std::vector<ExtCase> cases = {
      {kChannelReport, "地区", "新闻", "BuildExtChannelRegions", kRegionsDay, kRegionsRange, "daycolumnregion", {"甲", "乙"}},
      {kChannelReport, "时段", "新闻", "BuildExtChannelHours", kHoursDay, kHoursRange, "daycolumntime", {}},
      {kChannelReport, "页面", "新闻", "BuildExtChannelPages", {{"/a.asp", "-", "2", "66.67"}, {"/b.asp", "产品", "1", "33.33"}},
       {{"/a.asp", "-", "3", "37.50"}, {"/b.asp", "产品", "1", "12.50"}, {"/c.asp", "新闻", "1", "12.50"}},
       "daycolumnpage", {"/a.asp", "/b.asp"}},
      {kErrorReport, "地区", "404", "BuildExtErrorRegions", Without(kRegionsDay, 2), Without(kRegionsRange, 2), "dayerrorregion",
       {"甲", "乙"}},
      // Any dimension but regions gives the error's hours.
      {kErrorReport, "页面", "404", "BuildExtErrorHours", Without(kHoursDay, 2), Without(kHoursRange, 2), "dayerrortime", {}},
      // A page whose function is "-" shows its address instead.
      {kUniqueIpReport, "地区", "10.0.0.1", "BuildExtIpPages", {{"/a.asp", "/a.asp", "2"}, {"/b.asp", "产品", "1"}},
       {{"/a.asp", "/a.asp", "3"}, {"/b.asp", "产品", "1"}, {"/c.asp", "新闻", "1"}}, "dayippage",
       {"/a.asp", "/b.asp"}},
      {kPageViewReport, "地区", "/it's.asp", "BuildExtPageRegions", Without(kRegionsDay, 2), Without(kRegionsRange, 2),
       "daypageregion", {"甲", "乙"}},
      {kPageViewReport, "时段", "/it's.asp", "BuildExtPageHours", Without(kHoursDay, 2), Without(kHoursRange, 2), "daypagetime",
       {}},
      {kVisitCountReport, "地区", "访问超过十次", "BuildExtVisitCountRegions", kTimedRegionsDay, kTimedRegionsRange, "dayfwcsregion",
       {"甲", "乙"}},
      {kVisitLengthReport, "地区", "访问少于一分钟", "BuildExtVisitLengthRegions", kTimedRegionsDay, kTimedRegionsRange,
       "dayfwscregion", {"甲", "乙"}},
      // The list shows the whole referring page, the bar only what comes before "?".
      {kReferrerSiteReport, "地区", "www.x.com", "BuildExtReferrerPages",
       {{"http://www.x.com/a.asp?id=1", "2", "66.67"}, {"http://www.x.com/b", "1", "33.33"}},
       {{"http://www.x.com/a.asp?id=1", "3", "37.50"}, {"?q=1", "1", "12.50"}, {"http://www.x.com/b", "1", "12.50"}},
       "daylldrpage", {"http://www.x.com/a.asp", "http://www.x.com/b"}},
      // One keyword through two search pages is two rows.
      {kSearchEngineReport, "地区", "百度", "BuildExtEngineKeywords",
       {{"瑜伽", "2", "66.67", "http://s.com/1"}, {"it's", "1", "33.33", "http://s.com/2"}},
       {{"瑜伽", "3", "37.50", "http://s.com/1"}, {"it's", "1", "12.50", "http://s.com/2"},
        {"瑜伽", "1", "12.50", "http://s.com/3"}},
       "dayssnr", {"瑜伽", "it's"}},
      {kSearchKeywordReport, "地区", "茶", "BuildExtKeywordEngines",
       {{"谷歌", "2", "66.67", "http://s.com/1"}, {"必应", "1", "33.33", "http://s.com/2"}},
       {{"谷歌", "3", "37.50", "http://s.com/1"}, {"必应", "1", "12.50", "http://s.com/2"},
        {"谷歌", "1", "12.50", "http://s.com/3"}},
       "dayssyq", {"谷歌", "必应"}},
      {kAccessTypeReport, "地区", "ADSL", "BuildExtAccessTypeRegions", kTimedRegionsDay, kTimedRegionsRange, "dayjrfsregion",
       {"甲", "乙"}},
      {kAccessTypeReport, "时段", "ADSL", "BuildExtAccessTypeHours", kTimedHoursDay, kTimedHoursRange, "dayjrfstime", {}},
      {kCarrierReport, "地区", "电信", "BuildExtProviderRegions", kTimedRegionsDay, kTimedRegionsRange, "dayproviderregion",
       {"甲", "乙"}},
      {kCarrierReport, "时段", "电信", "BuildExtProviderHours", kTimedHoursDay, kTimedHoursRange, "dayprovidertime", {}},
  };
  return cases;
}

TEST_F(ExtensionReportsTest, EveryBuilderOverADayAndARange) {
  // Each case is checked in three steps: the dispatch names the builder, the drill-down lays out
  // its columns, and the built table must fit them for a day and for a range.
  for (const ExtCase& c : ExtCases()) {
    SCOPED_TRACE(c.builder);
    EXPECT_EQ(ExtBuilderName(c.parent, c.dimension), c.builder);
    // The list the drill-down lays out has a cell for every value the builder gives.
    const ReportRow picked{"1", {c.item}};
    // A std::string, so that the comparisons below look at the text and not at pointers.
    const std::string dim = c.dimension;
    // Finds the drill the way the window's buttons do. Only parent 3 has a page button; 页面 on
    // another parent goes to the hour button, matching the builder that answers it.
    const RowAction drill = dim == "地区"                      ? RegionButton(c.parent, &picked)
                            : (c.parent == 3 && dim == "页面") ? PageButton(c.parent, &picked)
                                                               : HourButton(c.parent, &picked);
    // Fatal, because the checks below read the columns of this drill.
    ASSERT_EQ(drill.kind, RowActionKind::Extension);
    EXPECT_EQ(static_cast<int>(drill.drill.columns.size()), ExtColumnCount(c.parent));

    for (const bool range : {false, true}) {
      SCOPED_TRACE(range ? "range" : "day");
      const ReportPeriod period = range ? RangePeriod(kDay1, kDay2) : DayPeriod(kDay1);
      const ReportTable t = Build(c.parent, c.dimension, c.item, period);
      ASSERT_TRUE(t.built);
      // An empty status means that no statement failed; a builder that lost its total would still
      // return rows.
      EXPECT_EQ(t.status, "");
      const Rows& want = range ? c.range : c.day;
      // Fatal, so that the loop below cannot index past the end of a shorter list.
      ASSERT_EQ(t.rows.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(t.rows[i].caption, std::to_string(i + 1));
        EXPECT_EQ(t.rows[i].subItems, want[i]);
        // The caption fills the first column and is not among the sub-items, hence the + 1.
        EXPECT_EQ(t.rows[i].subItems.size() + 1, drill.drill.columns.size());
      }
      EXPECT_EQ(t.jlzs, std::to_string(want.size()));
      ASSERT_TRUE(t.chart.has_value());
      EXPECT_EQ(t.chart->stem, c.stem);
      EXPECT_EQ(t.chart->width, 510);
      EXPECT_EQ(t.chart->height, 180);
      // Empty labels in a case mark an hour chart, which has a fixed shape whatever rows there
      // are. The other charts have one bar per row here, as no list is longer than three.
      if (c.dayLabels.empty()) {
        // Hours: always 24 green bars labelled 0 to 23, zero where there is no row.
        EXPECT_EQ(t.chart->kind, 2);
        ASSERT_EQ(t.chart->labels.size(), 24u);
        ASSERT_EQ(t.chart->values.size(), 24u);
        EXPECT_EQ(t.chart->labels[0], "0");
        EXPECT_EQ(t.chart->labels[23], "23");
        EXPECT_EQ(t.chart->values[0], range ? 3 : 2);
        // Only day 2 has a row for hour 5, so the bar is 0 for the day and 1 for the range.
        EXPECT_EQ(t.chart->values[5], range ? 1 : 0);
        EXPECT_EQ(t.chart->values[23], 1);
        EXPECT_EQ(t.chart->values[12], 0);
      } else {
        EXPECT_EQ(t.chart->kind, 0);
        EXPECT_EQ(t.chart->labels.size(), want.size());
        EXPECT_EQ(t.chart->values[0], range ? 3 : 2);
        // The cases give labels for the day only; a range is checked by its number of bars. That
        // still covers the referrer ?q=1, which has nothing before its question mark and must keep
        // its bar.
        if (!range) {
          EXPECT_EQ(t.chart->labels, c.dayLabels);
        }
      }
    }
  }
}

// A drill added to the catalog without a case above, or a case left for a drill that is gone,
// fails here.
TEST(ExtensionCases, EveryDrillOfTheCatalogHasACase) {
  std::set<std::pair<int, std::string>> covered;
  // Pairs hold the builder's name instead of the dimension, because several dimensions may lead to
  // one builder, as with the error report's hours.
  for (const ExtCase& c : ExtCases()) covered.insert({c.parent, c.builder});
  std::set<std::pair<int, std::string>> drills;
  // Drills without a query are skipped, since they name no builder to cover.
  for (int i = 0; i < ReportNodeCount(); ++i)
    for (const ReportDrill& d : ReportNodeAt(i)->drills)
      if (d.query) drills.insert({i, d.query->name});
  for (const auto& [parent, name] : drills)
    EXPECT_TRUE(covered.count({parent, name})) << "the drill " << name << " of report " << parent
                                                << " has no case in ExtensionReportsTest";
  for (const auto& [parent, name] : covered)
    EXPECT_TRUE(drills.count({parent, name})) << "case for " << name << " of report " << parent << ", no such drill";
}

TEST_F(ExtensionReportsTest, DispatchKnowsNoOtherReportOrDimension) {
  // Unknown and empty dimensions, reports without an extension, and the indexes just before the
  // first and just past the last node, which must be refused and not looked up.
  for (const auto& [parent, dimension] : std::vector<std::pair<int, std::string>>{
           {kChannelReport, "其它"},
           {kChannelReport, ""},
           {kRegionViewsReport, "地区"},
           {kGeneralCategory, "地区"},
           {-1, "时段"},
           {ReportNodeCount(), "地区"},
           {kPathReport, "地区"}}) {
    EXPECT_EQ(ExtBuilderName(parent, dimension), "") << parent << dimension;
    EXPECT_FALSE(Build(parent, dimension, "新闻", DayPeriod(kDay1)).built) << parent << dimension;
  }
  // The parents whose drill-down always writes "地区" build their one report whatever it says.
  for (int parent : {kUniqueIpReport, kVisitCountReport, kVisitLengthReport, kReferrerSiteReport, kSearchEngineReport,
                     kSearchKeywordReport}) EXPECT_NE(ExtBuilderName(parent, "时段"), "") << parent;
  // Spaces around the dimension are ignored.
  EXPECT_EQ(ExtBuilderName(kChannelReport, " 时段 "), "BuildExtChannelHours");
}

TEST_F(ExtensionReportsTest, PercentCellsAreEmptyWithoutATotal) {
  // Day 3 has detail rows but no total in dayerror or daytotal. The row must still be listed with
  // its counts, and the percent left blank instead of shown as 0.00.
  const ReportTable errors = Build(kErrorReport, "地区", "404", DayPeriod(kDay3));
  ASSERT_EQ(errors.rows.size(), 1u);
  EXPECT_EQ(errors.rows[0].subItems, (Cells{"甲", "4", ""}));
  const ReportTable hours = Build(kChannelReport, "时段", "新闻", DayPeriod(kDay3));
  ASSERT_EQ(hours.rows.size(), 1u);
  EXPECT_EQ(hours.rows[0].subItems, (Cells{"0--1", "4", "6", ""}));
}

TEST_F(ExtensionReportsTest, TenBarsOfFifteenRows) {
  // Error 500 has no other rows, so the list holds just these: 地区101 with 99 page views down to
  // 地区115 with 85. The names rise as the counts fall, which makes each position predictable.
  for (int i = 1; i <= 15; ++i)
    db.Run("insert into dayerrorregion(CENTERID,RIQI,ERRORID,REGION,PAGEVIEW) values (7,?,'500',?,?)", kDay1,
           "地区" + std::to_string(100 + i), 100 - i);
  const ReportTable t = Build(kErrorReport, "地区", "500", DayPeriod(kDay1));
  ASSERT_EQ(t.rows.size(), 15u);
  EXPECT_EQ(t.jlzs, "15");
  EXPECT_EQ(t.rows[14].caption, "15");
  EXPECT_EQ(t.rows[14].subItems[0], "地区115");
  // The chart stops at ten bars while the list and jlzs keep all fifteen. The tenth is 地区110 with
  // 100 - 10 = 90.
  ASSERT_EQ(t.chart->labels.size(), 10u);
  EXPECT_EQ(t.chart->labels[9], "地区110");
  EXPECT_EQ(t.chart->values[9], 90);
}

TEST_F(ExtensionReportsTest, ItemsReachTheStatementsBound) {
  // Quotes, a "--" and a class text are data, never statement text.
  for (const char* item : {"x' or '1'='1", "404'--", "'; drop table dayerrorregion; --"}) {
    // An item pasted into the statement would match other rows or break the SQL, so both the empty
    // list and the empty status count. A dropped table would also make the later inserts fail.
    const ReportTable t = Build(kErrorReport, "地区", item, DayPeriod(kDay1));
    EXPECT_TRUE(t.rows.empty()) << item;
    EXPECT_EQ(t.status, "") << item;
  }
  // The same odd text is now stored as a key, and the item finds exactly that one row: it is
  // compared whole and unchanged.
  db.Run("insert into dayerrorregion(CENTERID,RIQI,ERRORID,REGION,PAGEVIEW) values (7,?,?,'甲',1)", kDay1,
         "x' or '1'='1");
  EXPECT_EQ(Build(kErrorReport, "地区", "x' or '1'='1", DayPeriod(kDay1)).rows.size(), 1u);
  EXPECT_EQ(Build(kPageViewReport, "时段", "/it's.asp", DayPeriod(kDay1)).rows.size(), 2u);
  EXPECT_EQ(Build(kSearchEngineReport, "地区", "百度", DayPeriod(kDay1)).rows[1].subItems[0], "it's");
}

TEST_F(ExtensionReportsTest, UnknownClassOrChannelGivesAnEmptyList) {
  // Without the detail tables every statement on them fails: an empty status shows that none ran.
  db.Exec("drop table dayfwcsregion; drop table dayfwscregion; drop table daycolumnregion");
  // Each item misses for its own reason: a class that does not exist, a class of the other report,
  // an empty text, a channel of another site, and a channel nobody has.
  for (const auto& [parent, item] : std::vector<std::pair<int, std::string>>{
           {kVisitCountReport, "访问十二次"},
           {kVisitCountReport, "访问少于一分钟"},
           {kVisitLengthReport, "访问一次"},
           {kVisitLengthReport, ""},
           {kChannelReport, "体育"},
           {kChannelReport, "没有"}}) {
    const ReportTable t = Build(parent, "地区", item, DayPeriod(kDay1));
    // An item that is not found differs from an unknown report: the table counts as built, with no
    // rows, a count of 0 and a chart without bars.
    EXPECT_TRUE(t.built);
    EXPECT_TRUE(t.rows.empty()) << item;
    EXPECT_EQ(t.jlzs, "0");
    EXPECT_EQ(t.status, "") << item;
    ASSERT_TRUE(t.chart.has_value());
    EXPECT_TRUE(t.chart->labels.empty());
  }
  // A class text that is found does run, and its failure is told, not thrown.
  EXPECT_NE(Build(kVisitCountReport, "地区", "访问一次", DayPeriod(kDay1)).status, "");
}

TEST_F(ExtensionReportsTest, HoursOutsideTheDayAreListedButNotCharted) {
  // Each of these hours gets 7 page views, more than any valid hour, so a list ordered by views or
  // a wrongly filled bar would stand out.
  for (int hour : {-1, 24, 99})
    db.Run("insert into dayerrortime(CENTERID,RIQI,ERRORID,PERIOD,PAGEVIEW) values (7,?,'404',?,7)", kDay1, hour);
  const ReportTable t = Build(kErrorReport, "时段", "404", DayPeriod(kDay1));
  // With the fixture's hours 0 and 23 the order is -1, 0, 23, 24, 99, which puts 24 at index 3.
  ASSERT_EQ(t.rows.size(), 5u);
  EXPECT_EQ(t.rows[0].subItems[0], "-1--0");
  EXPECT_EQ(t.rows[3].subItems[0], "24--25");
  EXPECT_EQ(t.rows[4].subItems[0], "99--100");
  ASSERT_EQ(t.chart->values.size(), 24u);
  // The end bars keep their own 2 and 1. Wrapping hour 24 round to 0, or pushing 99 into the last
  // bar, would add 7 to one of them.
  EXPECT_EQ(t.chart->values[0], 2);
  EXPECT_EQ(t.chart->values[23], 1);
}

TEST_F(ExtensionReportsTest, FailedTotalCountsAsZero) {
  // Only the total is lost. The detail rows still come, with blank percents, and the status
  // reports the failure.
  db.Exec("drop table dayerror");
  const ReportTable t = Build(kErrorReport, "地区", "404", DayPeriod(kDay1));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].subItems, (Cells{"甲", "2", ""}));
  EXPECT_NE(t.status, "");
}

TEST(ExtensionSorting, EveryParentHasColumnKinds) {
  struct KindCase {
    int parent;
    const char* dimension;
    // One letter per column from the left, starting with the caption, so ntnnd is number, text,
    // number, number, duration. Percents count as numbers.
    std::string kinds;
  };
  const std::vector<KindCase> cases = {
      {kChannelReport, "地区", "ntnnn"},       {kChannelReport, "时段", "nhnnn"},    {kChannelReport, "页面", "nttnn"},
      {kErrorReport, "地区", "ntnn"},          {kErrorReport, "时段", "nhnn"},       {kUniqueIpReport, "地区", "nttn"},
      {kPageViewReport, "地区", "ntnn"},       {kPageViewReport, "时段", "nhnn"},    {kVisitCountReport, "地区", "ntnnd"},
      {kVisitLengthReport, "地区", "ntnnd"},   {kReferrerSiteReport, "地区", "ntnn"}, {kSearchEngineReport, "地区", "ntnnt"},
      {kSearchKeywordReport, "地区", "ntnnt"}, {kAccessTypeReport, "地区", "ntnnd"}, {kAccessTypeReport, "时段", "nhnnd"},
      {kCarrierReport, "地区", "ntnnd"},       {kCarrierReport, "时段", "nhnnd"},
  };
  // Looked up with at(), so a mistyped letter throws instead of passing as some default kind.
  const std::map<char, SortKind> kindOf = {
      {'n', SortKind::Number}, {'t', SortKind::Text}, {'d', SortKind::Duration}, {'h', SortKind::HourRange}};
  for (const KindCase& c : cases)
    for (std::size_t col = 0; col < c.kinds.size(); ++col)
      EXPECT_EQ(ExtColumnSortKind(c.parent, c.dimension, static_cast<int>(col)), kindOf.at(c.kinds[col]))
          << c.parent << c.dimension << col;
}

TEST(ExtensionSorting, EmptyPercentsSortBelowNumbers) {
  const std::vector<ReportRow> rows = {{"1", {"甲", "2", ""}}, {"2", {"乙", "5", "12.50"}}, {"3", {"丙", "1", "x"}},
                                       {"4", {"丁", "3", "50.00"}}};
  // Column 3 counts the caption as 0, so it reads the third sub-item, the percent.
  const SortKind kind = ExtColumnSortKind(5, "地区", 3);
  // The result holds row indexes, not captions. The last argument 0 gives 50.00 then 12.50, and 1
  // gives 12.50 then 50.00. The blank cell and the x follow the numbers both times, in their old
  // order.
  EXPECT_EQ(SortedOrderAs(rows, kind, 3, 0), (std::vector<std::size_t>{3, 1, 0, 2}));
  EXPECT_EQ(SortedOrderAs(rows, kind, 3, 1), (std::vector<std::size_t>{1, 3, 0, 2}));
  // Durations by their seconds: 2:00:00 before 10:00:00 ascending.
  const std::vector<ReportRow> timed = {{"1", {"甲", "1", "1", "10:00:00"}}, {"2", {"乙", "1", "1", "2:00:00"}}};
  // For durations the last argument 0 puts the smallest first, the reverse of the numbers above.
  // Compared as text, 10:00:00 would come first.
  EXPECT_EQ(SortedOrderAs(timed, ExtColumnSortKind(31, "地区", 4), 4, 0), (std::vector<std::size_t>{1, 0}));
}

TEST(ExtensionAddresses, OnlyWebAddressesOpen) {
  // The root ends in a slash and site pages begin with one; the joined address must hold just one
  // of them.
  const std::string root = "http://www.site.com/";
  struct AddressCase {
    int parent;
    const char* dimension;
    ReportRow row;
    std::string want;
  };
  // The root completes only the site's own pages, so a referrer such as /local/path gives nothing.
  // The search lists take the address from their last cell, trimmed of spaces. Schemes other than
  // http and https are refused.
  const std::vector<AddressCase> cases = {
      {kChannelReport, "页面", {"1", {"/news/a.asp", "-", "2", ""}}, "http://www.site.com/news/a.asp"},
      {kUniqueIpReport, "地区", {"1", {"/a.asp?x=1", "-", "2"}}, "http://www.site.com/a.asp?x=1"},
      {kUniqueIpReport, "地区", {"1", {"https://other.com/a", "-", "2"}}, "https://other.com/a"},
      {kUniqueIpReport, "地区", {"1", {"javascript:alert(1)", "-", "2"}}, ""},
      {kReferrerSiteReport, "地区", {"1", {"http://www.x.com/a?b", "2", ""}}, "http://www.x.com/a?b"},
      {kReferrerSiteReport, "地区", {"1", {"/local/path", "2", ""}}, ""},
      {kReferrerSiteReport, "地区", {"1", {"file:///etc/passwd", "2", ""}}, ""},
      {kSearchEngineReport, "地区", {"1", {"瑜伽", "2", "", " http://s.com/1 "}}, "http://s.com/1"},
      {kSearchKeywordReport, "地区", {"1", {"百度", "2", "", "ftp://s.com"}}, ""},
      // A region name or an hour range is nothing to open.
      {kChannelReport, "地区", {"1", {"广东", "2", "2", ""}}, ""},
      {kChannelReport, "时段", {"1", {"0--1", "2", "2", ""}}, ""},
      {kPageViewReport, "地区", {"1", {"http://a.com", "2", ""}}, ""},
  };
  for (const AddressCase& c : cases)
    EXPECT_EQ(ExtRowAddress(c.parent, c.dimension, c.row, root), c.want) << c.parent << " " << c.row.subItems[0];
  // Without a site root, a page path alone makes no address.
  EXPECT_EQ(ExtRowAddress(16, "地区", {"1", {"/a.asp", "-", "2"}}, ""), "");
}

// A double click opens a row's address in the extension lists of the parents that have one.
TEST(ExtensionAddresses, DoubleClickOpensWhereSomeDrillListsAddresses) {
  const std::set<int> opening = {3, 16, 35, 36, 37};
  // Runs from one before the first node to one past the last, so indexes outside the catalog are
  // asked too and must answer no.
  for (int parent = -1; parent <= ReportNodeCount(); ++parent)
    EXPECT_EQ(ExtOpensRowAddress(parent), opening.count(parent) == 1) << parent;
}

TEST_F(ExtensionReportsTest, SiteRootFromTheSiteRecord) {
  db.Run("insert into webservice(CENTERID,NOTES,DOMAIN1) values (7,'站点','www.site.com'),(9,'s','https://s.org')");
  EXPECT_EQ(SiteRootOf(db, "7"), "http://www.site.com/");
  EXPECT_EQ(SiteRootOf(db, " 9 "), "https://s.org/");
  EXPECT_EQ(SiteRootOf(db, "8"), "");
  EXPECT_EQ(SiteRootOf(db, "x"), "");
}

}  // namespace
}  // namespace kovra
