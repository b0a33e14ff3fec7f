#include "daystats/DayFamily.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/LogReader.h"
#include "platform/Text.h"

namespace kovra {

namespace {

Database& RequireDb(RunContext& run) {
  if (!run.db) throw DbError("daily statistics: no database connection");
  return *run.db;
}

// Site ids are numbers in the tables; a text that is none is bound as it stands.
constexpr long long kNotANumber = std::numeric_limits<long long>::min();

// Runs an insert and rewinds it with its bindings kept: every value is bound again before
// the next run, so clearing them would only cost time.
void RunAndRewind(Statement& st) {
  while (st.Step()) {
  }
  st.Rewind();
}

}  // namespace

DaySql::DaySql(RunContext& run)
    : db_(RequireDb(run)),
      centerId_(Trim(run.currentCenterId)),
      centerNumber_(ToInt64(centerId_, kNotANumber)),
      riqi_(run.currentRiqi),
      uncaught_(std::uncaught_exceptions()),
      runLostRows_(&run.lostRows) {}

DaySql::DaySql(Database& db, std::string_view centerId, std::string riqi)
    : db_(db),
      centerId_(Trim(centerId)),
      centerNumber_(ToInt64(centerId_, kNotANumber)),
      riqi_(std::move(riqi)),
      uncaught_(std::uncaught_exceptions()) {}

// The thread that runs a DaySql's rows in the order they were sent. A statement that fails
// is kept to be thrown by Wait(); what was sent after it is dropped unrun.
class DaySql::Sender {
 public:
  explicit Sender(DaySql& sql) : sql_(sql), thread_([this] { Loop(); }) {}
  // Runs what was sent (unless a failure came first), then ends the thread.
  ~Sender() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // Queues the rows of the insert; waits while kMaxWaiting statements wait, so a caller that
  // makes rows faster than they are written holds only so many.
  void Push(PendingRows& insert, Rows rows) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return queue_.size() < kMaxWaiting; });
    queue_.push_back(Job{&insert, std::move(rows)});
    lock.unlock();
    work_.notify_one();
  }
  // Empty rows, with the storage of rows already written when there are any.
  Rows Spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return Rows{};
    Rows rows = std::move(spare_.back());
    spare_.pop_back();
    return rows;
  }
  // Waits until everything sent has run; the failure of a statement, once.
  std::exception_ptr Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return queue_.empty() && !busy_; });
    return std::exchange(failure_, nullptr);
  }

 private:
  static constexpr std::size_t kMaxWaiting = 64;
  struct Job {
    PendingRows* insert;
    Rows rows;
  };

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      work_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;  // closing, and everything ran
      Job job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      const bool dropped = failure_ != nullptr;
      lock.unlock();
      done_.notify_all();  // room for the caller
      std::exception_ptr failure;
      if (!dropped) {
        try {
          sql_.WriteRows(*job.insert, job.rows);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      job.rows.Clear();
      lock.lock();
      if (failure) failure_ = failure;
      if (spare_.size() < kMaxWaiting) spare_.push_back(std::move(job.rows));
      busy_ = false;
      done_.notify_all();
    }
  }

  DaySql& sql_;
  std::mutex mutex_;
  std::condition_variable work_;  // the thread: rows or the end
  std::condition_variable done_;  // the caller: room, or everything ran
  std::deque<Job> queue_;
  std::vector<Rows> spare_;
  bool busy_ = false;
  bool closing_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once the rest is made
};

DaySql::~DaySql() noexcept(false) {
  // Leaving by an exception: the writer failed and its waiting rows are not wanted; rows
  // sent ahead are written, as they would have been in place.
  if (std::uncaught_exceptions() != uncaught_) {
    SendFullStatements();
    sender_.reset();
    return;
  }
  try {
    Flush();
  } catch (...) {
    sender_.reset();
    throw;
  }
  sender_.reset();
}

void DaySql::BindSiteDay(Statement& st, bool inPlace, int first) {
  if (centerNumber_ != kNotANumber) {
    st.Bind(first, centerNumber_);
  } else {
    st.Bind(first, centerId_);
  }
  if (inPlace) {
    st.BindInPlace(first + 1, riqi_);
  } else {
    st.Bind(first + 1, riqi_);
  }
}

void DaySql::Rows::Add(std::string_view v) {
  Value x;
  x.kind = Value::kText;
  x.begin = static_cast<std::uint32_t>(texts.size());
  texts.append(v);
  x.end = static_cast<std::uint32_t>(texts.size());
  values.push_back(x);
}

DaySql::PendingRows& DaySql::Pending(Statement& insert, int columns) {
  const char* sql = insert.Sql();
  if (last_ && last_->sql == sql) return *last_;
  for (auto& rows : pending_) {
    if (rows->sql == sql) return *(last_ = rows.get());
  }
  auto rows = std::make_unique<PendingRows>();
  rows->sql = sql;
  rows->columns = columns;
  pending_.push_back(std::move(rows));
  return *(last_ = pending_.back().get());
}

void DaySql::BindRow(Statement& st, int first, const PendingRows& insert, const Rows& rows, int row) {
  BindSiteDay(st, true, first);
  const std::size_t base = static_cast<std::size_t>(row) * insert.columns;
  for (int c = 0; c < insert.columns; ++c) {
    const Value& v = rows.values[base + c];
    const int index = first + 2 + c;
    switch (v.kind) {
      case Value::kInt:
        st.Bind(index, v.number);
        break;
      case Value::kReal:
        st.Bind(index, v.real);
        break;
      case Value::kText:
        st.BindInPlace(index, std::string_view(rows.texts).substr(v.begin, v.end - v.begin));
        break;
    }
  }
}

void DaySql::Send(PendingRows& insert) {
  // A thread is worth its start for many rows only; a day table of a few rows is written in
  // place.
  if (!sender_ && !noSender_ && insert.waiting.count == kRowsPerSend) {
    try {
      sender_ = std::make_unique<Sender>(*this);
    } catch (const std::system_error&) {
      noSender_ = true;  // no thread to be had: the rows are written here
    }
  }
  if (sender_) {
    Rows rows = sender_->Spare();
    std::swap(rows, insert.waiting);
    sender_->Push(insert, std::move(rows));
    return;
  }
  // The rows leave the queue whatever happens: a failed statement is not run twice.
  struct Clear {
    Rows& rows;
    ~Clear() { rows.Clear(); }
  } clear{insert.waiting};
  WriteRows(insert, insert.waiting);
}

void DaySql::SendFullStatements() {
  for (auto& insert : pending_) {
    Rows& rows = insert->waiting;
    rows.count -= rows.count % kRowsPerStatement;  // the values past the count are not read
    if (rows.count > 0 && !failed_) {
      try {
        Send(*insert);
      } catch (...) {
        // leaving by an exception already
      }
    }
    rows.Clear();
  }
}

void DaySql::Drain() {
  if (!sender_) return;
  if (std::exception_ptr failure = sender_->Wait()) {
    failed_ = true;
    std::rethrow_exception(failure);
  }
}

void DaySql::WriteRows(PendingRows& insert, const Rows& rows) {
  if (rows.count == 0) return;
  const bool inTransaction = db_.InTransaction();
  const int full = rows.count - rows.count % kRowsPerStatement;
  if (full > 0 && !insert.many.Valid()) {
    // "insert or fail into T(...) values (?,...)" repeated to many rows.
    const std::size_t tuple = insert.sql.rfind('(');
    std::string sql = insert.sql;
    for (int i = 1; i < kRowsPerStatement; ++i) sql.append(",").append(insert.sql, tuple, std::string::npos);
    insert.many = db_.Prepare(sql);
  }
  const int perRow = insert.columns + 2;
  for (int first = 0; first < full; first += kRowsPerStatement) {
    insert.many.Rewind();
    for (int row = 0; row < kRowsPerStatement; ++row)
      BindRow(insert.many, 1 + row * perRow, insert, rows, first + row);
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

void DaySql::WriteOneByOne(PendingRows& insert, const Rows& rows, int first, int end, bool inTransaction) {
  if (first >= end) return;
  if (!insert.one.Valid()) insert.one = db_.Prepare(insert.sql);
  for (int row = first; row < end; ++row) {
    insert.one.Rewind();
    BindRow(insert.one, 1, insert, rows, row);
    try {
      RunAndRewind(insert.one);
    } catch (const DbError& e) {
      if (!e.RefusedRow()) throw;
      NoteRefused(inTransaction);
    }
  }
}

void DaySql::NoteRefused(bool inTransaction) {
  if (inTransaction && !db_.InTransaction()) throw DbError("daily statistics: the day's transaction ended");
  ++lostRows_;
  if (runLostRows_) ++*runLostRows_;
}

void DaySql::Flush() {
  for (auto& insert : pending_)
    if (insert->waiting.count > 0) Send(*insert);
  Drain();
}

Database& DaySql::Db() {
  Drain();
  return db_;
}

Statement DaySql::SelectDay(std::string_view table, std::string_view extraCondition) {
  Flush();
  std::string sql = "select * from ";
  sql.append(table).append(" where centerid=? and riqi=?");
  if (!extraCondition.empty()) sql.append(" ").append(extraCondition);
  Statement st = db_.Prepare(sql);
  BindSiteDay(st);
  return st;
}

void DaySql::DeleteDay(std::string_view table) {
  Flush();
  std::string sql = "delete from ";
  sql.append(table).append(" where centerid=? and riqi=?");
  Statement st = db_.Prepare(sql);
  BindSiteDay(st);
  st.Run();
}

Statement DaySql::PrepareDeleteDay(std::string_view table, std::string_view extraCondition) {
  Flush();
  std::string sql = "delete from ";
  sql.append(table).append(" where centerid=? and riqi=? ").append(extraCondition);
  Statement st = db_.Prepare(sql);
  BindSiteDay(st);
  return st;
}

Statement DaySql::PrepareInsert(std::string_view table, std::string_view columns) {
  // "or fail": a refused row stops the statement and keeps the rows before it, so a statement
  // needs no journal of its own inside the family's savepoint; with one, SQLite walks the
  // savepoint's journal at the end of every statement.
  Drain();  // the connection is the sending thread's until then
  std::string sql = "insert or fail into ";
  sql.append(table).append("(CENTERID,RIQI,").append(columns).append(") values (?,?");
  const auto count = std::count(columns.begin(), columns.end(), ',') + 1;
  for (long i = 0; i < count; ++i) sql.append(",?");
  sql.append(")");
  return db_.Prepare(sql);
}

std::string StoredText(const Statement& row, const char* column) { return Trim(row.Text(column)); }

std::uint64_t StoredBytes(const Statement& row, const char* column) {
  const long long v = row.Int(column);
  return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

int StoredCount(const Statement& row, const char* column) { return static_cast<int>(row.Int(column)); }

void DayTraffic::CountHit(const LOGFIELDS& hit, bool pageView) {
  if (pageView) ++PAGEVIEW;
  FSBYTES += static_cast<std::uint64_t>(std::max<std::int64_t>(hit.bytesSent, 0));
  JSBYTES += static_cast<std::uint64_t>(std::max<std::int64_t>(hit.bytesReceived, 0));
}

void DayTraffic::ReadStored(const Statement& row) {
  VISITOR = StoredCount(row, "VISITOR");
  PAGEVIEW = StoredCount(row, "PAGEVIEW");
  SESSION1 = StoredCount(row, "SESSION1");
  VISITORTIME = row.Real("VISITORTIME");
  FSBYTES = StoredBytes(row, "FSBYTES");
  JSBYTES = StoredBytes(row, "JSBYTES");
}

void DayTraffic::Add(const DayTraffic& o) {
  PAGEVIEW += o.PAGEVIEW;
  VISITOR += o.VISITOR;
  SESSION1 += o.SESSION1;
  VISITORTIME += o.VISITORTIME;
  FSBYTES += o.FSBYTES;
  JSBYTES += o.JSBYTES;
}

}  // namespace kovra
