// The page family's hour and region records: keys without regard to case, part by part, and
// the day counted in shares and put together equal to the day counted on one thread.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "SharedDay.h"
#include "daystats/DayReports.h"
#include "daystats/PageStats.h"
#include "engine/RunContext.h"
#include "engine/LogReader.h"

namespace kovra {
namespace {

struct Visitor {
  const char* region;
  const char* province;
  const char* country;
};

// Counts a page view of the URL in the hour by a visitor of the place. With a pool, the hit
// carries its URL's number there, as the classifier gives it.
void PageView(RunContext& run, DayReports& day, std::uint64_t hit, const std::string& url, int hour,
              IPHISTORY& visitor, const std::shared_ptr<TextPool>& pool = nullptr) {
  LOGFIELDS f;
  f.hour = hour;
  f.uriStem = url;
  run.visitorTexts = pool;
  run.hitContext = LogrcdRow{};
  run.hitContext.hit = &f;
  run.hitContext.visitor = &visitor;
  run.hitContext.pageFunc = "页面";
  if (pool) {
    run.hitContext.pageText = pool->Intern(url);
    run.hitContext.funcText = pool->Intern("页面");
    run.hitContext.pageHash = HashNoCase(url);
  }
  run.pageViewHit = true;
  BeginHitStamps(hit);
  day.DispatchPageView(run.hitContext);
  run.hitContext.hit = nullptr;
  run.hitContext.visitor = nullptr;
}

IPHISTORY VisitorOf(const Visitor& place) {
  IPHISTORY visitor;
  visitor.region = place.region;
  visitor.province = place.province;
  visitor.country = place.country;
  return visitor;
}

void PageView(RunContext& run, DayReports& day, std::uint64_t hit, const std::string& url, int hour,
              const Visitor& place, const std::shared_ptr<TextPool>& pool = nullptr) {
  IPHISTORY visitor = VisitorOf(place);
  PageView(run, day, hit, url, hour, visitor, pool);
}

const std::vector<std::string> kUrls{"/a.htm", "/A.HTM", "/p?id=1", "/p?id=11", "/b/", "/B/", ""};
const std::vector<int> kHours{0, 1, 2, 12, 21};
// "Tokyo" and "TOKYO" are one region; which province and country it keeps tells which
// addition came first.
const std::vector<Visitor> kPlaces{{"Tokyo", "first", "JP"}, {"TOKYO", "second", "jp"}, {"广州市", "广东省", "中国"},
                                   {"", "", ""}, {"Osaka", "", "JP"}};

using HourRow = std::tuple<std::string, int, int>;                                      // page, hour, views
using RegionRow = std::tuple<std::string, std::string, std::string, std::string, int>;  // page, region, texts, views

std::vector<HourRow> HourRows(const PageFamily& pages) {
  std::vector<HourRow> rows;
  for (const std::string& url : kUrls)
    for (int hour : kHours)
      if (const PAGEHOURDAYREPORT* r = pages.FindPageHour(url, hour)) rows.emplace_back(url, r->PERIOD, r->PAGEVIEW);
  return rows;
}

std::vector<RegionRow> RegionRows(const PageFamily& pages) {
  std::vector<RegionRow> rows;
  for (const std::string& url : kUrls)
    for (const Visitor& place : kPlaces)
      if (const PAGEREGIONDAYREPORT* r = pages.FindPageRegion(url, place.region))
        rows.emplace_back(url, pages.Text(r->REGION), pages.Text(r->PROVINCE), pages.Text(r->COUNTRY), r->PAGEVIEW);
  return rows;
}

TEST(PageFamilyRecords, KeysIgnoreCaseAndKeepTheirPartsApart) {
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  PageView(run, day, 1, "/p?id=1", 12, kPlaces[0]);
  PageView(run, day, 2, "/P?ID=1", 12, kPlaces[1]);
  PageView(run, day, 3, "/p?id=11", 2, kPlaces[0]);
  const PageFamily& pages = *day.Family<PageFamily>();
  EXPECT_EQ(pages.pageTimeTally.Size(), 2u);
  EXPECT_EQ(pages.FindPageHour("/p?id=1", 12)->PAGEVIEW, 2);
  EXPECT_EQ(pages.FindPageHour("/p?id=11", 2)->PAGEVIEW, 1);
  EXPECT_EQ(pages.FindPageHour("/p?id=1", 2), nullptr);
  EXPECT_EQ(pages.FindPageHour("/p?id=11", 12), nullptr);
  EXPECT_EQ(pages.pageRegionTally.Size(), 2u);
  const PAGEREGIONDAYREPORT* tokyo = pages.FindPageRegion("/P?id=1", "tokyo");
  ASSERT_NE(tokyo, nullptr);
  EXPECT_EQ(tokyo->PAGEVIEW, 2);
  EXPECT_EQ(pages.Text(tokyo->REGION), "Tokyo");
  EXPECT_EQ(pages.Text(tokyo->PROVINCE), "first");
  EXPECT_EQ(pages.FindPageRegion("/p?id=1", "Osaka"), nullptr);
}

// A new pool of the visitors' texts numbers its URLs from 0 again: the family must not take
// a number of the pool before for the same URL.
TEST(PageFamilyRecords, AnotherPoolOfVisitorTextsIsNotReadWithTheNumbersOfTheLast) {
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  auto first = std::make_shared<TextPool>();
  PageView(run, day, 1, "/a.htm", 10, kPlaces[2], first);
  auto second = std::make_shared<TextPool>();
  PageView(run, day, 2, "/b.htm", 10, kPlaces[2], second);
  first.reset();
  auto third = std::make_shared<TextPool>();  // may sit where the first one was
  PageView(run, day, 3, "/c.htm", 10, kPlaces[2], third);
  const PageFamily& pages = *day.Family<PageFamily>();
  for (const char* url : {"/a.htm", "/b.htm", "/c.htm"}) {
    ASSERT_NE(pages.FindPageHour(url, 10), nullptr) << url;
    EXPECT_EQ(pages.FindPageHour(url, 10)->PAGEVIEW, 1) << url;
  }
}

// A visitor's page views in between which the family let its texts go and another visitor's
// region took their first number: each view counts under its own visitor's region.
TEST(PageFamilyRecords, VisitorsKeepTheirRegionsWhenTheTextsAreLetGo) {
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  IPHISTORY guangzhou = VisitorOf(kPlaces[2]);
  IPHISTORY osaka = VisitorOf(kPlaces[4]);
  PageView(run, day, 1, "/a.htm", 10, guangzhou);
  PageView(run, day, 2, "/a.htm", 10, guangzhou);
  PageFamily& pages = *day.Family<PageFamily>();
  ASSERT_NE(pages.FindPageRegion("/a.htm", "广州市"), nullptr);
  EXPECT_EQ(pages.FindPageRegion("/a.htm", "广州市")->PAGEVIEW, 2);
  pages.FreePageTimeTally();
  pages.FreePageRegionTally();
  PageView(run, day, 3, "/b.htm", 11, osaka);
  PageView(run, day, 4, "/a.htm", 11, guangzhou);
  PageView(run, day, 5, "/b.htm", 11, osaka);
  EXPECT_EQ(pages.pageRegionTally.Size(), 2u);
  struct Row {
    const char* url;
    const char* region;
    const char* province;
    const char* country;
    int views;
  };
  for (const Row& r : {Row{"/a.htm", "广州市", "广东省", "中国", 1}, Row{"/b.htm", "Osaka", "", "JP", 2}}) {
    SCOPED_TRACE(r.url);
    const PAGEREGIONDAYREPORT* found = pages.FindPageRegion(r.url, r.region);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(pages.Text(found->REGION), r.region);
    EXPECT_EQ(pages.Text(found->PROVINCE), r.province);
    EXPECT_EQ(pages.Text(found->COUNTRY), r.country);
    EXPECT_EQ(found->PAGEVIEW, r.views);
  }
}

class PageSharesLikeOneThread : public ::testing::TestWithParam<int> {};

// Random page views in several shares, whose hits interleave; the shares put together must
// hold what one thread counted: the same keys, the earliest addition's texts, the summed views.
TEST_P(PageSharesLikeOneThread, SharesPutTogetherEqualOneThread) {
  const int shareCount = GetParam();
  std::mt19937 random(11 + shareCount);
  test::SharedDay day(shareCount);
  std::vector<std::shared_ptr<TextPool>> pools;
  for (int s = 0; s < shareCount; ++s) {
    pools.push_back(std::make_shared<TextPool>());
    pools.back()->Intern("/only/in/this/share" + std::to_string(s));  // numbers differ between shares
  }
  auto onePool = std::make_shared<TextPool>();
  for (std::uint64_t hit = 0; hit < 2000; ++hit) {
    // The first share gets most hits, so that it is the one the others are put into.
    const int share = random() % 3 == 0 ? static_cast<int>(random() % shareCount) : 0;
    const std::string& url = kUrls[random() % kUrls.size()];
    const int hour = kHours[random() % kHours.size()];
    const Visitor& place = kPlaces[random() % kPlaces.size()];
    PageView(day.oneRun, day.one, hit, url, hour, place, onePool);
    PageView(*day.runs[share], *day.shares[share], hit, url, hour, place, random() % 2 ? pools[share] : nullptr);
  }
  day.PutTogether();

  const PageFamily& expected = *day.one.Family<PageFamily>();
  const PageFamily& got = *day.whole.Family<PageFamily>();
  EXPECT_EQ(got.pageTimeTally.Size(), expected.pageTimeTally.Size());
  EXPECT_EQ(got.pageRegionTally.Size(), expected.pageRegionTally.Size());
  EXPECT_EQ(HourRows(got), HourRows(expected));
  EXPECT_EQ(RegionRows(got), RegionRows(expected));
}

INSTANTIATE_TEST_SUITE_P(Shares, PageSharesLikeOneThread, ::testing::Values(1, 2, 5));

}  // namespace
}  // namespace kovra
