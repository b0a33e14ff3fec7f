/*
 * Checks how page views, other hits and finished visits are spread over the hours of a day. Hits
 * are put into the run's context and dispatched, visits are dispatched once they are over, and the
 * hour records are then compared with the day's totals. Order matters, because a hit makes the
 * record of its hour while a visit only adds to records that exist.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "daystats/DayReports.h"
#include "daystats/HourStats.h"
#include "engine/RunContext.h"
#include "engine/LogReader.h"

namespace kovra {
namespace {

// One finished visit over hours in which other hits of the day fell.
struct VisitCase {
  const char* name;
  std::vector<int> hitHours;  // an other hit in each of these hours makes its record
  // Set apart from the two times below, because the last hit of a visit can fall in a later hour
  // than visitEnd, as in the case with hours 10 and 11 and an end at 10:40:00.
  int firstHour, lastHour;
  const char* visitStart;
  const char* visitEnd;
  int visits;  // how many times the visit is dispatched
  // Expected per hour: VISITOR, SESSION1, VISITORTIME.
  std::map<int, std::vector<double>> expected;
};

// GoogleTest finds this overload through the namespace of VisitCase and prints the case name
// instead of the raw bytes of the parameter.
void PrintTo(const VisitCase& c, std::ostream* os) { *os << c.name; }

class HourVisits : public ::testing::TestWithParam<VisitCase> {};

TEST_P(HourVisits, CountsVisitsAndSplitsSeconds) {
  const VisitCase& c = GetParam();
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  for (int h : c.hitHours) {
    LOGFIELDS f;
    f.hour = h;
    run.hitContext.hit = &f;
    day.DispatchOtherHit(run.hitContext);
  }
  // The context still points at the last hit, a local of the loop that no longer exists.
  run.hitContext.hit = nullptr;
  IPHISTORY v;
  v.firstHour = c.firstHour;
  v.lastHour = c.lastHour;
  v.visitStart = TimeOfDay(c.visitStart);
  v.visitEnd = TimeOfDay(c.visitEnd);
  for (int i = 0; i < c.visits; ++i) day.DispatchVisitEnd(v);

  std::map<int, std::vector<double>> got;
  for (auto& [key, r] : day.Family<HourFamily>()->timeTally) got[r.PERIOD] = {double(r.VISITOR), double(r.SESSION1), r.VISITORTIME};
  EXPECT_EQ(got, c.expected) << c.name;
  // The day's total takes the full length of the visit even where hours have no record. From
  // 10:50:00 to 12:10:00 it gets 4800 seconds, though without a record for hour 11 the hours hold
  // only 600 + 600.
  const long long seconds = WholeSecondsBetween(TimeOfDay(c.visitStart), TimeOfDay(c.visitEnd));
  EXPECT_EQ(run.dayTotal.VISITORTIME, c.visits * double(seconds));
}

// VISITOR goes up in each recorded hour from firstHour to lastHour, but SESSION1 only in the
// first. The seconds are cut at the full hours: 10:50:00 to 12:10:00 gives 600, 3600 and 600. If
// only hour 12 has a record, it gets its visitor and 600 seconds but no session, since the visit
// began in hour 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, HourVisits,
    ::testing::Values(
        VisitCase{"within one hour", {10}, 10, 10, "10:05:00", "10:35:30", 1, {{10, {1, 1, 1830}}}},
        VisitCase{"over three hours",
                  {10, 11, 12}, 10, 12, "10:50:00", "12:10:00", 1,
                  {{10, {1, 1, 600}}, {11, {1, 0, 3600}}, {12, {1, 0, 600}}}},
        VisitCase{"starting in hour 23", {23}, 23, 23, "23:10:00", "23:59:59", 1, {{23, {1, 1, 2999}}}},
        VisitCase{"last page view in the first hour, a later hit in the next",
                  {10, 11}, 10, 11, "10:20:00", "10:40:00", 1, {{10, {1, 1, 1200}}, {11, {1, 0, 0}}}},
        VisitCase{"start equals end", {10}, 10, 10, "10:20:00", "10:20:00", 1, {{10, {1, 1, 0}}}},
        VisitCase{"two visits in one hour", {10}, 10, 10, "10:00:00", "10:01:00", 2, {{10, {2, 2, 120}}}},
        // An hour without a hit has no record: it gets neither the visit nor its seconds,
        // and the visit makes none.
        VisitCase{"an hour without a hit",
                  {10, 12}, 10, 12, "10:50:00", "12:10:00", 1,
                  {{10, {1, 1, 600}}, {12, {1, 0, 600}}}},
        VisitCase{"no hour of the visit had a record yet", {}, 10, 10, "10:00:00", "10:00:30", 1, {}},
        VisitCase{"only the last hour had a record", {12}, 10, 12, "10:50:00", "12:10:00", 1, {{12, {1, 0, 600}}}}),
    [](const auto& info) { return test::CaseName(info.param.name); });

TEST(HourFamily, CountsPageViewsAndBytesPerHourAndOtherHitsOnlyInBytes) {
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  struct H {
    int hour;
    bool page;
    std::int64_t sent, received;
  };
  // Hour 9 sends 100 + 50 + 7 = 157 bytes. The received -1 adds nothing, so 10 + 5 = 15 remains
  // instead of 14 or a wrapped unsigned value.
  for (H h : {H{9, true, 100, 10}, H{9, false, 50, 5}, H{9, true, 7, -1}, H{13, false, 1, 1}}) {
    LOGFIELDS f;
    f.hour = h.hour;
    f.bytesSent = h.sent;
    f.bytesReceived = h.received;
    run.hitContext.hit = &f;
    h.page ? day.DispatchPageView(run.hitContext) : day.DispatchOtherHit(run.hitContext);
  }
  auto& tally = day.Family<HourFamily>()->timeTally;
  ASSERT_EQ(tally.Size(), 2u);
  EXPECT_EQ(tally.Find("9")->PAGEVIEW, 2);
  EXPECT_EQ(tally.Find("9")->FSBYTES, 157u);
  EXPECT_EQ(tally.Find("9")->JSBYTES, 15u);
  EXPECT_EQ(tally.Find("13")->PAGEVIEW, 0);
  EXPECT_EQ(run.dayTotal.FSBYTES, 158u);
  EXPECT_EQ(run.dayTotal.JSBYTES, 16u);
}

// The family finds its hour records once; a freed tally must not leave it counting into the
// released ones.
TEST(HourFamily, CountsIntoNewRecordsAfterItsTallyWasFreed) {
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  HourFamily& hours = *day.Family<HourFamily>();
  LOGFIELDS f;
  f.hour = 9;
  run.hitContext.hit = &f;
  IPHISTORY v;
  v.firstHour = v.lastHour = 9;
  v.visitStart = TimeOfDay("09:00:00");
  v.visitEnd = TimeOfDay("09:10:00");
  // The first round frees a tally without records, the second one that the family has just counted
  // into. Both must end with the same numbers, so nothing carries over.
  for (int round = 0; round < 2; ++round) {
    hours.FreeTimeTally();
    day.DispatchPageView(run.hitContext);
    day.DispatchPageView(run.hitContext);
    day.DispatchVisitEnd(v);
    ASSERT_EQ(hours.timeTally.Size(), 1u) << round;
    const TIMEDAYREPORT& r = *hours.timeTally.Find("9");
    EXPECT_EQ(r.PAGEVIEW, 2) << round;
    EXPECT_EQ(r.VISITOR, 1) << round;
    EXPECT_EQ(r.VISITORTIME, 600) << round;
  }
}

TEST(HourFamily, CountsNothingWithItsSwitchOff) {
  RunContext run;
  run.needReport.flags[1] = 0;
  DayReports day(run);
  day.CreateDayTallies();
  LOGFIELDS f;
  f.hour = 9;
  f.bytesSent = 10;
  run.hitContext.hit = &f;
  day.DispatchPageView(run.hitContext);
  IPHISTORY v;
  v.firstHour = v.lastHour = 9;
  v.visitStart = TimeOfDay("09:00:00");
  v.visitEnd = TimeOfDay("09:10:00");
  day.DispatchVisitEnd(v);
  EXPECT_TRUE(day.Family<HourFamily>()->timeTally.Empty());
  EXPECT_EQ(run.dayTotal.FSBYTES, 10u);  // the totals are no family with a switch
  EXPECT_EQ(run.dayTotal.SESSION1, 1);
}

}  // namespace
}  // namespace kovra
