// Visit paths: a path is its steps' URLs joined by "->", compared without regard to case, and
// the paths of a day counted in shares and put together equal those counted on one thread.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "SharedDay.h"
#include "daystats/ActionStats.h"
#include "daystats/DayReports.h"
#include "engine/RunContext.h"

namespace kovra {
namespace {

// One finished visit over the steps (URL, page function), counted as hit number `hit`.
void Visit(DayReports& day, std::uint64_t hit, const std::vector<PathDesc>& steps) {
  IPHISTORY visitor;
  for (const PathDesc& step : steps) visitor.pathList.push_back(step);
  FinishedVisit visit(visitor);
  visit.steps = static_cast<int>(steps.size());
  BeginHitStamps(hit);
  day.Family<ActionFamily>()->CountAction(visit);
}

// The steps' URLs or page functions joined by "->".
std::string Join(const std::vector<PathDesc>& steps, std::string PathDesc::*part) {
  std::string joined;
  for (std::size_t i = 0; i < steps.size(); ++i) joined += (i > 0 ? "->" : "") + steps[i].*part;
  return joined;
}

TEST(VisitPaths, PathsOfOneJoinedTextAreOne) {
  struct Case {
    const char* name;
    std::vector<PathDesc> first, second;
    bool one;
  };
  const std::vector<Case> cases = {
      {"case of the letters", {{"/A.htm", "a"}, {"/b", "b"}}, {{"/a.HTM", "x"}, {"/B", "y"}}, true},
      {"a URL holding the arrow", {{"/q?a->b", "q"}}, {{"/q?a", "q"}, {"b", "b"}}, true},
      {"two empty URLs and the arrow alone", {{"", "e"}, {"", "e"}}, {{"->", "a"}}, true},
      {"the arrow's dash in another step", {{"/a-", "a"}, {"/b", "b"}}, {{"/a", "a"}, {"-/b", "b"}}, false},
      {"one step more", {{"/a", "a"}}, {{"/a", "a"}, {"/a", "a"}}, false},
      {"a prefix of a step", {{"/a", "a"}, {"/b", "b"}}, {{"/a", "a"}, {"/bc", "b"}}, false},
  };
  for (const Case& c : cases) {
    RunContext run;
    DayReports day(run);
    day.CreateDayTallies();
    Visit(day, 1, c.first);
    Visit(day, 2, c.second);
    const ActionFamily& paths = *day.Family<ActionFamily>();
    EXPECT_EQ(paths.PathCount(), c.one ? 1u : 2u) << c.name;
    // The record keeps the first visit's texts.
    const std::string joined = Join(c.first, &PathDesc::url), names = Join(c.first, &PathDesc::name);
    const CASDAYREPORT* r = paths.FindPath(joined);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(paths.Joined(r->PATH), joined) << c.name;
    EXPECT_EQ(paths.Joined(r->APATH), names) << c.name;
    EXPECT_EQ(r->PCOUNT, static_cast<int>(c.first.size())) << c.name;
    EXPECT_EQ(r->FSCS, c.one ? 2 : 1) << c.name;
  }
}

TEST(VisitPaths, AVisitWhoseJoinedTextIsEmptyCountsNothing) {
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  Visit(day, 1, {});
  Visit(day, 2, {{"", "空"}});
  EXPECT_EQ(day.Family<ActionFamily>()->PathCount(), 0u);
}

using PathRow = std::tuple<std::string, std::string, int, int>;  // PATH, APATH, PCOUNT, FSCS

class PathSharesLikeOneThread : public ::testing::TestWithParam<int> {};

// Random visits in several shares, whose hits interleave: put together, the shares hold the
// paths one thread counted, each with the texts of its earliest visit and every visit counted.
TEST_P(PathSharesLikeOneThread, SharesPutTogetherEqualOneThread) {
  const int shareCount = GetParam();
  std::mt19937 random(5 + shareCount);
  const std::vector<std::string> urls{"/a", "/A", "/b->c", "/b", "C", "c", ""};
  test::SharedDay day(shareCount);
  std::vector<std::vector<PathDesc>> visits;
  for (std::uint64_t hit = 0; hit < 1500; ++hit) {
    std::vector<PathDesc> steps(1 + random() % 3);
    for (PathDesc& step : steps) {
      step.url = urls[random() % urls.size()];
      step.name = "f" + std::to_string(hit);  // tells which visit's texts a path kept
    }
    const int share = random() % 3 == 0 ? static_cast<int>(random() % shareCount) : 0;
    Visit(day.one, hit, steps);
    Visit(*day.shares[share], hit, steps);
    visits.push_back(steps);
  }
  day.PutTogether();

  const ActionFamily& expected = *day.one.Family<ActionFamily>();
  const ActionFamily& got = *day.whole.Family<ActionFamily>();
  ASSERT_EQ(got.PathCount(), expected.PathCount());
  auto row = [](const ActionFamily& paths, const std::string& path) {
    const CASDAYREPORT* r = paths.FindPath(path);
    return r ? PathRow{paths.Joined(r->PATH), paths.Joined(r->APATH), r->PCOUNT, r->FSCS} : PathRow{};
  };
  for (const std::vector<PathDesc>& steps : visits) {
    const std::string path = Join(steps, &PathDesc::url);
    EXPECT_EQ(row(got, path), row(expected, path)) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, PathSharesLikeOneThread, ::testing::Values(1, 2, 5));

}  // namespace
}  // namespace kovra
