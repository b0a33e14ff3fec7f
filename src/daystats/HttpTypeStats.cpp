/*
 * Counts the day's hits per status text and keeps the sums in one table. Each hit goes through
 * CountHttpType, which tries the record counted last, then the one remembered for the code's
 * number, then the tally itself. Loading must come before the write, which deletes the day's rows
 * and inserts only what the tally holds.
 */
#include "daystats/HttpTypeStats.h"

#include "engine/Visitors.h"
#include "platform/Text.h"

namespace kovra {

void HttpTypeFamily::HttpStatus(const std::string& status) {
  if (On(59)) RunGuarded(*run_, [&] { CountHttpType(status); }, kCountFailureText);
}

void HttpTypeFamily::CountHttpType(const std::string& status) {
  // The pointer may only be followed while the tally's generation is unchanged, so that test
  // stands before the text comparison.
  if (last_ && lastGeneration_ == httpTypeTally.Generation() && last_->CODE == status) {
    ++last_->PAGEVIEW;
    return;
  }
  const int code = ToInt(status);
  if (code <= 0) return;
  // Every hit counts here, over a handful of codes: a code's record is looked up once.
  HTTPTYPEREPORT* r = byCode_.Known(httpTypeTally.Generation(), code);
  // The number alone does not decide: a text such as 0404 may read as 404 yet differ from the
  // record's CODE, and then the tally is asked by text.
  if (!r || r->CODE != status) {
    auto [found, added] = httpTypeTally.FindOrAdd(status);
    if (added) found->CODE = status;
    r = found;
    if (r->CODE == status) byCode_.Remember(code, r);
  }
  ++r->PAGEVIEW;
  if (r->CODE == status) {
    last_ = r;
    lastGeneration_ = httpTypeTally.Generation();
  }
}

void HttpTypeFamily::LoadHttpTypeDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("dayhttptype");
  while (rows.Step()) {
    const std::string code = StoredText(rows, "CODE");
    auto [r, added] = httpTypeTally.FindOrAdd(code);
    if (added) r->CODE = code;
    // Adds to what is there: 5 counted hits and 7 stored ones give 12.
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void HttpTypeFamily::WriteHttpTypeDay() {
  DaySql sql(*run_);
  sql.DeleteDay("dayhttptype");
  DaySql::Insert insert = sql.PrepareInsert("dayhttptype", "CODE,PAGEVIEW");
  for (const auto& e : httpTypeTally.Walk(WalkOrder::LastToFirst)) sql.InsertRow(insert, e.record->CODE, e.record->PAGEVIEW);
}

DayFamilyRow HttpTypeFamilyRow() {
  DayFamilyRow row;
  row.label = "访问状态分析";
  row.switchByte = 59;
  row.create = &Create<HttpTypeFamily>;
  row.loaders = {{&Step<HttpTypeFamily, &HttpTypeFamily::LoadHttpTypeDay>}};
  row.write = &Step<HttpTypeFamily, &HttpTypeFamily::WriteHttpTypeDay>;
  row.frees = {{&Step<HttpTypeFamily, &HttpTypeFamily::FreeHttpTypeTally>, "访问状态分析"}};
  return row;
}

void HttpTypeFamily::Absorb(std::span<DayFamily* const> parts) {
  AbsorbTally(*this, &HttpTypeFamily::httpTypeTally, parts,
              [](HTTPTYPEREPORT& into, const HTTPTYPEREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
}

}  // namespace kovra
