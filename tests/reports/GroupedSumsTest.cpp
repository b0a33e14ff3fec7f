// Rows summed in a hash table must come out as SQLite's "group by ... order by" gives them:
// the same groups, sums and order, NULLs, numbers, case, blanks and non-ASCII bytes included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Database.h"
#include "reports/GroupedSums.h"
#include "reports/ParallelSteps.h"

namespace kovra {
namespace {

std::string DescribeKey(const GroupKey& k) {
  return k.kind == GroupKey::Null ? "NULL|"
                                  : (k.kind == GroupKey::Number ? std::to_string(k.number) : std::string(k.text)) + "|";
}

// The groups in the order given, one text each: keys, then sums.
std::vector<std::string> Describe(const GroupedSums& sums, const std::vector<std::size_t>& order) {
  std::vector<std::string> rows;
  for (std::size_t group : order) {
    std::string text;
    for (std::size_t k = 0; k < sums.KeyColumns(); ++k) text += DescribeKey(sums.Row(group).Key(k));
    for (std::size_t s = 0; s < sums.SumColumns(); ++s) text += std::to_string(sums.Row(group).Sum(s)) + "|";
    rows.push_back(text);
  }
  return rows;
}

class GroupedSumsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(":memory:", true);
    db.Exec("create table t (a TEXT, b TEXT, n INTEGER, v INTEGER, w REAL)");
    // Text keys that differ only by case, by a trailing blank or by a byte above 0x7f; a text
    // that looks like a number; NULL keys and NULL values; a number key of both kinds.
    const char* rows[][5] = {
        {"b", "x", "3", "5", "1.5"},   {"B", "x", "3", "5", "0.25"},  {"b ", "x", "1", "5", "2"},
        {"b", "x", "1", "2", nullptr}, {"中文", "x", "2", "7", "1"},   {"a", "y", "10", "7", "1"},
        {"a", "x", "2", "1", "1"},     {nullptr, "x", nullptr, "4", "3"}, {nullptr, "x", "2", nullptr, "1"},
        {"10", "x", "2", "7", "1"},    {"9", "x", "2", "7", "1"},     {"b", "x", "3.0", "1", "1"},
        {"é", "x", "2", "7", "0"},     {"", "x", "2", "3", "1"},
        // Equal sums among texts that share their first sixteen bytes or end within them.
        {"/a/very/long/common/x", "x", "2", "1", "1"}, {"/a/very/long/common/", "x", "2", "1", "1"},
        {"/a/very/long/common/A", "x", "2", "1", "1"}, {"/a/very/long/comZ", "x", "2", "1", "1"},
        {"/a/very/long/com", "x", "2", "1", "1"},      {"/a/very/long/co", "x", "2", "1", "1"},
        {"/a/very/long/common/xy", "z", "2", "1", "1"},
    };
    Transaction t(db);
    for (const auto& r : rows) {
      Statement st = db.Prepare("insert into t values (?,?,?,?,?)");
      for (int c = 0; c < 5; ++c) {
        if (r[c]) st.Bind(c + 1, std::string(r[c]));
        else st.BindNull(c + 1);
      }
      st.Run();
    }
    t.Commit();
  }

  Database db;
};

TEST_F(GroupedSumsTest, GroupsAndOrdersAsSqliteDoes) {
  struct Case {
    std::string keys, sums, order;
  };
  const std::vector<Case> cases = {
      {"a", "v", "2 desc,1"},      {"a,b", "v,w", "3 desc,1,2"}, {"n", "v,w", "1"},
      {"a", "v+w", "2 desc,1"},    {"b,a", "w", "3,2 desc,1"},   {"n,a", "v", "1 desc,2"},
      {"a", "v", "2,1 desc"},      {"n,b", "v", "3 desc,1,2"},   {"b,a", "v", "3 desc,2,1"},
      // Texts summed as SQLite reads them as numbers ("10" and "9"; the others add nothing).
      {"b", "a,n", "2 desc,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + " / " + c.sums + " / " + c.order);
    const int keyCount = c.keys.find(',') == std::string::npos ? 1 : 2;
    const int sumCount = c.sums.find(',') == std::string::npos ? 1 : 2;
    std::string sumColumns;
    for (std::size_t at = 0, s = 0; s < static_cast<std::size_t>(sumCount); ++s) {
      const std::size_t end = c.sums.find(',', at);
      sumColumns += ",sum(" + c.sums.substr(at, end - at) + ")";
      at = end + 1;
    }
    std::vector<std::string> expected;
    Statement grouped =
        db.Prepare("select " + c.keys + sumColumns + " from t group by " + c.keys + " order by " + c.order);
    while (grouped.Step()) {
      std::string text;
      for (int k = 0; k < keyCount; ++k) {
        GroupKey key;
        if (!grouped.IsNull(k)) {
          key.kind = grouped.IsNumber(k) ? GroupKey::Number : GroupKey::Text;
          key.number = key.kind == GroupKey::Number ? grouped.Real(k) : 0;
          key.text = grouped.TextView(k);
        }
        text += DescribeKey(key);
      }
      for (int s = 0; s < sumCount; ++s) text += std::to_string(grouped.Real(keyCount + s)) + "|";
      expected.push_back(text);
    }

    GroupedSums sums(keyCount);
    Statement plain = db.Prepare("select " + c.keys + "," + c.sums + " from t");
    while (plain.Step()) sums.Add(plain);
    EXPECT_EQ(Describe(sums, sums.Order(ParseGroupOrder(c.order))), expected);
  }
}

TEST_F(GroupedSumsTest, FirstIsTheHeadOfTheOrder) {
  GroupedSums sums(1);
  Statement st = db.Prepare("select a,v from t");
  while (st.Step()) sums.Add(st);
  const std::size_t first = sums.First(ParseGroupOrder("2 desc,1"));
  ASSERT_LT(first, sums.Count());
  // a (7 + 1) and b (5 + 2 + 1) tie; the key decides.
  EXPECT_EQ(sums.Row(first).Key(0).text, "a");
  EXPECT_EQ(sums.Row(first).Sum(0), 8);

  GroupedSums none(1);
  EXPECT_EQ(none.First(ParseGroupOrder("2 desc,1")), none.Count());
  EXPECT_TRUE(none.Order(ParseGroupOrder("1")).empty());
  EXPECT_TRUE(none.Order(ParseGroupOrder("2 desc,1")).empty());
}

// Rows added in two halves and merged give the groups, sums, order and first-met positions of
// the rows added to one: the halves share keys, and each holds keys the other lacks.
TEST_F(GroupedSumsTest, MergedHalvesEqualOneWhole) {
  for (const char* keys : {"a", "a,b", "n,a"}) {
    SCOPED_TRACE(keys);
    const int keyCount = std::string(keys).find(',') == std::string::npos ? 1 : 2;
    GroupedSums whole(keyCount), early(keyCount), late(keyCount);
    Statement all = db.Prepare(std::string("select ") + keys + ",v,w from t order by rowid");
    while (all.Step()) whole.Add(all);
    Statement first = db.Prepare(std::string("select ") + keys + ",v,w from t where rowid<=8 order by rowid");
    while (first.Step()) early.Add(first);
    Statement second = db.Prepare(std::string("select ") + keys + ",v,w from t where rowid>8 order by rowid");
    while (second.Step()) late.Add(second);
    early.Merge(std::move(late));
    EXPECT_EQ(late.Count(), 0u);
    ASSERT_EQ(early.Count(), whole.Count());
    std::vector<std::size_t> positions(whole.Count());
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
    EXPECT_EQ(Describe(early, positions), Describe(whole, positions));
    const std::vector<GroupOrder> order = ParseGroupOrder(keyCount == 1 ? "2 desc,1" : "3 desc,1,2");
    EXPECT_EQ(Describe(early, early.Order(order)), Describe(whole, whole.Order(order)));
  }
}

// Parts merged by shares of their hashes, on several threads, hold the groups, sums and key
// texts that merging them in order gives; only where the groups stand differs, which an order
// over every key never shows. Rows added afterwards still find their groups.
TEST_F(GroupedSumsTest, PartsMergedByHashSharesEqualPartsMergedInOrder) {
  const std::size_t setting = StepThreadSetting();
  SetStepThreads(4);
  for (const char* keys : {"a", "a,b", "n,a"})
    for (std::size_t shares : {1, 2, 3, 4}) {
      SCOPED_TRACE(std::string(keys) + " in " + std::to_string(shares) + " shares");
      const int keyCount = std::string(keys).find(',') == std::string::npos ? 1 : 2;
      const std::vector<GroupOrder> order = ParseGroupOrder(keyCount == 1 ? "2 desc,1" : "3 desc,1,2");
      const std::string select = std::string("select ") + keys + ",v,w from t ";
      GroupedSums whole(keyCount);
      for (Statement all = db.Prepare(select + "order by rowid"); all.Step();) whole.Add(all);
      std::vector<GroupedSums> parts;
      for (const char* where : {"where rowid<=5", "where rowid>5 and rowid<=12", "where rowid>12"}) {
        parts.emplace_back(keyCount);
        for (Statement st = db.Prepare(select + where + " order by rowid"); st.Step();) parts.back().Add(st);
      }
      GroupedSums::MergeSpread(parts, shares);
      for (std::size_t i = 1; i < parts.size(); ++i) EXPECT_EQ(parts[i].Count(), 0u);
      GroupedSums& merged = parts[0];
      ASSERT_EQ(merged.Count(), whole.Count());
      EXPECT_EQ(Describe(merged, merged.Order(order)), Describe(whole, whole.Order(order)));
      for (Statement again = db.Prepare(select + "order by rowid"); again.Step();) {
        merged.Add(again);
        whole.Add(again);
      }
      ASSERT_EQ(merged.Count(), whole.Count());
      EXPECT_EQ(Describe(merged, merged.Order(order)), Describe(whole, whole.Order(order)));
    }
  // More keys than the first table of slots takes: a row added after the merge lays them out anew.
  db.Exec("create table many (k TEXT, v INTEGER)");
  for (int i = 0; i < 3000; ++i) db.Run("insert into many values (?,1)", "/page/" + std::to_string(i));
  std::vector<GroupedSums> parts;
  for (const char* where : {"rowid<=1000", "rowid>1000 and rowid<=2000", "rowid>2000"}) {
    parts.emplace_back(1);
    for (Statement st = db.Prepare(std::string("select k,v from many where ") + where); st.Step();) parts.back().Add(st);
  }
  GroupedSums::MergeSpread(parts, 3);
  for (Statement st = db.Prepare("select k,v from many where rowid in (1,3000)"); st.Step();) parts[0].Add(st);
  ASSERT_EQ(parts[0].Count(), 3000u);
  const std::vector<std::size_t> order = parts[0].Order(ParseGroupOrder("2 desc,1"));
  EXPECT_EQ(parts[0].Row(order[0]).Key(0).text, "/page/0");
  EXPECT_EQ(parts[0].Row(order[1]).Key(0).text, "/page/2999");
  EXPECT_EQ(parts[0].Row(order[1]).Sum(0), 2);
  SetStepThreads(setting);
}

// Rows added a batch at a time give the groups, sums and first-met order that adding them one
// by one gives: batches from the first row or from a number of groups met part way, keys
// repeated within a batch, a last batch cut short, and a statement that fails part way, whose
// rows read before the failure are added before the error is passed on.
TEST_F(GroupedSumsTest, RowsAddedInBatchesEqualRowsAddedOneByOne) {
  db.Exec("create table many (a TEXT, b TEXT, n INTEGER, v INTEGER, w REAL)");
  {
    Transaction t(db);
    for (int i = 0; i < 1000; ++i)
      db.Run("insert into many select a,b,n,v+?,w from t where rowid=?", static_cast<long long>(i % 3),
             static_cast<long long>(i % 21 + 1));
    for (int i = 0; i < 300; ++i)
      db.Run("insert into many values (?,'x',?,1,0.5)", "/page/" + std::to_string(i % 150), static_cast<long long>(i % 7));
    t.Commit();
  }
  struct Case {
    const char* keys;
    int keyCount;
    const char* order;
  };
  for (const Case c : {Case{"a", 1, "2 desc,1"}, Case{"a,b", 2, "3 desc,1,2"}, Case{"n,a", 2, "3 desc,1,2"},
                       Case{"n", 1, "2,1"}}) {
    for (const char* values : {"v,w", "case when rowid=1234 then abs(-9223372036854775807-1) else v end,w"}) {
      for (std::size_t batchesFrom : {std::size_t{0}, std::size_t{20}, GroupedSums::kGroupsForBatches}) {
        SCOPED_TRACE(std::string(c.keys) + " summing " + values + ", batches from " + std::to_string(batchesFrom));
        const std::string sql = std::string("select ") + c.keys + "," + values + " from many order by rowid";
        GroupedSums oneByOne(c.keyCount), batched(c.keyCount);
        std::string errorOne, errorBatched;
        try {
          for (Statement st = db.Prepare(sql); st.Step();) oneByOne.Add(st);
        } catch (const DbError& e) {
          errorOne = e.what();
        }
        try {
          Statement st = db.Prepare(sql);
          batched.AddRows(st, batchesFrom);
        } catch (const DbError& e) {
          errorBatched = e.what();
        }
        EXPECT_EQ(errorBatched, errorOne);
        EXPECT_EQ(errorOne.empty(), std::string(values) == "v,w") << errorOne;
        ASSERT_EQ(batched.Count(), oneByOne.Count());
        std::vector<std::size_t> asMet(oneByOne.Count());
        for (std::size_t g = 0; g < asMet.size(); ++g) asMet[g] = g;
        EXPECT_EQ(Describe(batched, asMet), Describe(oneByOne, asMet));
        const std::vector<GroupOrder> order = ParseGroupOrder(c.order);
        EXPECT_EQ(Describe(batched, batched.Order(order)), Describe(oneByOne, oneByOne.Order(order)));
      }
    }
  }
}

// Many keys make the table of slots grow several times; every row still finds its group.
TEST_F(GroupedSumsTest, ManyKeysKeepTheirSums) {
  db.Exec("create table big (k TEXT, v INTEGER)");
  Transaction t(db);
  Statement insert = db.Prepare("insert into big values (?,?)");
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 5000; ++i) {
      insert.Reset();
      insert.BindAll(std::string("/page/") + std::to_string(i), static_cast<long long>(i % 7));
      insert.Run();
    }
  t.Commit();
  GroupedSums sums(1);
  Statement st = db.Prepare("select k,v from big");
  while (st.Step()) sums.Add(st);
  const std::vector<std::size_t> rows = sums.Order(ParseGroupOrder("2 desc,1"));
  ASSERT_EQ(rows.size(), 5000u);
  std::vector<std::string> expected;
  Statement grouped = db.Prepare("select k,sum(v) from big group by k order by 2 desc,1 limit 3");
  while (grouped.Step()) expected.push_back(grouped.Text(0) + "=" + std::to_string(grouped.Int(1)));
  std::vector<std::string> actual;
  for (std::size_t i = 0; i < 3; ++i)
    actual.push_back(std::string(sums.Row(rows[i]).Key(0).text) + "=" +
                     std::to_string(static_cast<long long>(sums.Row(rows[i]).Sum(0))));
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(sums.Row(rows.back()).Sum(0), 0);
}

// Keys whose hashes are equal, or equal in either half, are told apart by their keys alone,
// before and after the slots grow.
TEST(KeySlots, KeysOfEqualHashesOrHalvesStayApart) {
  struct Key {
    std::uint64_t hash;
    std::string text;
  };
  std::vector<Key> keys;
  for (std::uint64_t i = 0; i < 1500; ++i) {
    keys.push_back({0x1234567800000000ULL | (i % 5), "high half " + std::to_string(i)});
    keys.push_back({(i % 5) << 32 | 0x9abcdef0ULL, "low half " + std::to_string(i)});
    keys.push_back({0x5555555555555555ULL, "whole hash " + std::to_string(i)});
  }
  KeySlots slots;
  auto find = [&](const Key& key, std::size_t next) {
    return slots.FindOrAdd(key.hash, next, [&](std::size_t position) { return keys[position].text == key.text; });
  };
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(find(keys[i], i), i) << keys[i].text;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(find(keys[i], keys.size()), i) << keys[i].text;
    EXPECT_EQ(slots.HashAt(i), keys[i].hash);
  }
}

}  // namespace
}  // namespace kovra
