#pragma once
// A thin layer over SQLite in place of the old connection and query objects.
// Values enter statements only through bound parameters. Column getters take the
// column name without regard to case; NULL reads as "" for text and 0 for numbers.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kovra {

// Prepared statements of a connection kept for the next statement of the same text.
struct KeptStatements;

class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
  // SQLite's extended result code of a failed step; 0 when the failure came from elsewhere.
  int Code() const { return code_; }
  // The database refused the values of the row (a constraint, a trigger, a value of the
  // wrong kind or size), as opposed to a statement or database that cannot work at all.
  bool RefusedRow() const;
  // The refusal came from a constraint (or a trigger), which an "or fail" statement obeys by
  // stopping at the row; a value of the wrong kind or size aborts it whatever it says.
  bool RefusedByConstraint() const;

 private:
  int code_ = 0;
};

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1 ("?" in the SQL text).
  Statement& Bind(int index, long long value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<long long>(value)); }
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view value);
  Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
  Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
  // Binds the text without copying it: it must stay unchanged until the statement has run
  // (Run) or is reset. For rows that are bound and run at once, many times over.
  Statement& BindInPlace(int index, std::string_view value);
  Statement& BindNull(int index);
  // A value of rows kept by the thousand: sixteen bytes, a text as its bytes' place in a
  // buffer that the rows share.
  struct RowValue {
    enum Kind : unsigned char { kInt, kReal, kText };
    union {
      long long number;
      double real;
      struct {
        std::uint32_t begin;  // the text's bytes in the rows' buffer
        std::uint32_t end;
      } text;
    };
    Kind kind;
  };
  // Binds the values to the parameters from `first` on, texts in place (as BindInPlace) from
  // `texts`. For statements of many rows: one call a row instead of one a value.
  Statement& BindRow(int first, const RowValue* values, int count, const char* texts);
  // Binds the values to parameters 1..n in order.
  template <typename... A>
  Statement& BindAll(const A&... values) {
    int i = 0;
    (Bind(++i, values), ...);
    return *this;
  }

  // Advances to the next row: true while there is one. Throws DbError on failure.
  bool Step();
  // Runs a statement that returns no rows (or ignores them).
  void Run();
  // Ready to run again with new bindings (bindings are cleared).
  void Reset();
  // Ready to run again, keeping the bindings: for a caller that binds every parameter anew.
  void Rewind();

  int ColumnCount() const;
  std::string ColumnName(int i) const;
  // Index of the column by name, case-insensitive; -1 when absent.
  int ColumnIndex(std::string_view name) const;

  std::string Text(int i) const;
  long long Int(int i) const;
  double Real(int i) const;
  bool IsNull(int i) const;
  // The text without a copy, valid until the next Step; "" for NULL.
  std::string_view TextView(int i) const;
  // Whether the value is a number (INTEGER or REAL) rather than a text, a blob or NULL.
  bool IsNumber(int i) const;
  // One value of the current row as Values reads it.
  struct Value {
    enum Kind { Null, Number, Text } kind = Null;  // a blob counts as a text
    double number = 0;      // a number's value; 0 otherwise
    std::string_view text;  // a text's bytes, valid until the next Step; "" otherwise
  };
  // The first `count` values of the current row. On a connection that any thread may use,
  // every getter above takes the connection's lock; this takes it once for the row.
  void Values(Value* out, int count) const;
  // By column name; a missing column throws DbError.
  std::string Text(std::string_view name) const { return Text(Require(name)); }
  long long Int(std::string_view name) const { return Int(Require(name)); }
  double Real(std::string_view name) const { return Real(Require(name)); }
  bool IsNull(std::string_view name) const { return IsNull(Require(name)); }
  std::string_view TextView(std::string_view name) const { return TextView(Require(name)); }
  std::string Text(const char* name) const { return Text(std::string_view(name)); }
  std::string_view TextView(const char* name) const { return TextView(std::string_view(name)); }
  long long Int(const char* name) const { return Int(std::string_view(name)); }
  double Real(const char* name) const { return Real(std::string_view(name)); }

  bool Valid() const { return stmt_ != nullptr; }
  // The statement's SQL text as prepared; "" when there is none.
  const char* Sql() const;

 private:
  friend class Database;
  int Require(std::string_view name) const;
  void Check(int rc, const char* what) const;
  // Finalizes the statement, or hands it back (reset, no bindings) to the connection's kept
  // statements when it came from them.
  void Release() noexcept;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool hasRow_ = false;
  std::shared_ptr<KeptStatements> keptBy_;  // set for a statement of PrepareKept
  // Columns found by name, as asked (a few, each read row after row in the same order), and
  // where the next lookup starts. Forgotten when a run starts or the statement is handed back.
  struct FoundColumn {
    std::string name;
    int index;
  };
  mutable std::vector<FoundColumn> found_;
  mutable std::size_t nextFound_ = 0;
};

// The stop of the work that a connection does, for its waits on another program's lock: once
// stopped, a statement that meets the lock fails at once (SQLITE_BUSY) instead of waiting out
// the busy time-out, and one that waits gives up as soon as the stop comes.
class LockWaitStop {
 public:
  void Stop();
  // Ready for the next piece of work.
  void Reset();
  bool Stopped() const;
  // Waits until the time is over or the stop comes; false when stopped.
  bool WaitFor(std::chrono::milliseconds time);

 private:
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
};

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Who may use the connection: any thread at any time, or one thread at a time (no locking
  // inside SQLite; the caller keeps the connection to one thread while it runs).
  enum class Threading { Shared, OneThreadAtATime };

  // Opens the file (WAL mode, busy timeout). With create=false a missing file is an error.
  // newPageSize (bytes, a power of two from 512 to 65536) is the page size of a file that
  // holds no table yet; a database that has pages keeps its own. 0 leaves SQLite's default.
  void Open(const std::string& path, bool create = false, Threading threading = Threading::Shared,
            int newPageSize = 0);
  // Settings for a connection that writes many rows in long transactions: a page cache of
  // cacheMegabytes. Durability stays as Open sets it.
  void TuneForBulkWrites(int cacheMegabytes);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  // The file could be opened for reading only (SQLite falls back to that silently).
  bool ReadOnly() const;
  // How long a statement waits for another connection's lock before it fails with
  // SQLITE_BUSY; Open sets 30 seconds.
  void SetBusyTimeout(int milliseconds);
  int BusyTimeout() const { return busyTimeoutMs_; }
  // Waits for another connection's lock end early when the stop comes (see LockWaitStop),
  // which must outlive the connection. The busy time-out stays as it is.
  void StopLockWaitsWith(LockWaitStop* stop);
  const std::string& Path() const { return path_; }

  // Runs SQL text without parameters (may hold several statements).
  void Exec(std::string_view sql);
  Statement Prepare(std::string_view sql);
  // The same, for a text prepared again and again (the inserts of every day of a run): a
  // statement of the text that was used before and let go is taken again instead of being
  // parsed anew. The statement must be let go on the thread that uses the connection.
  Statement PrepareKept(const std::string& sql);
  // Convenience: prepare, bind, run.
  template <typename... A>
  void Run(std::string_view sql, const A&... values) {
    Statement st = Prepare(sql);
    st.BindAll(values...);
    st.Run();
  }
  // First column of the first row as an integer (fallback when there is no row or it is NULL).
  template <typename... A>
  long long ScalarInt(std::string_view sql, long long fallback, const A&... values) {
    Statement st = Prepare(sql);
    st.BindAll(values...);
    if (!st.Step() || st.IsNull(0)) return fallback;
    return st.Int(0);
  }
  bool TableExists(std::string_view name);

  // Writes the pages that the open transaction changed so far out of the page cache (into
  // the write-ahead log); the transaction stays open.
  void FlushCache();

  long long LastInsertId() const;
  int Changes() const;
  bool InTransaction() const;

  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
  std::shared_ptr<KeptStatements> kept_;
  int busyTimeoutMs_ = 0;
  LockWaitStop* lockWaitStop_ = nullptr;
  static int WaitForLock(void* self, int count);
};

// One transaction; rolled back on destruction unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();
  void Rollback();
  bool Active() const { return active_; }

 private:
  Database& db_;
  bool active_ = false;
};

}  // namespace kovra
