#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CivilTime.h"
#include "platform/IniFile.h"
#include "platform/KeyedList.h"
#include "platform/Text.h"

using namespace kovra;

TEST(KeyedList, KeysIgnoreCaseAndKeepFirstSpelling) {
  KeyedList<int> list;
  EXPECT_TRUE(list.Add("/Index.htm", 1).second);
  EXPECT_FALSE(list.Add("/INDEX.HTM", 2).second);
  EXPECT_EQ(*list.Find("/index.htm"), 1);
  EXPECT_EQ(list.Size(), 1u);
  list["b"] += 5;
  list["B"] += 5;
  list.Add("a");
  auto sorted = list.SortedEntries();
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(*sorted[0].first, "/Index.htm");
  EXPECT_EQ(*sorted[1].first, "a");
  EXPECT_EQ(*sorted[2].first, "b");
  EXPECT_EQ(*sorted[2].second, 10);
  EXPECT_TRUE(list.Remove("A"));
  EXPECT_EQ(list.Find("a"), nullptr);
}

TEST(KeyedList, FoldedSortOrdersPartByPartIgnoringCaseThenByBytes) {
  // Each row: two-part keys in their expected order.
  using Key = std::array<std::string, 2>;
  const std::vector<std::vector<Key>> cases = {
      {{"/A", "10"}, {"/a", "2"}, {"/a", "3"}},                 // first part ties ignoring case
      {{"/p", "12"}, {"/p?id=1", "2"}, {"/p?id=11", "2"}},      // a prefix sorts first; parts stay apart
      {{"ABC", "x"}, {"abc", "x"}, {"abd", "x"}},               // exact bytes break a tie ("A" < "a")
      {{"_", "1"}, {"Z", "1"}, {"\xE5\x8C\x97", "1"}},            // '_' < folded 'z' < bytes past ASCII
      {{"", ""}, {"", "a"}, {"a", ""}},
      // the first sixteen bytes tie: the rest of the text decides
      {{"/products/catalog/a", "0"}, {"/products/catalog/A", "1"}, {"/products/catalog/b", "0"}},
      // zero bytes past the end of a shorter text still sort it after that text
      {{std::string("ab", 2), "x"}, {std::string("ab\0", 3), "x"}, {std::string("ab\0\0\0\0\0\0\0z", 10), "x"}},
  };
  for (const auto& expected : cases) {
    std::vector<Key> items(expected.rbegin(), expected.rend());
    std::swap(items.front(), items[1]);
    SortByFoldedParts<2>(items, [](const Key& k) { return std::array<std::string_view, 2>{k[0], k[1]}; });
    EXPECT_EQ(items, expected);
  }
}

TEST(IniFile, ReadsGbkAndDefaults) {
  std::string path = ::testing::TempDir() + "kovra_ini_test.ini";
  {
    std::ofstream out(path, std::ios::binary);
    out << Utf8ToGbk("[WebData]\r\nProvider Type = 0:拨号|1:专线\r\n; comment\r\n[Other]\nx=1\n");
  }
  IniFile ini(path);
  EXPECT_TRUE(ini.Loaded());
  EXPECT_EQ(ini.ReadString("webdata", "provider type", "d"), "0:拨号|1:专线");
  EXPECT_EQ(ini.ReadString("WebData", "Missing", "d"), "d");
  IniFile none(path + ".missing");
  EXPECT_FALSE(none.Loaded());
  EXPECT_EQ(none.ReadString("WebData", "Provider Type", "0:拨号"), "0:拨号");
}

TEST(CivilTime, ParseAndDays) {
  CivilTime t;
  EXPECT_TRUE(CivilTime::Parse("2007/02/01 09:05:03", t));
  EXPECT_EQ(t, (CivilTime{2007, 2, 1, 9, 5, 3}));
  EXPECT_FALSE(CivilTime::Parse("2007/02/30", t));
  EXPECT_FALSE(CivilTime::Parse("2007/13/01", t));
  EXPECT_FALSE(CivilTime::Parse("2007/02/01 24:00:00", t));
  int y, m, d;
  CivilFromDays(DaysFromCivil(2024, 2, 29) + 1, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240301);
}
