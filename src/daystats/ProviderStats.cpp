/*
 * Counts a day's visitors under one text of each visitor: per key, per key and hour, and per key
 * and region, with a table for each. Page views make the hour records as they come, and a finished
 * visit adds its presence and seconds only to hour records that exist. The main and region tallies
 * wait for the visitor's totals, which Visitor brings at the day's end. Stored rows and the
 * tallies of other shares are added to the same records, and WriteDay then replaces the stored day
 * with the whole.
 */
#include "daystats/ProviderStats.h"

#include <stdexcept>
#include <string>

#include "daystats/HourStats.h"
#include "engine/LogReader.h"
#include "engine/Visitors.h"

namespace kovra {

namespace {

// The fields are filled by position, and the two groups differ in order: the switch bytes run
// main, region, hour, the tables main, hour, region. A family keeps only a reference to its twin,
// so both twins must be objects that live as long as the program.
const ReachTwin kProviderTwin{&IPHISTORY::isp,     &IPHISTORY::ispHours, 51, 53, 55, "dayprovider", "dayprovidertime",
                              "dayproviderregion", "PROVIDER",           "运营商时段分析报表发生错误..."};
// Each twin has its own memo in the visitor, because the memo points at hour records of one family
// and is checked against that family's generation.
const ReachTwin kJrfsTwin{&IPHISTORY::accessType, &IPHISTORY::accessTypeHours, 52, 54, 56, "dayjrfs", "dayjrfstime",
                          "dayjrfsregion",        "JRFS",                        "接入方式时段分析报表发生错误..."};

// Counting, loading and merging all build the hour part of the key here, so a record made by one
// is found by the others.
NumberKey HourKey(int hour) { return NumberKey(hour); }

// Adds one visitor's day (or a stored row) to a record of the main or region tally.
template <class Record>
void AddVisitors(Record& r, int pageViews, int visitors, double seconds) {
  // Page views come before visitors in the arguments, while the tables list VISITOR first; both
  // are int, so a swap would compile.
  r.PAGEVIEW += pageViews;
  r.VISITOR += visitors;
  r.VIEWTIME += seconds;
}

}  // namespace

void ReachFamily::PageView(LogrcdRow& hit) {
  if (On(twin_.hourByte)) RunGuarded(*run_, [&] { CountTimePageView(hit); }, twin_.hourFailureText);
}

void ReachFamily::VisitEnd(const FinishedVisit& visit) {
  if (!On(twin_.hourByte)) return;
  // This call needs no guard around it, as it guards each hour by itself.
  CountTimeVisitHours(visit.visitor);
  RunGuarded(*run_, [&] { SplitTimeVisitSeconds(visit); }, twin_.hourFailureText);
}

void ReachFamily::Visitor(IPHISTORY& visitor, long long lastSeconds) {
  if (!On(twin_.mainByte)) return;
  RunGuarded(*run_, [&] { CountVisitor(visitor, lastSeconds); });
  // Regions are counted only when the main byte is on as well, since the return above comes first.
  if (On(twin_.regionByte)) RunGuarded(*run_, [&] { CountRegionVisitor(visitor, lastSeconds); });
}

void ReachFamily::CountVisitor(const IPHISTORY& v, long long lastSeconds) {
  const std::string& key = v.*twin_.key;
  auto [r, added] = tally.FindOrAdd(key);
  if (added) r->provider = key;
  // With pages 5, visitPages 2, seconds 90 and lastSeconds 30, the record gains 7 page views, 1
  // visitor and 120 seconds.
  AddVisitors(*r, v.pages + v.visitPages, 1, v.seconds + static_cast<double>(lastSeconds));
}

void ReachFamily::CountRegionVisitor(const IPHISTORY& v, long long lastSeconds) {
  const std::string& key = v.*twin_.key;
  auto [r, added] = regionTally.FindOrAdd(key, v.region);
  // Province and country come from the first visitor of the key and region; later ones add only
  // their counts.
  if (added) {
    r->provider = key;
    r->REGION = v.region;
    r->PROVINCE = v.province;
    r->COUNTRY = v.country;
  }
  AddVisitors(*r, v.pages + v.visitPages, 1, v.seconds + static_cast<double>(lastSeconds));
}

NumberedRecords<PROVIDERTIME, 24>& ReachFamily::HoursOf(const std::string& key) {
  // The map's nodes stay in place when it grows and no entry is erased, so both pointers remain
  // good. The match is by exact text: two spellings that differ in case get separate entries here,
  // though both can lead to the same tally record.
  if (lastHours_ && *lastKey_ == key) return *lastHours_;
  auto& [text, hours] = *hoursByKey_.try_emplace(key).first;
  lastKey_ = &text;
  lastHours_ = &hours;
  return hours;
}

NumberedRecords<PROVIDERTIME, 24>& ReachFamily::HoursOf(IPHISTORY& v) {
  using Hours = NumberedRecords<PROVIDERTIME, 24>;
  TallyMemo& memo = v.*twin_.hours;
  // The memo spares the text lookup for as long as the generation matches; after a change it is
  // filled anew from the visitor's key.
  if (memo.generation == timeTally.Generation()) return *static_cast<Hours*>(memo.record);
  Hours& hours = HoursOf(v.*twin_.key);
  memo = TallyMemo{timeTally.Generation(), &hours};
  return hours;
}

PROVIDERTIME* ReachFamily::FindHour(IPHISTORY& v, int hour) {
  NumberedRecords<PROVIDERTIME, 24>& hours = HoursOf(v);
  if (PROVIDERTIME* r = hours.Known(timeTally.Generation(), hour)) return r;
  PROVIDERTIME* r = timeTally.Find(v.*twin_.key, HourKey(hour));
  // A missing record is not remembered, so a page view that makes it later is seen by the next
  // lookup.
  return r ? hours.Remember(hour, r) : nullptr;
}

void ReachFamily::CountTimePageView(const LogrcdRow& hit) {
  if (!hit.visitor || !hit.hit) throw std::logic_error("page view without visitor");
  const std::string& key = (*hit.visitor).*twin_.key;
  const int hour = hit.hit->hour;
  NumberedRecords<PROVIDERTIME, 24>& hours = HoursOf(*hit.visitor);
  PROVIDERTIME* r = hours.Known(timeTally.Generation(), hour);
  if (!r) {
    auto [found, added] = timeTally.FindOrAdd(key, HourKey(hour));
    if (added) {
      found->provider = key;
      found->PERIOD = hour;
    }
    r = hours.Remember(hour, found);
  }
  ++r->PAGEVIEW;
}

void ReachFamily::CountTimeVisitHours(IPHISTORY& v) {
  const std::string& key = v.*twin_.key;
  for (int h = v.firstHour; h <= v.lastHour; ++h) {
    // Both ends count: a visit from hour 9 to hour 11 is present in 9, 10 and 11. Each hour has
    // its own guard, apart from the rest.
    RunGuarded(*run_, [&] {
      if (PROVIDERTIME* r = FindHour(v, h)) {
        ++r->VISITOR;
      } else if (run_->countingShard) {
        // A share can't tell whether another share holds this record, so the hour is put off with
        // the current stamp for Absorb to decide. Outside share counting, an hour without a record
        // is dropped.
        pendingHours_.push_back(PendingHour{CurrentAddStamp(), key, h, 1, 0});
      }
    }, twin_.hourFailureText);
  }
}

void ReachFamily::SplitTimeVisitSeconds(const FinishedVisit& visit) {
  const std::string& key = visit.visitor.*twin_.key;
  SplitVisitMilliseconds(visit.startMs, visit.endMs, [&](int hour, long long seconds) {
    RunGuarded(*run_, [&] {
      if (PROVIDERTIME* r = FindHour(visit.visitor, hour)) {
        r->VIEWTIME += static_cast<double>(seconds);
      } else if (run_->countingShard) {
        // Only the seconds are put off here, with 0 visits, because CountTimeVisitHours has
        // already put off the presence; a 1 would count the visit twice.
        pendingHours_.push_back(PendingHour{CurrentAddStamp(), key, hour, 0, seconds});
      }
    }, twin_.hourFailureText);
  });
}

void ReachFamily::LoadDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay(twin_.table);
  while (rows.Step()) {
    const std::string key = StoredText(rows, twin_.keyColumn);
    const int visitors = StoredCount(rows, "VISITOR");
    const int pageViews = StoredCount(rows, "PAGEVIEW");
    const double seconds = rows.Real("VIEWTIME");
    // Rows are added to what the tally holds, so two stored rows whose keys differ only in letter
    // case, with 3 and 4 visitors, become one record of 7 under the first row's text.
    auto [r, added] = tally.FindOrAdd(key);
    if (added) r->provider = key;
    AddVisitors(*r, pageViews, visitors, seconds);
  }
}

void ReachFamily::LoadTimeDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay(twin_.timeTable);
  while (rows.Step()) {
    const std::string key = StoredText(rows, twin_.keyColumn);
    const int hour = StoredCount(rows, "PERIOD");
    const int visitors = StoredCount(rows, "VISITOR");
    const int pageViews = StoredCount(rows, "PAGEVIEW");
    const double seconds = rows.Real("VIEWTIME");
    auto [r, added] = timeTally.FindOrAdd(key, HourKey(hour));
    if (added) {
      r->provider = key;
      r->PERIOD = hour;
    }
    AddVisitors(*r, pageViews, visitors, seconds);
  }
}

void ReachFamily::LoadRegionDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay(twin_.regionTable);
  while (rows.Step()) {
    PROVIDERREGION stored;
    stored.provider = StoredText(rows, twin_.keyColumn);
    stored.REGION = StoredText(rows, "REGION");
    stored.PROVINCE = StoredText(rows, "PROVINCE");
    stored.COUNTRY = StoredText(rows, "COUNTRY");
    stored.VISITOR = StoredCount(rows, "VISITOR");
    stored.PAGEVIEW = StoredCount(rows, "PAGEVIEW");
    stored.VIEWTIME = rows.Real("VIEWTIME");
    auto [r, added] = regionTally.FindOrAdd(stored.provider, stored.REGION);
    // A new record takes the whole row, counts included, and must skip the addition below, which
    // would double them and read from a moved-out row.
    if (added) {
      *r = std::move(stored);
      continue;
    }
    AddVisitors(*r, stored.PAGEVIEW, stored.VISITOR, stored.VIEWTIME);
  }
}

void ReachFamily::WriteDay() {
  DaySql sql(*run_);
  // All three tables are cleared whatever the switches say, so a part that is switched off leaves
  // no rows for the day.
  sql.DeleteDay(twin_.table);
  sql.DeleteDay(twin_.timeTable);
  sql.DeleteDay(twin_.regionTable);
  const std::string key = twin_.keyColumn;
  DaySql::Insert insert = sql.PrepareInsert(twin_.table, key + ",VISITOR,PAGEVIEW,VIEWTIME");
  DaySql::Insert insertTime = sql.PrepareInsert(twin_.timeTable, key + ",PERIOD,VISITOR,PAGEVIEW,VIEWTIME");
  DaySql::Insert insertRegion =
      sql.PrepareInsert(twin_.regionTable, key + ",REGION,PROVINCE,COUNTRY,VISITOR,PAGEVIEW,VIEWTIME");
  const bool hours = On(twin_.hourByte);
  const bool regions = On(twin_.regionByte);
  // The children are grouped once, before the walk, so that each key finds its own without going
  // through the whole tally. Only groups whose key is also in the main tally get written.
  const ChildGroups<PROVIDERTIME, 2> hourGroups(timeTally, WalkOrder::FirstToLast);
  const ChildGroups<PROVIDERREGION, 2> regionGroups(regionTally, WalkOrder::LastToFirst);
  for (const auto& e : tally.Walk(WalkOrder::LastToFirst)) {
    const PROVIDERDAYREPORT& p = *e.record;
    // Children go under the parent's text, so they add up to it whatever their case.
    if (hours)
      for (const auto& c : hourGroups.Of(e.Part())) {
        const PROVIDERTIME& t = *c.record;
        sql.InsertRow(insertTime, p.provider, t.PERIOD, t.VISITOR, t.PAGEVIEW, t.VIEWTIME);
      }
    if (regions)
      for (const auto& c : regionGroups.Of(e.Part())) {
        const PROVIDERREGION& r = *c.record;
        sql.InsertRow(insertRegion, p.provider, r.REGION, r.PROVINCE, r.COUNTRY, r.VISITOR, r.PAGEVIEW, r.VIEWTIME);
      }
    sql.InsertRow(insert, p.provider, p.VISITOR, p.PAGEVIEW, p.VIEWTIME);
  }
}

ProviderFamily::ProviderFamily(RunContext& run) : ReachFamily(run, kProviderTwin) {}

JrfsFamily::JrfsFamily(RunContext& run) : ReachFamily(run, kJrfsTwin) {}

namespace {

template <class F>
DayFamilyRow ReachFamilyRow(const char* label, const ReachTwin& twin, const char* timeLabel, const char* regionLabel) {
  // The steps are methods of ReachFamily, so the twins share them, and only create depends on F.
  // The hour and region loaders carry their own switch bytes.
  DayFamilyRow row;
  row.label = label;
  row.switchByte = twin.mainByte;
  row.create = &Create<F>;
  row.loaders = {{&Step<ReachFamily, &ReachFamily::LoadDay>},
                 {&Step<ReachFamily, &ReachFamily::LoadTimeDay>, twin.hourByte},
                 {&Step<ReachFamily, &ReachFamily::LoadRegionDay>, twin.regionByte}};
  row.write = &Step<ReachFamily, &ReachFamily::WriteDay>;
  row.frees = {{&Step<ReachFamily, &ReachFamily::FreeTimeTally>, timeLabel},
               {&Step<ReachFamily, &ReachFamily::FreeRegionTally>, regionLabel},
               {&Step<ReachFamily, &ReachFamily::FreeTally>, label}};
  return row;
}

}  // namespace

DayFamilyRow ProviderFamilyRow() {
  return ReachFamilyRow<ProviderFamily>("运营商分析", kProviderTwin, "运营商时段分析", "运营商地区分析");
}

DayFamilyRow JrfsFamilyRow() {
  return ReachFamilyRow<JrfsFamily>("接入方式分析", kJrfsTwin, "接入方式时段分析", "接入方式地区分析");
}

void ReachFamily::Absorb(std::span<DayFamily* const> parts) {
  AbsorbTally(*this, &ReachFamily::tally, parts, [](PROVIDERDAYREPORT& into, const PROVIDERDAYREPORT& from) {
    AddVisitors(into, from.PAGEVIEW, from.VISITOR, from.VIEWTIME);
  });
  AbsorbTally(*this, &ReachFamily::timeTally, parts, [](PROVIDERTIME& into, const PROVIDERTIME& from) {
    AddVisitors(into, from.PAGEVIEW, from.VISITOR, from.VIEWTIME);
  });
  AbsorbTally(*this, &ReachFamily::regionTally, parts, [](PROVIDERREGION& into, const PROVIDERREGION& from) {
    AddVisitors(into, from.PAGEVIEW, from.VISITOR, from.VIEWTIME);
  });
  // This must follow the merge of the hour tallies, since a record may have come from any of the
  // shares.
  for (DayFamily* part : parts) {
    auto& pending = static_cast<ReachFamily&>(*part).pendingHours_;
    for (const PendingHour& p : pending) {
      PROVIDERTIME* r = timeTally.Find(p.key, HourKey(p.hour));
      // A put-off hour counts only if its record was added before the visit ended, as it would
      // have in a single pass. For a visit stamped 50, a record added at 40 takes the hour, while
      // one added at 60 is passed over.
      if (!r || DayTally<PROVIDERTIME, 2>::AddedAt(*r) >= p.stamp) continue;
      r->VISITOR += p.visits;
      r->VIEWTIME += static_cast<double>(p.seconds);
    }
    // Emptied so that a second Absorb of the same part can't count these hours again.
    pending.clear();
  }
}

}  // namespace kovra
