/*
 * Sums the day's traffic per region in one tally, all under switch byte 0. Page views and other
 * hits are counted one by one through the visitor's record, and the day's end adds each visitor
 * with its visits and time. Stored rows and other shares are added to the same records before the
 * table is written anew.
 */
#include "daystats/RegionStats.h"

#include <algorithm>

#include "engine/LogReader.h"
#include "engine/Visitors.h"

namespace kovra {

void RegionFamily::PageView(LogrcdRow& hit) {
  if (On(0)) RunGuarded(*run_, [&] { CountRegionPageView(hit); }, kCountFailureText);
}

void RegionFamily::OtherHit(LogrcdRow& hit) {
  if (On(0)) RunGuarded(*run_, [&] { CountRegionHit(hit); }, kCountFailureText);
}

void RegionFamily::Visitor(IPHISTORY& visitor, long long lastSeconds) {
  if (On(0)) RunGuarded(*run_, [&] { CountRegionVisitor(visitor, lastSeconds); }, kCountFailureText);
}

std::pair<REGIONREPORT*, bool> RegionFamily::RecordOf(IPHISTORY& v) {
  // A visitor's region is placed before any of its hits is counted and never changes, so the
  // visitor keeps its record instead of looking it up hit by hit.
  auto found = regionTally.FindOrAdd(v.regionRecord, v.region);
  // The first visitor of a region gives the record its texts; later visitors with the same region
  // share it unchanged.
  if (found.second) {
    REGIONREPORT& r = *found.first;
    r.REGION = v.region;
    r.PROVINCE = v.province;
    r.COUNTRY = v.country;
  }
  return found;
}

void RegionFamily::CountHit(const LogrcdRow& hit, bool pageView) {
  // A row without a hit or a visitor is passed over without an error, as it has no region to count
  // under.
  if (!hit.hit || !hit.visitor) return;
  RecordOf(*hit.visitor).first->CountHit(*hit.hit, pageView);
}

void RegionFamily::CountRegionPageView(const LogrcdRow& hit) { CountHit(hit, true); }

void RegionFamily::CountRegionHit(const LogrcdRow& hit) { CountHit(hit, false); }

void RegionFamily::CountRegionVisitor(IPHISTORY& v, long long lastSeconds) {
  auto [r, isNew] = RecordOf(v);
  // The region's page views were counted hit by hit; a region that no hit made takes the
  // visitor's own.
  if (isNew) r->PAGEVIEW = v.pages + v.visitPages;
  // A visitor with 3 visits, 200 seconds and lastSeconds 40 adds 1 visitor, 3 visits and 240
  // seconds. The page views are left out here because adding them would count the hits twice.
  r->VISITOR += 1;
  r->SESSION1 += v.visits;
  r->VISITORTIME += v.seconds + static_cast<double>(lastSeconds);
}

void RegionFamily::LoadRegionDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("dayregion");
  while (rows.Step()) {
    REGIONREPORT stored;
    stored.REGION = StoredText(rows, "REGION");
    stored.PROVINCE = StoredText(rows, "PROVINCE");
    stored.COUNTRY = StoredText(rows, "COUNTRY");
    stored.ReadStored(rows);
    // A stored row has no visitor to keep the record, so it is looked up by the region text.
    auto [r, added] = regionTally.FindOrAdd(stored.REGION);
    // The row moves in with its counts, so adding it as well would double them.
    if (added) {
      *r = std::move(stored);
      continue;
    }
    r->Add(stored);
  }
}

void RegionFamily::WriteRegionDay() {
  DaySql sql(*run_);
  sql.DeleteDay("dayregion");
  DaySql::Insert insert = sql.PrepareInsert(
      "dayregion", "REGION,PROVINCE,COUNTRY,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,JSBYTES");
  for (const auto& e : regionTally.Walk(WalkOrder::LastToFirst)) {
    const REGIONREPORT& r = *e.record;
    // The values must stand in the order of the column list above.
    sql.InsertRow(insert, r.REGION, r.PROVINCE, r.COUNTRY, r.VISITOR, r.PAGEVIEW, r.SESSION1, r.VISITORTIME,
                  r.FSBYTES, r.JSBYTES);
  }
}

DayFamilyRow RegionFamilyRow() {
  DayFamilyRow row;
  row.label = "地区分析";
  row.switchByte = 0;
  row.create = &Create<RegionFamily>;
  row.loaders = {{&Step<RegionFamily, &RegionFamily::LoadRegionDay>}};
  row.write = &Step<RegionFamily, &RegionFamily::WriteRegionDay>;
  row.frees = {{&Step<RegionFamily, &RegionFamily::FreeRegionTally>, "地区分析"}};
  return row;
}

void RegionFamily::Absorb(std::span<DayFamily* const> parts) {
  // Shares hold separate counts of the same regions, so records with equal keys are summed by the
  // same Add that joins stored rows.
  AbsorbTally(*this, &RegionFamily::regionTally, parts, [](REGIONREPORT& into, const REGIONREPORT& from) {
    into.Add(from);
  });
}

}  // namespace kovra
