// The ranked-list reports against a small database of the shipped schema: one table of
// (report, period) cases with the rows, the count and the chart they must give.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "reports/SchemaDatabaseTest.h"
#include "reports/BuildReport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"
#include "reports/VisitClasses.h"

namespace kovra {
namespace {

using Cells = std::vector<std::string>;
constexpr const char* kDay = "2007/09/01";
constexpr const char* kNextDay = "2007/09/02";

class RankedListTest : public SchemaDatabaseTest {
 protected:
  void SetUp() override {
    SchemaDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    // Every column a report reads holds values of its own, so a query that reads the wrong
    // column gives other figures. Day 1: twelve regions, a day total of 100 page views, 200
    // visits and 80 visitors; day 2: no day total.
    db.Run("insert into daytotal(CENTERID,RIQI,PAGEVIEW,SESSION1,VISITOR,VISITORTIME,FSBYTES,JSBYTES) "
           "values (7,?,100,200,80,7200,?,?)",
           kDay, 4 * 1048576.0, 4 * 1048576.0);
    // Region i: 13 - i page views, 2i visits, (5i mod 13) visitors: three different orders.
    for (int i = 1; i <= 12; ++i)
      db.Run("insert into dayregion(CENTERID,RIQI,REGION,PAGEVIEW,SESSION1,VISITOR,FSBYTES,JSBYTES) "
             "values (7,?,?,?,?,?,?,?)",
             kDay, "地区" + std::to_string(i), 13 - i, 2 * i, 5 * i % 13, i == 1 ? 1048576.0 : 0.0,
             i == 1 ? 3 * 1048576.0 : 5000.0);
    db.Run("insert into dayregion(CENTERID,RIQI,REGION,PAGEVIEW,SESSION1,VISITOR) values (7,?,'地区12',20,30,9)",
           kNextDay);
    db.Run("insert into dayregion(CENTERID,RIQI,REGION,PAGEVIEW) values (8,?,'别的站点',99)", kDay);
    // Paths: one path in three spellings over two days, its most frequent row on the later
    // day; another whose two rows tie; an empty path.
    for (auto [day, path, apath, steps, count] :
         std::vector<std::tuple<const char*, const char*, const char*, int, int>>{
             {kDay, "/A->/b", "首页->新闻", 3, 3},
             {kDay, "", "首页->产品", 2, 9},
             {kDay, "/C", "丙一", 1, 2},
             {kNextDay, "/a->/B", "X->Y", 9, 4},
             {kNextDay, "/a->/b", "首页->产品", 2, 1},
             {kNextDay, "/c", "丙二", 2, 2}})
      db.Run("insert into dayaction(CENTERID,RIQI,PATH,APATH,PCOUNT,FSCS) values (7,?,?,?,?,?)", day, path, apath,
             steps, count);
    // A keyword found through two engines; the engines' total is 10.
    db.Run("insert into daysearch(CENTERID,RIQI,SEARCHENGINES,SSCS) values (7,?,'百度',6),(7,?,'谷歌',4)", kDay, kDay);
    db.Run("insert into daysearchdetail(CENTERID,RIQI,SEARCHENGINES,SEARCHDETAIL,SSCS) "
           "values (7,?,'百度','瑜伽',3),(7,?,'谷歌','瑜伽',2),(7,?,'百度','it''s',1)",
           kDay, kDay, kDay);
    // An error code with two descriptions over two days; a status code that status lacks.
    db.Run("insert into dayerror(CENTERID,RIQI,ERRORID,ERRORDESC,PAGEVIEW) values (7,?,'404','未找到',3),(7,?,'404',"
           "'Not Found',1)",
           kDay, kNextDay);
    db.Run("insert into dayhttptype(CENTERID,RIQI,CODE,PAGEVIEW) values (7,?,'200',6),(7,?,'299',2),(7,?,'404',2)",
           kDay, kDay, kDay);
    // All thirteen visit-length classes, written out of order.
    for (int c = 12; c >= 0; --c)
      db.Run("insert into dayfwsc(CENTERID,RIQI,FWSC,VISITOR,PAGEVIEW,VIEWTIME) values (7,?,?,?,?,?)", kDay, c,
             2 * c + 3, c + 1, 60.0 * (c + 1) + 7);
    // Two items in each of the other ranked tables. Pages and referrers stand on day 2, where the
    // tests below that write their own rows of these tables do not look.
    db.Run("insert into daycolumntotal(CENTERID,RIQI,COLUMNID,COLUMNNAME,PAGEVIEW,VISITOR,VIEWTIMES) "
           "values (7,?,5,'新闻',30,12,4000),(7,?,6,'体育',25,40,100),(7,?,6,'体育',10,1,50)",
           kDay, kDay, kNextDay);
    db.Run("insert into dayip(CENTERID,RIQI,IP,REGION,PAGEVIEW,VIEWTIME) "
           "values (7,?,'10.0.0.2','上海',5,30),(7,?,'10.0.0.1','北京',7,9000)",
           kDay, kDay);
    db.Run("insert into daypage(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW,VIEWTIME) "
           "values (7,?,'/a.asp?id=2','甲页',9,60),(7,?,'/b.asp','乙页',4,5000)",
           kNextDay, kNextDay);
    db.Run("insert into daypagefl(CENTERID,RIQI,PAGE,PAGEVIEW) values (7,?,'asp',3),(7,?,'html',14)", kDay, kDay);
    db.Run("insert into dayfirstpage(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW) values (7,?,'/x.htm','X',2),"
           "(7,?,'/in.htm','入口',6)",
           kDay, kDay);
    db.Run("insert into dayleftpage(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW) values (7,?,'/in.htm','入口',1),"
           "(7,?,'/out.htm','出口',3)",
           kDay, kDay);
    db.Run("insert into dayfwcs(CENTERID,RIQI,FWCS,VISITOR,PAGEVIEW,VIEWTIME) values (7,?,3,2,20,3000),"
           "(7,?,1,4,9,600)",
           kDay, kDay);
    db.Run("insert into daylldr(CENTERID,RIQI,DRWZ,PAGEVIEW) values (7,?,'http://r1/',7),(7,?,'http://r2/',11)",
           kNextDay, kNextDay);
    db.Run("insert into dayjrfs(CENTERID,RIQI,JRFS,VISITOR,PAGEVIEW,VIEWTIME) values (7,?,'拨号',10,5,7000),"
           "(7,?,'ADSL',3,8,100)",
           kDay, kDay);
    db.Run("insert into dayprovider(CENTERID,RIQI,PROVIDER,VISITOR,PAGEVIEW,VIEWTIME) values (7,?,'电信',6,4,42),"
           "(7,?,'网通',1,13,3700)",
           kDay, kDay);
    db.Run("insert into dayuseragent(CENTERID,RIQI,USERAGENT,PAGEVIEW) values (7,?,'Firefox',5),(7,?,'MSIE 6.0',12)",
           kDay, kDay);
    db.Run("insert into dayusersystem(CENTERID,RIQI,USERSYSTEM,PAGEVIEW) values (7,?,'Windows XP',2),"
           "(7,?,'Linux',9)",
           kDay, kDay);
  }

  ReportTable Build(const ReportPeriod& period, int index) {
    return BuildReport(db, MakeReportRequest(period, "7", "站点", index, "/nowhere/"));
  }
};

struct RankedCase {
  const char* name;
  int index;
  bool range;  // day 1 or days 1..2
  std::vector<std::pair<std::string, Cells>> firstRows;
  std::string jlzs;
  std::vector<std::string> firstLabels;
  std::vector<double> firstValues;
  std::size_t bars;
  std::string stem, title;
};

const std::vector<RankedCase>& RankedCases() {
  static const std::vector<RankedCase> cases = {
      {"regions of a day, top ten", kRegionViewsReport, false,
       {{"1", {"地区1", "12", "12.00"}}, {"2", {"地区2", "11", "11.00"}}},
       "12", {"地区1", "地区2"}, {12, 11}, 10, "dayregion", "浏览数地区前十名"},
      {"regions summed over the range", kRegionViewsReport, true,
       {{"1", {"地区12", "21", "21.00"}}, {"2", {"地区1", "12", "12.00"}}},
       "12", {"地区12", "地区1"}, {21, 12}, 10, "dayregion", "浏览数地区前十名"},
      {"paths merged without regard to case with the texts of their most frequent row, the earliest of a tie; "
       "empty path skipped",
       kPathReport, true,
       {{"1", {"/a->/B", "X->Y", "9", "8"}}, {"2", {"/C", "丙一", "1", "4"}}},
       "2", {"1", "2"}, {8, 4}, 2, "dayaction", "访问轨迹发生次数前十名"},
      {"paths of a day as stored, the empty one too", kPathReport, false,
       {{"1", {"", "首页->产品", "2", "9"}}, {"2", {"/A->/b", "首页->新闻", "3", "3"}}, {"3", {"/C", "丙一", "1", "2"}}},
       "3", {"1", "2", "3"}, {9, 3, 2}, 3, "dayaction", "访问轨迹发生次数前十名"},
      {"a keyword through two engines, share of the engines' total", kSearchKeywordReport, false,
       {{"1", {"瑜伽", "5", "50.00"}}, {"2", {"it's", "1", "10.00"}}},
       "2", {"瑜伽", "it's"}, {5, 1}, 2, "daylldr", "搜索关键字前十名"},
      {"one error code with two descriptions gives two rows", kErrorReport, true,
       {{"1", {"404", "未找到", "3", "75.00"}}, {"2", {"404", "Not Found", "1", "25.00"}}},
       "2", {"404", "404"}, {3, 1}, 2, "dayerror", "错误发生次数前十名"},
      {"a code missing from status is not listed but counts in the total", kStatusReport, false,
       {{"1", {"200", "成功", "6", "60.00"}}, {"2", {"404", "未找到", "2", "20.00"}}},
       "2", {"200", "404"}, {6, 2}, 2, "dayhttptype", "访问状态发生次数前十名"},
      {"visit lengths in class order with their texts", kVisitLengthReport, false,
       {{"1", {"访问少于一分钟", "1", "3", "0:01:07", "1.00"}}, {"2", {"访问一到两分钟", "2", "5", "0:02:07", "2.00"}}},
       "13", {"访问少于一分钟", "访问一到两分钟"}, {1, 2}, 10, "daycolumn", "访问时长浏览数趋势图"},
      {"region traffic in megabytes, received before sent", kRegionTrafficReport, false,
       {{"1", {"地区1", "3.00", "1.00", "4.00", "50.00"}}, {"2", {"地区10", "0.00", "0.00", "0.00", "0.06"}}},
       "12", {"地区1", "地区10"}, {4, 5000 / 1048576.0}, 10, "dayregionll", "流量地区前十名"},
  };
  return cases;
}

TEST_F(RankedListTest, RowsCountsAndCharts) {
  for (const RankedCase& c : RankedCases()) {
    SCOPED_TRACE(c.name);
    const ReportTable t = Build(c.range ? RangePeriod(kDay, kNextDay) : DayPeriod(kDay), c.index);
    ASSERT_GE(t.rows.size(), c.firstRows.size());
    for (std::size_t i = 0; i < c.firstRows.size(); ++i) {
      EXPECT_EQ(t.rows[i].caption, c.firstRows[i].first);
      EXPECT_EQ(t.rows[i].subItems, c.firstRows[i].second);
    }
    EXPECT_EQ(t.jlzs, c.jlzs);
    EXPECT_TRUE(t.status.empty()) << t.status;
    ASSERT_TRUE(t.chart.has_value());
    EXPECT_EQ(t.chart->kind, 0);
    EXPECT_EQ(t.chart->labels.size(), c.bars);
    EXPECT_EQ(t.chart->values.size(), c.bars);
    for (std::size_t i = 0; i < c.firstLabels.size(); ++i) {
      EXPECT_EQ(t.chart->labels[i], c.firstLabels[i]);
      EXPECT_DOUBLE_EQ(t.chart->values[i], c.firstValues[i]);
    }
    EXPECT_EQ(t.chart->stem, c.stem);
    EXPECT_EQ(t.chart->title, c.title);
  }
}

// The first rows of each ranked row not charted above, on the same database; one case per
// figure that a wrong column, table or total would change.
struct TopRowsCase {
  int index;
  bool range;  // day 1 or days 1..2
  std::vector<Cells> rows;  // the sub-items of rows 1, 2, ...
};

const std::vector<TopRowsCase>& TopRowsCases() {
  static const std::vector<TopRowsCase> cases = {
      {kChannelReport, false, {{"新闻", "30", "12", "1:06:40", "30.00"}, {"体育", "25", "40", "0:01:40", "25.00"}}},
      {kChannelReport, true, {{"体育", "35", "41", "0:02:30", "35.00"}, {"新闻", "30", "12", "1:06:40", "30.00"}}},
      // Visits and visitors of a region, each a share of its own day total.
      {kRegionVisitsReport, false, {{"地区12", "24", "12.00"}, {"地区11", "22", "11.00"}}},
      {kRegionVisitsReport, true, {{"地区12", "54", "27.00"}, {"地区11", "22", "11.00"}}},
      {kRegionVisitorsReport, false, {{"地区5", "12", "15.00"}, {"地区10", "11", "13.75"}, {"地区2", "10", "12.50"}}},
      {kUniqueIpReport, false, {{"10.0.0.1", "北京", "7", "2:30:00"}, {"10.0.0.2", "上海", "5", "0:00:30"}}},
      {kPageViewReport, true, {{"/a.asp?id=2", "甲页", "9", "9.00"}, {"/b.asp", "乙页", "4", "4.00"}}},
      // The time of a page against the day's time of all visits.
      {kPageTimeReport, true, {{"/b.asp", "乙页", "1:23:20", "69.44"}, {"/a.asp?id=2", "甲页", "0:01:00", "0.83"}}},
      {kPageTypeReport, false, {{"html", "14", "14.00"}, {"asp", "3", "3.00"}}},
      {kEntryPageReport, false, {{"/in.htm", "入口", "6", "75.00"}, {"/x.htm", "X", "2", "25.00"}}},
      {kExitPageReport, false, {{"/out.htm", "出口", "3", "75.00"}, {"/in.htm", "入口", "1", "25.00"}}},
      // Visit counts in class order, whatever their page views.
      {kVisitCountReport, false, {{"访问一次", "9", "4", "0:10:00", "9.00"}, {"访问三次", "20", "2", "0:50:00", "20.00"}}},
      {kReferrerSiteReport, true, {{"http://r2/", "11", "61.11"}, {"http://r1/", "7", "38.89"}}},
      {kSearchEngineReport, false, {{"百度", "6", "60.00"}, {"谷歌", "4", "40.00"}}},
      {kAccessTypeReport, false, {{"ADSL", "8", "3", "0:01:40"}, {"拨号", "5", "10", "1:56:40"}}},
      {kCarrierReport, false, {{"网通", "13", "1", "1:01:40"}, {"电信", "4", "6", "0:00:42"}}},
      {kBrowserReport, false, {{"MSIE 6.0", "12", "70.59"}, {"Firefox", "5", "29.41"}}},
      {kOperatingSystemReport, false, {{"Linux", "9", "81.82"}, {"Windows XP", "2", "18.18"}}},
  };
  return cases;
}

// Entry and exit pages take their share of their own table's sum over the period: the days of
// the range, not the day after it nor another site.
TEST_F(RankedListTest, EntryAndExitSharesOfTheirOwnTableOverARange) {
  db.Run("insert into dayfirstpage(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW) values (7,?,'/x.htm','X',2),"
         "(7,'2007/09/03','/x.htm','X',50),(8,?,'/in.htm','入口',50)",
         kNextDay, kNextDay);
  db.Run("insert into dayleftpage(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW) values (7,?,'/new.htm','新',4)", kNextDay);
  struct Case {
    int index;
    std::vector<Cells> rows;
  };
  const std::vector<Case> cases = {
      {kEntryPageReport, {{"/in.htm", "入口", "6", "60.00"}, {"/x.htm", "X", "4", "40.00"}}},
      {kExitPageReport, {{"/new.htm", "新", "4", "50.00"}, {"/out.htm", "出口", "3", "37.50"}, {"/in.htm", "入口", "1", "12.50"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const ReportTable t = Build(RangePeriod(kDay, kNextDay), c.index);
    ASSERT_EQ(t.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(t.rows[i].subItems, c.rows[i]);
  }
}

TEST_F(RankedListTest, TopRowsOfEveryRankedRow) {
  for (const TopRowsCase& c : TopRowsCases()) {
    SCOPED_TRACE(std::to_string(c.index) + (c.range ? " range" : " day"));
    const ReportTable t = Build(c.range ? RangePeriod(kDay, kNextDay) : DayPeriod(kDay), c.index);
    EXPECT_EQ(t.status, "");
    ASSERT_GE(t.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(t.rows[i].caption, std::to_string(i + 1));
      EXPECT_EQ(t.rows[i].subItems, c.rows[i]);
    }
  }
}

// A ranked row added to the catalog without a case above, or a case left for a row that is
// gone, fails here.
TEST(RankedListCases, EveryRankedRowOfTheCatalogHasACase) {
  std::set<int> covered;
  for (const RankedCase& c : RankedCases()) covered.insert(c.index);
  for (const TopRowsCase& c : TopRowsCases()) covered.insert(c.index);
  for (int i = 0; i < ReportNodeCount(); ++i) {
    if (!RankedQueryOf(i)) continue;
    EXPECT_TRUE(covered.count(i)) << "ranked report " << i << " " << ReportNodeAt(i)->text
                                  << " has no case in RankedListTest";
  }
  for (int index : covered) EXPECT_NE(RankedQueryOf(index), nullptr) << "case for report " << index << ", no ranked row";
}

TEST_F(RankedListTest, EqualCountsListByTheirKeyAndKeysLoseTheirBlanks) {
  db.Run("insert into daylldr(CENTERID,RIQI,DRWZ,PAGEVIEW) values (7,?,'http://b/',2),(7,?,'http://a/',2),"
         "(7,?,' http://c/ ',5)",
         kDay, kDay, kDay);
  const ReportTable t = Build(DayPeriod(kDay), kReferrerSiteReport);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].subItems[0], "http://c/");  // listed and charted without its blanks
  EXPECT_EQ(t.chart->labels[0], "http://c/");
  EXPECT_EQ(t.rows[1].subItems[0], "http://a/");
  EXPECT_EQ(t.rows[2].subItems[0], "http://b/");
}

TEST_F(RankedListTest, PagesAreChartedUpToTheirQueryAndTimesAsHours) {
  db.Run("insert into daypage(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW,VIEWTIME) values "
         "(7,?,'/list.asp?id=1','列表',30,3600),(7,?,'?x','',1,0)",
         kDay, kDay);
  const ReportTable views = Build(DayPeriod(kDay), kPageViewReport);
  EXPECT_EQ(views.rows[0].subItems, (Cells{"/list.asp?id=1", "列表", "30", "30.00"}));
  EXPECT_EQ(views.chart->labels, (Cells{"/list.asp", ""}));
  const ReportTable time = Build(DayPeriod(kDay), kPageTimeReport);
  EXPECT_EQ(time.rows[0].subItems, (Cells{"/list.asp?id=1", "列表", "1:00:00", "50.00"}));
}

// Shares of the day total are left empty on a day that has no total, as are the megabytes'.
TEST_F(RankedListTest, NoDayTotalGivesEmptyPercents) {
  const ReportTable views = Build(DayPeriod(kNextDay), kRegionViewsReport);
  ASSERT_EQ(views.rows.size(), 1u);
  EXPECT_EQ(views.rows[0].subItems, (Cells{"地区12", "20", ""}));
  db.Run("insert into dayregion(CENTERID,RIQI,REGION,FSBYTES,JSBYTES) values (7,?,'地区1',1048576,0)", kNextDay);
  const ReportTable traffic = Build(DayPeriod(kNextDay), kRegionTrafficReport);
  ASSERT_EQ(traffic.rows.size(), 2u);
  EXPECT_EQ(traffic.rows[0].subItems, (Cells{"地区1", "0.00", "1.00", "1.00", ""}));
}

// Paths of a period are merged by their folded text however many and however long they are:
// texts longer than the merge keeps together, and enough of them that its store grows.
TEST_F(RankedListTest, LongAndManyPathsMergeOverAPeriod) {
  const std::string longPath = "/" + std::string(1500000, 'a') + "/end";
  std::string upper = longPath;
  upper[1] = 'A';
  Transaction t(db);
  db.Run("insert into dayaction(CENTERID,RIQI,PATH,APATH,PCOUNT,FSCS) values (7,?,?,'长',2,3),(7,?,?,'长二',2,4)", kDay,
         longPath, kNextDay, upper);
  for (int i = 0; i < 3000; ++i) {
    const std::string path = "/many/" + std::string(400, 'p') + std::to_string(i);
    db.Run("insert into dayaction(CENTERID,RIQI,PATH,APATH,PCOUNT,FSCS) values (7,?,?,'x',1,1),(7,?,?,'y',1,1)", kDay,
           path, kNextDay, path);
  }
  t.Commit();
  const ReportTable paths = Build(RangePeriod(kDay, kNextDay), kPathReport);
  ASSERT_EQ(paths.rows.size(), 3000u + 3u);  // the fixture's two merged paths besides
  EXPECT_EQ(paths.rows[1].subItems, (Cells{upper, "长二", "2", "7"}));  // the texts of its higher count
  EXPECT_EQ(paths.rows[3].subItems, (Cells{"/many/" + std::string(400, 'p') + "0", "x", "1", "2"}));
}

// A long path met first in lower case, then in capitals with a higher count, then in lower
// case again: the entry shows the capitals, and the last row still merges into it.
TEST_F(RankedListTest, ALongPathMergesWhateverCaseItsShownRowHas) {
  const std::string lower = "/products/download/d0002.php->/index.htm";
  std::string upper = lower;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (auto [day, path, count] : std::vector<std::tuple<const char*, std::string, int>>{
           {kDay, lower, 3}, {kNextDay, upper, 5}, {kNextDay, lower, 1}})
    db.Run("insert into dayaction(CENTERID,RIQI,PATH,APATH,PCOUNT,FSCS) values (7,?,?,'下载',2,?)", day, path, count);
  const ReportTable paths = Build(RangePeriod(kDay, kNextDay), kPathReport);
  ASSERT_EQ(paths.rows.size(), 3u);  // the fixture's two merged paths besides
  EXPECT_EQ(paths.rows[0].subItems, (Cells{upper, "下载", "2", "9"}));
}

TEST_F(RankedListTest, ADatabaseErrorKeepsWhatWasReadAndSaysWhy) {
  db.Exec("drop table dayip");
  const ReportTable t = Build(DayPeriod(kDay), kUniqueIpReport);
  EXPECT_TRUE(t.built);
  EXPECT_TRUE(t.rows.empty());
  EXPECT_EQ(t.jlzs, "0");
  EXPECT_EQ(t.status.rfind("读取分析数据时发生错误：", 0), 0u) << t.status;
  ASSERT_TRUE(t.chart.has_value());  // a chart without bars still replaces the old picture
  EXPECT_TRUE(t.chart->labels.empty());
}

// Every ranked row of the catalog reads its tables on the shipped schema, for a day and a range,
// and charts under its own stem and title: a query naming a missing table or column fails here.
TEST_F(RankedListTest, EveryRankedRowReadsItsTables) {
  int ranked = 0;
  for (int i = 0; i < ReportNodeCount(); ++i) {
    const RankedQuery* query = RankedQueryOf(i);
    if (!query) continue;
    ++ranked;
    for (const bool range : {false, true}) {
      SCOPED_TRACE(std::to_string(i) + (range ? " range" : " day"));
      const ReportTable t = Build(range ? RangePeriod(kDay, kNextDay) : DayPeriod(kDay), i);
      EXPECT_TRUE(t.built);
      EXPECT_EQ(t.status, "");
      EXPECT_EQ(t.jlzs, std::to_string(t.rows.size()));
      for (const ReportRow& row : t.rows) EXPECT_EQ(row.subItems.size(), query->cells.size());
      ASSERT_TRUE(t.chart.has_value());
      EXPECT_EQ(t.chart->stem, query->stem);
      EXPECT_EQ(t.chart->title, query->chartTitle);
    }
  }
  EXPECT_GT(ranked, 0);
}

TEST(VisitClasses, TextsAndNumbersBothWays) {
  EXPECT_EQ(VisitClassText(VisitClassTable::Counts, 11), "访问超过十次");
  EXPECT_EQ(VisitClassText(VisitClassTable::Counts, 0), "");
  EXPECT_EQ(VisitClassText(VisitClassTable::Lengths, 0), "访问少于一分钟");
  EXPECT_EQ(VisitClassNumber(VisitClassTable::Lengths, "访问超过二十分钟"), 12);
  EXPECT_EQ(VisitClassNumber(VisitClassTable::Counts, "访问少于一分钟"), -1);
  for (int n = 0; n <= 12; ++n)
    EXPECT_EQ(VisitClassNumber(VisitClassTable::Lengths, VisitClassText(VisitClassTable::Lengths, n)), n);
}

}  // namespace
}  // namespace kovra
