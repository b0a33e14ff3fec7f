#include "daystats/ActionStats.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "engine/LogReader.h"
#include "engine/RunWriter.h"
#include "engine/Visitors.h"

namespace kovra {

void ActionFamily::PageView(LogrcdRow& hit) {
  RunGuarded(*run_, [&] { InsertVisitorRcd(hit); });
}

void ActionFamily::VisitEnd(const FinishedVisit& visit) {
  RunGuarded(*run_, [&] { CountAction(visit); }, kCountFailureText);
}

void VisitorRcdBatch::Add(const std::array<std::string_view, kColumns>& texts, std::uint64_t stamp) {
  std::size_t length = 0;
  for (std::string_view text : texts) length += text.size();
  if (length > UINT32_MAX) throw std::length_error("visitor record: texts too long");
  const std::size_t rows = starts_.size(), start = bytes_.size();
  try {
    // The row's room is made at once, then each text copied in: a row per page view.
    bytes_.resize(start + length);
    ends_.resize(ends_.size() + kColumns);
    char* out = bytes_.data() + start;
    std::uint32_t* end = ends_.data() + rows * kColumns;
    std::uint32_t at = 0;
    for (std::string_view text : texts) {
      if (!text.empty()) std::memcpy(out + at, text.data(), text.size());
      at += static_cast<std::uint32_t>(text.size());
      *end++ = at;
    }
    starts_.push_back(start);
    stamps_.push_back(stamp);
  } catch (...) {
    // The batch stays as it was.
    bytes_.resize(start);
    ends_.resize(rows * kColumns);
    starts_.resize(rows);
    stamps_.resize(rows);
    throw;
  }
}

std::array<std::string_view, VisitorRcdBatch::kColumns> VisitorRcdBatch::Row(std::size_t row) const {
  std::array<std::string_view, kColumns> texts;
  const std::string_view all = std::string_view(bytes_).substr(starts_[row]);
  std::size_t begin = 0;
  for (std::size_t c = 0; c < kColumns; ++c) {
    const std::size_t end = ends_[row * kColumns + c];
    texts[c] = all.substr(begin, end - begin);
    begin = end;
  }
  return texts;
}

template <class Visit>
void VisitorRcdBatch::InStampOrder(std::span<const VisitorRcdBatch* const> batches, Visit&& visit) {
  std::vector<std::size_t> next(batches.size(), 0);
  while (true) {
    std::size_t pick = batches.size();
    for (std::size_t i = 0; i < batches.size(); ++i) {
      if (next[i] >= batches[i]->Rows()) continue;
      if (pick == batches.size() || batches[i]->stamps_[next[i]] < batches[pick]->stamps_[next[pick]]) pick = i;
    }
    if (pick == batches.size()) break;
    visit(*batches[pick], next[pick]);
    ++next[pick];
  }
}

VisitorRcdBatch VisitorRcdBatch::Merge(std::span<const VisitorRcdBatch* const> batches) {
  VisitorRcdBatch out;
  std::size_t bytes = 0, rows = 0;
  for (const VisitorRcdBatch* b : batches) {
    bytes += b->bytes_.size();
    rows += b->Rows();
  }
  out.bytes_.reserve(bytes);
  out.starts_.reserve(rows);
  out.ends_.reserve(rows * kColumns);
  out.stamps_.reserve(rows);
  InStampOrder(batches, [&](const VisitorRcdBatch& b, std::size_t row) { out.Add(b.Row(row), b.stamps_[row]); });
  return out;
}

void VisitorRcdBatch::Write(DaySql& sql) const {
  const VisitorRcdBatch* self[] = {this};
  WriteMerged(sql, self);
}

void VisitorRcdBatch::WriteMerged(DaySql& sql, std::span<const VisitorRcdBatch* const> batches) {
  DaySql::Insert insert = sql.PrepareInsert("dayvisitorrcd", "FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE");
  InStampOrder(batches, [&](const VisitorRcdBatch& b, std::size_t i) {
    const std::array<std::string_view, kColumns> row = b.Row(i);
    sql.InsertRow(insert, row[0], row[1], row[2], row[3], row[4], row[5], row[6]);
  });
  sql.Flush();
}

void ActionFamily::InsertVisitorRcd(const LogrcdRow& hit) {
  if (!hit.hit) return;
  if (!rcdBatch_) rcdBatch_ = std::make_unique<VisitorRcdBatch>();
  const LOGFIELDS& f = *hit.hit;
  const std::string& region = hit.visitor ? hit.visitor->region : f.clientIp;
  rcdBatch_->Add({f.time, f.clientIp, f.uriStem, hit.pageFunc, region, f.referer, f.httpStatus}, NextAddStamp());
  // A share of the day keeps its rows until the shares are put together.
  if (!run_->countingShard && rcdBatch_->Rows() >= VisitorRcdBatch::kRows) FlushHits();
}

void ActionFamily::FlushHits() {
  std::vector<std::unique_ptr<VisitorRcdBatch>> batches = std::move(taken_);
  taken_.clear();
  if (rcdBatch_ && !rcdBatch_->Empty()) batches.push_back(std::move(rcdBatch_));
  rcdBatch_.reset();
  if (batches.empty()) return;
  auto writeAll = [](DaySql& sql, const std::vector<std::unique_ptr<VisitorRcdBatch>>& all) {
    std::vector<const VisitorRcdBatch*> parts;
    for (const auto& b : all) parts.push_back(b.get());
    VisitorRcdBatch::WriteMerged(sql, parts);
  };
  if (run_->writeLine) {
    // The day's line runs them ahead of the families, while the families' rows are made.
    DaySql sql(*run_);
    writeAll(sql, batches);
    return;
  }
  auto write = [writeAll, batches = std::move(batches), centerId = run_->currentCenterId,
                riqi = run_->currentRiqi](Database& db) {
    DaySql sql(db, centerId, riqi);
    writeAll(sql, batches);
  };
  if (run_->writer) {
    run_->writer->Submit([write = std::move(write)](Database& db) {
      // The writer runs the day's rows inside the day's transaction; one that the database
      // ended takes the day with it, and its rows must not stand on their own.
      if (db.InTransaction()) write(db);
    });
  } else {
    if (!run_->db) throw DbError("daily statistics: no database connection");
    write(*run_->db);
  }
}

void ActionFamily::CountAction(const FinishedVisit& visit) {
  if (visit.pathUrls.empty()) return;
  auto [r, added] = actionTally.FindOrAdd(visit.pathUrls);
  if (added) {
    r->APATH = visit.PathNames();
    r->PCOUNT = visit.steps;
  }
  ++r->FSCS;
}

void ActionFamily::LoadActionDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("dayaction");
  while (rows.Step()) {
    const std::string path = StoredText(rows, "PATH");
    auto [r, added] = actionTally.FindOrAdd(path);
    if (added) {
      r->APATH = StoredText(rows, "APATH");
      r->PCOUNT = StoredCount(rows, "PCOUNT");
    }
    r->FSCS += StoredCount(rows, "FSCS");
  }
}

void ActionFamily::WriteActionDay() {
  DaySql sql(*run_);
  sql.DeleteDay("dayaction");
  DaySql::Insert insert = sql.PrepareInsert("dayaction", "PATH,APATH,PCOUNT,FSCS");
  for (const auto& e : actionTally.Walk(WalkOrder::LastToFirst)) {
    const CASDAYREPORT& r = *e.record;
    sql.InsertRow(insert, e.Part(), r.APATH, r.PCOUNT, r.FSCS);
  }
}

DayFamilyRow ActionFamilyRow() {
  DayFamilyRow row;
  row.label = "客户访问行为分析";
  row.create = &Create<ActionFamily>;
  row.loaders = {{&Step<ActionFamily, &ActionFamily::LoadActionDay>}};
  row.write = &Step<ActionFamily, &ActionFamily::WriteActionDay>;
  row.frees = {{&Step<ActionFamily, &ActionFamily::FreeActionTally>, "客户访问行为分析"}};
  return row;
}

void ActionFamily::Absorb(std::span<DayFamily* const> parts) {
  AbsorbTally(*this, &ActionFamily::actionTally, parts,
              [](CASDAYREPORT& into, const CASDAYREPORT& from) { into.FSCS += from.FSCS; });
  TakeRows(parts);
}

namespace {

struct GatheredVisitorRcds final : GatheredRows {
  std::unique_ptr<VisitorRcdBatch> batch;
};

}  // namespace

std::unique_ptr<GatheredRows> ActionFamily::TakeGatheredRows() {
  if (!rcdBatch_ || rcdBatch_->Empty()) return nullptr;
  auto rows = std::make_unique<GatheredVisitorRcds>();
  rows->batch = std::move(rcdBatch_);
  return rows;
}

void ActionFamily::WriteGatheredRows(std::span<std::unique_ptr<GatheredRows>> parts) {
  TakeRows({});
  for (auto& part : parts)
    if (auto* rows = dynamic_cast<GatheredVisitorRcds*>(part.get()); rows && rows->batch)
      taken_.push_back(std::move(rows->batch));
  FlushHits();
}

void ActionFamily::TakeRows(std::span<DayFamily* const> parts) {
  if (rcdBatch_ && !rcdBatch_->Empty()) taken_.push_back(std::move(rcdBatch_));
  rcdBatch_.reset();
  for (DayFamily* part : parts) {
    auto& batch = static_cast<ActionFamily&>(*part).rcdBatch_;
    if (batch && !batch->Empty()) taken_.push_back(std::move(batch));
    batch.reset();
  }
}

}  // namespace kovra
