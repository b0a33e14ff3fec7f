#include <gtest/gtest.h>

#include <fstream>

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
