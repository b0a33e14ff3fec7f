#include "daystats/ActionStats.h"

#include "engine/LogReader.h"
#include "engine/RunWriter.h"
#include "engine/Visitors.h"

namespace kovra {

void ActionFamily::PageView(LogrcdRow& hit) {
  RunGuarded(*run_, [&] { InsertVisitorRcd(hit); });
}

void ActionFamily::VisitEnd(const FinishedVisit& visit) {
  RunGuarded(*run_, [&] { CountAction(visit.pathUrls, visit.pathNames, visit.steps); }, kCountFailureText);
}

void VisitorRcdBatch::Add(const std::array<std::string_view, kColumns>& texts) {
  for (std::string_view text : texts) {
    bytes_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  }
}

void VisitorRcdBatch::Write(DaySql& sql) const {
  Statement insert = sql.PrepareInsert("dayvisitorrcd", "FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE");
  std::array<std::string_view, kColumns> row;
  std::size_t begin = 0;
  for (std::size_t i = 0; i + kColumns <= ends_.size(); i += kColumns) {
    for (std::size_t c = 0; c < kColumns; ++c) {
      row[c] = std::string_view(bytes_).substr(begin, ends_[i + c] - begin);
      begin = ends_[i + c];
    }
    try {
      sql.InsertRow(insert, row[0], row[1], row[2], row[3], row[4], row[5], row[6]);
    } catch (const DbError&) {
      // that row is lost; the rest of the day is written
    }
  }
}

void ActionFamily::InsertVisitorRcd(const LogrcdRow& hit) {
  if (!hit.hit) return;
  if (!rcdBatch_) rcdBatch_ = std::make_unique<VisitorRcdBatch>();
  const LOGFIELDS& f = *hit.hit;
  const std::string& region = hit.visitor ? hit.visitor->region : f.clientIp;
  rcdBatch_->Add({f.time, f.clientIp, f.uriStem, hit.pageFunc, region, f.referer, f.httpStatus});
  if (rcdBatch_->Rows() >= VisitorRcdBatch::kRows) FlushHits();
}

void ActionFamily::FlushHits() {
  if (!rcdBatch_ || rcdBatch_->Empty()) return;
  auto write = [batch = std::move(rcdBatch_), centerId = run_->currentCenterId,
                riqi = run_->currentRiqi](Database& db) {
    DaySql sql(db, centerId, riqi);
    batch->Write(sql);
  };
  if (run_->writer) {
    run_->writer->Submit(std::move(write));
  } else {
    if (!run_->db) throw DbError("daily statistics: no database connection");
    write(*run_->db);
  }
}

void ActionFamily::CountAction(const std::string& path, const std::string& names, int steps) {
  if (path.empty()) return;
  auto [r, added] = actionTally.FindOrAdd(path);
  if (added) {
    r->PATH = path;
    r->APATH = names;
    r->PCOUNT = steps;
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
      r->PATH = path;
      r->APATH = StoredText(rows, "APATH");
      r->PCOUNT = StoredCount(rows, "PCOUNT");
    }
    r->FSCS += StoredCount(rows, "FSCS");
  }
}

void ActionFamily::WriteActionDay() {
  DaySql sql(*run_);
  sql.DeleteDay("dayaction");
  Statement insert = sql.PrepareInsert("dayaction", "PATH,APATH,PCOUNT,FSCS");
  for (const auto& e : actionTally.Walk(WalkOrder::LastToFirst)) {
    const CASDAYREPORT& r = *e.record;
    sql.InsertRow(insert, r.PATH, r.APATH, r.PCOUNT, r.FSCS);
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

}  // namespace kovra
