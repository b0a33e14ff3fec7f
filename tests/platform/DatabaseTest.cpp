#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "platform/Database.h"

using namespace kovra;

namespace {
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "dbtest_" + std::to_string(::getpid()) + ".db";
    std::remove(path_.c_str());
    db_.Open(path_, true);
    db_.Exec("create table webservice(CENTERID integer, NOTES text, FTPPORT integer)");
  }
  void TearDown() override {
    db_.Close();
    for (const char* ext : {"", "-wal", "-shm"}) std::remove((path_ + ext).c_str());
  }
  std::string path_;
  Database db_;
};
}  // namespace

TEST_F(DatabaseTest, QuotesRoundTripThroughBoundInsert) {
  const std::string name = "O'Brien's \"site\", 网站; drop table webservice; --";
  db_.Run("insert into webservice(CENTERID, NOTES, FTPPORT) values (?,?,?)", 7, name, 21);
  Statement q = db_.Prepare("select * from webservice where NOTES=?");
  q.Bind(1, name);
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Text("notes"), name);  // column names ignore case
  EXPECT_EQ(q.Int("CenterId"), 7);
  EXPECT_FALSE(q.Step());
}

TEST_F(DatabaseTest, NullReadsAsEmptyAndZero) {
  db_.Exec("insert into webservice(CENTERID) values (3)");
  Statement q = db_.Prepare("select * from webservice");
  ASSERT_TRUE(q.Step());
  EXPECT_TRUE(q.IsNull("NOTES"));
  EXPECT_EQ(q.Text("NOTES"), "");
  EXPECT_EQ(q.Int("FTPPORT"), 0);
  EXPECT_THROW(q.Text("MISSING"), DbError);
}

// A row read at once gives what the getters give one value at a time, on a connection any
// thread may use and on one kept to a thread.
TEST_F(DatabaseTest, ValuesOfARowAreWhatTheGettersRead) {
  Database own;
  own.Open(path_, false, Database::Threading::OneThreadAtATime);
  for (Database* db : {&db_, &own}) {
    Statement q = db->Prepare("select NULL, 7, -2.5, 'text 网站', '', x'41420043', '12', 9007199254740993");
    ASSERT_TRUE(q.Step());
    Statement::Value values[8];
    q.Values(values, 8);
    const Statement::Value::Kind kinds[] = {Statement::Value::Null,   Statement::Value::Number, Statement::Value::Number,
                                            Statement::Value::Text,   Statement::Value::Text,   Statement::Value::Text,
                                            Statement::Value::Text,   Statement::Value::Number};
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(values[i].kind, kinds[i]);
      EXPECT_EQ(values[i].number, values[i].kind == Statement::Value::Number ? q.Real(i) : 0.0);
      if (values[i].kind == Statement::Value::Text) EXPECT_EQ(values[i].text, q.TextView(i));
      else EXPECT_TRUE(values[i].text.empty());
    }
    EXPECT_EQ(values[5].text, std::string_view("AB\0C", 4));
    EXPECT_EQ(values[3].text, "text 网站");
  }
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  {
    Transaction t(db_);
    db_.Exec("insert into webservice(CENTERID) values (1)");
  }
  EXPECT_EQ(db_.ScalarInt("select count(*) from webservice", -1), 0);
  {
    Transaction t(db_);
    db_.Exec("insert into webservice(CENTERID) values (1)");
    t.Commit();
  }
  EXPECT_EQ(db_.ScalarInt("select count(*) from webservice", -1), 1);
}

TEST_F(DatabaseTest, ErrorsAreExceptions) {
  EXPECT_THROW(db_.Prepare("select * from nowhere"), DbError);
  EXPECT_THROW(db_.Exec("insert into nowhere values (1)"), DbError);
  Database closed;
  EXPECT_THROW(closed.Exec("select 1"), DbError);
  Database missing;
  EXPECT_THROW(missing.Open(::testing::TempDir() + "no/such/folder.db"), DbError);
}

TEST_F(DatabaseTest, SecondConnectionSeesCommittedRows) {
  db_.Exec("insert into webservice(CENTERID) values (5)");
  Database other;
  other.Open(path_);
  EXPECT_EQ(other.ScalarInt("select CENTERID from webservice", -1), 5);
  EXPECT_TRUE(db_.TableExists("WEBSERVICE"));
  EXPECT_FALSE(db_.TableExists("daytime"));
}

TEST_F(DatabaseTest, TextsBoundInPlaceKeepTheValueOfEachRun) {
  // One buffer reused for every row, as the day writers do: each row keeps its own text.
  Statement insert = db_.Prepare("insert into webservice(CENTERID, NOTES) values (?,?)");
  std::string buffer;
  for (int i = 0; i < 3; ++i) {
    buffer = "row " + std::to_string(i) + std::string(40, 'x');  // past any small-string buffer
    insert.Bind(1, i);
    insert.BindInPlace(2, buffer);
    insert.Run();
  }
  buffer = "changed";
  Statement q = db_.Prepare("select NOTES from webservice order by CENTERID");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.Text(0), "row " + std::to_string(i) + std::string(40, 'x'));
  }
  EXPECT_FALSE(q.Step());
}

TEST_F(DatabaseTest, RowsBoundAtOnceKeepEachValuesKindAndPlace) {
  // Two rows of three values in one statement, texts taken from one shared buffer; an empty
  // text stays a text, and a real stays a real where the column would take it as a number.
  const std::string texts = "first网站second";
  using V = Statement::RowValue;
  auto number = [](long long n) { V v; v.kind = V::kInt; v.number = n; return v; };
  auto real = [](double d) { V v; v.kind = V::kReal; v.real = d; return v; };
  auto text = [](std::uint32_t begin, std::uint32_t end) { V v; v.kind = V::kText; v.text = {begin, end}; return v; };
  const V rows[] = {number(1), text(0, 11), real(2.5), number(-2), text(11, 11), number(1LL << 40)};
  Statement insert = db_.Prepare("insert into webservice(CENTERID, NOTES, FTPPORT) values (?,?,?),(?,?,?)");
  insert.BindRow(1, rows, 6, texts.data());
  insert.Run();
  Statement q = db_.Prepare("select CENTERID, typeof(NOTES), NOTES, typeof(FTPPORT), FTPPORT from webservice order by rowid");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Int(0), 1);
  EXPECT_EQ(q.Text(2), "first网站");
  EXPECT_EQ(q.Text(3), "real");
  EXPECT_EQ(q.Real(4), 2.5);
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Int(0), -2);
  EXPECT_EQ(q.Text(1), "text");
  EXPECT_EQ(q.Text(2), "");
  EXPECT_EQ(q.Int(4), 1LL << 40);
  EXPECT_FALSE(q.Step());
  // A parameter the statement lacks is an error, as for Bind.
  EXPECT_THROW(insert.BindRow(6, rows, 2, texts.data()), DbError);
}

TEST_F(DatabaseTest, RunConnectionTunedForBulkWritesKeepsWalAndSharesRows) {
  Database run;
  run.Open(path_, false, Database::Threading::OneThreadAtATime);
  run.TuneForBulkWrites(16);
  EXPECT_EQ(run.ScalarInt("PRAGMA cache_size", 0), -16 * 1024);
  // Freed bytes are not wiped on this connection, whatever the library's default.
  EXPECT_EQ(run.ScalarInt("PRAGMA secure_delete", -1), 0);
  {
    Statement mode = run.Prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "wal");
  }
  {
    Transaction t(run);
    run.Run("insert into webservice(CENTERID) values (?)", 9);
    t.Commit();
  }
  EXPECT_EQ(db_.ScalarInt("select CENTERID from webservice", -1), 9);
}

TEST_F(DatabaseTest, AKeptStatementIsTakenAgainWithoutItsBindingsOrItsPlace) {
  const std::string sql = "select CENTERID, ?1 from webservice order by CENTERID";
  db_.Run("insert into webservice(CENTERID) values (1), (2)");
  const char* text = nullptr;
  {
    Statement first = db_.PrepareKept(sql);
    text = first.Sql();
    first.Bind(1, "bound");
    ASSERT_TRUE(first.Step());  // let go in the middle of its rows
    EXPECT_EQ(first.Text(1), "bound");
    Statement other = db_.PrepareKept(sql);
    EXPECT_NE(other.Sql(), text) << "one held is not handed out twice";
  }
  Statement again = db_.PrepareKept(sql);
  EXPECT_EQ(again.Sql(), text) << "the statement let go is taken, not parsed anew";
  ASSERT_TRUE(again.Step());
  EXPECT_EQ(again.Int(0), 1) << "from its first row";
  EXPECT_TRUE(again.IsNull(1)) << "without the bindings of its last use";

  // A statement let go after its connection closed is finalized, not kept.
  Statement late = db_.PrepareKept("select 1");
  db_.Close();
  late = Statement();
  db_.Open(path_);
  Statement fresh = db_.PrepareKept("select 1");
  ASSERT_TRUE(fresh.Step());
  EXPECT_EQ(fresh.Int(0), 1);
}

// Reading by name row after row finds each column however the names are asked, and a
// statement taken over by another, or run again after its table changed, reads the columns it
// has now.
TEST_F(DatabaseTest, ColumnsReadByNameAreTheStatementsOwnAsItIsNow) {
  Statement q = db_.Prepare("select 10 as a, 11 as B, 12 as c union all select 20, 21, 22");
  const struct {
    const char* name;
    int index;
  } asked[] = {{"c", 2}, {"a", 0}, {"B", 1}, {"b", 1}, {"A", 0}, {"missing", -1}, {"c", 2}, {"a", 0}};
  for (int row = 0; row < 2; ++row) {
    ASSERT_TRUE(q.Step());
    for (const auto& a : asked) EXPECT_EQ(q.ColumnIndex(a.name), a.index) << a.name << " on row " << row;
    EXPECT_EQ(q.Int("b"), 11 + 10 * row);
    EXPECT_THROW(q.Int("missing"), DbError);
  }

  q = db_.Prepare("select 30 as c, 31 as a");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Int("a"), 31);
  EXPECT_EQ(q.Int("c"), 30);
  EXPECT_EQ(q.ColumnIndex("B"), -1);

  // Reset or rewound, then the table made again with its columns the other way round.
  const auto swapColumns = [&](const char* columns, int x, int y) {
    db_.Exec(std::string("drop table if exists swapped; create table swapped(") + columns +
             "); insert into swapped(x, y) values (" + std::to_string(x) + "," + std::to_string(y) + ")");
  };
  swapColumns("x integer, y integer", 1, 2);
  for (const bool rewind : {false, true}) {
    Statement same = db_.Prepare("select * from swapped");
    ASSERT_TRUE(same.Step());
    const long long y = same.Int("y");
    EXPECT_EQ(same.Int("x"), y - 1);
    rewind ? same.Rewind() : same.Reset();
    if (same.ColumnIndex("x") == 0) swapColumns("y integer, x integer", 5, 6);
    else swapColumns("x integer, y integer", 7, 8);
    ASSERT_TRUE(same.Step());  // prepared again for the table as it is now
    EXPECT_EQ(same.Int("y") - same.Int("x"), 1) << (rewind ? "rewound" : "reset");
    EXPECT_NE(same.Int("y"), y);
  }
}

// A connection whose waits for another's lock heed a stop: a stop ends the wait (the busy
// time-out here is ten minutes), a connection already stopped fails as it meets the lock, and
// without a stop a lock given up during the wait is taken as with SQLite's own waiting.
TEST_F(DatabaseTest, AStopEndsTheWaitForAnotherConnectionsLock) {
  enum class Then { kStopFirst, kStopDuring, kOtherCommits };
  const struct {
    const char* what;
    Then then;
    bool takesTheLock;
  } cases[] = {
      {"stopped before", Then::kStopFirst, false},
      {"stopped while it waits", Then::kStopDuring, false},
      {"the other program lets go", Then::kOtherCommits, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_.Exec("BEGIN IMMEDIATE");
    LockWaitStop stop;
    Database waiting;
    waiting.Open(path_);
    waiting.SetBusyTimeout(10 * 60 * 1000);
    waiting.StopLockWaitsWith(&stop);
    if (c.then == Then::kStopFirst) stop.Stop();
    std::promise<int> outcome;
    std::thread writer([&] {
      try {
        waiting.Exec("BEGIN IMMEDIATE");
        waiting.Exec("ROLLBACK");
        outcome.set_value(SQLITE_OK);
      } catch (const DbError& e) {
        outcome.set_value(e.Code());
      }
    });
    std::future<int> result = outcome.get_future();
    // The other side acts once the writer had time to meet the lock.
    result.wait_for(std::chrono::milliseconds(200));
    if (c.then == Then::kStopDuring) stop.Stop();
    if (c.then == Then::kOtherCommits) db_.Exec("COMMIT");
    writer.join();
    EXPECT_EQ(result.get(), c.takesTheLock ? SQLITE_OK : SQLITE_BUSY);
    if (db_.InTransaction()) db_.Exec("ROLLBACK");
  }
}
