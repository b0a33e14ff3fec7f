// Days counted in shares (each over its own visitors) and put together must equal the day
// counted on one thread: the earliest addition keeps its texts, counts add up, and a count
// that depends on a record another share made is settled by the order of the hits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CaseName.h"
#include "daystats/ActionStats.h"
#include "daystats/DayReports.h"
#include "daystats/DayTally.h"
#include "daystats/HourStats.h"
#include "daystats/ProviderStats.h"
#include "engine/RunContext.h"
#include "engine/LogReader.h"

namespace kovra {
namespace {

struct Count {
  std::string text;
  int n = 0;
};

void Add(DayTally<Count>& tally, std::uint64_t hit, const char* key, int n) {
  BeginHitStamps(hit);
  auto [r, added] = tally.FindOrAdd(key);
  if (added) r->text = key;
  r->n += n;
}

TEST(DayTallyAbsorb, KeepsTheEarliestAdditionAndAddsTheLaterOnes) {
  DayTally<Count> a, b, whole;
  Add(a, 5, "/Page.htm", 1);
  Add(a, 9, "/other.htm", 4);
  Add(b, 2, "/PAGE.HTM", 2);
  Add(b, 7, "/third.htm", 1);
  Add(b, 8, "/page.htm", 10);
  DayTally<Count>* parts[] = {&a, &b};
  whole.Absorb(std::span<DayTally<Count>* const>(parts), [](Count& into, const Count& from) { into.n += from.n; });

  std::vector<std::tuple<std::string, std::string, int>> got;
  for (auto& [key, r] : whole) got.emplace_back(key[0], r.text, r.n);
  // In the order of the hits that first added each key; the text of hit 2 wins.
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::string, int>>{
                     {"/PAGE.HTM", "/PAGE.HTM", 13}, {"/third.htm", "/third.htm", 1}, {"/other.htm", "/other.htm", 4}}));
  EXPECT_EQ(DayTally<Count>::AddedAt(*whole.Find("/page.htm")), std::uint64_t{2} << 16);
  EXPECT_TRUE(a.Empty());
  EXPECT_TRUE(b.Empty());
}

// Parts of any number, a part's additions given out of the order of their hits as well:
// the whole tally holds the keys in the order of their first hit across all parts.
struct AbsorbOrderCase {
  const char* name;
  std::vector<std::vector<std::pair<std::uint64_t, const char*>>> parts;  // (hit, key) in the order added
  std::vector<std::pair<std::string, int>> whole;                        // (text, count) in order
};

void PrintTo(const AbsorbOrderCase& c, std::ostream* os) { *os << c.name; }

class DayTallyAbsorbOrder : public ::testing::TestWithParam<AbsorbOrderCase> {};

TEST_P(DayTallyAbsorbOrder, FollowsTheHitsAcrossEveryPart) {
  const AbsorbOrderCase& c = GetParam();
  std::vector<DayTally<Count>> parts(c.parts.size());
  std::vector<DayTally<Count>*> of;
  for (std::size_t p = 0; p < c.parts.size(); ++p) {
    for (const auto& [hit, key] : c.parts[p]) Add(parts[p], hit, key, 1);
    of.push_back(&parts[p]);
  }
  DayTally<Count> whole;
  whole.Absorb(std::span<DayTally<Count>* const>(of), [](Count& into, const Count& from) { into.n += from.n; });
  std::vector<std::pair<std::string, int>> got;
  for (auto& [key, r] : whole) got.emplace_back(r.text, r.n);
  EXPECT_EQ(got, c.whole);
  for (const auto& part : parts) EXPECT_TRUE(part.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DayTallyAbsorbOrder,
    ::testing::Values(
        AbsorbOrderCase{"ThreeParts",
                        {{{1, "/a"}, {6, "/d"}}, {{2, "/B"}, {4, "/a"}}, {{3, "/c"}, {5, "/b"}}},
                        {{"/a", 2}, {"/B", 2}, {"/c", 1}, {"/d", 1}}},
        AbsorbOrderCase{"FiveParts",
                        {{{5, "/e"}}, {{4, "/d"}, {9, "/E"}}, {{3, "/c"}}, {{2, "/b"}, {8, "/C"}}, {{1, "/a"}}},
                        {{"/a", 1}, {"/b", 1}, {"/c", 2}, {"/d", 1}, {"/e", 2}}},
        AbsorbOrderCase{"PartOutOfHitOrder",
                        {{{7, "/late"}, {2, "/Early"}}, {{3, "/early"}, {1, "/first"}}},
                        {{"/first", 1}, {"/Early", 2}, {"/late", 1}}},
        AbsorbOrderCase{"EmptyParts", {{}, {{1, "/only"}}, {}}, {{"/only", 1}}}),
    [](const auto& info) { return test::CaseName(info.param.name); });

TEST(VisitorRcdBatchMerge, InterleavesTheSharesRowsByTheirHits) {
  VisitorRcdBatch a, b;
  auto row = [](const char* time) {
    return std::array<std::string_view, VisitorRcdBatch::kColumns>{time, "ip", "/p", "f", "r", "-", "200"};
  };
  a.Add(row("08:00:01"), 1);
  a.Add(row("08:00:04"), 4);
  b.Add(row("08:00:02"), 2);
  b.Add(row("08:00:03"), 3);
  b.Add(row("08:00:05"), 5);
  const VisitorRcdBatch* parts[] = {&a, &b};
  VisitorRcdBatch merged = VisitorRcdBatch::Merge(parts);
  std::vector<std::string> times;
  for (std::size_t i = 0; i < merged.Rows(); ++i) times.emplace_back(merged.Row(i)[0]);
  EXPECT_EQ(times, (std::vector<std::string>{"08:00:01", "08:00:02", "08:00:03", "08:00:04", "08:00:05"}));
  EXPECT_EQ(merged.Row(2)[1], "ip");
  EXPECT_EQ(merged.Row(4)[6], "200");
}

TEST(VisitorRcdBatch, EachRowKeepsItsTextsWhateverTheirLengths) {
  using Row = std::array<std::string_view, VisitorRcdBatch::kColumns>;
  const std::string longUrl = "http://www.kovra.test/" + std::string(300, 'x') + "/首页.htm";
  const std::vector<Row> rows = {
      {"08:00:01", "1.1.1.1", longUrl, "首页", "北京", "-", "200"},
      {"", "", "", "", "", "", ""},
      {"08:00:02", "2.2.2.2", "/p", "", "未知", "http://a.test/?q=1", "404"},
  };
  VisitorRcdBatch batch;
  for (const Row& row : rows) batch.Add(row);
  ASSERT_EQ(batch.Rows(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(batch.Row(i), rows[i]) << i;
}

TEST(VisitorRcdBatch, RowsOverManyBlocksAndARowLargerThanABlockStayWhole) {
  // A day's rows fill several megabytes; one row may be longer than the room a batch takes
  // at a time, and rows after it go on in fresh room.
  const std::string huge(600 << 10, 'h');
  std::vector<std::string> pages;
  VisitorRcdBatch a, b;
  for (int i = 0; i < 6000; ++i) {
    pages.push_back("/" + std::to_string(i) + std::string(i % 500, 'p') + (i == 2500 ? huge : ""));
    const std::string_view region = i % 3 ? "北京" : "";
    (i % 2 ? b : a).Add({"08:00:00", "10.0.0.1", pages.back(), "f", region, "-", "200"}, i);
  }
  const VisitorRcdBatch* parts[] = {&a, &b};
  const VisitorRcdBatch merged = VisitorRcdBatch::Merge(parts);
  ASSERT_EQ(merged.Rows(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto row = merged.Row(i);
    ASSERT_EQ(row[2], pages[i]) << i;
    ASSERT_EQ(row[4], i % 3 ? "北京" : "") << i;
    ASSERT_EQ(row[6], "200") << i;
  }
  EXPECT_EQ(a.Row(1250)[2], pages[2500]);
}

// One event of a day: a hit (page view or other) in an hour, or the end of a visit over
// hours, by an address of the provider, counted in share `share` as hit number `hit`.
struct Event {
  std::uint64_t hit;
  int share;
  enum Kind { kPageView, kOtherHit, kVisitEnd } kind;
  int hour;      // the hit's hour, or the visit's first hour
  int lastHour;  // the visit's last hour
};

// The hour and provider-hour records of a day: hour -> {VISITOR, SESSION1, PAGEVIEW,
// VISITORTIME} and (provider, hour) -> {VISITOR, PAGEVIEW, VIEWTIME}.
using HourRows = std::map<int, std::vector<double>>;

void Feed(RunContext& run, DayReports& day, const Event& e) {
  static IPHISTORY visitor;
  visitor.isp = "电信";
  visitor.accessType = "ADSL";
  visitor.region = "广州市";
  LOGFIELDS f;
  f.hour = e.hour;
  f.time = (e.hour < 10 ? "0" : "") + std::to_string(e.hour) + ":10:00";
  f.uriStem = "/p.htm";
  f.clientIp = "202.96.128.86";
  f.httpStatus = "200";
  run.hitContext.hit = &f;
  run.hitContext.visitor = &visitor;
  run.hitContext.pageFunc = "页面";
  BeginHitStamps(e.hit);
  switch (e.kind) {
    case Event::kPageView:
      run.pageViewHit = true;
      day.DispatchPageView(run.hitContext);
      break;
    case Event::kOtherHit:
      run.pageViewHit = false;
      day.DispatchOtherHit(run.hitContext);
      break;
    case Event::kVisitEnd:
      visitor.firstHour = e.hour;
      visitor.lastHour = e.lastHour;
      visitor.visitStart = TimeOfDay(f.time);
      visitor.visitEnd = TimeOfDay((e.lastHour < 10 ? "0" : "") + std::to_string(e.lastHour) + ":20:00");
      day.DispatchVisitEnd(visitor);
      break;
  }
  run.hitContext.hit = nullptr;
}

std::pair<HourRows, HourRows> Rows(DayReports& day) {
  HourRows hours, provider;
  for (auto& [key, r] : day.Family<HourFamily>()->timeTally)
    hours[r.PERIOD] = {double(r.VISITOR), double(r.SESSION1), double(r.PAGEVIEW), r.VISITORTIME};
  for (auto& [key, r] : day.Family<ProviderFamily>()->timeTally)
    provider[r.PERIOD] = {double(r.VISITOR), double(r.PAGEVIEW), r.VIEWTIME};
  return {hours, provider};
}

struct SharedHoursCase {
  const char* name;
  std::vector<Event> events;  // in log order
};

void PrintTo(const SharedHoursCase& c, std::ostream* os) { *os << c.name; }

class SharedHours : public ::testing::TestWithParam<SharedHoursCase> {};

TEST_P(SharedHours, SharesPutTogetherEqualOneThread) {
  const SharedHoursCase& c = GetParam();
  RunContext one;
  DayReports oneDay(one);
  oneDay.CreateDayTallies();
  for (const Event& e : c.events) Feed(one, oneDay, e);

  RunContext whole, shareRun[2];
  DayReports wholeDay(whole), share0(shareRun[0]), share1(shareRun[1]);
  DayReports* shares[] = {&share0, &share1};
  for (int i = 0; i < 2; ++i) {
    shareRun[i].countingShard = true;
    shares[i]->CreateDayTallies();
  }
  wholeDay.CreateDayTallies();
  for (const Event& e : c.events) Feed(shareRun[e.share], *shares[e.share], e);
  DayStatsSink* parts[] = {&share0, &share1};
  wholeDay.AbsorbShards(parts);

  EXPECT_EQ(Rows(wholeDay), Rows(oneDay)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedHours,
    ::testing::Values(
        // Share 0's visit spans hour 11, which only share 1's page view made, earlier: counted.
        SharedHoursCase{"another share's record came first",
                        {{1, 0, Event::kPageView, 10, 0},
                         {2, 1, Event::kPageView, 11, 0},
                         {3, 0, Event::kOtherHit, 11, 0},
                         {4, 0, Event::kVisitEnd, 10, 11}}},
        // Hour 11 of share 0's visit is only share 1's: its visit and seconds count there.
        SharedHoursCase{"only another share holds an hour of the visit",
                        {{1, 0, Event::kPageView, 10, 0},
                         {2, 1, Event::kPageView, 11, 0},
                         {3, 0, Event::kVisitEnd, 10, 12},
                         {4, 1, Event::kPageView, 12, 0}}},
        // The same record made after the visit ended: the visit's hour finds nothing.
        SharedHoursCase{"another share's record came later",
                        {{1, 0, Event::kPageView, 10, 0},
                         {2, 0, Event::kOtherHit, 11, 0},
                         {3, 0, Event::kVisitEnd, 10, 11},
                         {4, 1, Event::kPageView, 11, 0}}},
        SharedHoursCase{"both shares hold the record",
                        {{1, 1, Event::kPageView, 11, 0},
                         {2, 0, Event::kPageView, 11, 0},
                         {3, 0, Event::kVisitEnd, 11, 12},
                         {4, 1, Event::kVisitEnd, 10, 11}}}),
    [](const auto& info) { return test::CaseName(info.param.name); });

}  // namespace
}  // namespace kovra
