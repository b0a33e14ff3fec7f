// Rows summed in a hash table must come out as SQLite's "group by ... order by" gives them:
// the same groups, sums and order, NULLs, numbers, case, blanks and non-ASCII bytes included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Database.h"
#include "reports/GroupedSums.h"

namespace kovra {
namespace {

std::string Describe(const GroupedRow& row) {
  std::string text;
  for (const GroupKey& k : row.keys)
    text += k.kind == GroupKey::Null ? "NULL|" : (k.kind == GroupKey::Number ? std::to_string(k.number) : k.text) + "|";
  for (double s : row.sums) text += std::to_string(s) + "|";
  return text;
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
      GroupedRow row;
      for (int k = 0; k < keyCount; ++k) {
        GroupKey key;
        if (!grouped.IsNull(k)) {
          key.kind = grouped.IsNumber(k) ? GroupKey::Number : GroupKey::Text;
          key.number = key.kind == GroupKey::Number ? grouped.Real(k) : 0;
          key.text = grouped.Text(k);
        }
        row.keys.push_back(key);
      }
      for (int s = 0; s < sumCount; ++s) row.sums.push_back(grouped.Real(keyCount + s));
      expected.push_back(Describe(row));
    }

    GroupedSums sums(keyCount);
    Statement plain = db.Prepare("select " + c.keys + "," + c.sums + " from t");
    while (plain.Step()) sums.Add(plain);
    std::vector<std::string> actual;
    for (const GroupedRow& row : sums.Sorted(ParseGroupOrder(c.order))) actual.push_back(Describe(row));
    EXPECT_EQ(actual, expected);
  }
}

TEST_F(GroupedSumsTest, FirstIsTheHeadOfTheOrder) {
  GroupedSums sums(1);
  Statement st = db.Prepare("select a,v from t");
  while (st.Step()) sums.Add(st);
  const GroupedRow* first = sums.First(ParseGroupOrder("2 desc,1"));
  ASSERT_NE(first, nullptr);
  // a (7 + 1) and b (5 + 2 + 1) tie; the key decides.
  EXPECT_EQ(first->keys[0].text, "a");
  EXPECT_EQ(first->sums[0], 8);

  GroupedSums none(1);
  EXPECT_EQ(none.First(ParseGroupOrder("2 desc,1")), nullptr);
  EXPECT_TRUE(none.Sorted(ParseGroupOrder("1")).empty());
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
  const std::vector<GroupedRow> rows = sums.Sorted(ParseGroupOrder("2 desc,1"));
  ASSERT_EQ(rows.size(), 5000u);
  std::vector<std::string> expected;
  Statement grouped = db.Prepare("select k,sum(v) from big group by k order by 2 desc,1 limit 3");
  while (grouped.Step()) expected.push_back(grouped.Text(0) + "=" + std::to_string(grouped.Int(1)));
  std::vector<std::string> actual;
  for (std::size_t i = 0; i < 3; ++i)
    actual.push_back(rows[i].keys[0].text + "=" + std::to_string(static_cast<long long>(rows[i].sums[0])));
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(rows.back().sums[0], 0);
}

}  // namespace
}  // namespace kovra
