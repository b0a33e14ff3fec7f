#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "daystats/DaySql.h"
#include "daystats/DayWriteLine.h"
#include "engine/RunContext.h"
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
  // Fewer than one statement's worth, exactly one, one more than two, and enough to be sent
  // ahead to the writing thread once, and several times with a rest.
  for (int count : {1, 63, 64, 129, 256, 1000}) {
    db_.Exec("delete from dayx");
    std::vector<std::string> expected;
    {
      DaySql sql(db_, "7", "2026/11/02");
      DaySql::Insert insert = sql.PrepareInsert("dayx", "NAME,N,R");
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

TEST_F(DaySqlTest, TextsOfEveryLengthAreWrittenAsGivenAndAnEmptyTextStaysAText) {
  // A day whose only text is empty; then texts of 0 to 40 bytes over enough rows that their
  // buffers go to the writing thread and come back to be filled again.
  {
    DaySql sql(db_, "7", "2026/11/02");
    sql.InsertRow(sql.PrepareInsert("dayy", "NAME"), "");
  }
  std::vector<std::string> texts{""};
  for (int round = 0; round < 30; ++round)
    for (std::size_t n = 0; n <= 40; ++n) {
      std::string t;
      for (std::size_t i = 0; i < n; ++i) t += static_cast<char>('a' + (i + n + round) % 26);
      if (n >= 6 && round % 2 == 1) t.replace(0, 3, "页");  // bytes above 0x7f too
      texts.push_back(t);
    }
  {
    DaySql sql(db_, "7", "2026/11/02");
    DaySql::Insert insert = sql.PrepareInsert("dayy", "NAME");
    for (std::size_t i = 1; i < texts.size(); ++i) sql.InsertRow(insert, texts[i]);
  }
  std::vector<std::string> stored, types;
  Statement q = db_.Prepare("select NAME, typeof(NAME) from dayy order by rowid");
  while (q.Step()) {
    stored.push_back(q.Text(0));
    types.push_back(q.Text(1));
  }
  EXPECT_EQ(stored, texts);
  EXPECT_EQ(types, std::vector<std::string>(texts.size(), "text"));
}

TEST_F(DaySqlTest, WaitingRowsGoBeforeAnyOtherStatementOfTheDay) {
  DaySql sql(db_, "7", "2026/11/02");
  DaySql::Insert insert = sql.PrepareInsert("dayx", "NAME,N,R");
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
    DaySql::Insert x = sql.PrepareInsert("dayx", "NAME,N,R");
    for (int i = 0; i < 20; ++i) {
      // A statement made anew for every row still adds to the same waiting rows.
      DaySql::Insert y = sql.PrepareInsert("dayy", "NAME");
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
  // The rows that fill whole statements are written, as if each statement had run when its
  // last row came (64 rows a statement); the rest wait and are dropped. 600 rows are sent
  // ahead in part.
  for (auto [count, written] : {std::pair{20, 0}, std::pair{70, 64}, std::pair{600, 576}}) {
    db_.Exec("delete from dayx");
    try {
      DaySql sql(db_, "7", "2026/11/02");
      DaySql::Insert insert = sql.PrepareInsert("dayx", "NAME,N,R");
      for (int i = 0; i < count; ++i) sql.InsertRow(insert, "a", i, 0.0);
      throw std::runtime_error("the writer fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Rows().size(), static_cast<std::size_t>(written)) << count;
  }
}

TEST_F(DaySqlTest, AFailingStatementThrowsAndItsRowsAreNotTriedAgain) {
  db_.Exec("create table dayz (CENTERID INTEGER NOT NULL, RIQI TEXT NOT NULL, NAME TEXT NOT NULL)");
  DaySql sql(db_, "7", "2026/11/02");
  DaySql::Insert insert = sql.PrepareInsert("dayz", "NAME");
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
  std::vector<int> refused;      // rows that the trigger refuses
  int rows = 160;                // two full statements and a rest; 600: sent ahead as well
};

std::vector<int> EveryRow(int from, int to) {
  std::vector<int> rows;
  for (int i = from; i < to; ++i) rows.push_back(i);
  return rows;
}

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
    DaySql::Insert insert = sql.PrepareInsert("dayx", "NAME,N,R");
    for (int i = 0; i < c.rows; ++i) {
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
    ::testing::Values(RefusalCase{"AbortInFullStatements", "abort", {0, 5, 63, 64, 127}},
                      RefusalCase{"AbortInTheRest", "abort", {130, 159}},
                      RefusalCase{"FailKeepsTheRowsBeforeIt", "fail", {3, 70, 71, 150}},
                      RefusalCase{"ConstraintInFullStatementsAndTheRest", nullptr, {0, 63, 64, 100, 101, 159}},
                      RefusalCase{"EveryRowOfAStatement", "abort", EveryRow(64, 128)},
                      RefusalCase{"AbortInRowsSentAhead", "abort", {0, 255, 256, 300, 599}, 600},
                      RefusalCase{"ConstraintInRowsSentAhead", nullptr, {17, 511, 512, 590}, 600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaySqlTest, ARowThatEndsTheTransactionEndsTheWriter) {
  db_.Exec("create table dayw (CENTERID INTEGER NOT NULL, RIQI TEXT NOT NULL, NAME TEXT)");
  db_.Exec("create trigger refuse before insert on dayx when new.NAME = 'x' begin select raise(rollback, 'gone'); end");
  // The refused row in the first statement, and in a statement sent ahead with many after it
  // (of this insert and of another one): its rows are not tried one by one in place of the
  // day's transaction, and no row after it is written outside it.
  for (int refused : {7, 300}) {
    db_.Exec("delete from dayx; delete from dayw");
    Transaction tx(db_);
    DaySql sql(db_, "7", "2026/11/02");
    DaySql::Insert insert = sql.PrepareInsert("dayx", "NAME,N,R");
    DaySql::Insert other = sql.PrepareInsert("dayw", "NAME");
    for (int i = 0; i < 1000; ++i) {
      sql.InsertRow(insert, i == refused ? "x" : "n", i, 0.0);
      sql.InsertRow(other, "w");
    }
    EXPECT_THROW(sql.Flush(), DbError) << refused;
    EXPECT_FALSE(db_.InTransaction()) << refused;
    EXPECT_TRUE(Rows().empty()) << refused;
    EXPECT_TRUE(Rows("dayw").empty()) << refused;
  }
}

}  // namespace

namespace {

// A day's line, on a thread of its own and without one: a family's rows stand once its end
// ran; a writer that fails after its rows went ahead, or a refused row, costs that family
// only, and the next family is written.
class DayWriteLineModes : public DaySqlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DayWriteLineModes, AFamilyFailsAloneAndTheNextIsWritten) {
  db_.Exec("create trigger refuse before insert on dayy when new.NAME = 'x' begin select raise(abort, 'no'); end");
  db_.Exec("insert into dayx(CENTERID,RIQI,NAME,N,R) values (7,'2026/11/02','stored',0,0)");
  Transaction tx(db_);
  RunContext run;
  run.db = &db_;
  run.currentCenterId = "7";
  run.currentRiqi = "2026/11/02";
  std::vector<std::pair<std::string, bool>> ends;
  {
    DayWriteLine line(run, GetParam());
    auto family = [&](const std::string& name, const char* table, int rows, const char* refused, bool throws) {
      line.Begin();
      bool failed = false;
      try {
        DaySql sql(run);
        sql.DeleteDay(table);
        DaySql::Insert insert =
            std::string(table) == "dayx" ? sql.PrepareInsert(table, "NAME,N,R") : sql.PrepareInsert(table, "NAME");
        for (int i = 0; i < rows; ++i) {
          const std::string text = refused && i == 100 ? refused : "r" + std::to_string(i);
          if (std::string(table) == "dayx") {
            sql.InsertRow(insert, text, i, 0.0);
          } else {
            sql.InsertRow(insert, text);
          }
        }
        if (throws) throw std::runtime_error("the writer fails");
      } catch (const std::runtime_error&) {
        failed = true;
      }
      line.End(failed, [&ends, name](bool ok) { ends.emplace_back(name, ok); });
    };
    family("x fails after its rows went ahead", "dayx", 1000, nullptr, true);
    family("y loses a row", "dayy", 1000, "x", false);
    family("w", "dayw", 0, nullptr, false);  // no such table: its delete fails
    line.Wait();
  }
  EXPECT_EQ(ends, (std::vector<std::pair<std::string, bool>>{
                      {"x fails after its rows went ahead", false}, {"y loses a row", false}, {"w", false}}));
  EXPECT_EQ(run.lostRows, 1);
  tx.Commit();
  EXPECT_EQ(Rows(), std::vector<std::string>{"7|2026/11/02|stored|0|0.0"});
  EXPECT_EQ(Rows("dayy").size(), 999u);
}

INSTANTIATE_TEST_SUITE_P(Line, DayWriteLineModes, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OwnThread" : "InPlace"; });

// Rows of long texts wait for a busy line by their size, not only by their number: a day's
// paths of pages would otherwise hold hundreds of megabytes while the line is behind.
TEST_F(DaySqlTest, RowsOfLongTextsWaitForTheLineByTheirSize) {
  Transaction tx(db_);
  RunContext run;
  run.db = &db_;
  run.currentCenterId = "7";
  run.currentRiqi = "2026/11/02";
  const int kRows = 100 * 256;           // a hundred hand-overs of 256 rows
  const std::string text(4096, 'p');     // a megabyte a hand-over
  std::atomic<int> made{0};
  {
    DayWriteLine line(run);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    line.Call([released] { released.wait(); });  // the line is busy until released
    std::thread writer([&] {
      DaySql sql(run);
      DaySql::Insert insert = sql.PrepareInsert("dayx", "NAME,N,R");
      for (int i = 0; i < kRows; ++i) {
        sql.InsertRow(insert, text, i, 0.0);
        ++made;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Held back after about 16 MB of rows, far from the hundred megabytes made otherwise.
    EXPECT_LT(made.load(), 40 * 256);
    release.set_value();
    writer.join();
    line.Wait();
  }
  tx.Commit();
  EXPECT_EQ(made.load(), kRows);
  EXPECT_EQ(db_.ScalarInt("select count(*) from dayx", -1), kRows);
  EXPECT_EQ(db_.ScalarInt("select max(N) from dayx", -1), kRows - 1);
}

}  // namespace
