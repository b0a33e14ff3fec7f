#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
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
    Statement insert = writer_.Prepare("insert into t values (?, ?)");
    for (int i = 0; i < rows; ++i) {
      insert.Reset();
      insert.Bind(1, i);
      insert.Bind(2, std::string(200, 'x'));
      insert.Run();
    }
    tx.Commit();
  }
  // Pages of the log file that the system holds in memory, and how many it has.
  std::pair<long, long> WalPagesCached() {
    const long long size = WalSize();
    const int fd = ::open((path_ + "-wal").c_str(), O_RDONLY);
    if (fd < 0 || size == 0) return {0, 0};
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return {-1, 0};
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident((size + page - 1) / page);
    long cached = -1;
    if (::mincore(map, size, resident.data()) == 0) {
      cached = 0;
      for (unsigned char r : resident) cached += r & 1;
    }
    ::munmap(map, size);
    return {cached, static_cast<long>(resident.size())};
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
// rather than all at once when the last pass empties the file.
TEST_F(WalCheckpointerTest, APassLetsTheSystemDropTheCopiedLogFromMemory) {
  struct statfs fs {};
  if (::statfs(dir_.c_str(), &fs) == 0 && fs.f_type == 0x01021994)  // tmpfs keeps every page
    GTEST_SKIP() << "the temporary folder is in memory";
  WalCheckpointer checkpointer(path_);
  WriteDay(3000);
  const auto [before, pages] = WalPagesCached();
  ASSERT_GT(pages, 100);
  EXPECT_GT(before, pages / 2);  // just written: in memory
  checkpointer.Request();
  checkpointer.LimitLog(-1);  // waits for the pass
  const auto [after, total] = WalPagesCached();
  EXPECT_LT(after, total / 10) << "of " << total;
  EXPECT_EQ(writer_.ScalarInt("select count(*) from t", -1), 3000);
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
