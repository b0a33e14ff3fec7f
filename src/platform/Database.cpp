#include "platform/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/Text.h"

namespace kovra {

bool DbError::RefusedRow() const {
  const int primary = code_ & 0xff;
  return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_TOOBIG;
}

bool DbError::RefusedByConstraint() const { return (code_ & 0xff) == SQLITE_CONSTRAINT; }

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (!db) throw DbError("database is not open");
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = sqlite3_errmsg(db);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw DbError(msg + " [" + std::string(sql) + "]", rc & 0xff);
  }
}

struct KeptStatements {
  std::mutex mutex;
  bool closed = false;  // the connection is closed: nothing is kept any more
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle;  // by SQL text
};

Statement::~Statement() { Release(); }

void Statement::Release() noexcept {
  found_.clear();
  if (!stmt_) return;
  if (keptBy_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    try {
      std::lock_guard<std::mutex> lock(keptBy_->mutex);
      if (!keptBy_->closed) {
        keptBy_->idle[sqlite3_sql(stmt_)].push_back(stmt_);
        stmt_ = nullptr;
      }
    } catch (...) {
      // no room to keep it: it is finalized below
    }
    keptBy_.reset();
  }
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

Statement::Statement(Statement&& o) noexcept
    : db_(o.db_), stmt_(o.stmt_), hasRow_(o.hasRow_), keptBy_(std::move(o.keptBy_)), found_(std::move(o.found_)),
      nextFound_(o.nextFound_) {
  o.stmt_ = nullptr;
  o.found_.clear();
}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    Release();
    db_ = o.db_;
    stmt_ = o.stmt_;
    hasRow_ = o.hasRow_;
    keptBy_ = std::move(o.keptBy_);
    found_ = std::move(o.found_);
    nextFound_ = o.nextFound_;
    o.stmt_ = nullptr;
    o.found_.clear();
  }
  return *this;
}

void Statement::Check(int rc, const char* what) const {
  if (rc != SQLITE_OK) throw DbError(std::string(what) + ": " + sqlite3_errmsg(db_), rc & 0xff);
}

Statement& Statement::Bind(int index, long long value) {
  Check(sqlite3_bind_int64(stmt_, index, value), "bind");
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  Check(sqlite3_bind_double(stmt_, index, value), "bind");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT),
        "bind");
  return *this;
}

Statement& Statement::BindInPlace(int index, std::string_view value) {
  Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC), "bind");
  return *this;
}

Statement& Statement::BindRow(int first, const RowValue* values, int count, const char* texts) {
  for (int c = 0; c < count; ++c) {
    const RowValue& v = values[c];
    int rc;
    switch (v.kind) {
      case RowValue::kInt:
        rc = sqlite3_bind_int64(stmt_, first + c, v.number);
        break;
      case RowValue::kReal:
        rc = sqlite3_bind_double(stmt_, first + c, v.real);
        break;
      default:
        rc = sqlite3_bind_text(stmt_, first + c, texts + v.text.begin, static_cast<int>(v.text.end - v.text.begin),
                               SQLITE_STATIC);
        break;
    }
    if (rc != SQLITE_OK) Check(rc, "bind");
  }
  return *this;
}

Statement& Statement::BindNull(int index) {
  Check(sqlite3_bind_null(stmt_, index), "bind");
  return *this;
}

bool Statement::Step() {
  if (!stmt_) throw DbError("statement is not prepared");
  // A run's first step may prepare the statement again, for tables that changed since.
  if (!hasRow_) found_.clear();
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    hasRow_ = true;
    return true;
  }
  hasRow_ = false;
  if (rc == SQLITE_DONE) return false;
  std::string msg = sqlite3_errmsg(db_);
  const int code = sqlite3_extended_errcode(db_);
  sqlite3_reset(stmt_);
  throw DbError(msg, code);
}

void Statement::Run() {
  while (Step()) {
  }
  Reset();
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  hasRow_ = false;
}

void Statement::Rewind() {
  sqlite3_reset(stmt_);
  hasRow_ = false;
}

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::ColumnName(int i) const {
  const char* n = sqlite3_column_name(stmt_, i);
  return n ? n : "";
}

int Statement::ColumnIndex(std::string_view name) const {
  // Rows are read by name, the same names in the same order on every row: a name asked
  // before is found among those, starting after the last one asked, instead of among all
  // the columns' names without regard to case.
  const std::size_t known = found_.size();
  for (std::size_t k = 0; k < known; ++k) {
    const std::size_t at = (nextFound_ + k) % known;
    if (found_[at].name == name) {
      nextFound_ = at + 1;
      return found_[at].index;
    }
  }
  int index = -1;
  const int n = ColumnCount();
  for (int i = 0; i < n && index < 0; ++i)
    if (EqualsNoCase(sqlite3_column_name(stmt_, i), name)) index = i;
  // Names made up on the fly are not kept without end.
  constexpr std::size_t kFoundColumns = 64;
  if (known < kFoundColumns) {
    found_.push_back({std::string(name), index});
    nextFound_ = known + 1;
  }
  return index;
}

int Statement::Require(std::string_view name) const {
  int i = ColumnIndex(name);
  if (i < 0) throw DbError("no column " + std::string(name));
  return i;
}

std::string Statement::Text(int i) const {
  const auto* p = sqlite3_column_text(stmt_, i);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, i));
}

long long Statement::Int(int i) const {
  int type = sqlite3_column_type(stmt_, i);
  if (type == SQLITE_TEXT) return ToInt64(Text(i), 0);
  return sqlite3_column_int64(stmt_, i);
}

const char* Statement::Sql() const {
  const char* sql = stmt_ ? sqlite3_sql(stmt_) : nullptr;
  return sql ? sql : "";
}

double Statement::Real(int i) const { return sqlite3_column_double(stmt_, i); }

bool Statement::IsNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

std::string_view Statement::TextView(int i) const {
  const auto* p = sqlite3_column_text(stmt_, i);
  if (!p) return {};
  return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))};
}

bool Statement::IsNumber(int i) const {
  const int type = sqlite3_column_type(stmt_, i);
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

void Statement::Values(Value* out, int count) const {
  sqlite3_mutex* lock = sqlite3_db_mutex(db_);  // nullptr on a connection without one
  sqlite3_mutex_enter(lock);
  for (int i = 0; i < count; ++i) {
    // The value's getters take no lock of their own; the connection's is held.
    sqlite3_value* v = sqlite3_column_value(stmt_, i);
    Value& value = out[i];
    switch (sqlite3_value_type(v)) {
      case SQLITE_NULL:
        value = {};
        break;
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        value = {Value::Number, sqlite3_value_double(v), {}};
        break;
      default: {
        const auto* p = sqlite3_value_text(v);
        value = {Value::Text, 0,
                 p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v)))
                   : std::string_view()};
      }
    }
  }
  sqlite3_mutex_leave(lock);
}

Database::~Database() { Close(); }

void Database::Open(const std::string& path, bool create, Threading threading, int newPageSize) {
  // SQLite counts every allocation it makes under one lock shared by all connections unless
  // told not to; nothing here reads those counts. Only possible before the library starts.
  static const bool noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)noMemoryStatistics;
  Close();
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
              (threading == Threading::Shared ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "cannot open database";
    sqlite3_close(db);
    throw DbError(msg + ": " + path, rc & 0xff);
  }
  db_ = db;
  path_ = path;
  lockWaitStop_ = nullptr;
  SetBusyTimeout(30000);
  try {
    // The page size must come first: once the file is in WAL mode it can no longer change.
    if (newPageSize > 0) Exec("PRAGMA page_size=" + std::to_string(newPageSize) + ";");
    // A log that grew during a long analysis is cut back to 64 MB when it starts over.
    Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF; "
         "PRAGMA journal_size_limit=67108864;");
  } catch (...) {
    Close();
    throw;
  }
}

void Database::TuneForBulkWrites(int cacheMegabytes) {
  // A negative cache_size is in KiB. Pages of an open transaction that do not fit are
  // spilled to the log early and read back, which the larger cache avoids. Temporary files
  // stay files: a savepoint's journal kept in memory is walked from its start at the end of
  // every statement inside the savepoint, which costs the square of a large family's rows.
  //
  // Some builds of SQLite overwrite every freed byte by default (secure_delete): each new page
  // is zeroed whole, and each cell a split moves is zeroed where it was. A run frees only the
  // rows of days it writes anew, so it leaves freed bytes as SQLite's own default does.
  Exec("PRAGMA cache_size=" + std::to_string(-1024LL * cacheMegabytes) + "; PRAGMA secure_delete=OFF;");
}

bool Database::ReadOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

void Database::SetBusyTimeout(int milliseconds) {
  busyTimeoutMs_ = milliseconds;
  if (db_ && !lockWaitStop_) sqlite3_busy_timeout(db_, milliseconds);
}

void Database::StopLockWaitsWith(LockWaitStop* stop) {
  lockWaitStop_ = stop;
  if (!db_) return;
  if (stop)
    sqlite3_busy_handler(db_, &Database::WaitForLock, this);
  else
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

// SQLite's own steps between two tries, then 100 ms each: a lock given up soon is taken soon.
int Database::WaitForLock(void* self, int count) {
  static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  static constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];
  const Database& db = *static_cast<const Database*>(self);
  long long waited = 0;
  for (int i = 0; i < count && i < kStepCount; ++i) waited += kSteps[i];
  if (count > kStepCount) waited += 100LL * (count - kStepCount);
  long long step = count < kStepCount ? kSteps[count] : 100;
  step = std::min<long long>(step, db.busyTimeoutMs_ - waited);
  if (step <= 0) return 0;
  return db.lockWaitStop_->WaitFor(std::chrono::milliseconds(step)) ? 1 : 0;
}

void LockWaitStop::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  stopped_.notify_all();
}

void LockWaitStop::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = false;
}

bool LockWaitStop::Stopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stop_;
}

bool LockWaitStop::WaitFor(std::chrono::milliseconds time) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !stopped_.wait_for(lock, time, [this] { return stop_; });
}

void Database::Close() {
  if (kept_) {
    std::lock_guard<std::mutex> lock(kept_->mutex);
    kept_->closed = true;
    for (auto& [sql, statements] : kept_->idle)
      for (sqlite3_stmt* st : statements) sqlite3_finalize(st);
    kept_->idle.clear();
  }
  kept_.reset();
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

void Database::Exec(std::string_view sql) {
  if (!db_) throw DbError("database is not open");
  std::string text(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw DbError(msg, rc & 0xff);
  }
}

Statement Database::Prepare(std::string_view sql) { return Statement(db_, sql); }

Statement Database::PrepareKept(const std::string& sql) {
  if (!db_) throw DbError("database is not open");
  if (!kept_) kept_ = std::make_shared<KeptStatements>();
  Statement st;
  {
    std::lock_guard<std::mutex> lock(kept_->mutex);
    auto idle = kept_->idle.find(sql);
    if (idle != kept_->idle.end() && !idle->second.empty()) {
      st.db_ = db_;
      st.stmt_ = idle->second.back();
      idle->second.pop_back();
    }
  }
  if (!st.stmt_) {
    st = Statement(db_, sql);
    if (sql != sqlite3_sql(st.stmt_)) return st;  // kept by its text, which SQLite must hold whole
  }
  st.keptBy_ = kept_;
  return st;
}

bool Database::TableExists(std::string_view name) {
  return ScalarInt("select count(*) from sqlite_master where type='table' and name=? collate nocase", 0,
                   name) > 0;
}

void Database::FlushCache() {
  if (!db_) throw DbError("database is not open");
  const int rc = sqlite3_db_cacheflush(db_);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY) throw DbError(std::string("cache flush: ") + sqlite3_errmsg(db_));
}

long long Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Database::Changes() const { return sqlite3_changes(db_); }
bool Database::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

Transaction::Transaction(Database& db) : db_(db) {
  db_.Exec("BEGIN IMMEDIATE");
  active_ = true;
}

Transaction::~Transaction() {
  if (active_) {
    try {
      db_.Exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::Commit() {
  if (!active_) return;
  db_.Exec("COMMIT");
  active_ = false;
}

void Transaction::Rollback() {
  if (!active_) return;
  active_ = false;
  db_.Exec("ROLLBACK");
}

}  // namespace kovra
