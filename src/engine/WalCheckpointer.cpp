#include "engine/WalCheckpointer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/Database.h"

namespace kovra {
namespace {

// A pass waits at most this long for a reader or writer of the database.
constexpr int kWaitMs = 2000;
// How soon an emptying that a reader held back is tried again.
constexpr std::chrono::seconds kEmptyRetry(1);

}  // namespace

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

void WalCheckpointer::EmptyLogWhenFree() {
  if (!db_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    emptyPending_ = true;
    nextTry_ = std::chrono::steady_clock::now();
  }
  wake_.notify_all();
}

void WalCheckpointer::TryEmptyLog() {
  if (!db_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tryOnce_ = true;
  }
  wake_.notify_all();
}

void WalCheckpointer::CancelEmptying() {
  std::lock_guard<std::mutex> lock(mutex_);
  emptyPending_ = false;
  tryOnce_ = false;
}

bool WalCheckpointer::EmptyingPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return emptyPending_;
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

int WalCheckpointer::Pass(int mode, bool wait) {
  int log = 0;
  int copied = 0;
  // Waiting for a reader to empty the log holds the write lock meanwhile: the program's
  // own writes would wait with it.
  if (!wait) sqlite3_busy_timeout(db_->Handle(), 0);
  // A busy database only means this pass copies less; the next one goes on.
  int rc = SQLITE_OK;
  if (!wait && mode != SQLITE_CHECKPOINT_PASSIVE) {
    // Cutting the log takes the write lock, and copying under it would hold up the writers of
    // every program for the whole copy: the log is copied without it first, and only cut when
    // every page is in the file (no reader holds an older state), so the lock is held a moment.
    rc = sqlite3_wal_checkpoint_v2(db_->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    if (rc == SQLITE_OK && copied < log) rc = SQLITE_BUSY;
  }
  if (rc == SQLITE_OK) rc = sqlite3_wal_checkpoint_v2(db_->Handle(), nullptr, mode, &log, &copied);
  if (!wait) sqlite3_busy_timeout(db_->Handle(), kWaitMs);
  if (rc == SQLITE_OK && mode == SQLITE_CHECKPOINT_PASSIVE) {
    // What this pass copied stays in memory until the next pass: the writer reads the day's
    // last pages of every table back from the log when it goes on with them, and dropping them
    // made those reads wait for the disk (20 to 50 MB of them in a million-line run).
    // Fewer frames than the pass before copied mean the log started over.
    ForgetCopiedFrames(copied >= copiedBefore_ ? copiedBefore_ : 0);
    copiedBefore_ = copied;
  } else if (rc == SQLITE_OK) {
    copiedBefore_ = 0;  // the log was emptied
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (rc == SQLITE_OK || rc == SQLITE_BUSY) logFrames_ = log < 0 ? 0 : log;
  return rc;
}

void WalCheckpointer::ForgetCopiedFrames(int frames) {
  // The log only grows during a run (the writer never stops long enough for it to start
  // over), and the last pass empties it: 95 ms at a million-line run's end while the whole
  // log was cached, 56 ms when only the last day's is (freeing the file's blocks stays).
  // Copied pages are only read again from the log by a connection whose own cache lacks
  // them, so they are let go as the run goes on, a pass behind (see Pass). A pass has synced
  // the log before copying, so these pages are clean and can be dropped.
  if (frames <= 0) return;
  if (pageSize_ <= 0) {
    try {
      pageSize_ = db_->ScalarInt("PRAGMA page_size", 0);
    } catch (const DbError&) {
      return;
    }
    if (pageSize_ <= 0) return;
  }
  // SQLite locks the database file and the -shm, never the -wal: closing this descriptor drops
  // none of the locks that tell other programs the database is in use.
  const int fd = ::open((db_->Path() + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // A 32-byte header, then frames of a 24-byte header and a page.
  ::posix_fadvise(fd, 0, 32 + static_cast<off_t>(frames) * (pageSize_ + 24), POSIX_FADV_DONTNEED);
  ::close(fd);
}

void WalCheckpointer::Loop() {
  sqlite3_busy_timeout(db_->Handle(), kWaitMs);
  std::unique_lock<std::mutex> lock(mutex_);
  const auto due = [this] {
    return requested_ || closing_ || tryOnce_ ||
           (emptyPending_ && std::chrono::steady_clock::now() >= nextTry_);
  };
  while (true) {
    if (emptyPending_)
      wake_.wait_until(lock, nextTry_, due);
    else
      wake_.wait(lock, due);
    if (!due()) continue;
    const bool asked = requested_;
    if (!asked && !emptyPending_ && !tryOnce_) break;  // closing, nothing to do
    // The last pass of a run copies the rest and empties the log file; so does a retry of an
    // emptying held back, which never waits on the reader that held it.
    const bool last = asked ? last_ : true;
    // Held back, these are tried again; a single try (TryEmptyLog) is not.
    const bool retried = asked ? last_ : emptyPending_;
    requested_ = false;
    last_ = false;
    if (last) tryOnce_ = false;
    busy_ = true;
    lock.unlock();
    const int rc = Pass(last ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, asked);
    lock.lock();
    busy_ = false;
    if (last) {
      emptyPending_ = retried && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
      nextTry_ = std::chrono::steady_clock::now() + kEmptyRetry;
    }
    idle_.notify_all();
    if (closing_ && !asked) break;  // the try at the end was made
  }
}

}  // namespace kovra
