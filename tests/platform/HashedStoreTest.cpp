/*
 * Checks containers that find entries by hash yet walk them in the order of adding. The keyed list
 * takes text keys and ignores their letter case. The store takes a hash with each node, and a
 * lookup passes that hash plus a predicate that settles which node is meant.
 */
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
  // Pointers are taken while the list is still growing and compared after the last add, so storage
  // that moved its values would fail here.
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
  // Five increments make three entries: "C" lands on "c" and "a" on "A", giving counts 2, 2, 1
  // under the first spellings.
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
  // The copy's count becomes 2 while the original's stays 1, so the two share no values.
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

TEST(HashedStore, NodesUnderOneHashAreToldApartByTheirKeys) {
  // Every node under one hash, then hashes that differ only in their high bits: a lookup
  // must still find each node by its key and only by it.
  using Node = std::pair<int, int>;
  // The unary plus turns each lambda into a plain function pointer; without it the two closure
  // types could not share one initializer list.
  for (const auto hashOf : {+[](int) { return std::size_t{7}; }, +[](int i) { return std::size_t(i) << 40; }}) {
    HashedStore<Node> store;
    for (int i = 0; i < 300; ++i) store.Add(hashOf(i), i, i * 10);
    for (int i = 0; i < 300; ++i) {
      const Node* node = store.Find(hashOf(i), [&](const Node& n) { return n.first == i; });
      ASSERT_NE(node, nullptr) << i;
      EXPECT_EQ(node->second, i * 10);
    }
    // With the constant hash, 300 nodes share the hash asked for, so the predicate alone must
    // reject them.
    EXPECT_EQ(store.Find(hashOf(300), [](const Node& n) { return n.first == 300; }), nullptr);
  }
}

TEST(HashedStore, NodesTakenInByTheirTagsAreFoundByTheirHashes) {
  using Node = std::pair<std::string, int>;
  HashedStore<Node> from, into;
  for (int i = 0; i < 1000; ++i) from.Add(HashNoCase(KeyOf(i)), KeyOf(i), i);
  const std::vector<std::uint32_t> tags = from.TagsInOrder();
  ASSERT_EQ(tags.size(), 1000u);
  std::size_t i = 0;
  // Tags pair with nodes by position, so both walks must run in the same order. The target store
  // never sees the full hashes, yet must answer lookups made with them.
  for (Node& node : from) into.AddTagged(tags[i++], std::move(node));
  for (int k = 0; k < 1000; ++k) {
    const std::string key = KeyOf(k);
    const Node* node = into.Find(HashNoCase(key), [&](const Node& n) { return n.first == key; });
    ASSERT_NE(node, nullptr) << k;
    EXPECT_EQ(node->second, k);
  }
}
