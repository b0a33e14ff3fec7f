#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/WalCheckpointer.h"
#include "platform/Database.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

class WalCheckpointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("kovra_wal_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "w.db").string();
    writer_.Open(path_, true);
    writer_.Exec("create table t (n INTEGER, s TEXT); PRAGMA wal_autocheckpoint=0");
  }
  void TearDown() override {
    writer_.Close();
    fs::remove_all(dir_);
  }
  // A day's worth of rows in one transaction.
  void WriteDay(int rows) {
    Transaction tx(writer_);
    InsertRows(rows);
    tx.Commit();
  }
  void InsertRows(int rows) {
    Statement insert = writer_.Prepare("insert into t values (?, ?)");
    for (int i = 0; i < rows; ++i) {
      insert.Reset();
      insert.Bind(1, i);
      insert.Bind(2, std::string(200, 'x'));
      insert.Run();
    }
  }
  // Whether the system holds each page of the log file in memory.
  std::vector<bool> WalPagesCached() {
    const long long size = WalSize();
    const int fd = ::open((path_ + "-wal").c_str(), O_RDONLY);
    if (fd < 0 || size == 0) return {};
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return {};
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident((size + page - 1) / page);
    std::vector<bool> cached;
    if (::mincore(map, size, resident.data()) == 0)
      for (unsigned char r : resident) cached.push_back(r & 1);
    ::munmap(map, size);
    return cached;
  }
  static long Count(const std::vector<bool>& pages, std::size_t from, std::size_t to) {
    long n = 0;
    for (std::size_t i = from; i < to && i < pages.size(); ++i) n += pages[i];
    return n;
  }
  long long WalSize() {
    std::error_code ec;
    auto size = fs::file_size(path_ + "-wal", ec);
    return ec ? 0 : static_cast<long long>(size);
  }

  fs::path dir_;
  std::string path_;
  Database writer_;
};

TEST_F(WalCheckpointerTest, TheLastPassOfARunEmptiesTheLogAndKeepsEveryRow) {
  {
    WalCheckpointer checkpointer(path_);
    ASSERT_TRUE(checkpointer.Active());
    WriteDay(2000);
    checkpointer.Request();
    WriteDay(2000);
    EXPECT_GT(WalSize(), 0);
    checkpointer.RequestLast();
  }  // the pass asked for is finished before the thread ends
  EXPECT_EQ(WalSize(), 0);
  EXPECT_EQ(writer_.ScalarInt("select count(*) from t", -1), 4000);
}

TEST_F(WalCheckpointerTest, ALongLogStartsOverBeforeTheNextDay) {
  WalCheckpointer checkpointer(path_);
  WriteDay(3000);
  checkpointer.Request();
  checkpointer.LimitLog(1'000'000'000);  // far below the limit: no wait
  WriteDay(10);                          // the pass may still run: the log grows
  checkpointer.Request();
  checkpointer.LimitLog(-1);             // any log is too long: waits for the pass over both days
  EXPECT_GT(checkpointer.LogFrames(), 0);
  const long long before = WalSize();
  WriteDay(10);  // everything was copied: this transaction starts the log over
  checkpointer.Request();
  checkpointer.LimitLog(-1);
  EXPECT_LT(checkpointer.LogFrames(), 10);
  EXPECT_LE(WalSize(), before);
}

// A run's log only grows; the system's copy of what a pass copied is let go as the run goes,
// rather than all at once when the last pass empties the file, but a pass behind: the writer
// reads the last day's pages back from the log as it goes on with the next day.
TEST_F(WalCheckpointerTest, APassLetsTheSystemDropWhatThePassBeforeCopied) {
  struct statfs fs {};
  if (::statfs(dir_.c_str(), &fs) == 0 && fs.f_type == 0x01021994)  // tmpfs keeps every page
    GTEST_SKIP() << "the temporary folder is in memory";
  const long page = ::sysconf(_SC_PAGESIZE);
  WalCheckpointer checkpointer(path_);
  WriteDay(3000);
  const std::size_t firstDay = static_cast<std::size_t>(WalSize() / page);
  ASSERT_GT(firstDay, 100u);
  EXPECT_GT(Count(WalPagesCached(), 0, firstDay), static_cast<long>(firstDay / 2));  // just written
  {
    // The next day is under way when the first one is copied, as in a run: its pages follow
    // the first day's in the log.
    Transaction tx(writer_);
    InsertRows(3000);
    writer_.FlushCache();
    checkpointer.Request();
    checkpointer.LimitLog(-1);  // waits for the pass over the first day
    EXPECT_GT(Count(WalPagesCached(), 0, firstDay), static_cast<long>(firstDay / 2)) << "kept until the next pass";
    tx.Commit();
  }
  checkpointer.Request();
  checkpointer.LimitLog(-1);  // the pass over the second day lets the first one go
  const std::vector<bool> cached = WalPagesCached();
  ASSERT_GT(cached.size(), firstDay + 100);
  EXPECT_LT(Count(cached, 0, firstDay), static_cast<long>(firstDay / 10)) << "of " << firstDay;
  const std::size_t secondDay = cached.size() - firstDay;
  EXPECT_GT(Count(cached, firstDay, cached.size()), static_cast<long>(secondDay / 2)) << "of " << secondDay;
  EXPECT_EQ(writer_.ScalarInt("select count(*) from t", -1), 6000);
}

// A reader of another program that holds a snapshot through the run keeps the last pass from
// emptying the log; once it lets go the log is emptied, while the checkpointer waits for the next
// run or as it ends with the program.
TEST_F(WalCheckpointerTest, ALogAReaderHeldBackIsEmptiedOnceItLetsGo) {
  enum class Asked { kByTheRunsLastPass, kForALogLeftBehind };
  for (const Asked asked : {Asked::kByTheRunsLastPass, Asked::kForALogLeftBehind}) {
    for (const bool endsAtOnce : {false, true}) {
      SCOPED_TRACE(testing::Message() << "asked " << static_cast<int>(asked) << ", ends at once " << endsAtOnce);
      writer_.Exec("delete from t; PRAGMA wal_checkpoint(TRUNCATE)");
      Database reader;
      reader.Open(path_);
      reader.Exec("BEGIN");
      reader.ScalarInt("select count(*) from t", 0);
      {
        WalCheckpointer checkpointer(path_);
        WriteDay(2000);
        if (asked == Asked::kByTheRunsLastPass) {
          checkpointer.RequestLast();
          checkpointer.LimitLog(-1);  // the pass is over, held back by the reader
        } else {
          checkpointer.EmptyLogWhenFree();
        }
        EXPECT_GT(WalSize(), 100'000);
        reader.Exec("COMMIT");
        if (!endsAtOnce) {
          for (int i = 0; i < 300 && checkpointer.EmptyingPending(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          EXPECT_FALSE(checkpointer.EmptyingPending());
          EXPECT_EQ(WalSize(), 0);
        }
      }
      EXPECT_EQ(WalSize(), 0);
      EXPECT_EQ(writer_.ScalarInt("select count(*) from t", -1), 2000);
    }
  }
}

TEST(WalCheckpointerWithoutFile, IsInactiveAndHarmless) {
  for (const std::string path : {"", ":memory:", "/nonexistent/dir/x.db"}) {
    WalCheckpointer checkpointer(path);
    EXPECT_FALSE(checkpointer.Active()) << path;
    checkpointer.Request();
    checkpointer.LimitLog(0);
    EXPECT_EQ(checkpointer.LogFrames(), 0);
  }
}

}  // namespace
