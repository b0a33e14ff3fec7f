// Deleting analysed days and whole sites, and giving the room back to the disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/DiskSpace.h"
#include "sites/AnalysedData.h"
#include "sites/CompactionThread.h"
#include "sites/DatabaseSpace.h"
#include "sites/DayRows.h"
#include "sites/SitesFixture.h"

namespace kovra::test {
namespace {

// Sites 30 and 70 with one row per (site, day) in every day table and in reportlog.
class AnalysedDataTest : public SitesFixture {
 protected:
  void SetUp() override {
    SitesFixture::SetUp();
    db.Exec("insert into webservice(SERVICEID,CENTERID,NOTES,DOMAIN1) values (70,70,'商城','http://www.shop.cn/');"
            "insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values (20,70,'首页',0,-1);"
            "insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values ('http://www.shop.cn/','首页',20,70);"
            "insert into log_file(SERVICEID,log_date,log_file) values (30,'2007/09/07','ex070907.log');");
    for (const char* day : {"2007/08/31", "2007/09/01", "2007/09/07", "2007/09/30"}) AddDay(30, day);
    AddDay(70, "2007/09/07");
  }
  void TearDown() override { SetFreeDiskResponder({}); }

  void AddDay(int site, const std::string& day) {
    const std::string values = "(" + std::to_string(site) + ",'" + day + "')";
    for (const char* table : kDayTables) db.Exec(std::string("insert into ") + table + "(CENTERID,RIQI) values " + values);
    db.Exec("insert into reportlog(CENTERID,log_date) values " + values);
  }

  std::string DaysIn(const std::string& table, int site) { return test::DaysIn(db, table, site); }
  void ExpectDays(int site, const std::string& days) { test::ExpectDays(db, site, days); }
};

TEST_F(AnalysedDataTest, ARangeTakesItsDaysOfTheSiteFromEveryTable) {
  struct Case {
    const char *start, *end, *left;
  };
  // One after the other, on what the previous deletions left.
  const Case cases[] = {
      {"2007/09/07", "2007/09/07", "2007/08/31 2007/09/01 2007/09/30"},
      {"2001/01/01", "2001/01/01", "2007/08/31 2007/09/01 2007/09/30"},
      {"2007/08/01", "2007/08/31", "2007/09/01 2007/09/30"},  // a month reaches its last day
      {"2007/09/01", "2007/09/31", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + ".." + c.end);
    DeleteAnalysedRange(db, " 30 ", c.start, c.end);
    ExpectDays(30, c.left);
    ExpectDays(70, "2007/09/07");
  }
  EXPECT_EQ(Count("select count(*) from log_file"), 1);
}

TEST_F(AnalysedDataTest, AFailedRangeDeletionLeavesEveryRow) {
  db.Exec("create trigger keep before delete on dayvisitorrcd begin select raise(abort, 'locked'); end;");
  EXPECT_THROW(DeleteAnalysedRange(db, "30", "2007/09/30", "2007/09/30"), DbError);
  ExpectDays(30, "2007/08/31 2007/09/01 2007/09/07 2007/09/30");
}

TEST_F(AnalysedDataTest, ADayTableMissingFromTheDatabaseIsPassedOver) {
  db.Exec("drop table dayfirstaction");
  DeleteAnalysedRange(db, "30", "2007/09/30", "2007/09/30");
  EXPECT_EQ(DaysIn("daytotal", 30), "2007/08/31 2007/09/01 2007/09/07");
  DeleteSiteRows(db, "30");
  EXPECT_EQ(DaysIn("daytotal", 30), "");
}

TEST_F(AnalysedDataTest, ASiteGoesWithAllItsRowsButItsLogList) {
  EXPECT_TRUE(DeleteSiteRows(db, "30"));
  ExpectDays(30, "");
  ExpectDays(70, "2007/09/07");
  EXPECT_EQ(Count("select count(*) from webservice where centerid=30"), 0);
  EXPECT_EQ(Count("select count(*) from webcolumn where centerid=30"), 0);
  EXPECT_EQ(Count("select count(*) from PageAttr where serviceid=30"), 0);
  EXPECT_EQ(Count("select count(*) from PageAttr where serviceid=70"), 1);
  EXPECT_EQ(Count("select count(*) from log_file where serviceid=30"), 1);
}

TEST_F(AnalysedDataTest, NoSiteRowMeansNothingIsDeleted) {
  db.Exec("delete from webservice where centerid=30");
  EXPECT_FALSE(DeleteSiteRows(db, "30"));
  ExpectDays(30, "2007/08/31 2007/09/01 2007/09/07 2007/09/30");
  EXPECT_EQ(Count("select count(*) from webcolumn where centerid=30"), 6);
}

TEST_F(AnalysedDataTest, AFailedSiteDeletionLeavesEveryRow) {
  db.Exec("create trigger keep before delete on webservice begin select raise(abort, 'locked'); end;");
  EXPECT_THROW(DeleteSiteRows(db, "30"), DbError);
  ExpectDays(30, "2007/08/31 2007/09/01 2007/09/07 2007/09/30");
  EXPECT_EQ(Count("select count(*) from PageAttr where serviceid=30"), 3);
}

// Enough visitor records of site 30 that the file's size tells: about 3 MB.
class CompactionTest : public AnalysedDataTest {
 protected:
  void SetUp() override {
    AnalysedDataTest::SetUp();
    db.Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 12000) "
            "insert into dayvisitorrcd(CENTERID,RIQI,PAGE) select 30,'2007/09/01',hex(randomblob(250)) from n;"
            "PRAGMA wal_checkpoint(TRUNCATE);");
    DeleteAnalysedRange(db, "30", "2007/09/01", "2007/09/01");
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    sizeBefore = FileBytes();
    ASSERT_GT(sizeBefore, 3'000'000u);
  }

  std::uintmax_t FileBytes() const {
    std::error_code ec;
    const std::uintmax_t wal = std::filesystem::file_size(db.Path() + "-wal", ec);
    return std::filesystem::file_size(db.Path()) + (ec ? 0 : wal);
  }

  std::uintmax_t sizeBefore = 0;
};

TEST_F(CompactionTest, TheFileShrinksAndKeepsItsRows) {
  EXPECT_EQ(CompactDatabase(db), Compaction::kDone);
  EXPECT_LT(FileBytes(), sizeBefore / 4);
  ExpectDays(30, "2007/08/31 2007/09/07 2007/09/30");
}

TEST_F(CompactionTest, WithoutRoomForTheRebuildNothingIsTried) {
  SetFreeDiskResponder([&](const std::string& path) -> std::optional<std::int64_t> {
    EXPECT_EQ(path, db.Path());
    return 1'000'000;
  });
  EXPECT_EQ(CompactDatabase(db), Compaction::kNoRoom);
  EXPECT_GE(FileBytes(), sizeBefore);
}

TEST_F(CompactionTest, AFailedRebuildSaysWhyAndChangesNoRow) {
  Transaction open(db);  // VACUUM cannot run inside a transaction
  std::string error;
  EXPECT_EQ(CompactDatabase(db, &error), Compaction::kFailed);
  EXPECT_FALSE(error.empty());
  ExpectDays(30, "2007/08/31 2007/09/07 2007/09/30");
}

TEST_F(CompactionTest, AnotherConnectionOnTheFileStopsTheRebuildWithoutTheLongWait) {
  db.SetBusyTimeout(30000);
  Database other;
  other.Open(db.Path());
  const auto beginRead = [&] {
    other.Exec("BEGIN");
    other.ScalarInt("select count(*) from daytotal", 0);
  };
  struct Case {
    const char* name;
    std::function<void()> hold;
    const char* left;
    bool fileKept;  // neither the file nor its log grew
    Compaction result = Compaction::kBusy;
  };
  // One after the other, each on what the previous left; the other connection lets go after each.
  const Case cases[] = {
      {"a read begun before the deletion",
       [&] {
         beginRead();
         DeleteAnalysedRange(db, "30", "2007/09/07", "2007/09/07");
       },
       "2007/08/31 2007/09/30", true},
      {"a read begun after the deletion",
       [&] {
         DeleteAnalysedRange(db, "30", "2007/09/30", "2007/09/30");
         beginRead();
       },
       "2007/08/31", true},
      // Nothing in the log tells of this reader before the rebuild, as of one that begins while
      // the file is rebuilt: the file is compacted, the rebuild staying in the log until the
      // reader lets go.
      {"a read begun on an emptied log, nothing deleted since",
       [&] {
         db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
         beginRead();
       },
       "2007/08/31", false, Compaction::kDeferred},
      {"a write under way", [&] { other.Exec("BEGIN IMMEDIATE"); }, "2007/08/31", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.hold();
    const std::uintmax_t dbBefore = std::filesystem::file_size(db.Path());
    const std::uintmax_t bytesBefore = FileBytes();
    std::string error;
    EXPECT_EQ(CompactDatabase(db, &error), c.result) << error;
    EXPECT_EQ(db.ScalarInt("PRAGMA busy_timeout", 0), 30000);
    EXPECT_LE(std::filesystem::file_size(db.Path()), dbBefore);
    if (c.fileKept) {
      EXPECT_LE(FileBytes(), bytesBefore);
    }
    other.Exec("ROLLBACK");
    ExpectDays(30, c.left);
    ExpectDays(70, "2007/09/07");
  }

  // Once it has let go, the room comes back.
  EXPECT_EQ(CompactDatabase(db), Compaction::kDone);
  EXPECT_LT(FileBytes(), sizeBefore / 4);
  ExpectDays(30, "2007/08/31");
}

// The deletion and the compaction on a thread of their own, as the main window runs them; a
// stop (the program closing) ends the rebuild and leaves the file as it was.
TEST_F(CompactionTest, OnAThreadOfTheirOwnTheyCanBeStoppedWithoutHarmToTheFile) {
  enum class Ends { kStoppedInTheRebuild, kWhole, kDeletionFails };
  struct Case {
    Ends ends;
    const char* left;  // days of site 30 afterwards
    Compaction compaction;
  };
  // One after the other, each on what the previous left.
  const Case cases[] = {
      {Ends::kStoppedInTheRebuild, "2007/08/31 2007/09/30", Compaction::kFailed},
      {Ends::kDeletionFails, "2007/08/31 2007/09/30", Compaction::kFailed},
      {Ends::kWhole, "2007/08/31", Compaction::kDone},
  };
  const char* deleted[] = {"2007/09/07", "2007/09/30", "2007/09/30"};
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    std::promise<void> goOn, reached;
    std::shared_future<void> go = goOn.get_future().share();
    std::thread::id compactingThread;
    // Asked for after the deletion, just before the rebuild: it waits there until the test has
    // stopped it or not.
    SetFreeDiskResponder([&](const std::string&) -> std::optional<std::int64_t> {
      compactingThread = std::this_thread::get_id();
      reached.set_value();
      go.wait();
      return std::nullopt;
    });
    std::promise<CompactionOutcome> ended;
    auto own = std::make_unique<Database>();
    own->Open(db.Path());
    const std::string day = deleted[i];
    {
      CompactionThread thread(
          std::move(own),
          [&](Database& on) {
            if (c.ends == Ends::kDeletionFails) throw DbError("disk I/O error");
            DeleteAnalysedRange(on, "30", day, day);
            return true;
          },
          [&](const CompactionOutcome& outcome) { ended.set_value(outcome); });
      if (c.ends == Ends::kStoppedInTheRebuild) {
        reached.get_future().wait();
        thread.Stop();
      }
      goOn.set_value();
    }
    SetFreeDiskResponder({});
    const CompactionOutcome outcome = ended.get_future().get();
    if (c.ends != Ends::kDeletionFails) {
      EXPECT_NE(compactingThread, std::this_thread::get_id());
    }
    EXPECT_EQ(outcome.deleted, c.ends != Ends::kDeletionFails);
    EXPECT_EQ(outcome.compaction, c.compaction) << outcome.error;
    if (c.compaction == Compaction::kDone) {
      EXPECT_LT(FileBytes(), sizeBefore / 4);
    } else {
      EXPECT_GE(FileBytes(), sizeBefore);
    }
    Statement check = db.Prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    ExpectDays(30, c.left);
  }
}

// Another program holds the write lock while the deletion waits for it: a stop ends the wait,
// however long the connection would wait, and nothing is deleted.
TEST_F(CompactionTest, AStopEndsTheDeletionsWaitForAnotherProgramsLock) {
  Database other;
  other.Open(db.Path());
  other.Exec("BEGIN IMMEDIATE");
  auto own = std::make_unique<Database>();
  own->Open(db.Path());
  own->SetBusyTimeout(24 * 3600 * 1000);
  std::promise<void> waiting;
  std::promise<CompactionOutcome> ended;
  std::future<CompactionOutcome> end = ended.get_future();
  {
    CompactionThread thread(
        std::move(own),
        [&](Database& on) {
          waiting.set_value();
          on.Exec("BEGIN IMMEDIATE");  // waits for the lock, as the deletion's first change does
          on.Exec("ROLLBACK");
          DeleteAnalysedRange(on, "30", "2007/09/07", "2007/09/07");
          return true;
        },
        [&](const CompactionOutcome& outcome) { ended.set_value(outcome); });
    waiting.get_future().wait();
    thread.Stop();
    if (end.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the stop did not end the wait";
      other.Exec("ROLLBACK");  // lets the thread end
    }
  }
  EXPECT_FALSE(end.get().deleted);
  if (other.InTransaction()) other.Exec("ROLLBACK");
  ExpectDays(30, "2007/08/31 2007/09/07 2007/09/30");
}

TEST(CompactionNoteTest, SaysWhyTheFileWasNotCompacted) {
  const std::string kept = "删除的数据所占的空间留给以后的分析数据使用。";
  EXPECT_EQ(CompactionNote(Compaction::kDone, "x"), "");
  EXPECT_EQ(CompactionNote(Compaction::kDeferred, ""),
            "\n数据库文件已压缩；其他程序正在读取数据库文件，压缩释放的空间在它读完后还给磁盘。");
  EXPECT_EQ(CompactionNote(Compaction::kBusy, ""), "\n其他程序正在读写数据库文件，数据库文件没有压缩；" + kept);
  EXPECT_EQ(CompactionNote(Compaction::kNoRoom, ""), "\n数据库文件所在磁盘的剩余空间不足，数据库文件没有压缩；" + kept);
  EXPECT_EQ(CompactionNote(Compaction::kFailed, "disk I/O error"), "\n数据库文件没有压缩（disk I/O error）；" + kept);
}

TEST(DatabaseSpaceTest, TheStartIsRefusedOnlyBelow512MiB) {
  struct Case {
    std::optional<std::int64_t> free;
    bool refused;
  };
  const Case cases[] = {{0, true}, {kMinFreeDatabaseBytes - 1, true}, {kMinFreeDatabaseBytes, false},
                        {std::nullopt, false}};
  for (const Case& c : cases) {
    SetFreeDiskResponder([&](const std::string&) { return c.free; });
    EXPECT_EQ(LowDatabaseSpaceText("/d/kovra.db"),
              c.refused ? "数据库文件：/d/kovra.db 所在磁盘的剩余空间不足512M，请删除一些分析数据或清理磁盘后再使用本系统。"
                        : "");
  }
  SetFreeDiskResponder({});
}

}  // namespace
}  // namespace kovra::test
