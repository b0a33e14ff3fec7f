/*
 * Counts page views that came from outside, per referring site and per referring page, and keeps
 * them in two tables. The site and page texts are read from the run's state rather than from the
 * row, so they must be set for the current hit before PageView is called. Loading adds stored rows
 * to the same tallies, and writing joins each page to its site again.
 */
#include "daystats/ReferStats.h"

#include <vector>

#include "engine/Visitors.h"
#include "platform/KeyedList.h"

namespace kovra {

void ReferFamily::PageView(LogrcdRow&) {
  if (!run_->externalReferrer || !On(2)) return;
  RunGuarded(*run_, [&] { CountRefer(); }, kCountFailureText);
  // Pages are counted only when byte 2 is on too, and under their own guard and failure text.
  if (On(3)) RunGuarded(*run_, [&] { CountReferPage(); }, kPageFailureText);
}

void ReferFamily::CountRefer() {
  auto [r, added] = referTally.FindOrAdd(run_->referSite);
  if (added) r->DRWZ = run_->referSite;
  ++r->PAGEVIEW;
}

void ReferFamily::CountReferPage() {
  auto [r, added] = referPageTally.FindOrAdd(run_->referPage);
  // The page alone is the key, so its site is the one seen at its first view and stays so.
  if (added) {
    r->DRYM = run_->referPage;
    r->DRWZ = run_->referSite;
  }
  ++r->PAGEVIEW;
}

void ReferFamily::LoadReferDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("daylldr");
  while (rows.Step()) {
    const std::string site = StoredText(rows, "DRWZ");
    auto [r, added] = referTally.FindOrAdd(site);
    if (added) r->DRWZ = site;
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void ReferFamily::LoadReferPageDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("daylldrpage");
  while (rows.Step()) {
    const std::string page = StoredText(rows, "DRYM");
    auto [r, added] = referPageTally.FindOrAdd(page);
    // The site is read only from the row that makes the record; a further row with an equal key
    // adds just its page views.
    if (added) {
      r->DRYM = page;
      r->DRWZ = StoredText(rows, "DRWZ");
    }
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void ReferFamily::WriteReferDay() {
  DaySql sql(*run_);
  sql.DeleteDay("daylldr");
  sql.DeleteDay("daylldrpage");
  DaySql::Insert insert = sql.PrepareInsert("daylldr", "DRWZ,PAGEVIEW");
  DaySql::Insert insertPage = sql.PrepareInsert("daylldrpage", "DRYM,DRWZ,PAGEVIEW");
  const bool pages = On(3);
  // A page belongs to the site its record names (the key is the page itself).
  KeyedList<std::vector<const REFERPAGEREPORT*>> pagesOfSite;
  // The lists hold pointers into the page tally, which must not change until the rows are written.
  // With byte 3 off they stay empty, and no page rows are inserted.
  if (pages)
    for (const auto& e : referPageTally.Walk(WalkOrder::LastToFirst)) pagesOfSite[e.record->DRWZ].push_back(e.record);
  for (const auto& e : referTally.Walk(WalkOrder::LastToFirst)) {
    const REFERREPORT& r = *e.record;
    // A page is written only when its site has a record, and under that record's text rather than
    // its own copy.
    if (const auto* children = pagesOfSite.Find(r.DRWZ))
      for (const REFERPAGEREPORT* c : *children) sql.InsertRow(insertPage, c->DRYM, r.DRWZ, c->PAGEVIEW);
    sql.InsertRow(insert, r.DRWZ, r.PAGEVIEW);
  }
}

DayFamilyRow ReferFamilyRow() {
  DayFamilyRow row;
  row.label = "导入网站分析";
  row.switchByte = 2;
  row.create = &Create<ReferFamily>;
  row.loaders = {{&Step<ReferFamily, &ReferFamily::LoadReferDay>},
                 {&Step<ReferFamily, &ReferFamily::LoadReferPageDay>, 3}};
  row.write = &Step<ReferFamily, &ReferFamily::WriteReferDay>;
  row.frees = {{&Step<ReferFamily, &ReferFamily::FreeReferPageTally>, "导入页面分析"},
               {&Step<ReferFamily, &ReferFamily::FreeReferTally>, "导入网站分析"}};
  return row;
}

// Only the counts are added by these functions; the site and page texts are left as they are in
// the receiving record.
void ReferFamily::Absorb(std::span<DayFamily* const> parts) {
  AbsorbTally(*this, &ReferFamily::referTally, parts,
              [](REFERREPORT& into, const REFERREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
  AbsorbTally(*this, &ReferFamily::referPageTally, parts,
              [](REFERPAGEREPORT& into, const REFERPAGEREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
}

}  // namespace kovra
