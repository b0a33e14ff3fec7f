/*
 * Runs jobs through a RunWriter against an in-memory database and reads the order and survival of
 * their effects back from one table. The jobs insert numbers, and the rows are listed by rowid, so
 * the sequence of values is the sequence in which the inserts ran. The fixture's connection is
 * shared with the writer's thread, so a test reads the table only after Drain has returned or the
 * writer has been destroyed. Where a job must still be running when the test starts to wait, a
 * Gate holds it until a second thread opens it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/RunWriter.h"
#include "platform/Database.h"

using namespace kovra;

namespace {

// A gate the test opens to let a waiting job finish.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m);
      open = true;
    }
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m);
    // The predicate is also checked before sleeping, so an Open that comes before Wait is not
    // lost, and a spurious wakeup does not let the job through.
    cv.wait(lock, [&] { return open; });
  }
};

class RunWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(":memory:", true);
    db_.Exec("create table t (n INTEGER)");
  }
  std::vector<long long> Rows() {
    std::vector<long long> out;
    Statement q = db_.Prepare("select n from t order by rowid");
    while (q.Step()) out.push_back(q.Int(0));
    return out;
  }
  Database db_;
};

TEST_F(RunWriterTest, JobsRunInTheOrderSubmittedOnAThreadOfTheirOwn) {
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> otherThread{true};
  {
    RunWriter writer(db_, 4);  // a short queue: submitters wait for room
    for (int i = 0; i < 100; ++i) {
      writer.Submit([i, caller, &otherThread](Database& db) {
        if (std::this_thread::get_id() == caller) otherThread = false;
        db.Run("insert into t values (?)", i);
      });
    }
  }  // the destructor runs what waits
  std::vector<long long> expected(100);
  for (int i = 0; i < 100; ++i) expected[i] = i;
  EXPECT_EQ(Rows(), expected);
  EXPECT_TRUE(otherThread);
}

TEST_F(RunWriterTest, AJobThatSubmitsRunsTheNewJobInItsPlace) {
  RunWriter writer(db_);
  writer.Submit([&writer](Database& db) {
    db.Run("insert into t values (1)");
    // Run in place, the nested insert lands between 1 and 3; put in the queue instead, the 2 would
    // come after the 3.
    writer.Submit([](Database& inner) { inner.Run("insert into t values (2)"); });
    db.Run("insert into t values (3)");
  });
  writer.Submit([](Database& db) { db.Run("insert into t values (4)"); });
  writer.Drain();
  EXPECT_EQ(Rows(), (std::vector<long long>{1, 2, 3, 4}));
}

TEST_F(RunWriterTest, DrainWaitsForTheRunningJob) {
  RunWriter writer(db_);
  Gate gate;
  std::atomic<bool> finished{false};
  writer.Submit([&](Database&) {
    gate.Wait();
    finished = true;
  });
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  writer.Drain();
  EXPECT_TRUE(finished);
  // Joined before the gate goes out of scope: the opener may still be inside notify_all when Drain
  // returns.
  opener.join();
}

TEST_F(RunWriterTest, WaitForDaysCountsOnlyDayJobs) {
  RunWriter writer(db_);
  Gate gate;
  std::atomic<int> daysDone{0};
  writer.SubmitDay([&](Database&) {
    gate.Wait();
    ++daysDone;
  });
  writer.Submit([](Database&) {});
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  // Zero day jobs may be left, so this must last until the gated job has counted itself.
  writer.WaitForDays(0);
  EXPECT_EQ(daysDone, 1);
  opener.join();
}

TEST_F(RunWriterTest, ABrokenWriterDropsWhatWaits) {
  RunWriter writer(db_);
  writer.Submit([](Database& db) { db.Run("insert into t values (1)"); });
  writer.Submit([&writer](Database&) { writer.Break(); });
  writer.Submit([](Database& db) { db.Run("insert into t values (2)"); });
  writer.Drain();
  EXPECT_TRUE(writer.Broken());
  EXPECT_FALSE(writer.OutOfMemory());
  EXPECT_EQ(Rows(), (std::vector<long long>{1}));
}

TEST_F(RunWriterTest, MemoryExhaustedInAJobBreaksTheWriterAndOtherFailuresCostTheJobOnly) {
  RunWriter writer(db_);
  writer.Submit([](Database&) { throw std::runtime_error("one job fails"); });
  writer.Submit([](Database& db) { db.Run("insert into t values (1)"); });
  writer.Drain();
  // The runtime_error took only its own job with it; the insert queued behind it still ran.
  EXPECT_FALSE(writer.Broken());
  writer.Submit([](Database&) { throw std::bad_alloc(); });
  writer.Submit([](Database& db) { db.Run("insert into t values (2)"); });
  writer.Drain();
  EXPECT_TRUE(writer.OutOfMemory());
  EXPECT_FALSE(writer.OutOfMemoryPosted());
  EXPECT_EQ(Rows(), (std::vector<long long>{1}));
}

}  // namespace
