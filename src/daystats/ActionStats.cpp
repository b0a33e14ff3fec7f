#include "daystats/ActionStats.h"

#include "engine/LogReader.h"
#include "engine/Visitors.h"

namespace kovra {

void ActionFamily::PageView(LogrcdRow& hit) {
  RunGuarded(*run_, [&] { InsertVisitorRcd(hit); });
}

void ActionFamily::VisitEnd(const FinishedVisit& visit) {
  RunGuarded(*run_, [&] { CountAction(visit.pathUrls, visit.pathNames, visit.steps); }, kCountFailureText);
}

void ActionFamily::InsertVisitorRcd(const LogrcdRow& hit) {
  if (!hit.hit) return;
  if (!rcdSql_ || rcdSql_->Riqi() != run_->currentRiqi) {
    rcdInsert_ = Statement();
    rcdSql_.reset();
    rcdSql_.emplace(*run_);
    rcdInsert_ = rcdSql_->PrepareInsert("dayvisitorrcd", "FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE");
  }
  const LOGFIELDS& f = *hit.hit;
  const std::string& region = hit.visitor ? hit.visitor->region : f.clientIp;
  rcdSql_->InsertRow(rcdInsert_, f.time, f.clientIp, f.uriStem, hit.pageFunc, region, f.referer, f.httpStatus);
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
