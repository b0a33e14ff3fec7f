/*
 * Checks how a day's visits are grouped by length (FWSC) and its visitors by number of visits
 * (FWCS), from the class functions through the dispatchers to the stored rows. Two plain tests
 * feed one hand-made visitor record into a fresh DayReports and read the tally back. The database
 * tests play a fixed day of three clients through VisitorDay, write it and compare the tables with
 * golden rows. The fixture's run and database outlive a single RunDay call, so a later call meets
 * the rows and switches left by the earlier one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "daystats/DayReports.h"
#include "daystats/VisitClassStats.h"
#include "daystats/VisitorDay.h"

namespace kovra {
namespace {

using test::Client;
using test::Hit;
using test::Pages;
using test::VisitorDay;
using Rows = std::vector<std::vector<std::string>>;

// Formats a length as a clock time, so 5000 becomes 01:23:20; hours do not wrap at 24.
std::string TimeText(long long seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

// Classes 0 to 9 are one minute wide, then 600 to 899 seconds is 10, 900 to 1199 is 11 and
// anything from 1200 is 12. Both sides of most edges are listed, since dividing by 60 alone would
// put 899 in class 14.
TEST(VisitLengthClass, EdgesOfTheThirteenClasses) {
  const std::vector<std::pair<long long, int>> cases = {
      {0, 0},    {59, 0},    {60, 1},    {119, 1},   {120, 2},   {179, 2},  {180, 3},   {239, 3},  {240, 4},
      {299, 4},  {300, 5},   {359, 5},   {360, 6},   {420, 7},   {480, 8},  {539, 8},   {540, 9},  {599, 9},
      {600, 10}, {899, 10},  {900, 11},  {1199, 11}, {1200, 12}, {5000, 12}, {86399, 12},
  };
  for (const auto& [seconds, cls] : cases) {
    EXPECT_EQ(VisitLengthClass(seconds), cls) << seconds;
    // The same through the dispatcher: one finished visit of that length.
    RunContext run;
    DayReports day(run);
    day.CreateDayTallies();
    IPHISTORY v;
    // Starting at midnight makes the end time equal the length; 86399 is the longest that still
    // ends on the same day.
    v.visitStart = TimeOfDay("00:00:00");
    v.visitEnd = TimeOfDay(TimeText(seconds));
    v.visitPages = 1;
    day.DispatchVisitEnd(v);
    auto& tally = day.Family<FwscFamily>()->tally;
    // Must stop the test on failure, as the next line dereferences begin().
    ASSERT_EQ(tally.Size(), 1u) << seconds;
    const FWCSDAYREPORT& r = tally.begin()->second;
    EXPECT_EQ((std::vector<double>{double(r.cls), double(r.VISITOR), double(r.PAGEVIEW), r.VIEWTIME}),
              (std::vector<double>{double(cls), 1, 1, double(seconds)}))
        << seconds;
  }
}

TEST(VisitCountClass, OneClassPerNumberUpToTenThenOne) {
  const std::vector<std::pair<int, int>> cases = {{1, 1}, {2, 2}, {9, 9}, {10, 10}, {11, 11}, {30, 11}};
  for (const auto& [visits, cls] : cases) {
    EXPECT_EQ(VisitCountClass(visits), cls) << visits;
    RunContext run;
    DayReports day(run);
    day.CreateDayTallies();
    // No visit end is dispatched: the class comes from the visits field alone when the visitor is
    // dispatched.
    IPHISTORY v;
    v.visits = visits;
    v.visitStart = v.visitEnd = TimeOfDay("08:00:00");
    day.DispatchVisitor(v);
    auto& tally = day.Family<FwcsFamily>()->tally;
    ASSERT_EQ(tally.Size(), 1u) << visits;
    EXPECT_EQ(tally.begin()->second.cls, cls) << visits;
  }
}

// The ordering makes rows comparable by position; the region queries break ties within a class by
// region name.
const char* const kFwscRows = "select FWSC, VISITOR, PAGEVIEW, VIEWTIME from dayfwsc "
                              "where centerid=7 and riqi='2007/09/07' order by FWSC";
const char* const kFwscRegionRows = "select REGION, PROVINCE, COUNTRY, FWSC, VISITOR, PAGEVIEW, VIEWTIME from dayfwscregion "
                                    "where centerid=7 and riqi='2007/09/07' order by FWSC, REGION";
const char* const kFwcsRows = "select FWCS, VISITOR, PAGEVIEW, VIEWTIME from dayfwcs "
                              "where centerid=7 and riqi='2007/09/07' order by FWCS";
const char* const kFwcsRegionRows = "select REGION, PROVINCE, COUNTRY, FWCS, VISITOR, PAGEVIEW, VIEWTIME from dayfwcsregion "
                                    "where centerid=7 and riqi='2007/09/07' order by FWCS, REGION";

class VisitClassTest : public test::DayStatsDbTest {
 protected:
  // 1.1.1.1 (北京): visits of 2 and 3 page views, 100 and 700 seconds long.
  // 2.2.2.2 (上海): one visit without page views. 3.3.3.3 (天津): one page view.
  void RunDay(bool overwrite) {
    run.overwriteMode = overwrite;
    // New tallies for each call, so anything that adds up between calls does so in the database.
    DayReports day(run);
    day.CreateDayTallies();
    VisitorDay player(run, day);
    Client one{"1.1.1.1"}, two{"2.2.2.2"}, three{"3.3.3.3"};
    two.region = two.province = "上海";
    three.region = three.province = "天津";
    player.Visit(one, Pages({{"08:00:00", "/a"}, {"08:01:40", "/b"}}));
    player.Visit(one, Pages({{"09:00:00", "/a"}, {"09:05:00", "/b"}, {"09:11:40", "/c"}}));
    // Hits that are not page views leave visitEnd at the first hit, so this visit lasts 0 seconds
    // although its hits are three minutes apart.
    player.Visit(two, {Hit{"10:00:00", false, "/x.gif", ""}, Hit{"10:03:00", false, "/y.gif", ""}});
    player.Visit(three, Pages({{"11:00:00", "/a"}}));
    // Closes each client's last visit and dispatches the visitors; without it the 700-second visit
    // would be missing from the rows written next.
    player.EndDay();
    test::WriteDay(db, day);
  }
};

const Rows kGoldenFwsc = {{"0", "2", "1", "0.0"}, {"1", "1", "2", "100.0"}, {"10", "1", "3", "700.0"}};
const Rows kGoldenFwscRegion = {
    {"上海", "上海", "中国", "0", "1", "0", "0.0"},
    {"天津", "天津", "中国", "0", "1", "1", "0.0"},
    {"北京", "北京", "中国", "1", "1", "2", "100.0"},
    {"北京", "北京", "中国", "10", "1", "3", "700.0"},
};
const Rows kGoldenFwcs = {{"1", "2", "1", "0.0"}, {"2", "1", "5", "800.0"}};
const Rows kGoldenFwcsRegion = {
    {"上海", "上海", "中国", "1", "1", "0", "0.0"},
    {"天津", "天津", "中国", "1", "1", "1", "0.0"},
    {"北京", "北京", "中国", "2", "1", "5", "800.0"},
};

TEST_F(VisitClassTest, VisitLengthAndCountRows) {
  RunDay(true);
  EXPECT_EQ(Query(kFwscRows), kGoldenFwsc);
  EXPECT_EQ(Query(kFwscRegionRows), kGoldenFwscRegion);
  EXPECT_EQ(Query(kFwcsRows), kGoldenFwcs);
  EXPECT_EQ(Query(kFwcsRegionRows), kGoldenFwcsRegion);
  // The class is stored as a number.
  EXPECT_EQ(Query("select typeof(FWSC) from dayfwsc where FWSC=10"), (Rows{{"integer"}}));
}

TEST_F(VisitClassTest, AppendAddsUpPerClassAndOverwriteReplaces) {
  RunDay(true);
  RunDay(false);
  // Sums are added within the class and not classified again: two visits of 100 seconds stay in
  // class 1 with 200.0, though a single visit of 200 seconds would be class 3.
  EXPECT_EQ(Query(kFwscRows), (Rows{{"0", "4", "2", "0.0"}, {"1", "2", "4", "200.0"}, {"10", "2", "6", "1400.0"}}));
  EXPECT_EQ(Query(kFwcsRegionRows), (Rows{{"上海", "上海", "中国", "1", "2", "0", "0.0"},
                                          {"天津", "天津", "中国", "1", "2", "2", "0.0"},
                                          {"北京", "北京", "中国", "2", "2", "10", "1600.0"}}));
  RunDay(true);
  EXPECT_EQ(Query(kFwscRows), kGoldenFwsc);
  EXPECT_EQ(Query(kFwcsRegionRows), kGoldenFwcsRegion);
}

TEST_F(VisitClassTest, RegionSwitchOffRemovesTheRegionRowsAndMainSwitchOffTouchesNothing) {
  struct Case {
    // Indexes into needReport.flags for the main table and its region table.
    int mainByte, regionByte;
    const char* mainRows;
    const char* regionRows;
    Rows golden;
  };
  for (const Case& c : {Case{63, 64, kFwscRows, kFwscRegionRows, kGoldenFwsc},
                        Case{61, 62, kFwcsRows, kFwcsRegionRows, kGoldenFwcs}}) {
    // The run is shared by both cases, so the flags cleared by the first are put back.
    run.needReport = NeedReport();
    RunDay(true);
    run.needReport.flags[c.regionByte] = 0;
    RunDay(true);
    EXPECT_EQ(Query(c.mainRows), c.golden);
    EXPECT_TRUE(Query(c.regionRows).empty());
    run.needReport.flags[c.mainByte] = 0;
    // A marker row, because rewritten main rows would look the same as untouched ones. With the
    // main switch on and the region switch off, an overwriting run would delete it, as the step
    // above showed; its survival proves that the tables were left alone.
    db.Exec(std::string("insert into ") + (c.mainByte == 63 ? "dayfwscregion" : "dayfwcsregion") +
            "(CENTERID,RIQI,REGION) values (7,'2007/09/07','留')");
    RunDay(true);
    EXPECT_EQ(Query(c.mainRows), c.golden);
    EXPECT_EQ(Query(c.regionRows).size(), 1u);
  }
}

}  // namespace
}  // namespace kovra
