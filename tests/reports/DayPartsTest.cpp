// A period read in parts of its days, on connections of their own at the same time, must give
// what one reader of the whole period gives: the same groups, sums, order and first-met texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/Database.h"
#include "reports/BuildReport.h"
#include "reports/DayParts.h"
#include "reports/GroupedSums.h"
#include "reports/ParallelSteps.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportCells.h"
#include "reports/ReportPeriod.h"
#include "reports/SchemaDatabaseTest.h"

namespace kovra {
namespace {

using Cells = std::vector<std::string>;
const std::vector<std::string> kDays = {"2007/09/28", "2007/09/29", "2007/09/30", "2007/10/01", "2007/10/03"};
constexpr const char* kFirst = "2007/09/28";
constexpr const char* kLast = "2007/10/31";

class DayPartsTest : public SchemaDatabaseTest {
 protected:
  void SetUp() override {
    // Reports read on one thread unless asked; these read a period in parts side by side.
    SetStepThreads(4);
    SchemaDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    // Enough page views a day that the builders cut the period.
    for (const std::string& day : kDays)
      db.Run("insert into daytotal(CENTERID,RIQI,PAGEVIEW,HOMEVIEW,VISITOR,SESSION1,HITS,VISITORTIME) "
             "values (7,?,1000000,3,4,5,6,70)",
             day);
    // Keys of every kind in a column without affinity: NULLs, a number stored as integer and as
    // real, a text that reads as that number, texts that differ by case or a blank; equal sums.
    db.Exec("create table daymixed (CENTERID, RIQI, K, V)");
    const char* mixed = "insert into daymixed values (7,?,?,?)";
    db.Run(mixed, kDays[0], "b", 2);
    db.Run("insert into daymixed values (7,?,NULL,1)", kDays[0]);
    db.Run(mixed, kDays[0], 10LL, 3);
    db.Run(mixed, kDays[0], "10", 3);
    db.Run(mixed, kDays[1], "a", 1);
    db.Run(mixed, kDays[1], 10.0, 1);
    db.Run(mixed, kDays[1], "B", 3);
    db.Run("insert into daymixed values (7,?,NULL,2)", kDays[2]);
    db.Run(mixed, kDays[2], "c", 5);
    db.Run(mixed, kDays[3], "a", 2);
    db.Run(mixed, kDays[3], " a", 5);
    db.Run(mixed, kDays[4], "b", 1);
    db.Run(mixed, kDays[4], "z", 9);
    db.Run("insert into daymixed values (8,?,'other site',99)", kDays[1]);
    // Addresses with equal page views on both sides of the month's end.
    for (auto [day, ip, views] : std::vector<std::tuple<std::string, const char*, int>>{
             {kDays[0], "10.0.0.2", 3}, {kDays[0], "10.0.0.1", 1}, {kDays[1], "10.0.0.10", 4},
             {kDays[2], "10.0.0.1", 2}, {kDays[3], "10.0.0.3", 4}, {kDays[4], "10.0.0.2", 1}})
      db.Run("insert into dayip(CENTERID,RIQI,IP,REGION,PAGEVIEW,VIEWTIME) values (7,?,?,'地区',?,60)", day, ip,
             views);
    // One path in four spellings on days far apart, its most frequent row tied by a later one;
    // an empty path; a tie between two paths.
    for (auto [day, path, apath, steps, count] : std::vector<std::tuple<std::string, const char*, const char*, int, int>>{
             {kDays[0], "/a->/b", "首页->产品", 2, 3}, {kDays[0], "", "空", 1, 50}, {kDays[1], "/A->/b", "中间", 4, 4},
             {kDays[1], "/d", "丁", 1, 7}, {kDays[3], "/A->/B", "后来", 5, 4}, {kDays[4], "/c", "丙", 1, 7},
             {kDays[4], "/a->/b ", "再后来", 9, 1}})
      db.Run("insert into dayaction(CENTERID,RIQI,PATH,APATH,PCOUNT,FSCS) values (7,?,?,?,?,?)", day, path, apath,
             steps, count);
    // Pages, regions, hours and errors for the summary.
    for (const std::string& day : kDays) {
      db.Run("insert into daypage(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW,VIEWTIME) values (7,?,'/p1','一',2,10),"
             "(7,?,?,'',3,10)",
             day, day, "/p-" + day);
      db.Run("insert into dayfirstpage(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW) values (7,?,'/in',NULL,1)", day);
      db.Run("insert into dayleftpage(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW) values (7,?,?,'',2)", day,
             day == kDays[4] ? "/out2" : "/out1");
      db.Run("insert into dayregion(CENTERID,RIQI,REGION,PAGEVIEW,SESSION1) values (7,?,'北',1,2),(7,?,'南',1,1)",
             day, day);
      db.Run("insert into daytime(CENTERID,RIQI,PERIOD,PAGEVIEW,VISITOR) values (7,?,9,2,1),(7,?,14,2,3)", day, day);
      db.Run("insert into dayerror(CENTERID,RIQI,ERRORID,ERRORDESC,PAGEVIEW) values (7,?,'404','未找到',1)", day);
    }
  }

  // The groups of "select k,v from daymixed" over the days as text, in order and as first met.
  static std::vector<std::string> Describe(GroupedSums& sums) {
    std::vector<std::string> rows;
    for (std::size_t group : sums.Order(ParseGroupOrder("2 desc,1"))) {
      const GroupKey key = sums.Row(group).Key(0);
      rows.push_back(std::to_string(key.kind) + ":" + std::string(key.text) + "=" +
                     std::to_string(sums.Row(group).Sum(0)) + "@" + std::to_string(group));
    }
    return rows;
  }

  GroupedSums ReadWhole(const DayRange& days) {
    GroupedSums whole(1);
    Statement st = db.Prepare("select k,v from daymixed where centerid=? and riqi>=? and riqi<=?");
    st.BindAll(7LL, days.start, days.end);
    while (st.Step()) whole.Add(st);
    return whole;
  }

  // Reads the parts as the builders do and merges them in order; notes the connection of each.
  GroupedSums ReadInParts(const std::vector<DayRange>& parts, std::vector<const Database*>& connections) {
    std::vector<GroupedSums> sums(parts.size(), GroupedSums(1));
    connections.assign(parts.size(), nullptr);
    std::mutex calls;
    int callCount = 0;
    ReadDayParts(db, parts, [&](Database& from, const DayRange& days, std::size_t part) {
      {
        std::lock_guard<std::mutex> lock(calls);
        ++callCount;
      }
      connections[part] = &from;
      Statement st = from.Prepare("select k,v from daymixed where centerid=? and riqi>=? and riqi<=?");
      st.BindAll(7LL, days.start, days.end);
      while (st.Step()) sums[part].Add(st);
    });
    EXPECT_EQ(callCount, static_cast<int>(parts.size()));  // every part once
    for (std::size_t i = 1; i < sums.size(); ++i) sums[0].Merge(std::move(sums[i]));
    return std::move(sums[0]);
  }

  void TearDown() override {
    SetStepThreads(1);
    SchemaDatabaseTest::TearDown();
  }

  ReportTable Build(int index) {
    return BuildReport(db, MakeReportRequest(RangePeriod(kFirst, kLast), "7", "站点", index, "/nowhere/"));
  }
};

TEST_F(DayPartsTest, DaysAreCutByTheirPageViews) {
  db.Run("insert into daytotal(CENTERID,RIQI,PAGEVIEW) values (9,'2007/09/29',100),(9,'2007/09/30',1),"
         "(9,'2007/10/01',1),(9,'2007/10/02',1),(9,'2007/10/04',97),(9,'2007/10/05',1)");
  struct Case {
    const char* name;
    DayRange days;
    std::size_t maxParts;
    double viewsPerPart;
    std::vector<DayRange> parts;
  };
  const std::vector<Case> cases = {
      {"two halves of the views, cut at the month's end; the parts span the period as given",
       {"2007/09/01", "2007/10/31"}, 2, 1, {{"2007/09/01", "2007/09/30"}, {"2007/10/01", "2007/10/31"}}},
      {"three parts: a busy day alone, the quiet days up to the next busy one, the rest", {"2007/09/01", "2007/10/31"},
       3, 1, {{"2007/09/01", "2007/09/29"}, {"2007/09/30", "2007/10/04"}, {"2007/10/05", "2007/10/31"}}},
      {"no more parts than stored days", {"2007/09/29", "2007/09/30"}, 4, 1,
       {{"2007/09/29", "2007/09/29"}, {"2007/09/30", "2007/09/30"}}},
      {"too few page views for a second part", {"2007/09/01", "2007/10/31"}, 4, 150,
       {{"2007/09/01", "2007/10/31"}}},
      {"one day is never cut", {"2007/09/29", "2007/09/29"}, 4, 1, {{"2007/09/29", "2007/09/29"}}},
      {"one reader", {"2007/09/01", "2007/10/31"}, 1, 1, {{"2007/09/01", "2007/10/31"}}},
      {"no stored day", {"2008/01/01", "2008/01/31"}, 4, 1, {{"2008/01/01", "2008/01/31"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitDays(db, 9, c.days, c.maxParts, c.viewsPerPart), c.parts);
  }
  const std::vector<DayRange> whole = {{"2007/09/01", "2007/10/31"}};
  {
    // Parts could not be read side by side: the period stays whole.
    Transaction t(db);
    EXPECT_EQ(SplitDays(db, 9, whole[0], 4, 1), whole);
  }
  db.Exec("drop table daytotal");
  EXPECT_EQ(SplitDays(db, 9, whole[0], 4, 1), whole);
}

TEST_F(DayPartsTest, PartsMergedInOrderEqualOneReader) {
  const DayRange period{kFirst, kLast};
  const std::vector<DayRange> parts = SplitDays(db, 7, period, 4, 1);
  ASSERT_EQ(parts.size(), 4u);
  std::vector<const Database*> connections;
  GroupedSums merged = ReadInParts(parts, connections);
  GroupedSums whole = ReadWhole(period);
  EXPECT_EQ(Describe(merged), Describe(whole));
  // The first part on the caller's connection, the others on connections of their own.
  EXPECT_EQ(connections[0], &db);
  for (std::size_t i = 1; i < connections.size(); ++i) EXPECT_NE(connections[i], &db) << i;
}

TEST_F(DayPartsTest, PartsWhoseConnectionCannotOpenAreReadOnTheCallersConnection) {
  // The open connection keeps reading the file it opened; a new one finds no file.
  std::filesystem::rename(dir.filePath("kovra.db").toStdString(), dir.filePath("moved.db").toStdString());
  const std::vector<DayRange> parts = {{kFirst, "2007/09/29"}, {"2007/09/30", "2007/09/30"}, {"2007/10/01", kLast}};
  std::vector<const Database*> connections;
  GroupedSums merged = ReadInParts(parts, connections);
  EXPECT_EQ(connections, (std::vector<const Database*>(parts.size(), &db)));
  GroupedSums whole = ReadWhole({kFirst, kLast});
  EXPECT_EQ(Describe(merged), Describe(whole));

  const ReportTable paths = Build(kPathReport);
  ASSERT_EQ(paths.rows.size(), 3u);
  EXPECT_EQ(paths.rows[0].subItems, (Cells{"/A->/b", "中间", "4", "12"}));
  EXPECT_TRUE(paths.status.empty()) << paths.status;
}

// A part that fails on its reader's thread (no memory for its groups) fails the read on the
// calling thread once every reader has ended, as the same failure on one thread would.
TEST_F(DayPartsTest, APartThatFailsOnItsThreadFailsTheReadOnTheCallersThread) {
  const std::vector<DayRange> parts = {{kFirst, "2007/09/29"}, {"2007/09/30", "2007/09/30"}, {"2007/10/01", kLast}};
  std::atomic<int> ended{0};
  EXPECT_THROW(ReadDayParts(db, parts,
                            [&](Database&, const DayRange&, std::size_t part) {
                              ++ended;
                              if (part == 2) throw std::bad_alloc();
                            }),
               std::bad_alloc);
  EXPECT_EQ(ended, 3);
}

// Every report that reads its period in parts lists what it lists when one statement reads the
// whole period (inside a transaction the period is not cut).
TEST_F(DayPartsTest, ReportsReadInPartsEqualReportsReadAtOnce) {
  ASSERT_GT(SplitDays(db, 7, {kFirst, kLast}, DayPartReaders()).size(), 1u) << "the period is not cut";
  for (int index : {kSummaryReport, kErrorReport, kRegionViewsReport, kRegionVisitsReport, kUniqueIpReport, kPageViewReport,
                    kPageTimeReport, kEntryPageReport, kExitPageReport, kPathReport, kRegionTrafficReport}) {
    SCOPED_TRACE(index);
    const ReportTable inParts = Build(index);
    Transaction t(db);
    const ReportTable atOnce = Build(index);
    t.Rollback();
    EXPECT_EQ(inParts.rows, atOnce.rows);
    EXPECT_EQ(inParts.jlzs, atOnce.jlzs);
    EXPECT_EQ(inParts.status, atOnce.status);
    ASSERT_EQ(inParts.chart.has_value(), atOnce.chart.has_value());
    if (inParts.chart) {
      EXPECT_EQ(inParts.chart->labels, atOnce.chart->labels);
      EXPECT_EQ(inParts.chart->values, atOnce.chart->values);
    }
  }
}

// Tens of thousands of addresses over the period, read in parts, merged by shares, ordered and
// listed on several threads: every row as SQLite's own statement groups and orders them, the
// many equal page views going by address and then region, the last rows of each thread's
// slice included.
TEST_F(DayPartsTest, ManyAddressesListAsOneStatementOrdersThem) {
  {
    Transaction t(db);
    Statement insert = db.Prepare(
        "insert into dayip(CENTERID,RIQI,IP,REGION,PAGEVIEW,VIEWTIME) values (7,?,?,?,?,?)");
    std::uint64_t state = 12345;  // a fixed sequence, the same on every run
    const auto next = [&](std::size_t below) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<std::size_t>((state >> 33) % below);
    };
    for (int i = 0; i < 70000; ++i) {
      const std::size_t address = next(45000);
      insert.Reset();
      insert.BindAll(kDays[next(kDays.size())],
                     "10." + std::to_string(address / 250) + "." + std::to_string(address % 250) + ".1",
                     std::string(next(8) == 0 ? "南" : "北"), static_cast<long long>(1 + next(3)),
                     static_cast<long long>(next(4000)));
      insert.Run();
    }
    t.Commit();
  }
  ASSERT_GT(SplitDays(db, 7, {kFirst, kLast}, DayPartReaders()).size(), 1u) << "the period is not cut";
  const ReportTable built = Build(kUniqueIpReport);
  std::vector<ReportRow> expected;
  Statement st = db.Prepare(
      "select ip,region,sum(pageview),sum(viewtime) from dayip where centerid=7 and riqi>=? and riqi<=? "
      "group by ip,region order by 3 desc,1,2");
  st.BindAll(kFirst, kLast);
  while (st.Step())
    expected.push_back({std::to_string(expected.size() + 1),
                        {st.Text(0), st.Text(1), std::to_string(st.Int(2)), FormatSeconds(st.Real(3))}});
  ASSERT_GT(expected.size(), 40000u);
  EXPECT_EQ(built.rows.size(), expected.size());
  for (std::size_t i = 0; i < std::min(built.rows.size(), expected.size()); ++i)
    ASSERT_EQ(built.rows[i], expected[i]) << "row " << i + 1;
  ASSERT_TRUE(built.chart.has_value());
  ASSERT_EQ(built.chart->labels.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(built.chart->labels[i], expected[i].subItems[0]);
}

// Unless a program sets a number, a build of a period with millions of page views reads it in
// parts on threads of its own, and a day or a lighter period on one thread; the choice ends
// with the build.
TEST_F(DayPartsTest, ALongPeriodChoosesItsOwnThreadsUnlessAProgramSetsThem) {
  SetStepThreads(0);
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  db.Run("insert into daytotal(CENTERID,RIQI,PAGEVIEW) values (9,'2007/09/29',1500000),(9,'2007/09/30',400000),"
         "(8,'2007/09/29',9000000),(8,'2007/09/30',4000000)");
  struct Case {
    const char* name;
    ReportPeriod period;
    const char* site;
    std::size_t threads;
  };
  const std::vector<Case> cases = {
      {"five million page views: one thread for each 700,000", RangePeriod(kFirst, kLast), "7",
       std::min<std::size_t>(7, processors)},
      {"a month of them", MonthPeriod("2007", "09"), "7", std::min<std::size_t>(4, processors)},
      {"thirteen million: at most eight", RangePeriod(kFirst, kLast), "8", std::min<std::size_t>(8, processors)},
      {"a day of a million", DayPeriod("2007/09/28"), "7", 1},
      {"1.9 million page views", RangePeriod(kFirst, kLast), "9", 1},
      {"no stored day", RangePeriod("2008/01/01", "2008/12/31"), "7", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildThreads(db, MakeReportRequest(c.period, c.site, "站点", kUniqueIpReport, "/nowhere/")), c.threads);
  }
  const ReportTable paths = Build(kPathReport);
  ASSERT_EQ(paths.rows.size(), 3u);
  EXPECT_EQ(paths.rows[0].subItems, (Cells{"/A->/b", "中间", "4", "12"}));
  EXPECT_EQ(StepThreads(), 1u);
  SetStepThreads(2);
  EXPECT_EQ(StepThreads(), 2u);
}

TEST_F(DayPartsTest, PathsMergeAcrossPartsKeepingTheTextsOfTheirMostFrequentRow) {
  const ReportTable paths = Build(kPathReport);
  // "/a->/b" (3), "/A->/b" (4), "/A->/B" (4) and "/a->/b " (1) on four days in different parts:
  // the texts of the first row of count 4; the empty path is skipped; "/c" and "/d" tie at 7
  // and list by path.
  ASSERT_EQ(paths.rows.size(), 3u);
  EXPECT_EQ(paths.rows[0].subItems, (Cells{"/A->/b", "中间", "4", "12"}));
  EXPECT_EQ(paths.rows[1].subItems, (Cells{"/c", "丙", "1", "7"}));
  EXPECT_EQ(paths.rows[2].subItems, (Cells{"/d", "丁", "1", "7"}));
  EXPECT_EQ(paths.jlzs, "3");
  EXPECT_EQ(paths.chart->labels, (Cells{"1", "2", "3"}));

  const ReportTable addresses = Build(kUniqueIpReport);
  ASSERT_EQ(addresses.rows.size(), 4u);
  EXPECT_EQ(addresses.rows[0].subItems, (Cells{"10.0.0.10", "地区", "4", "0:01:00"}));
  EXPECT_EQ(addresses.rows[1].subItems, (Cells{"10.0.0.2", "地区", "4", "0:02:00"}));
  EXPECT_EQ(addresses.rows[2].subItems, (Cells{"10.0.0.3", "地区", "4", "0:01:00"}));
  EXPECT_EQ(addresses.rows[3].subItems, (Cells{"10.0.0.1", "地区", "3", "0:02:00"}));
}

TEST_F(DayPartsTest, SummaryOfPartsSumsEveryPart) {
  const ReportTable summary = Build(kSummaryReport);
  ASSERT_EQ(summary.rows.size(), 25u);
  EXPECT_EQ(summary.rows[2].subItems[0], "5000000");  // page views of the five days
  EXPECT_EQ(summary.rows[1].subItems[0], "15");       // home views
  EXPECT_EQ(summary.rows[8].subItems[0], "10");       // the busiest hour's views: 9 and 14 tie at 10
  EXPECT_EQ(summary.rows[9].subItems[0], "9--10");
  EXPECT_EQ(summary.rows[11].subItems[0], "14--15");
  EXPECT_EQ(summary.rows[14].subItems[0], "北");  // regions tie on views, 北 sorts first
  EXPECT_EQ(summary.rows[16].subItems[0], "北");
  EXPECT_EQ(summary.rows[18].subItems[0], "404 未找到");
  EXPECT_EQ(summary.rows[19].subItems[0], "/p1");     // 2 a day beats 3 on one day
  EXPECT_EQ(summary.rows[20].subItems[0], "/out1");   // four days of /out1 against one of /out2
  EXPECT_EQ(summary.rows[21].subItems[0], "/in");
}

TEST_F(DayPartsTest, AFailingReadKeepsThePartsBeforeItAndSaysWhy) {
  db.Exec("drop table dayip");
  const ReportTable t = Build(kUniqueIpReport);
  EXPECT_TRUE(t.rows.empty());
  EXPECT_EQ(t.jlzs, "0");
  EXPECT_EQ(t.status.rfind("读取分析数据时发生错误：", 0), 0u) << t.status;
}

}  // namespace
}  // namespace kovra
