#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
