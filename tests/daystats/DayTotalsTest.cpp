/*
 * Checks the day's totals from two sides. Hand-built visitors are dispatched straight into a
 * DayReports and the counters are read back from run.dayTotal, with no database attached; the
 * fixture tests set counters by hand, let GenerateDayReports write them and query daytotal.
 * CreateDayTallies zeroes run.dayTotal, so a counter meant for the stored row has to be set after
 * that call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daystats/DayReports.h"
#include "daystats/DayTotals.h"
#include "daystats/DayStatsFixture.h"

namespace kovra {
namespace {

using test::DayStatsDbTest;

struct VisitEdge {
  int visitPages;
  const char* lastPageFunc;
  // In each case below HOMEPAGEVISITOR equals this flag, whatever lastPageFunc says;
  // SINGLEHOMEVISITOR also needs a visit of exactly one page.
  int homeEntry;
  // SESSION1, ONEPAGESESSION, SINGLEHOMEVISITOR, MORETENPAGESESSION, HOMEPAGEVISITOR
  std::vector<int> expected;
};

TEST(DayTotals, FinishedVisitCounters) {
  const std::vector<VisitEdge> cases = {
      {0, "", 0, {1, 0, 0, 0, 0}},          // only other hits
      {1, "首页", 1, {1, 1, 1, 0, 1}},
      {1, "文章", 0, {1, 1, 0, 0, 0}},
      {1, "首页 ", 0, {1, 1, 0, 0, 0}},     // the page function must be "首页" exactly
      // Only a visit of exactly one page view is a one-page visit (the bounce rate's count);
      // the same page viewed twice is two page views.
      {2, "首页", 1, {1, 0, 0, 0, 1}},
      {2, "文章", 0, {1, 0, 0, 0, 0}},
      {10, "文章", 0, {1, 0, 0, 0, 0}},
      {11, "文章", 0, {1, 0, 0, 1, 0}},
      {11, "首页", 1, {1, 0, 0, 1, 1}},
  };
  for (const VisitEdge& c : cases) {
    // A new context for each case keeps the counters at those of one visit.
    RunContext run;
    DayReports day(run);
    day.CreateDayTallies();
    IPHISTORY v;
    v.visitPages = c.visitPages;
    v.lastPageFunc = c.lastPageFunc;
    v.homeEntry = static_cast<std::uint8_t>(c.homeEntry);
    v.visitStart = TimeOfDay("08:00:00");
    v.visitEnd = TimeOfDay("08:00:42");
    day.DispatchVisitEnd(v);
    const DAYTOTALREPORT& t = run.dayTotal;
    EXPECT_EQ((std::vector<int>{t.SESSION1, t.ONEPAGESESSION, t.SINGLEHOMEVISITOR, t.MORETENPAGESESSION,
                                t.HOMEPAGEVISITOR}),
              c.expected)
        << c.visitPages << " pages, " << c.lastPageFunc;
    // 08:00:00 to 08:00:42 is 42 seconds, counted even for the visit without page views.
    EXPECT_EQ(t.VISITORTIME, 42);
  }
}

TEST(DayTotals, VisitorsWithOneVisitCountOnce) {
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  // Two of the four visitors have exactly one visit, hence 2; the visitor with 30 visits adds
  // nothing.
  for (int visits : {1, 2, 1, 30}) {
    IPHISTORY v;
    v.visits = visits;
    // Both times must be real times, or the visitor would not be counted at all.
    v.visitStart = v.visitEnd = TimeOfDay("08:00:00");
    day.DispatchVisitor(v);
  }
  EXPECT_EQ(run.dayTotal.VISITORONCE, 2);
}

TEST(DayTotals, VisitWhoseTimesAreNoTimesCountsNowhere) {
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  IPHISTORY v;
  v.visitPages = 1;
  v.visits = 1;
  v.visitStart = TimeOfDay("08:00:00");
  // Without this unreadable end time the visit would raise SESSION1 and the visitor VISITORONCE,
  // so both zeros come from it.
  v.visitEnd = TimeOfDay("8 o'clock");
  day.DispatchVisitEnd(v);
  day.DispatchVisitor(v);
  EXPECT_EQ(run.dayTotal.SESSION1, 0);
  EXPECT_EQ(run.dayTotal.VISITORONCE, 0);
}

TEST(DayTotals, PathTextsOfAVisit) {
  IPHISTORY v;
  v.visitStart = TimeOfDay("08:00:00");
  v.visitEnd = TimeOfDay("08:01:00");
  FinishedVisit none = DescribeVisit(v);
  EXPECT_EQ(none.PathUrls(), "");
  EXPECT_EQ(none.firstUrl, "");
  EXPECT_EQ(none.steps, 0);
  // The path returns to its first page: repeated pages stay separate steps, so the count is 3 and
  // not 2.
  v.pathList = {{"/a.htm", "首页"}, {"/b.htm", "B"}, {"/a.htm", "首页"}};
  FinishedVisit three = DescribeVisit(v);
  EXPECT_EQ(three.PathUrls(), "/a.htm->/b.htm->/a.htm");
  EXPECT_EQ(three.PathNames(), "首页->B->首页");
  EXPECT_EQ(three.firstUrl, "/a.htm");
  EXPECT_EQ(three.firstName, "首页");
  EXPECT_EQ(three.steps, 3);
  EXPECT_EQ(three.seconds, 60);
}

TEST(DayTotals, CreateDayTalliesZeroesTheTotals) {
  RunContext run;
  run.dayTotal.HITS = 5;
  run.dayTotal.FSBYTES = 9;
  DayReports day(run);
  day.CreateDayTallies();
  EXPECT_EQ(run.dayTotal.HITS, 0);
  EXPECT_EQ(run.dayTotal.FSBYTES, 0u);
}

TEST_F(DayStatsDbTest, DayTotalRowCarriesTheDateParts) {
  DayReports day(run);
  day.CreateDayTallies();
  run.dayTotal.HITS = 3;
  run.overwriteMode = true;
  day.GenerateDayReports();
  // typeof shows that the month is stored as text, which is what keeps the leading zero of "09".
  EXPECT_EQ(Query("select CYEAR, CMONTH, CDAY, typeof(CMONTH), HITS, PAGEVIEW from daytotal where centerid=7 and "
                 "riqi='2007/09/07'"),
            (std::vector<std::vector<std::string>>{{"2007", "09", "07", "text", "3", "0"}}));
}

TEST_F(DayStatsDbTest, ByteTotalsBeyondFourGigabytesSurviveAnAppend) {
  const std::uint64_t big = 5'000'000'000ull;
  // The first round stores 5000000000 and the second adds as much again. CreateDayTallies clears
  // the shared run in between, so each round contributes its bytes once.
  for (int run_i = 0; run_i < 2; ++run_i) {
    DayReports day(run);
    day.CreateDayTallies();
    run.dayTotal.FSBYTES = big;
    run.dayTotal.JSBYTES = big + 1;
    run.overwriteMode = false;
    day.GenerateDayReports();
  }
  EXPECT_EQ(Query("select FSBYTES, JSBYTES from daytotal where centerid=7"),
            (std::vector<std::vector<std::string>>{{"10000000000", "10000000002"}}));
}

TEST_F(DayStatsDbTest, OtherSitesAndDaysKeepTheirTotals) {
  db.Exec(
      "insert into daytotal(CENTERID,RIQI,HITS) values (8,'2007/09/07',11);"
      "insert into daytotal(CENTERID,RIQI,HITS) values (7,'2007/09/08',12);");
  DayReports day(run);
  day.CreateDayTallies();
  run.dayTotal.HITS = 1;
  // Overwriting must replace the row of site 7 on 2007/09/07 alone; the neighbours differ from it
  // in just the site or just the day.
  run.overwriteMode = true;
  day.GenerateDayReports();
  EXPECT_EQ(Query("select CENTERID, RIQI, HITS from daytotal order by CENTERID, RIQI"),
            (std::vector<std::vector<std::string>>{
                {"7", "2007/09/07", "1"}, {"7", "2007/09/08", "12"}, {"8", "2007/09/07", "11"}}));
}

}  // namespace
}  // namespace kovra
