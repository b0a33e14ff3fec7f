// The ranked order and the steps shared across threads must give exactly what the plain
// one-thread sort and loops give, on lists long enough to be shared.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "reports/ParallelSteps.h"
#include "reports/RankOrder.h"

namespace kovra {
namespace {

// A fixed sequence of numbers, the same on every run.
struct Sequence {
  std::uint64_t state = 12345;
  std::size_t Next(std::size_t below) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % below);
  }
};

struct Key {
  RankItem::KeyKind kind;
  double number;
  std::string text;
};

// Keys as a month's pages and paths look: long shared beginnings, texts that begin with other
// texts, bytes above 0x7f and zero bytes, equal texts, and some numbers and NULLs among them.
std::vector<Key> MakeKeys(std::size_t count) {
  Sequence random;
  const std::vector<std::string> stems = {"http://www.site.cn/products/p", "http://www.site.cn/products/p1->http://www.site.cn/",
                                          "http://www.site.cn/", "/", "中文/页面", std::string("a\0b", 3), ""};
  std::vector<Key> keys;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t kind = random.Next(40);
    if (kind == 0) {
      keys.push_back({RankItem::Null, 0, ""});
    } else if (kind == 1) {
      keys.push_back({RankItem::Number, static_cast<double>(random.Next(5)) / 2, ""});
    } else {
      std::string text = stems[random.Next(stems.size())] + std::to_string(random.Next(300));
      if (random.Next(3) == 0) text += "->" + stems[random.Next(stems.size())] + std::to_string(random.Next(50));
      keys.push_back({RankItem::Text, 0, text});
    }
  }
  return keys;
}

// Sorts a list of keys with many ties as SortRanked and as a plain sort of the whole keys, and
// expects the same order.
void ExpectThePlainSortOfWholeKeys() {
  const std::vector<Key> keys = MakeKeys(60000);
  Sequence random;
  std::vector<double> values(keys.size());
  for (double& v : values) v = static_cast<double>(random.Next(4));  // most values tie
  // Ties go by a rank that differs from the position, so the tie is seen to be used.
  std::vector<std::uint32_t> tieRank(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) tieRank[i] = static_cast<std::uint32_t>((i * 7919) % keys.size());

  struct Case {
    bool valueDescending, keyDescending;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::to_string(c.valueDescending) + std::to_string(c.keyDescending));
    std::vector<RankItem> items(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      items[i].value = values[i];
      items[i].kind = keys[i].kind;
      items[i].number = keys[i].number;
      items[i].index = static_cast<std::uint32_t>(i);
    }
    RankOrder order;
    order.valueDescending = c.valueDescending;
    order.keyDescending = c.keyDescending;
    order.text = [&](std::uint32_t i) { return std::string_view(keys[i].text); };
    order.tie = [&](std::uint32_t a, std::uint32_t b) { return tieRank[a] < tieRank[b]; };
    SortRanked(items, order);

    std::vector<std::uint32_t> expected(keys.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::uint32_t>(i);
    std::sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (values[a] != values[b]) return c.valueDescending ? values[a] > values[b] : values[a] < values[b];
      const Key& x = keys[a];
      const Key& y = keys[b];
      int k = 0;
      if (x.kind != y.kind) k = x.kind < y.kind ? -1 : 1;
      else if (x.kind == RankItem::Number) k = x.number < y.number ? -1 : (y.number < x.number ? 1 : 0);
      else if (x.kind == RankItem::Text) k = x.text.compare(y.text) < 0 ? -1 : (x.text == y.text ? 0 : 1);
      if (k != 0) return c.keyDescending ? k > 0 : k < 0;
      return tieRank[a] < tieRank[b];
    });
    std::vector<std::uint32_t> actual(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) actual[i] = items[i].index;
    EXPECT_EQ(actual, expected);
  }
}

TEST(RankOrder, SortsAsAPlainSortOfWholeKeys) { ExpectThePlainSortOfWholeKeys(); }

TEST(RankOrder, TextHeadsOrderAsTheirTexts) {
  struct Case {
    std::string a, b;
    std::size_t skip;
    int order;  // as the texts order, or kUndecided
  };
  const std::vector<Case> cases = {
      {"abc", "abd", 0, -1},
      {"ab", "ab\0", 0, 0},  // as written: the second is "ab" too
      {std::string("ab"), std::string("ab\0", 3), 0, -1},
      {"0123456789abcdef", "0123456789abcdefX", 0, -1},
      {"0123456789abcdefY", "0123456789abcdefX", 0, TextHead::kUndecided},
      {"0123456789abcdefY", "0123456789abcdefX", 1, 1},  // the rest fits its head
      {"0123456789abcdefgY", "0123456789abcdefgX", 1, TextHead::kUndecided},
      {"\xff", "\x7f", 0, 1},
      {"same", "same", 0, 0},
      {"", "", 0, 0},
      {"prefix-a", "prefix-b", 7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(TextHead::Compare(TextHead(c.a, c.skip), TextHead(c.b, c.skip)), c.order);
  }
}

// The steps on several threads, as a program that asks for them runs them.
class ParallelSteps : public ::testing::Test {
 protected:
  void SetUp() override { SetStepThreads(4); }
  void TearDown() override { SetStepThreads(1); }
};

TEST_F(ParallelSteps, SortInParallelGivesTheOneThreadSort) {
  Sequence random;
  for (std::size_t count : {0u, 1u, 19999u, 45001u, 100000u}) {
    std::vector<std::pair<std::size_t, std::size_t>> items(count);
    for (std::size_t i = 0; i < count; ++i) items[i] = {random.Next(100), i};  // a total order
    std::vector<std::pair<std::size_t, std::size_t>> expected = items;
    std::sort(expected.begin(), expected.end());
    SortInParallel(items, std::less<>());
    EXPECT_EQ(items, expected) << count;
  }
}

// Shared among threads, the items tie across the buckets they are dealt into (equal values and
// sixteen equal bytes of text, or equal whole keys); the order is still the plain sort's.
TEST_F(ParallelSteps, RankOrderOnSeveralThreadsIsThePlainSort) { ExpectThePlainSortOfWholeKeys(); }

// Items that the order holds equal, many of them or all, are sorted among the others wherever
// the splitters fall.
TEST_F(ParallelSteps, SortInParallelKeepsEveryItemAmongManyEqualOnes) {
  Sequence random;
  for (std::size_t distinct : {1u, 2u, 3u, 1000u})
    for (std::size_t count : {40000u, 100003u}) {
      std::vector<std::pair<std::size_t, std::size_t>> items(count);
      for (std::size_t i = 0; i < count; ++i) items[i] = {random.Next(distinct), i};
      std::vector<std::pair<std::size_t, std::size_t>> expected = items;
      const auto byFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
      SortInParallel(items, byFirst);
      EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), byFirst)) << distinct << " " << count;
      std::sort(items.begin(), items.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(items, expected) << distinct << " " << count;
    }
}

TEST_F(ParallelSteps, RangesCoverEveryItemOnceAndTheFirstRunsHere) {
  for (std::size_t count : {0u, 5u, 20000u, 100001u}) {
    std::vector<std::atomic<int>> seen(count);
    std::atomic<bool> firstHere{count == 0};
    const std::thread::id caller = std::this_thread::get_id();
    ForEachRange(count, [&](std::size_t begin, std::size_t end) {
      if (begin == 0 && end > 0 && std::this_thread::get_id() == caller) firstHere = true;
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    EXPECT_TRUE(firstHere) << count;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; })) << count;
  }
}

// A step whose task on another thread fails (a year's groups that find no memory) fails on the
// calling thread, as it would on one thread, after every task has ended.
TEST_F(ParallelSteps, AFailureOnAnotherThreadIsThrownOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  const auto failElsewhere = [&] {
    if (std::this_thread::get_id() != caller) throw std::bad_alloc();
  };
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"ranges", [&] { ForEachRange(100000, [&](std::size_t, std::size_t) { failElsewhere(); }); }},
      {"each", [&] { RunEach(4, [&](std::size_t) { failElsewhere(); }); }},
      {"merges",
       [&] {
         std::vector<std::string> parts(6, "x");
         MergeInOrder(parts, [&](std::string& into, std::string&& later) {
           failElsewhere();
           into += later;
         });
       }},
  };
  for (const Step& step : steps) EXPECT_THROW(step.run(), std::bad_alloc) << step.name;
}

TEST_F(ParallelSteps, MergeInOrderKeepsTheOrderOfTheParts) {
  for (std::size_t count = 1; count <= 7; ++count) {
    std::vector<std::string> parts;
    std::string expected;
    for (std::size_t i = 0; i < count; ++i) {
      parts.push_back(std::string(1, static_cast<char>('a' + i)));
      expected += parts.back();
    }
    MergeInOrder(parts, [](std::string& into, std::string&& later) { into += later; });
    EXPECT_EQ(parts[0], expected);
  }
}

}  // namespace
}  // namespace kovra
