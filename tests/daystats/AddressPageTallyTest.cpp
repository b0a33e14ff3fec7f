#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "daystats/AddressPageTally.h"
#include "daystats/DayTally.h"
#include "engine/TextPool.h"
#include "engine/AddStamps.h"
#include "platform/Text.h"

namespace kovra {
namespace {

using Row = std::tuple<std::string, std::string, std::string, int>;  // IP, PAGE, PAGEFUNC, PAGEVIEW

// The rows of one address as the writer asks for them.
std::vector<Row> RowsOf(const AddressPageTally& tally, const AddressPageTally::Groups& groups, std::string_view ip) {
  std::vector<Row> rows;
  for (const AddressPageTally::Record* r : groups.Of(ip))
    rows.emplace_back(tally.Text(r->ip), tally.Text(r->page), tally.Text(r->func), r->PAGEVIEW);
  return rows;
}

TEST(TextPool, NumbersEachTextOnceAndItsCaseClass) {
  TextPool pool;
  const std::uint32_t a = pool.Intern("/News/A.htm");
  EXPECT_EQ(pool.Intern("/News/A.htm"), a);
  const std::uint32_t b = pool.Intern("/news/a.HTM");
  EXPECT_NE(b, a);
  EXPECT_EQ(pool.Text(b), "/news/a.HTM");
  EXPECT_EQ(pool.Fold(a), pool.Fold(b));
  EXPECT_NE(pool.Fold(pool.Intern("/other.htm")), pool.Fold(a));
  EXPECT_EQ(pool.FoldOf("/NEWS/A.HTM"), pool.Fold(a));
  EXPECT_EQ(pool.FoldOf("/missing"), TextPool::kNone);
  EXPECT_EQ(pool.FoldCount(), 2u);
}

TEST(TextPool, RanksClassesInFoldedByteOrder) {
  TextPool pool;
  // Lower-cased "_" (0x5f) sorts before "a"; upper-case "Z" folds to "z"; a prefix comes first.
  std::vector<std::uint32_t> ids;
  for (const char* t : {"b", "Z", "_x", "a", "ab", "\xe9"}) ids.push_back(pool.Intern(t));
  const std::vector<std::uint32_t> rank = pool.FoldRanks();
  std::vector<std::string> ordered(ids.size());
  for (std::uint32_t id : ids) ordered[rank[pool.Fold(id)]] = pool.Text(id);
  EXPECT_EQ(ordered, (std::vector<std::string>{"_x", "a", "ab", "b", "Z", "\xe9"}));
}

TEST(AddressPageTally, KeysWithoutCaseKeepTheFirstTexts) {
  AddressPageTally tally;
  tally.Add("::ffff:A", "/News/A.htm", "新闻", 2);
  tally.Add("::FFFF:a", "/news/a.HTM", "other", 3);
  tally.Add("::ffff:a", "/b.htm", "-", 1);
  ASSERT_EQ(tally.Size(), 2u);
  const AddressPageTally::Groups groups = tally.GroupsLastToFirst();
  EXPECT_EQ(RowsOf(tally, groups, "::FFFF:A"),
            (std::vector<Row>{{"::ffff:A", "/News/A.htm", "新闻", 5}, {"::ffff:a", "/b.htm", "-", 1}}));
  EXPECT_TRUE(groups.Of("1.2.3.4").empty());
}

TEST(AddressPageTally, CompositeKeyPartsStaySeparate) {
  AddressPageTally tally;
  tally.Add("1.1.1.1", "2", "-", 1);
  tally.Add("1.1.1.12", "", "-", 1);
  tally.Add("1.1.1.1", "", "-", 1);
  EXPECT_EQ(tally.Size(), 3u);
}

TEST(AddressPageTally, AbsorbKeepsTheEarliestAdditionAndSums) {
  AddressPageTally first, second, into;
  BeginHitStamps(20);
  first.Add("1.1.1.1", "/a.htm", "late", 1);
  BeginHitStamps(10);
  second.Add("1.1.1.1", "/A.HTM", "early", 4);
  second.Add("2.2.2.2", "/b.htm", "-", 2);
  std::vector<AddressPageTally*> parts{&first, &second};
  into.Absorb(parts);
  EXPECT_EQ(first.Size(), 0u);
  EXPECT_EQ(second.Size(), 0u);
  ASSERT_EQ(into.Size(), 2u);
  const AddressPageTally::Groups groups = into.GroupsLastToFirst();
  EXPECT_EQ(RowsOf(into, groups, "1.1.1.1"), (std::vector<Row>{{"1.1.1.1", "/A.HTM", "early", 5}}));
  EXPECT_EQ(RowsOf(into, groups, "2.2.2.2"), (std::vector<Row>{{"2.2.2.2", "/b.htm", "-", 2}}));
}

TEST(AddressPageTally, StoredRowsAddToRecordsTakenFromSharesOfTheirOwnAddresses) {
  // Parts whose addresses differ are taken in without their index; a stored row merged
  // afterwards (appending to a day) must still find its record.
  AddressPageTally first, second, into;
  BeginHitStamps(1);
  first.Add("1.1.1.1", "/a.htm", "-", 1);
  BeginHitStamps(2);
  second.Add("2.2.2.2", "/a.htm", "-", 2);
  std::vector<AddressPageTally*> parts{&first, &second};
  into.Absorb(parts);
  into.Add("2.2.2.2", "/A.HTM", "stored", 5);
  into.Add("3.3.3.3", "/a.htm", "stored", 1);
  ASSERT_EQ(into.Size(), 3u);
  const AddressPageTally::Groups groups = into.GroupsLastToFirst();
  EXPECT_EQ(RowsOf(into, groups, "2.2.2.2"), (std::vector<Row>{{"2.2.2.2", "/a.htm", "-", 7}}));
  EXPECT_EQ(RowsOf(into, groups, "3.3.3.3"), (std::vector<Row>{{"3.3.3.3", "/a.htm", "stored", 1}}));
}

TEST(AddressPageTally, AddsAfterAClearOrAnAbsorbKeepTheirOwnAddresses) {
  // A visitor's pages come in a row with one address; what the tally remembers of the last
  // address must go whenever its texts do.
  AddressPageTally tally, other, into;
  tally.Add("9.9.9.9", "/a.htm", "-", 1);
  tally.Add("9.9.9.9", "/b.htm", "-", 1);
  tally.Clear();
  tally.Add("1.1.1.1", "/a.htm", "-", 2);
  tally.Add("1.1.1.1", "/b.htm", "-", 3);
  other.Add("2.2.2.2", "/c.htm", "-", 4);
  std::vector<AddressPageTally*> parts{&tally, &other};
  into.Absorb(parts);
  tally.Add("3.3.3.3", "/d.htm", "-", 5);
  into.Add("2.2.2.2", "/e.htm", "-", 6);
  into.Add("1.1.1.1", "/a.htm", "-", 1);

  const AddressPageTally::Groups groups = tally.GroupsLastToFirst();
  EXPECT_EQ(RowsOf(tally, groups, "3.3.3.3"), (std::vector<Row>{{"3.3.3.3", "/d.htm", "-", 5}}));
  EXPECT_TRUE(groups.Of("1.1.1.1").empty());
  const AddressPageTally::Groups merged = into.GroupsLastToFirst();
  EXPECT_EQ(RowsOf(into, merged, "1.1.1.1"),
            (std::vector<Row>{{"1.1.1.1", "/b.htm", "-", 3}, {"1.1.1.1", "/a.htm", "-", 3}}));
  EXPECT_EQ(RowsOf(into, merged, "2.2.2.2"),
            (std::vector<Row>{{"2.2.2.2", "/e.htm", "-", 6}, {"2.2.2.2", "/c.htm", "-", 4}}));
  EXPECT_TRUE(merged.Of("9.9.9.9").empty());
}

// The (address, page) records as the generic two-part tally kept them, for comparison.
struct PageRecord {
  std::string IP, PAGE, PAGEFUNC;
  int PAGEVIEW = 0;
};

void AddTo(DayTally<PageRecord, 2>& tally, const std::string& ip, const std::string& page, const std::string& func,
           int views) {
  auto [r, added] = tally.FindOrAdd(ip, page);
  if (added) *r = PageRecord{ip, page, func, 0};
  r->PAGEVIEW += views;
}

class AddressPageTallyLikeTwoParts : public ::testing::TestWithParam<bool> {};

TEST_P(AddressPageTallyLikeTwoParts, WritesWhatTheTwoPartTallyWrote) {
  // Random additions over addresses and pages that differ in case, in several parts whose
  // additions interleave; both tallies must give every address the same rows in the same order.
  // Parts either share addresses or, as the shares of a day, each count addresses of their own.
  const bool ownAddresses = GetParam();
  std::mt19937 random(7);
  const std::vector<std::string> ips{"10.0.0.1", "10.0.0.10", "::ffff:ab", "::FFFF:AB", "::ffff:Ab", "9.9.9.9"};
  const std::vector<std::string> pages{"/a.htm", "/A.htm", "/a.htm?x", "/b/", "/B/", "/_x", "/é.htm", "/", ""};
  const std::vector<std::string> funcs{"-", "首页", "未定义网页"};
  DayTally<PageRecord, 2> oldParts[3];
  AddressPageTally newParts[3];
  for (int hit = 0; hit < 3000; ++hit) {
    const std::string& ip = ips[random() % ips.size()];
    // Addresses that differ only in case belong to one share, as the router hashes them.
    const int part = ownAddresses ? static_cast<int>(HashNoCase(ip) % 3) : static_cast<int>(random() % 3);
    const std::string& page = pages[random() % pages.size()];
    const std::string& func = funcs[random() % funcs.size()];
    const int views = static_cast<int>(random() % 4) + 1;
    BeginHitStamps(hit);
    AddTo(oldParts[part], ip, page, func, views);
    BeginHitStamps(hit);
    newParts[part].Add(ip, page, func, views);
  }
  DayTally<PageRecord, 2> oldTally;
  std::vector<DayTally<PageRecord, 2>*> oldOf{&oldParts[0], &oldParts[1], &oldParts[2]};
  oldTally.Absorb(std::span<DayTally<PageRecord, 2>* const>(oldOf),
                  [](PageRecord& into, const PageRecord& from) { into.PAGEVIEW += from.PAGEVIEW; });
  AddressPageTally newTally;
  std::vector<AddressPageTally*> newOf{&newParts[0], &newParts[1], &newParts[2]};
  newTally.Absorb(newOf);
  ASSERT_EQ(newTally.Size(), oldTally.Size());

  const ChildGroups<PageRecord, 2> oldGroups(oldTally, WalkOrder::LastToFirst);
  const AddressPageTally::Groups newGroups = newTally.GroupsLastToFirst();
  for (const std::string& ip : ips) {
    std::vector<Row> expected;
    for (const auto& c : oldGroups.Of(ip))
      expected.emplace_back(c.record->IP, c.record->PAGE, c.record->PAGEFUNC, c.record->PAGEVIEW);
    EXPECT_EQ(RowsOf(newTally, newGroups, ip), expected) << ip;
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, AddressPageTallyLikeTwoParts, ::testing::Values(false, true));

}  // namespace
}  // namespace kovra
