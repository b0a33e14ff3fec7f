#include "daystats/DayFamily.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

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

DaySql::~DaySql() noexcept(false) {
  // Leaving by an exception: the writer failed and its rows are not wanted.
  if (std::uncaught_exceptions() == uncaught_) Flush();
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

void DaySql::PendingRows::Add(std::string_view v) {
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

void DaySql::BindRow(Statement& st, int first, const PendingRows& rows, int row) {
  BindSiteDay(st, true, first);
  const std::size_t base = static_cast<std::size_t>(row) * rows.columns;
  for (int c = 0; c < rows.columns; ++c) {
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

void DaySql::WriteRows(PendingRows& rows) {
  if (rows.rows == 0) return;
  // The rows leave the queue whatever happens: a failed statement is not run twice.
  struct Clear {
    PendingRows& rows;
    ~Clear() {
      rows.rows = 0;
      rows.values.clear();
      rows.texts.clear();
    }
  } clear{rows};
  const bool inTransaction = db_.InTransaction();
  if (rows.rows < kRowsPerStatement) {
    WriteOneByOne(rows, 0, inTransaction);
    return;
  }
  if (!rows.many.Valid()) {
    // "insert or fail into T(...) values (?,...)" repeated to many rows.
    const std::size_t tuple = rows.sql.rfind('(');
    std::string sql = rows.sql;
    for (int i = 1; i < kRowsPerStatement; ++i) sql.append(",").append(rows.sql, tuple, std::string::npos);
    rows.many = db_.Prepare(sql);
  }
  const int perRow = rows.columns + 2;
  rows.many.Rewind();
  for (int row = 0; row < kRowsPerStatement; ++row) BindRow(rows.many, 1 + row * perRow, rows, row);
  try {
    rows.many.Run();
    return;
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
  WriteOneByOne(rows, kept, inTransaction);
}

void DaySql::WriteOneByOne(PendingRows& rows, int first, bool inTransaction) {
  if (!rows.one.Valid()) rows.one = db_.Prepare(rows.sql);
  for (int row = first; row < rows.rows; ++row) {
    rows.one.Rewind();
    BindRow(rows.one, 1, rows, row);
    try {
      rows.one.Run();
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
  for (auto& rows : pending_) WriteRows(*rows);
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
