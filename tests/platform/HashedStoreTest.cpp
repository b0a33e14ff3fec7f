#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/KeyedList.h"

using namespace kovra;

namespace {

std::string KeyOf(int i) { return "/page/" + std::to_string(i) + ".htm"; }

}  // namespace

TEST(HashedStore, ValuesKeepTheirAddressWhileTheListGrows) {
  KeyedList<int> list;
  std::vector<const int*> first;
  for (int i = 0; i < 5000; ++i) first.push_back(list.Add(KeyOf(i), i).first);
  ASSERT_EQ(list.Size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(list.Find(KeyOf(i)), first[i]) << i;
    EXPECT_EQ(*first[i], i);
  }
  EXPECT_EQ(list.Find("/page/5000.htm"), nullptr);
}

TEST(HashedStore, WalksInTheOrderOfAddingAndCopiesKeepIt) {
  KeyedList<int> list;
  for (const char* k : {"c", "A", "b", "C", "a"}) ++list[k];
  KeyedList<int> copy = list;
  for (const KeyedList<int>* l : {&list, &copy}) {
    std::vector<std::string> keys;
    std::vector<int> counts;
    for (const auto& [k, v] : *l) {
      keys.push_back(k);
      counts.push_back(v);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"c", "A", "b"}));
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 1}));
  }
  ++copy["b"];
  EXPECT_EQ(*list.Find("B"), 1);
}

TEST(HashedStore, RemovingAKeyLeavesTheOthersFindable) {
  KeyedList<std::string> list;
  for (int i = 0; i < 100; ++i) list.Add(KeyOf(i), std::to_string(i));
  EXPECT_TRUE(list.Remove("/PAGE/50.HTM"));
  EXPECT_FALSE(list.Remove(KeyOf(50)));
  EXPECT_EQ(list.Size(), 99u);
  for (int i = 0; i < 100; ++i) {
    if (i == 50) continue;
    ASSERT_NE(list.Find(KeyOf(i)), nullptr) << i;
    EXPECT_EQ(*list.Find(KeyOf(i)), std::to_string(i));
  }
  EXPECT_TRUE(list.Add(KeyOf(50), "again").second);
}

TEST(HashedStore, ClearEmptiesAndTheListCanBeFilledAgain) {
  KeyedList<std::string> list;
  for (int i = 0; i < 40; ++i) list.Add(KeyOf(i), "x");
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.Find(KeyOf(1)), nullptr);
  EXPECT_TRUE(list.Add(KeyOf(1), "y").second);
  EXPECT_EQ(*list.Find(KeyOf(1)), "y");
}
