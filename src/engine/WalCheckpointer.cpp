#include "engine/WalCheckpointer.h"

#include <sqlite3.h>

#include "platform/Database.h"

namespace kovra {

WalCheckpointer::WalCheckpointer(const std::string& path) {
  if (path.empty() || path == ":memory:") return;
  try {
    auto db = std::make_unique<Database>();
    db->Open(path, false, Database::Threading::OneThreadAtATime);
    db_ = std::move(db);
  } catch (const DbError&) {
    return;
  }
  thread_ = std::thread([this] { Loop(); });
}

WalCheckpointer::~WalCheckpointer() {
  if (!db_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void WalCheckpointer::Request() {
  if (!db_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requested_ = true;
  }
  wake_.notify_all();
}

void WalCheckpointer::RequestLast() {
  if (!db_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requested_ = true;
    last_ = true;
  }
  wake_.notify_all();
}

long long WalCheckpointer::LogFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  return logFrames_;
}

void WalCheckpointer::LimitLog(long long frames) {
  if (!db_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (logFrames_ <= frames) return;
  idle_.wait(lock, [this] { return !requested_ && !busy_; });
}

void WalCheckpointer::Pass(int mode) {
  int log = 0;
  int copied = 0;
  // A busy database only means this pass copies less; the next one goes on.
  int rc = sqlite3_wal_checkpoint_v2(db_->Handle(), nullptr, mode, &log, &copied);
  std::lock_guard<std::mutex> lock(mutex_);
  if (rc == SQLITE_OK || rc == SQLITE_BUSY) logFrames_ = log < 0 ? 0 : log;
}

void WalCheckpointer::Loop() {
  // A pass waits at most this long for a reader or writer of the database.
  sqlite3_busy_timeout(db_->Handle(), 2000);
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return requested_ || closing_; });
    if (!requested_) break;  // closing, nothing asked for
    const bool last = last_;
    requested_ = false;
    last_ = false;
    busy_ = true;
    lock.unlock();
    // The last pass of a run copies the rest and empties the log file.
    Pass(last ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE);
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

}  // namespace kovra
