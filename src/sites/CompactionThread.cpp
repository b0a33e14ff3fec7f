#include "sites/CompactionThread.h"

#include <sqlite3.h>

#include <exception>
#include <utility>

#include "platform/Database.h"

namespace kovra {

CompactionThread::CompactionThread(std::unique_ptr<Database> db, Deletion deletion, Done done) : db_(std::move(db)) {
  // A wait for another program's lock ends with a stop too: a closing program does not wait
  // it out.
  db_->StopLockWaitsWith(&lockWait_);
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
  stop_ = true;
  lockWait_.Stop();
}

}  // namespace kovra
