#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CaseName.h"

#include "daystats/DayTally.h"
#include "daystats/HourStats.h"
#include "engine/IpHistory.h"
#include "engine/TimeOfDay.h"

namespace kovra {
namespace {

struct Count {
  std::string text;
  int n = 0;
};

TEST(DayTally, KeysDifferingOnlyInCaseShareTheRecordOfTheFirstText) {
  DayTally<Count> tally;
  for (const char* url : {"/News/A.htm", "/news/a.HTM", "/NEWS/A.HTM", "/other.htm"}) {
    auto [r, added] = tally.FindOrAdd(url);
    if (added) r->text = url;
    ++r->n;
  }
  ASSERT_EQ(tally.Size(), 2u);
  auto walk = tally.Walk(WalkOrder::FirstToLast);
  EXPECT_EQ(walk[0].Part(), "/News/A.htm");
  EXPECT_EQ(walk[0].record->n, 3);
  EXPECT_EQ(walk[0].record->text, "/News/A.htm");
  EXPECT_EQ(tally.Find("/NEWS/a.htm"), walk[0].record);
  EXPECT_EQ(tally.Find("/missing"), nullptr);
}

TEST(DayTally, CompositeKeyPartsStaySeparate) {
  // Joined without a separator both would read "/p?id=112".
  DayTally<Count, 2> tally;
  tally.FindOrAdd("/p?id=1", "12").first->n += 1;
  tally.FindOrAdd("/p?id=11", "2").first->n += 1;
  tally.FindOrAdd("/P?ID=1", "12").first->n += 1;
  ASSERT_EQ(tally.Size(), 2u);
  EXPECT_EQ(tally.Find("/p?id=1", "12")->n, 2);
  EXPECT_EQ(tally.Find("/p?id=11", "2")->n, 1);
  EXPECT_EQ(tally.Find("/p?id=112", ""), nullptr);
}

// A page view hashes its URL once and hands the hash to every tally of the page: a key
// given that way finds and makes the same records as the plain text, in any letter case.
TEST(DayTally, KeysGivenWithTheirHashMeetThoseGivenAsText) {
  DayTally<Count, 2> tally;
  tally.FindOrAdd("/News/A.htm", "8").first->n += 1;
  const std::string url = "/news/a.HTM";
  tally.FindOrAdd(HashedText(url), "8").first->n += 1;
  tally.FindOrAdd(HashedText(url, HashNoCase(url)), "9").first->n += 1;
  ASSERT_EQ(tally.Size(), 2u);
  EXPECT_EQ(tally.Find("/NEWS/A.HTM", "8")->n, 2);
  EXPECT_EQ(tally.Find(HashedText("/News/a.htm"), "9")->n, 1);

  KeyedList<int> list;
  *list.Add(HashedText("/News/A.htm")).first = 5;
  EXPECT_FALSE(list.Add("/NEWS/a.htm").second);
  ASSERT_NE(list.Find(HashedText(url)), nullptr);
  EXPECT_EQ(*list.Find(HashedText(url)), 5);
  EXPECT_EQ(list.Find(HashedText("/other.htm")), nullptr);
}

TEST(DayTally, WalksInCaseInsensitiveKeyOrderBothWays) {
  DayTally<Count> tally;
  for (const char* k : {"b", "A", "10", "2", "1", "c"}) tally.FindOrAdd(k);
  std::vector<std::string> forward, backward;
  for (const auto& e : tally.Walk(WalkOrder::FirstToLast)) forward.push_back(e.Part());
  for (const auto& e : tally.Walk(WalkOrder::LastToFirst)) backward.push_back(e.Part());
  EXPECT_EQ(forward, (std::vector<std::string>{"1", "10", "2", "A", "b", "c"}));
  EXPECT_EQ(backward, (std::vector<std::string>{"c", "b", "A", "2", "10", "1"}));
}

TEST(DayTally, ClearReleasesEveryRecord) {
  DayTally<Count> tally;
  tally.FindOrAdd("x");
  tally.Clear();
  EXPECT_TRUE(tally.Empty());
  EXPECT_EQ(tally.Find("x"), nullptr);
}

TEST(NumberedRecords, KeepRecordsUntilTheirTallyIsCleared) {
  DayTally<Count> tally, other;
  NumberedRecords<Count, 24> hours;
  Count* nine = tally.FindOrAdd("9").first;
  EXPECT_EQ(hours.Known(tally.Generation(), 9), nullptr);
  hours.Remember(9, nine);
  hours.Remember(24, nine);  // beyond the numbers kept: looked up each time
  EXPECT_EQ(hours.Known(tally.Generation(), 9), nine);
  EXPECT_EQ(hours.Known(tally.Generation(), 24), nullptr);
  EXPECT_EQ(hours.Known(tally.Generation(), -1), nullptr);
  EXPECT_NE(other.Generation(), tally.Generation());
  tally.Clear();
  EXPECT_EQ(hours.Known(tally.Generation(), 9), nullptr);
}

// Visitors keep the record of their key between hits (a TallyMemo). Whatever happens to the
// tally in between, counting through the memos must give the rows that looking the keys up
// every time gives.
enum class MemoStep {
  kCount,    // each visitor counts once
  kGrow,     // the tally takes many other keys: its index grows
  kDayEnd,   // the day's rows are taken and the tally cleared
  kAbsorb,   // the tally is put into a merged one that counting goes on in, and freed
  kMoveOut,  // the tally's records move to another tally; counting goes on in the emptied one
};

struct MemoCase {
  const char* name;
  std::vector<MemoStep> steps;
};

void PrintTo(const MemoCase& c, std::ostream* os) { *os << c.name; }

using MemoRows = std::vector<std::tuple<std::string, std::string, int>>;

MemoRows CountThroughMemos(const MemoCase& c, bool memos) {
  // Two visitors of one region written differently share a record; a third has its own.
  const char* const keys[] = {"上海", "Pudong", "PUDONG"};
  TallyMemo memo[3];
  auto tally = std::make_unique<DayTally<Count>>();
  MemoRows rows;
  const auto take = [&](DayTally<Count>& t) {
    for (auto& [key, r] : t) rows.emplace_back(key[0], r.text, r.n);
    rows.emplace_back("--", "", 0);
  };
  int other = 0;
  for (MemoStep step : c.steps) {
    switch (step) {
      case MemoStep::kCount:
        for (int v = 0; v < 3; ++v) {
          auto [r, added] = memos ? tally->FindOrAdd(memo[v], keys[v]) : tally->FindOrAdd(keys[v]);
          if (added) r->text = keys[v];
          ++r->n;
        }
        break;
      case MemoStep::kGrow:
        for (int i = 0; i < 300; ++i) tally->FindOrAdd("/other" + std::to_string(other++)).first->n = 1;
        break;
      case MemoStep::kDayEnd:
        take(*tally);
        tally->Clear();
        break;
      case MemoStep::kAbsorb: {
        auto merged = std::make_unique<DayTally<Count>>();
        DayTally<Count>* parts[] = {tally.get()};
        merged->Absorb(std::span<DayTally<Count>* const>(parts), [](Count& into, const Count& from) { into.n += from.n; });
        tally = std::move(merged);
        break;
      }
      case MemoStep::kMoveOut: {
        DayTally<Count> moved(std::move(*tally));
        take(moved);
        break;
      }
    }
  }
  take(*tally);
  return rows;
}

class TallyMemos : public ::testing::TestWithParam<MemoCase> {};

TEST_P(TallyMemos, GiveTheRowsOfLookingEveryKeyUp) {
  const MemoRows looked = CountThroughMemos(GetParam(), false);
  EXPECT_EQ(CountThroughMemos(GetParam(), true), looked);
}

using enum MemoStep;
INSTANTIATE_TEST_SUITE_P(
    Cases, TallyMemos,
    ::testing::Values(MemoCase{"SameDay", {kCount, kCount, kCount}},
                      MemoCase{"AfterTheTallyGrew", {kCount, kGrow, kCount, kGrow, kGrow, kCount}},
                      MemoCase{"AcrossADaysEnd", {kCount, kCount, kDayEnd, kCount, kDayEnd, kDayEnd, kCount}},
                      MemoCase{"AfterAnAbsorb", {kCount, kAbsorb, kCount, kGrow, kAbsorb, kCount}},
                      MemoCase{"AfterTheRecordsMoved", {kCount, kMoveOut, kCount, kCount}},
                      MemoCase{"EverythingInTurn", {kCount, kGrow, kCount, kAbsorb, kCount, kDayEnd, kGrow, kCount,
                                                    kMoveOut, kCount, kAbsorb, kDayEnd, kCount}}),
    [](const auto& info) { return test::CaseName(info.param.name); });

TEST(ChildGroups, ChildrenFindTheirParentWithoutRegardToCase) {
  DayTally<Count, 2> hours;
  hours.FindOrAdd("/A.htm", "10").first->n = 1;
  hours.FindOrAdd("/a.htm", "11").first->n = 2;  // a later hit wrote the URL in lower case
  hours.FindOrAdd("/b.htm", "9").first->n = 3;
  ChildGroups<Count, 2> groups(hours, WalkOrder::FirstToLast);
  const auto& ofA = groups.Of("/A.HTM");
  ASSERT_EQ(ofA.size(), 2u);
  EXPECT_EQ(ofA[0].Part(1), "10");
  EXPECT_EQ(ofA[1].Part(1), "11");
  EXPECT_EQ(groups.Of("/b.htm").size(), 1u);
  EXPECT_TRUE(groups.Of("/c.htm").empty());
}

TEST(ChildGroups, EachGroupKeepsTheWalksOrderInBothDirections) {
  // Parents that share long prefixes and differ in case; children whose own parts tie in
  // their first bytes.
  DayTally<Count, 2> children;
  const std::vector<std::string> parents = {"/catalog/section/item-1", "/CATALOG/section/item-1", "/catalog/section/item-2",
                                            "/catalog/section/item-10", "/b"};
  const std::vector<std::string> own = {"9", "10", "2", "Beijing-Haidian", "beijing-chaoyang", "BEIJING-Haidian-x", ""};
  int n = 0;
  for (std::size_t i = 0; i < 40; ++i) children.FindOrAdd(parents[i * 7 % parents.size()], own[i * 3 % own.size()]).first->n = ++n;
  for (const WalkOrder order : {WalkOrder::FirstToLast, WalkOrder::LastToFirst}) {
    const std::vector<DayTally<Count, 2>::Entry> walk = children.Walk(order);
    ChildGroups<Count, 2> groups(children, order);
    for (const std::string& parent : parents) {
      std::vector<const Count*> expected;
      for (const auto& e : walk)
        if (EqualsNoCase(e.Part(0), parent)) expected.push_back(e.record);
      std::vector<const Count*> got;
      for (const auto& e : groups.Of(parent)) got.push_back(e.record);
      EXPECT_EQ(got, expected) << parent;
    }
    EXPECT_TRUE(groups.Of("/catalog/section/item-3").empty());
  }
}

struct SplitCase {
  const char* start;
  const char* end;
  std::map<int, long long> hours;
};

// The two texts read as a visit's end reads them, then split; false when either is no time.
template <typename Credit>
bool SplitVisitSeconds(std::string_view start, std::string_view end, Credit&& credit) {
  int startMs = 0, endMs = 0;
  if (!ParseTimeOfDay(start, startMs) || !ParseTimeOfDay(end, endMs)) return false;
  SplitVisitMilliseconds(startMs, endMs, credit);
  return true;
}

TEST(SplitVisitSeconds, CreditsEachHourItsShare) {
  const std::vector<SplitCase> cases = {
      {"10:05:00", "10:35:30", {{10, 1830}}},
      {"10:50:00", "12:10:00", {{10, 600}, {11, 3600}, {12, 600}}},
      {"23:10:00", "23:59:59", {{23, 2999}}},
      {"22:59:59", "23:00:01", {{22, 1}, {23, 1}}},
      {"10:20:00", "10:20:00", {}},
      {"12:10:00", "10:50:00", {{10, 600}, {11, 3600}, {12, 600}}},  // reversed texts: same span
      {"00:00:00", "23:59:59", {}},                                  // filled below
  };
  for (const SplitCase& c : cases) {
    std::map<int, long long> got;
    ASSERT_TRUE(SplitVisitSeconds(c.start, c.end, [&](int h, long long s) { got[h] += s; }));
    if (std::string(c.start) == "00:00:00") {
      ASSERT_EQ(got.size(), 24u);
      EXPECT_EQ(got[0], 3600);
      EXPECT_EQ(got[23], 3599);
      continue;
    }
    EXPECT_EQ(got, c.hours) << c.start << " - " << c.end;
  }
}

TEST(SplitVisitSeconds, PartsAddUpToTheVisitLength) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> secondOfDay(0, 86399);
  auto text = [](int s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return std::string(buf);
  };
  for (int i = 0; i < 2000; ++i) {
    const std::string a = text(secondOfDay(gen)), b = text(secondOfDay(gen));
    long long sum = 0;
    SplitVisitSeconds(a, b, [&](int, long long s) { sum += s; });
    ASSERT_EQ(sum, WholeSecondsBetween(TimeOfDay(a), TimeOfDay(b))) << a << " - " << b;
  }
}

TEST(SplitVisitSeconds, MillisecondsSplitAsTheTextsDo) {
  std::map<int, long long> fromTexts, fromNumbers;
  ASSERT_TRUE(SplitVisitSeconds("09:59:30", "11:00:10", [&](int h, long long s) { fromTexts[h] += s; }));
  int start = 0, end = 0;
  ASSERT_TRUE(ParseTimeOfDay("11:00:10", start));
  ASSERT_TRUE(ParseTimeOfDay("09:59:30", end));
  // Either order: a visit's end may read earlier than its start.
  SplitVisitMilliseconds(start, end, [&](int h, long long s) { fromNumbers[h] += s; });
  EXPECT_EQ(fromNumbers, fromTexts);
  EXPECT_EQ(fromNumbers, (std::map<int, long long>{{9, 30}, {10, 3600}, {11, 10}}));
}

}  // namespace
}  // namespace kovra
