#include "sites/CompactionThread.h"

#include <sqlite3.h>

#include <utility>

#include "platform/Database.h"

namespace kovra {

CompactionThread::CompactionThread(std::unique_ptr<Database> db, Done done) : db_(std::move(db)) {
  // SQLite asks every thousand steps of a statement whether to go on: a stop set before the
  // rebuild began ends it as well as one set while it runs.
  sqlite3_progress_handler(
      db_->Handle(), 1000, [](void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; },
      &stop_);
  thread_ = std::thread([this, done = std::move(done)] {
    std::string error;
    const Compaction result = CompactDatabase(*db_, &error);
    db_->Close();
    if (done) done(result, error);
  });
}

CompactionThread::~CompactionThread() { thread_.join(); }

}  // namespace kovra
