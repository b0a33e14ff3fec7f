/*
 * Counts error hits in three tallies: by status code, by code and hour, and by code and region.
 * The three ErrorHit entry points check the switches and pass the hit to the matching Count method
 * under a guard. The Load methods add stored rows to the same tallies. WriteErrorDay walks the
 * codes and writes each with its hours and regions, so a child record reaches the database only if
 * its code has a record in errorTally.
 */
#include "daystats/ErrorStats.h"

#include "engine/LogReader.h"
#include "engine/Visitors.h"

namespace kovra {

// Error hits are counted only with the family on; its children need their own byte as well.
void ErrorFamily::ErrorHit(LogrcdRow& hit) {
  // Byte 25 alone decides here; the hour and region counts are separate calls with their own
  // bytes, so a failure in one leaves the others' counting apart.
  if (On(25)) RunGuarded(*run_, [&] { CountError(hit); }, kCountFailureText);
}

void ErrorFamily::ErrorHitTime(LogrcdRow& hit) {
  if (On(25) && On(27)) RunGuarded(*run_, [&] { CountErrorTime(hit); }, kTimeFailureText);
}

void ErrorFamily::ErrorHitRegion(LogrcdRow& hit, const std::string& region, const std::string& province,
                                 const std::string& country) {
  if (On(25) && On(28))
    RunGuarded(*run_, [&] { CountErrorRegion(hit, region, province, country); }, kRegionFailureText);
}

void ErrorFamily::CountError(const LogrcdRow& hit) {
  // A row without parsed hit fields has no status code to count under.
  if (!hit.hit) return;
  const std::string& code = hit.hit->httpStatus;
  auto [r, added] = errorTally.FindOrAdd(code);
  if (added) {
    r->ERRORID = code;
    // The description comes from the first hit with this code; later hits only raise the count,
    // even if their text differs.
    r->ERRORDESC = hit.statusDesc;
  }
  ++r->PAGEVIEW;
}

void ErrorFamily::CountErrorTime(const LogrcdRow& hit) {
  if (!hit.hit) return;
  const std::string& code = hit.hit->httpStatus;
  // Code and hour together form the key: 404 at hour 9 and 404 at hour 10 are two records, while
  // two 404 hits within hour 9 share one with PAGEVIEW 2.
  auto [r, added] = errorTimeTally.FindOrAdd(code, NumberKey(hit.hit->hour));
  if (added) {
    r->ERRORID = code;
    r->PERIOD = hit.hit->hour;
  }
  ++r->PAGEVIEW;
}

void ErrorFamily::CountErrorRegion(const LogrcdRow& hit, const std::string& region, const std::string& province,
                                   const std::string& country) {
  if (!hit.hit) return;
  const std::string& code = hit.hit->httpStatus;
  // Province and country are not part of the key, so they stay as the first hit of this code and
  // region gave them.
  auto [r, added] = errorRegionTally.FindOrAdd(code, region);
  if (added) {
    r->ERRORID = code;
    r->REGION = region;
    r->PROVINCE = province;
    r->COUNTRY = country;
  }
  ++r->PAGEVIEW;
}

void ErrorFamily::LoadErrorDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("dayerror");
  while (rows.Step()) {
    const std::string code = StoredText(rows, "ERRORID");
    // A code already in the tally keeps its description and gains the stored count; the stored
    // description is used only for a code not seen yet.
    auto [r, added] = errorTally.FindOrAdd(code);
    if (added) {
      r->ERRORID = code;
      r->ERRORDESC = StoredText(rows, "ERRORDESC");
    }
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void ErrorFamily::LoadErrorTimeDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("dayerrortime");
  while (rows.Step()) {
    const std::string code = StoredText(rows, "ERRORID");
    const int hour = StoredCount(rows, "PERIOD");
    // The hour is turned into the same NumberKey as in CountErrorTime. A differently built key
    // would split one hour into two records.
    auto [r, added] = errorTimeTally.FindOrAdd(code, NumberKey(hour));
    if (added) {
      r->ERRORID = code;
      r->PERIOD = hour;
    }
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void ErrorFamily::LoadErrorRegionDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("dayerrorregion");
  while (rows.Step()) {
    const std::string code = StoredText(rows, "ERRORID");
    const std::string region = StoredText(rows, "REGION");
    // Province and country are read from the row only when the record is new, since an existing
    // one keeps its own.
    auto [r, added] = errorRegionTally.FindOrAdd(code, region);
    if (added) {
      r->ERRORID = code;
      r->REGION = region;
      r->PROVINCE = StoredText(rows, "PROVINCE");
      r->COUNTRY = StoredText(rows, "COUNTRY");
    }
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void ErrorFamily::WriteErrorDay() {
  DaySql sql(*run_);
  // All three tables are cleared whatever bytes 27 and 28 say, so with a child byte off the day is
  // left without rows in that child table.
  sql.DeleteDay("dayerror");
  sql.DeleteDay("dayerrortime");
  sql.DeleteDay("dayerrorregion");
  DaySql::Insert insert = sql.PrepareInsert("dayerror", "ERRORID,ERRORDESC,PAGEVIEW");
  DaySql::Insert insertTime = sql.PrepareInsert("dayerrortime", "ERRORID,PERIOD,PAGEVIEW");
  DaySql::Insert insertRegion = sql.PrepareInsert("dayerrorregion", "ERRORID,REGION,PROVINCE,COUNTRY,PAGEVIEW");
  const bool hours = On(27);
  const bool regions = On(28);
  // The children are grouped by their code once, before the walk, so each code finds its own
  // without a search through the whole tally.
  ChildGroups<ERRORTIMEDAYREPORT, 2> timeChildren(errorTimeTally, WalkOrder::LastToFirst);
  ChildGroups<ERRORREGIONDAYREPORT, 2> regionChildren(errorRegionTally, WalkOrder::LastToFirst);
  for (const auto& e : errorTally.Walk(WalkOrder::LastToFirst)) {
    const ERRORDAYREPORT& r = *e.record;
    // e.Part() is the code's key part, under which the groups hold its children. A code without
    // children yields no rows here.
    if (hours)
      for (const auto& c : timeChildren.Of(e.Part()))
        sql.InsertRow(insertTime, r.ERRORID, c.record->PERIOD, c.record->PAGEVIEW);
    if (regions)
      for (const auto& c : regionChildren.Of(e.Part())) {
        const ERRORREGIONDAYREPORT& cr = *c.record;
        sql.InsertRow(insertRegion, r.ERRORID, cr.REGION, cr.PROVINCE, cr.COUNTRY, cr.PAGEVIEW);
      }
    // Written for each code even with both child bytes off.
    sql.InsertRow(insert, r.ERRORID, r.ERRORDESC, r.PAGEVIEW);
  }
}

DayFamilyRow ErrorFamilyRow() {
  DayFamilyRow row;
  row.label = "错误分析";
  row.switchByte = 25;
  row.create = &Create<ErrorFamily>;
  // Each tally has its own loader and its own free step, so the three can be handled separately;
  // the single write step needs all of them still filled.
  row.loaders = {{&Step<ErrorFamily, &ErrorFamily::LoadErrorDay>},
                 {&Step<ErrorFamily, &ErrorFamily::LoadErrorTimeDay>},
                 {&Step<ErrorFamily, &ErrorFamily::LoadErrorRegionDay>}};
  row.write = &Step<ErrorFamily, &ErrorFamily::WriteErrorDay>;
  row.frees = {{&Step<ErrorFamily, &ErrorFamily::FreeErrorTally>, "错误分析"},
               {&Step<ErrorFamily, &ErrorFamily::FreeErrorTimeTally>, "错误时段分析"},
               {&Step<ErrorFamily, &ErrorFamily::FreeErrorRegionTally>, "错误地区分析"}};
  return row;
}

void ErrorFamily::Absorb(std::span<DayFamily* const> parts) {
  // Counts are summed per key, for example 4 and 6 hits of one code in two parts become 10. The
  // codes and the child tallies are merged alike, which keeps each child's parent present for the
  // write.
  AbsorbTally(*this, &ErrorFamily::errorTally, parts,
              [](ERRORDAYREPORT& into, const ERRORDAYREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
  AbsorbTally(*this, &ErrorFamily::errorTimeTally, parts,
              [](ERRORTIMEDAYREPORT& into, const ERRORTIMEDAYREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
  AbsorbTally(*this, &ErrorFamily::errorRegionTally, parts,
              [](ERRORREGIONDAYREPORT& into, const ERRORREGIONDAYREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
}

}  // namespace kovra
