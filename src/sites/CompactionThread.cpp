#include "sites/CompactionThread.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <utility>

#include "platform/Database.h"

namespace kovra {

namespace {

constexpr std::chrono::milliseconds kLockTry(20);

}  // namespace

CompactionThread::CompactionThread(std::unique_ptr<Database> db, Deletion deletion, Done done) : db_(std::move(db)) {
  // A wait for another program's lock ends with a stop too: a closing program does not wait
  // it out.
  lockWaitMs_ = db_->ScalarInt("PRAGMA busy_timeout", 0);
  sqlite3_busy_handler(db_->Handle(), &CompactionThread::WaitForLock, this);
  // SQLite asks at each turn of a statement's loops (a row copied) whether to go on: a stop
  // set before the rebuild began ends it as well as one set while it runs.
  sqlite3_progress_handler(
      db_->Handle(), 1, [](void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; }, &stop_);
  thread_ = std::thread([this, deletion = std::move(deletion), done = std::move(done)] {
    CompactionOutcome outcome;
    try {
      outcome.deleted = !deletion || deletion(*db_);
    } catch (const std::exception&) {
      outcome.deleted = false;
    }
    if (outcome.deleted) outcome.compaction = CompactDatabase(*db_, &outcome.error);
    db_->Close();
    if (done) done(outcome);
  });
}

CompactionThread::~CompactionThread() { thread_.join(); }

void CompactionThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  stopped_.notify_all();
}

int CompactionThread::WaitForLock(void* self, int count) {
  auto* thread = static_cast<CompactionThread*>(self);
  if (count * kLockTry.count() >= thread->lockWaitMs_) return 0;
  std::unique_lock<std::mutex> lock(thread->mutex_);
  return thread->stopped_.wait_for(lock, kLockTry, [thread] { return thread->stop_.load(); }) ? 0 : 1;
}

}  // namespace kovra
