#pragma once
// The day's SQL of the report families: site and day bound as parameters, statements
// prepared once per table and day, inserted rows written many to a statement.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Database.h"

namespace kovra {

class RunContext;
class DayWriteLine;

// The SQL of one site and day. Table names are the families' own constants; every value is
// bound. Loaders and writers throw DbError on failure and the driver decides what it costs.
//
// Inserted rows are written several to a statement: one statement keeps its place in the
// table and its index, where a statement a row seeks both again for every row. Rows wait in
// order per insert text and are written before any other statement of this object runs,
// when Flush() is called, and when the object goes out of scope without an exception on the
// way (a writer that fails leaves its waiting rows unwritten; its savepoint undoes the rest).
//
// Full statements of rows go to a thread of this object's own, which runs them in the order
// they were made while the caller goes on walking its tallies and making the next rows; the
// caller's thread touches the connection only once that thread has run everything sent
// (before any other statement, at Flush() and at the end). A failure of a statement sent
// ahead is thrown there, and nothing sent after it runs: the database is left as if the
// failure had been thrown where the row was inserted.
//
// While the driver writes a day's families (RunContext::writeLine is set), the object runs
// nothing itself: its deletes and rows go to the day's line in their order, and a failure
// there costs the family being written (see DayWriteLine). SelectDay and Db() still wait
// until the line has run everything, and then use the connection on the caller's thread.
//
// A row that the database refuses (DbError::RefusedRow) costs that row only: when a
// statement of several rows is refused, the rows it did not keep are inserted one by one and
// the refused ones are counted (for a run's writer in RunContext::lostRows, so the driver
// reports the family once). Any other failure throws, and so does a refusal after which the
// database ended the transaction the rows were written in.
class DaySql {
  struct PendingRows;
  struct PendingRowsRef {
    const DaySql* owner = nullptr;
    PendingRows* rows = nullptr;
  };

 public:
  // An insert of CENTERID, RIQI and a table's columns, as InsertRow takes it; the statements
  // are prepared where they run.
  struct Insert {
    std::string sql;  // the one-row text
    // Where its rows wait, in the object that prepared it: found once, not per row.
    PendingRowsRef rows;
  };

  // Refused rows are counted in run.lostRows.
  explicit DaySql(RunContext& run);
  // The SQL of a site and day given as they stand, for a writer that outlives the run's day.
  DaySql(Database& db, std::string_view centerId, std::string riqi);
  ~DaySql() noexcept(false);
  DaySql(const DaySql&) = delete;
  DaySql& operator=(const DaySql&) = delete;

  // "select * from T where centerid=? and riqi=?" followed by the extra condition.
  Statement SelectDay(std::string_view table, std::string_view extraCondition = {});
  // Deletes the site's rows of the day from the table.
  void DeleteDay(std::string_view table);
  // Deletes the site's rows of the day that also meet the extra condition, whose one
  // parameter is bound to the value ("and columnid=?").
  template <typename V>
  void DeleteDay(std::string_view table, std::string_view extraCondition, const V& value) {
    Rows parameters;
    parameters.Add(value);
    parameters.count = 1;
    RunDelete(table, extraCondition, std::move(parameters));
  }
  // An insert of CENTERID, RIQI and the columns ("A,B,C"), for many rows.
  Insert PrepareInsert(std::string_view table, std::string_view columns);

  // Inserts one row: the site and day, then the values in column order. The values are
  // copied; the row is written with the next rows of the same insert.
  template <typename... V>
  void InsertRow(const Insert& insert, const V&... values) {
    PendingRows& rows = insert.rows.owner == this && insert.rows.rows->columns == static_cast<int>(sizeof...(V))
                            ? *insert.rows.rows
                            : Pending(insert, static_cast<int>(sizeof...(V)));
    (rows.waiting.Add(values), ...);
    if (++rows.waiting.count == kRowsPerSend) Send(rows);
  }
  // Writes every waiting row and waits until every row sent ahead is written. On a day's
  // line it hands them over and does not wait.
  void Flush();

  // The connection, once every row sent ahead is written.
  Database& Db();
  const std::string& Riqi() const { return site_.riqi; }
  // Rows the database refused so far (of the rows written: call Flush() first).
  int LostRows() const;

 private:
  friend class DayWriteLine;
  static constexpr int kRowsPerStatement = 64;
  // Rows handed to the sending thread at once: a hand-over costs a wake-up, which several
  // statements carry better than one.
  static constexpr int kRowsPerSend = 4 * kRowsPerStatement;

  // Sixteen bytes: rows of a day hold millions of values. A text's bytes are in Rows::texts.
  using Value = Statement::RowValue;
  // The bytes of the rows' texts end to end. A day's rows append millions of texts, most of
  // them a few bytes long: those are copied in place, not through a call of the library.
  class RowTexts {
   public:
    RowTexts() = default;
    RowTexts(RowTexts&& other) noexcept
        : bytes_(std::move(other.bytes_)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    RowTexts& operator=(RowTexts&& other) noexcept {
      bytes_ = std::move(other.bytes_);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
      return *this;
    }
    // Never null, so that an empty text stays a text and not a NULL.
    const char* data() const { return bytes_ ? bytes_.get() : ""; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    void clear() { size_ = 0; }
    void append(std::string_view v) {
      const std::size_t n = v.size();
      if (capacity_ - size_ < n) Grow(n);
      char* out = bytes_.get() + size_;
      const char* in = v.data();
      if (n >= 8 && n <= 16) {
        // Two words that overlap in the middle.
        std::uint64_t head, tail;
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + n - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
      } else if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
      } else {
        std::memcpy(out, in, n);
      }
      size_ += n;
    }

   private:
    void Grow(std::size_t more);
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };
  // Rows of one insert text, in order.
  struct Rows {
    int count = 0;
    std::vector<Value> values;
    RowTexts texts;

    void Add(int v) { AddNumber(v); }
    void Add(long long v) { AddNumber(v); }
    void Add(std::uint64_t v) { AddNumber(static_cast<long long>(v)); }
    void Add(double v) {
      Value& x = values.emplace_back();
      x.kind = Value::kReal;
      x.real = v;
    }
    void Add(std::string_view v) {
      Value& x = values.emplace_back();
      x.kind = Value::kText;
      x.text.begin = static_cast<std::uint32_t>(texts.size());
      texts.append(v);
      x.text.end = static_cast<std::uint32_t>(texts.size());
    }
    void Add(const std::string& v) { Add(std::string_view(v)); }
    void Add(const char* v) { Add(std::string_view(v)); }
    void AddNumber(long long v) {
      Value& x = values.emplace_back();
      x.kind = Value::kInt;
      x.number = v;
    }
    void Clear() {
      count = 0;
      values.clear();
      texts.clear();
    }
  };
  // One insert text: the rows that wait for it (the caller's) and its statements (the
  // thread's that runs them).
  struct PendingRows {
    std::string sql;   // the one-row insert
    int columns = 0;   // values of a row after the site and day
    Rows waiting;
    Statement many;    // kRowsPerStatement rows, prepared on first use
    Statement one;     // what is left at a flush
  };
  // The site and day every statement binds first.
  struct SiteDay {
    std::string centerId;
    long long centerNumber;  // kNotANumber when the site id is no number
    std::string riqi;
  };
  // Runs the statements of a site and day on a connection: rows of inserts and deletes.
  class Runner;
  // A thread that runs statements in the order they came.
  class Sender;

  PendingRows& Pending(const Insert& insert, int columns);
  // Hands the insert's waiting rows to the sending thread (written here when there is none).
  void Send(PendingRows& insert);
  // At an exception: the waiting rows that make full statements are written (as they were
  // when they were sent one statement at a time), the rest are dropped.
  void SendFullStatements();
  // Waits until the sending thread has written every row sent; throws its failure.
  void Drain();
  void RunDelete(std::string_view table, std::string_view extraCondition, Rows parameters);

  Database& db_;
  DayWriteLine* line_;  // the day's line, or none: this object runs its own statements
  SiteDay site_;
  int uncaught_;        // exceptions in flight when this object was made
  std::unique_ptr<Runner> runner_;  // without a line
  std::vector<std::unique_ptr<PendingRows>> ownPending_;
  std::vector<std::unique_ptr<PendingRows>>& pending_;  // the line's or this object's own
  PendingRows* last_ = nullptr;  // the insert of the last row, looked at first
  std::unique_ptr<Sender> sender_;  // started with the first full statement
  bool failed_ = false;             // a failure of a statement sent ahead was thrown
};

}  // namespace kovra
