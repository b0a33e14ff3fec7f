#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "daystats/DayFamily.h"
#include "engine/HitContext.h"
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

namespace {

// A trigger or a CHECK constraint refuses the rows whose NAME starts with "x"; every other
// row must stand, in its order, whether the refused ones fall in a full statement or in the
// rest, and however they are refused (a trigger undoing its statement, or stopping it and
// keeping the rows before; a constraint, which stops the statement at the row and needs no
// journal of the statement to do so).
struct RefusalCase {
  const char* name;
  const char* raise;             // the trigger's RAISE action; nullptr: a CHECK constraint
  std::vector<int> refused;      // rows (of 40) that the trigger refuses
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class DaySqlRefusal : public DaySqlTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DaySqlRefusal, ARefusedRowCostsOnlyThatRow) {
  const RefusalCase& c = GetParam();
  if (c.raise) {
    db_.Exec(std::string("create trigger refuse before insert on dayx when new.NAME like 'x%' begin select raise(") +
             c.raise + ", 'refused'); end");
  } else {
    db_.Exec("drop table dayx; create table dayx (CENTERID INTEGER NOT NULL, RIQI TEXT NOT NULL, "
             "NAME TEXT CHECK (NAME NOT LIKE 'x%'), N INTEGER, R REAL)");
  }
  std::vector<std::string> expected;
  Transaction tx(db_);
  RunContext run;
  run.db = &db_;
  run.currentCenterId = "7";
  run.currentRiqi = "2026/11/02";
  {
    DaySql sql(run);
    Statement insert = sql.PrepareInsert("dayx", "NAME,N,R");
    for (int i = 0; i < 40; ++i) {
      const bool refused = std::find(c.refused.begin(), c.refused.end(), i) != c.refused.end();
      const std::string name = (refused ? "x" : "n") + std::to_string(i);
      sql.InsertRow(insert, name, i, 1.0);
      if (!refused) expected.push_back("7|2026/11/02|" + name + "|" + std::to_string(i) + "|1.0");
    }
    sql.Flush();
    EXPECT_EQ(sql.LostRows(), static_cast<int>(c.refused.size()));
  }
  EXPECT_EQ(run.lostRows, static_cast<int>(c.refused.size()));
  EXPECT_TRUE(db_.InTransaction());
  tx.Commit();
  EXPECT_EQ(Rows(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, DaySqlRefusal,
    ::testing::Values(RefusalCase{"AbortInFullStatements", "abort", {0, 5, 15, 16, 31}},
                      RefusalCase{"AbortInTheRest", "abort", {33, 39}},
                      RefusalCase{"FailKeepsTheRowsBeforeIt", "fail", {3, 20, 21, 35}},
                      RefusalCase{"ConstraintInFullStatementsAndTheRest", nullptr, {0, 15, 16, 20, 21, 39}},
                      RefusalCase{"EveryRowOfAStatement", "abort",
                                  {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaySqlTest, ARowThatEndsTheTransactionEndsTheWriter) {
  db_.Exec("create trigger refuse before insert on dayx when new.NAME = 'x' begin select raise(rollback, 'gone'); end");
  Transaction tx(db_);
  DaySql sql(db_, "7", "2026/11/02");
  Statement insert = sql.PrepareInsert("dayx", "NAME,N,R");
  for (int i = 0; i < 15; ++i) sql.InsertRow(insert, i == 7 ? "x" : "n", i, 0.0);
  // The sixteenth row sends the statement; its rows are not tried one by one in place of
  // the day's transaction.
  EXPECT_THROW(sql.InsertRow(insert, "n", 15, 0.0), DbError);
  EXPECT_FALSE(db_.InTransaction());
  EXPECT_TRUE(Rows().empty());
}

}  // namespace
