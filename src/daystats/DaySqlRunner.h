#pragma once
// What DaySql and DayWriteLine run their statements with: DaySql::Runner binds and runs a
// site and day's statements on the connection, DaySql::Sender is the thread that runs them
// in the order they came. Only DaySql.cpp and DayWriteLine.cpp include it.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "daystats/DaySql.h"
#include "engine/RunContext.h"

namespace kovra {

inline Database& RequireDb(RunContext& run) {
  if (!run.db) throw DbError("daily statistics: no database connection");
  return *run.db;
}

// Site ids are numbers in the tables; a text that is none is bound as it stands.
inline constexpr long long kNotANumber = std::numeric_limits<long long>::min();

// Runs an insert and rewinds it with its bindings kept: every value is bound again before
// the next run, so clearing them would only cost time.
inline void RunAndRewind(Statement& st) {
  while (st.Step()) {
  }
  st.Rewind();
}

inline constexpr const char* kSavepoint = "SAVEPOINT day_family";
inline constexpr const char* kReleaseSavepoint = "RELEASE day_family";
inline constexpr const char* kRollbackSavepoint = "ROLLBACK TO day_family";

inline void BindSiteDay(Statement& st, const std::string& centerId, long long centerNumber, const std::string& riqi,
                        int first = 1) {
  if (centerNumber != kNotANumber) {
    st.Bind(first, centerNumber);
  } else {
    st.Bind(first, centerId);
  }
  st.Bind(first + 1, riqi);
}

// Runs statements of one site and day on the connection: rows of inserts, full statements
// of many rows and the rest one by one, and statements of the day (deletes). The site and
// day are bound once per prepared insert, as ?1 and ?2 of every row.
class DaySql::Runner {
 public:
  Runner(Database& db, const SiteDay& site, int* runLostRows) : db_(db), site_(site), runLostRows_(runLostRows) {}

  Database& Db() { return db_; }
  int Lost() const { return lost_; }

  void WriteRows(PendingRows& insert, const Rows& rows) {
    if (rows.count == 0) return;
    const bool inTransaction = db_.InTransaction();
    const int full = rows.count - rows.count % kRowsPerStatement;
    if (full > 0 && !insert.many.Valid()) {
      // "insert or fail into T(...) values (?1,?2,?,...)" repeated to many rows.
      const std::size_t tuple = insert.sql.rfind('(');
      std::string sql = insert.sql;
      for (int i = 1; i < kRowsPerStatement; ++i) sql.append(",").append(insert.sql, tuple, std::string::npos);
      insert.many = Prepared(sql);
    }
    for (int first = 0; first < full; first += kRowsPerStatement) {
      insert.many.Rewind();
      // The rows' values stand one after the other, as the statement's parameters do.
      insert.many.BindRow(3, rows.values.data() + static_cast<std::size_t>(first) * insert.columns,
                          kRowsPerStatement * insert.columns, rows.texts.data());
      try {
        RunAndRewind(insert.many);
        continue;
      } catch (const DbError& e) {
        if (!e.RefusedRow() || (inTransaction && !db_.InTransaction())) throw;
        // Only a constraint stops the statement at its failing row with a changes count of the
        // rows before it; after a value of the wrong kind or size inside a transaction the rows
        // kept are unknown, and the family's savepoint undoes the statement instead.
        if (inTransaction && !e.RefusedByConstraint()) throw;
      }
      // A statement that aborts (a trigger's abort) keeps none of its rows; one that stops at a
      // failing row keeps the rows before it, and the changes count says how many.
      const int kept = std::clamp(db_.Changes(), 0, kRowsPerStatement);
      WriteOneByOne(insert, rows, first + kept, first + kRowsPerStatement, inTransaction);
    }
    WriteOneByOne(insert, rows, full, rows.count, inTransaction);
  }

  // "... where centerid=? and riqi=? ..." with the condition's own parameters from 3 on.
  void RunStatement(const std::string& sql, const Rows& parameters) {
    Statement st = db_.Prepare(sql);
    BindSiteDay(st, site_.centerId, site_.centerNumber, site_.riqi);
    st.BindRow(3, parameters.values.data(), static_cast<int>(parameters.values.size()), parameters.texts.data());
    st.Run();
  }

 private:
  Statement Prepared(const std::string& sql) {
    Statement st = db_.PrepareKept(sql);
    BindSiteDay(st, site_.centerId, site_.centerNumber, site_.riqi);
    return st;
  }

  void WriteOneByOne(PendingRows& insert, const Rows& rows, int first, int end, bool inTransaction) {
    if (first >= end) return;
    if (!insert.one.Valid()) insert.one = Prepared(insert.sql);
    for (int row = first; row < end; ++row) {
      insert.one.Rewind();
      insert.one.BindRow(3, rows.values.data() + static_cast<std::size_t>(row) * insert.columns, insert.columns,
                         rows.texts.data());
      try {
        RunAndRewind(insert.one);
      } catch (const DbError& e) {
        if (!e.RefusedRow()) throw;
        NoteRefused(inTransaction);
      }
    }
  }

  // A refused row; throws when the database ended the transaction it was written in.
  void NoteRefused(bool inTransaction) {
    if (inTransaction && !db_.InTransaction()) throw DbError("daily statistics: the day's transaction ended");
    ++lost_;
    if (runLostRows_) ++*runLostRows_;
  }

  Database& db_;
  const SiteDay& site_;
  int* runLostRows_;  // the run's count of refused rows, or none
  int lost_ = 0;
};

// The thread that runs statements in the order they were sent. Outside a family, a statement
// that fails is kept to be thrown by Wait() and what was sent after it is dropped unrun.
// Between Begin and End (a day's line) a failure costs that family only (see DayWriteLine).
class DaySql::Sender {
 public:
  // ownThread false, or no thread to be had: every job runs in Push, on the caller's thread,
  // with the same rules.
  Sender(Runner& runner, std::size_t maxWaiting, bool ownThread = true) : runner_(runner), maxWaiting_(maxWaiting) {
    if (!ownThread) return;
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
    }
  }
  // Runs what was sent (unless a failure came first), then ends the thread.
  ~Sender() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // Queues the rows of the insert.
  void PushRows(PendingRows& insert, Rows rows) {
    Job job;
    job.kind = Job::kRows;
    job.insert = &insert;
    job.rows = std::move(rows);
    Push(std::move(job));
  }
  // Queues a statement of the day with its own parameters (from 3 on).
  void PushStatement(std::string sql, Rows parameters) {
    Job job;
    job.kind = Job::kStatement;
    job.sql = std::move(sql);
    job.rows = std::move(parameters);
    Push(std::move(job));
  }
  void PushBegin() {
    Job job;
    job.kind = Job::kBegin;
    Push(std::move(job));
  }
  void PushEnd(bool failedHere, std::function<void(bool)> done) {
    Job job;
    job.kind = Job::kEnd;
    job.failedHere = failedHere;
    job.done = std::move(done);
    Push(std::move(job));
  }
  void PushCall(std::function<void()> call) {
    Job job;
    job.kind = Job::kCall;
    job.call = std::move(call);
    Push(std::move(job));
  }
  void PushForgive() {
    Job job;
    job.kind = Job::kForgive;
    Push(std::move(job));
  }
  // Empty rows, with the storage of rows already written when there are any.
  Rows Spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return Rows{};
    Rows rows = std::move(spare_.back());
    spare_.pop_back();
    return rows;
  }
  // Waits until everything sent has run; the failure of a statement outside a family, once.
  std::exception_ptr Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return queue_.empty() && !busy_; });
    return std::exchange(failure_, nullptr);
  }
  // After Wait(): the database ended the transaction of a family's statements.
  bool TransactionEnded() const { return transactionEnded_; }
  // After Wait(): memory ran out in a family's statements.
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  struct Job {
    enum Kind { kRows, kStatement, kBegin, kEnd, kCall, kForgive } kind = kRows;
    PendingRows* insert = nullptr;
    Rows rows;  // the rows, or a statement's parameters
    std::string sql;
    bool failedHere = false;
    std::function<void(bool)> done;
    std::function<void()> call;
    std::size_t bytes = 0;  // what its rows hold, while it waits
  };

  // Rows that wait hold at most about this much: rows of long texts (a visit's path of
  // pages) would otherwise fill every place of a day's line at a time.
  static constexpr std::size_t kWaitingBytes = std::size_t{16} << 20;
  // Emptied rows kept for the caller to fill again.
  static constexpr std::size_t kSpareRows = 16;

  static std::size_t BytesOf(const Rows& rows) {
    return rows.texts.capacity() + rows.values.capacity() * sizeof(Value);
  }

  // Waits while maxWaiting jobs, or kWaitingBytes of rows, wait, so a caller that makes rows
  // faster than they are written holds only so many.
  void Push(Job job) {
    if (!thread_.joinable()) {
      std::exception_ptr failure = Run(job, failure_ != nullptr);
      if (failure) failure_ = failure;
      if (job.kind == Job::kForgive) Forgive();
      return;
    }
    job.bytes = BytesOf(job.rows);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] {
      return queue_.empty() || (queue_.size() < maxWaiting_ && waitingBytes_ < kWaitingBytes);
    });
    waitingBytes_ += job.bytes;
    queue_.push_back(std::move(job));
    lock.unlock();
    work_.notify_one();
  }

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      work_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;  // closing, and everything ran
      Job job = std::move(queue_.front());
      queue_.pop_front();
      waitingBytes_ -= job.bytes;
      busy_ = true;
      const bool dropped = failure_ != nullptr;
      lock.unlock();
      done_.notify_all();  // room for the caller
      std::exception_ptr failure = Run(job, dropped);
      job.rows.Clear();
      lock.lock();
      if (failure) failure_ = failure;
      if (job.kind == Job::kForgive) Forgive();
      if (job.kind == Job::kRows && spare_.size() < kSpareRows) spare_.push_back(std::move(job.rows));
      busy_ = false;
      done_.notify_all();
    }
  }

  // Runs one job on this thread; returns a failure outside a family.
  std::exception_ptr Run(Job& job, bool dropped) {
    if (transactionEnded_) return nullptr;  // the day is lost; nothing more runs
    switch (job.kind) {
      case Job::kBegin:
        BeginFamily();
        return nullptr;
      case Job::kEnd:
        EndFamily(job);
        return nullptr;
      case Job::kCall:
        try {
          job.call();
        } catch (...) {
        }
        return nullptr;
      case Job::kForgive:
        return nullptr;
      case Job::kRows:
      case Job::kStatement:
        break;
    }
    if (inFamily_ ? familyFailed_ : dropped) return nullptr;
    const bool inTransaction = runner_.Db().InTransaction();
    try {
      if (job.kind == Job::kRows) {
        runner_.WriteRows(*job.insert, job.rows);
      } else {
        runner_.RunStatement(job.sql, job.rows);
      }
      return nullptr;
    } catch (const std::bad_alloc&) {
      NoteTransactionEnd(inTransaction);
      if (!inFamily_) return std::current_exception();
      outOfMemory_ = true;
    } catch (...) {
      NoteTransactionEnd(inTransaction);
      if (!inFamily_) return std::current_exception();
    }
    familyFailed_ = true;
    return nullptr;
  }

  // After a failure: when the database ended the transaction the statement ran in, nothing
  // more runs, lest it stand outside it.
  void NoteTransactionEnd(bool inTransaction) {
    if (inTransaction && !runner_.Db().InTransaction()) transactionEnded_ = true;
  }

  // The failure of a statement outside a family is dropped, as that of a step run guarded:
  // running out of memory is still noted for Wait(). What comes next runs again.
  void Forgive() {
    if (!failure_) return;
    try {
      std::rethrow_exception(std::exchange(failure_, nullptr));
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
    } catch (...) {
    }
  }

  void BeginFamily() {
    Database& db = runner_.Db();
    inFamily_ = true;
    familyFailed_ = false;
    lostBefore_ = runner_.Lost();
    savepoint_ = db.InTransaction();
    if (!savepoint_) return;  // outside a transaction the statements stand as they ran
    try {
      // What earlier writes left in the page cache goes to the log first: pages of theirs
      // spilled later would be copied into this savepoint's journal.
      db.FlushCache();
      db.Exec(kSavepoint);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
      familyFailed_ = true;
    } catch (...) {
      familyFailed_ = true;
    }
  }

  void EndFamily(Job& job) {
    Database& db = runner_.Db();
    inFamily_ = false;
    bool ok = !familyFailed_ && !job.failedHere;
    if (savepoint_) {
      if (ok) {
        try {
          db.Exec(kReleaseSavepoint);
        } catch (...) {
          ok = false;
        }
      }
      if (!ok) {
        // The database may have ended the whole transaction; then the day cannot be written.
        if (!db.InTransaction()) {
          transactionEnded_ = true;
          return;
        }
        try {
          db.Exec(kRollbackSavepoint);
          db.Exec(kReleaseSavepoint);
        } catch (...) {
        }
      }
    }
    ok = ok && runner_.Lost() == lostBefore_;
    if (!job.done) return;
    try {
      job.done(ok);
    } catch (...) {
    }
  }

  Runner& runner_;
  const std::size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable work_;  // the thread: a job or the end
  std::condition_variable done_;  // the caller: room, or everything ran
  std::deque<Job> queue_;
  std::size_t waitingBytes_ = 0;  // of the jobs in the queue
  std::vector<Rows> spare_;
  bool busy_ = false;
  bool closing_ = false;
  std::exception_ptr failure_;
  // The thread's own, read by the caller after Wait().
  bool inFamily_ = false;
  bool familyFailed_ = false;
  bool savepoint_ = false;
  int lostBefore_ = 0;
  bool transactionEnded_ = false;
  bool outOfMemory_ = false;
  std::thread thread_;  // started once the rest is made
};

// Jobs a thread of one DaySql holds: enough statements to keep it busy while the caller
// walks on. A day's line holds more, so that sorting a family's tallies before its first
// row does not leave the line idle.
inline constexpr std::size_t kSenderJobs = 64;
inline constexpr std::size_t kLineJobs = 256;

}  // namespace kovra
