#include "daystats/DaySql.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "daystats/DaySqlRunner.h"
#include "daystats/DayWriteLine.h"
#include "platform/Text.h"

namespace kovra {

DaySql::DaySql(RunContext& run)
    : db_(RequireDb(run)),
      line_(run.writeLine),
      site_{Trim(run.currentCenterId), 0, run.currentRiqi},
      uncaught_(std::uncaught_exceptions()),
      pending_(line_ ? line_->pending_ : ownPending_) {
  site_.centerNumber = ToInt64(site_.centerId, kNotANumber);
  if (!line_) runner_ = std::make_unique<Runner>(db_, site_, &run.lostRows);
}

DaySql::DaySql(Database& db, std::string_view centerId, std::string riqi)
    : db_(db),
      line_(nullptr),
      site_{Trim(centerId), 0, std::move(riqi)},
      uncaught_(std::uncaught_exceptions()),
      pending_(ownPending_) {
  site_.centerNumber = ToInt64(site_.centerId, kNotANumber);
  runner_ = std::make_unique<Runner>(db_, site_, nullptr);
}

DaySql::~DaySql() noexcept(false) {
  if (std::uncaught_exceptions() != uncaught_) {
    if (line_) {
      // The family fails and its savepoint undoes what went ahead; its waiting rows go.
      for (auto& insert : pending_) insert->waiting.Clear();
      return;
    }
    // Leaving by an exception: the writer failed and its waiting rows are not wanted; rows
    // sent ahead are written, as they would have been in place.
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

void DaySql::RowTexts::Grow(std::size_t more) {
  const std::size_t capacity = std::max({capacity_ * 2, size_ + more, std::size_t{256}});
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

DaySql::PendingRows& DaySql::Pending(const Insert& insert, int columns) {
  if (last_ && last_->sql == insert.sql) return *last_;
  for (auto& rows : pending_) {
    if (rows->sql == insert.sql) return *(last_ = rows.get());
  }
  auto rows = std::make_unique<PendingRows>();
  rows->sql = insert.sql;
  rows->columns = columns;
  pending_.push_back(std::move(rows));
  return *(last_ = pending_.back().get());
}

void DaySql::Send(PendingRows& insert) {
  if (line_) {
    Sender& line = *line_->thread_;
    Rows rows = line.Spare();
    std::swap(rows, insert.waiting);
    line.PushRows(insert, std::move(rows));
    return;
  }
  // A thread is worth its start for many rows only; a day table of a few rows is written in
  // place.
  if (!sender_ && insert.waiting.count == kRowsPerSend) sender_ = std::make_unique<Sender>(*runner_, kSenderJobs);
  if (sender_) {
    Rows rows = sender_->Spare();
    std::swap(rows, insert.waiting);
    sender_->PushRows(insert, std::move(rows));
    return;
  }
  // The rows leave the queue whatever happens: a failed statement is not run twice.
  struct Clear {
    Rows& rows;
    ~Clear() { rows.Clear(); }
  } clear{insert.waiting};
  runner_->WriteRows(insert, insert.waiting);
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
  Sender* sender = line_ ? line_->thread_.get() : sender_.get();
  if (!sender) return;
  if (std::exception_ptr failure = sender->Wait()) {
    failed_ = true;
    std::rethrow_exception(failure);
  }
}

void DaySql::Flush() {
  for (auto& insert : pending_)
    if (insert->waiting.count > 0) Send(*insert);
  if (!line_) Drain();
}

Database& DaySql::Db() {
  Flush();
  Drain();
  return db_;
}

int DaySql::LostRows() const { return line_ ? line_->runner_->Lost() : runner_->Lost(); }

Statement DaySql::SelectDay(std::string_view table, std::string_view extraCondition) {
  Flush();
  Drain();
  std::string sql = "select * from ";
  sql.append(table).append(" where centerid=? and riqi=?");
  if (!extraCondition.empty()) sql.append(" ").append(extraCondition);
  Statement st = db_.Prepare(sql);
  BindSiteDay(st, site_.centerId, site_.centerNumber, site_.riqi);
  return st;
}

void DaySql::DeleteDay(std::string_view table) { RunDelete(table, {}, Rows{}); }

void DaySql::RunDelete(std::string_view table, std::string_view extraCondition, Rows parameters) {
  Flush();
  std::string sql = "delete from ";
  sql.append(table).append(" where centerid=? and riqi=?");
  if (!extraCondition.empty()) sql.append(" ").append(extraCondition);
  if (line_) {
    line_->thread_->PushStatement(std::move(sql), std::move(parameters));
    return;
  }
  runner_->RunStatement(sql, parameters);
}

DaySql::Insert DaySql::PrepareInsert(std::string_view table, std::string_view columns) {
  // "or fail": a refused row stops the statement and keeps the rows before it, so a statement
  // needs no journal of its own inside the family's savepoint; with one, SQLite walks the
  // savepoint's journal at the end of every statement. The site and day are ?1 and ?2 of
  // every row, bound once.
  Insert insert;
  std::string& sql = insert.sql;
  sql = "insert or fail into ";
  sql.append(table).append("(CENTERID,RIQI,").append(columns).append(") values (?1,?2");
  const auto count = std::count(columns.begin(), columns.end(), ',') + 1;
  for (long i = 0; i < count; ++i) sql.append(",?");
  sql.append(")");
  insert.rows = {this, &Pending(insert, static_cast<int>(count))};
  return insert;
}

}  // namespace kovra
