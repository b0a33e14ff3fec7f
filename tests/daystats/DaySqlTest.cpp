#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "daystats/DayFamily.h"
#include "platform/Database.h"

using namespace kovra;

namespace {

// Rows of the site and day in a table shaped like the day tables.
class DaySqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(":memory:", true);
    db_.Exec("create table dayx (CENTERID INTEGER NOT NULL, RIQI TEXT NOT NULL, NAME TEXT, N INTEGER, R REAL);"
             "create table dayy (CENTERID INTEGER NOT NULL, RIQI TEXT NOT NULL, NAME TEXT)");
  }
  std::vector<std::string> Rows(const std::string& table = "dayx") {
    std::vector<std::string> out;
    Statement q = db_.Prepare("select * from " + table + " order by rowid");
    while (q.Step()) {
      std::string row;
      for (int i = 0; i < q.ColumnCount(); ++i) row += (i ? "|" : "") + q.Text(i);
      out.push_back(row);
    }
    return out;
  }
  Database db_;
};

TEST_F(DaySqlTest, RowsAreWrittenInOrderWhateverTheirNumber) {
  // Fewer than one statement's worth, exactly one, and one more than two.
  for (int count : {1, 15, 16, 33}) {
    db_.Exec("delete from dayx");
    std::vector<std::string> expected;
    {
      DaySql sql(db_, "7", "2026/11/02");
      Statement insert = sql.PrepareInsert("dayx", "NAME,N,R");
      for (int i = 0; i < count; ++i) {
        // A temporary text: the row keeps its own copy.
        sql.InsertRow(insert, std::string("页面") + std::to_string(i), i, 0.5 * i);
        std::string real = std::to_string(0.5 * i);
        real.erase(real.find_last_not_of('0') + 1);
        if (real.back() == '.') real += "0";
        expected.push_back("7|2026/11/02|页面" + std::to_string(i) + "|" + std::to_string(i) + "|" + real);
      }
    }
    EXPECT_EQ(Rows(), expected) << count;
  }
}

TEST_F(DaySqlTest, WaitingRowsGoBeforeAnyOtherStatementOfTheDay) {
  DaySql sql(db_, "7", "2026/11/02");
  Statement insert = sql.PrepareInsert("dayx", "NAME,N,R");
  sql.InsertRow(insert, "a", 1, 0.0);
  // A delete of the day must see the row and remove it.
  sql.DeleteDay("dayx");
  EXPECT_TRUE(Rows().empty());
  sql.InsertRow(insert, "b", 2, 0.0);
  Statement q = sql.SelectDay("dayx");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Text("NAME"), "b");
}

TEST_F(DaySqlTest, InsertsOfTwoTablesKeepTheirOwnRows) {
  {
    DaySql sql(db_, "site", "2026/11/02");  // a site id that is no number is bound as text
    Statement x = sql.PrepareInsert("dayx", "NAME,N,R");
    for (int i = 0; i < 20; ++i) {
      // A statement made anew for every row still adds to the same waiting rows.
      Statement y = sql.PrepareInsert("dayy", "NAME");
      sql.InsertRow(x, "x" + std::to_string(i), i, 1.0);
      sql.InsertRow(y, "y" + std::to_string(i));
    }
  }
  const auto xs = Rows("dayx");
  const auto ys = Rows("dayy");
  ASSERT_EQ(xs.size(), 20u);
  ASSERT_EQ(ys.size(), 20u);
  EXPECT_EQ(xs.front(), "site|2026/11/02|x0|0|1.0");
  EXPECT_EQ(ys.back(), "site|2026/11/02|y19");
}

TEST_F(DaySqlTest, AWriterThatFailsLeavesItsWaitingRowsUnwritten) {
  try {
    DaySql sql(db_, "7", "2026/11/02");
    Statement insert = sql.PrepareInsert("dayx", "NAME,N,R");
    for (int i = 0; i < 20; ++i) sql.InsertRow(insert, "a", i, 0.0);  // 16 written, 4 waiting
    throw std::runtime_error("the writer fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Rows().size(), 16u);
}

TEST_F(DaySqlTest, AFailingStatementThrowsAndItsRowsAreNotTriedAgain) {
  db_.Exec("create table dayz (CENTERID INTEGER NOT NULL, RIQI TEXT NOT NULL, NAME TEXT NOT NULL)");
  DaySql sql(db_, "7", "2026/11/02");
  Statement insert = sql.PrepareInsert("dayz", "NAME");
  sql.InsertRow(insert, "a");
  EXPECT_NO_THROW(sql.Flush());
  EXPECT_EQ(db_.ScalarInt("select count(*) from dayz", -1), 1);
  db_.Exec("drop table dayz");
  sql.InsertRow(insert, "b");
  EXPECT_THROW(sql.Flush(), DbError);
  EXPECT_NO_THROW(sql.Flush());  // nothing waits any more
}

}  // namespace
