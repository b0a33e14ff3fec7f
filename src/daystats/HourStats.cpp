/*
 * Keeps one record per hour of the day. Only hits and stored rows create records; a finished visit
 * adds its visitor, session and seconds to hours that already have one. When the day is counted in
 * shards, an hour missing in one shard may exist in another, so the visit's share is parked in
 * pendingHours_ and settled in Absorb, after the tallies are merged.
 */
#include "daystats/HourStats.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/LogReader.h"
#include "engine/Visitors.h"

namespace kovra {

namespace {

// The key of an hour: its decimal text without a leading zero.
NumberKey HourKey(int hour) { return NumberKey(hour); }

}  // namespace

void HourFamily::PageView(LogrcdRow& hit) {
  if (On(1)) RunGuarded(*run_, [&] { CountTimePageView(hit); }, kCountFailureText);
}

void HourFamily::OtherHit(LogrcdRow& hit) {
  if (On(1)) RunGuarded(*run_, [&] { CountTimeHit(hit); }, kCountFailureText);
}

void HourFamily::VisitEnd(const FinishedVisit& visit) {
  if (!On(1)) return;
  const IPHISTORY& v = visit.visitor;
  // Stands outside the guard because it guards each hour itself.
  CountTimeVisitHours(v.firstHour, v.lastHour);
  RunGuarded(*run_, [&] { SplitTimeVisitSeconds(visit.startMs, visit.endMs); }, kCountFailureText);
}

// Tries the remembered pointer for the hour first and searches the tally only when that fails.
// Null means the hour has no record; nothing is created here.
TIMEDAYREPORT* HourFamily::FindHour(int hour) {
  if (TIMEDAYREPORT* r = byHour_.Known(timeTally.Generation(), hour)) return r;
  TIMEDAYREPORT* r = timeTally.Find(HourKey(hour));
  return r ? byHour_.Remember(hour, r) : nullptr;
}

void HourFamily::CountHit(const LogrcdRow& hit, bool pageView) {
  const LOGFIELDS& f = *hit.hit;
  // The tally's generation goes along with the hour, so a pointer remembered for another
  // generation is not reused.
  TIMEDAYREPORT* r = byHour_.Known(timeTally.Generation(), f.hour);
  if (!r) {
    auto [found, added] = timeTally.FindOrAdd(HourKey(f.hour));
    if (added) found->PERIOD = f.hour;
    r = byHour_.Remember(f.hour, found);
  }
  r->CountHit(f, pageView);
}

void HourFamily::CountTimePageView(const LogrcdRow& hit) { CountHit(hit, true); }

void HourFamily::CountTimeHit(const LogrcdRow& hit) { CountHit(hit, false); }

void HourFamily::CountTimeVisitHours(int firstHour, int lastHour) {
  // A visit from hour 9 to hour 11 adds one VISITOR to 9, 10 and 11 but one SESSION1 to 9 alone.
  // If firstHour is greater than lastHour, nothing is counted.
  for (int h = firstHour; h <= lastHour; ++h) {
    RunGuarded(*run_, [&] {
      TIMEDAYREPORT* r = FindHour(h);
      if (!r) {
        // The stamp records when the visit asked for the hour, which Absorb compares with the time
        // the record was added.
        if (run_->countingShard) pendingHours_.push_back(PendingHour{CurrentAddStamp(), h, 1, h == firstHour, 0});
        return;
      }
      ++r->VISITOR;
      if (h == firstHour) ++r->SESSION1;
    }, kCountFailureText);
  }
}

void HourFamily::SplitTimeVisitSeconds(int visitStartMs, int visitEndMs) {
  // Only hours that have a record get their part; a visit makes no hour record of its own.
  SplitVisitMilliseconds(visitStartMs, visitEndMs, [&](int hour, long long seconds) {
    RunGuarded(*run_, [&] {
      if (TIMEDAYREPORT* r = FindHour(hour)) {
        r->VISITORTIME += static_cast<double>(seconds);
      } else if (run_->countingShard) {
        // Carries seconds only, with 0 visits, since CountTimeVisitHours parks the visit itself
        // separately.
        pendingHours_.push_back(PendingHour{CurrentAddStamp(), hour, 0, false, seconds});
      }
    }, kCountFailureText);
  });
}

void HourFamily::LoadTimeDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("daytime");
  while (rows.Step()) {
    TIMEDAYREPORT stored;
    stored.PERIOD = StoredCount(rows, "PERIOD");
    stored.ReadStored(rows);
    // An hour not counted yet takes the stored record whole, PERIOD included; otherwise the stored
    // figures are added to it.
    auto [r, added] = timeTally.FindOrAdd(HourKey(stored.PERIOD));
    if (added) {
      *r = stored;
      continue;
    }
    r->Add(stored);
  }
}

void HourFamily::WriteTimeDay() {
  DaySql sql(*run_);
  sql.DeleteDay("daytime");
  DaySql::Insert insert = sql.PrepareInsert("daytime", "PERIOD,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,JSBYTES");
  for (const auto& e : timeTally.Walk(WalkOrder::FirstToLast)) {
    const TIMEDAYREPORT& r = *e.record;
    sql.InsertRow(insert, r.PERIOD, r.VISITOR, r.PAGEVIEW, r.SESSION1, r.VISITORTIME, r.FSBYTES, r.JSBYTES);
  }
}

DayFamilyRow HourFamilyRow() {
  DayFamilyRow row;
  row.label = "时段分析";
  row.switchByte = 1;
  row.create = &Create<HourFamily>;
  row.loaders = {{&Step<HourFamily, &HourFamily::LoadTimeDay>}};
  row.write = &Step<HourFamily, &HourFamily::WriteTimeDay>;
  row.frees = {{&Step<HourFamily, &HourFamily::FreeTimeTally>, "时段分析"}};
  return row;
}

// The tallies must be merged first, because a pending share looks for its hour among the records
// of all parts.
void HourFamily::Absorb(std::span<DayFamily* const> parts) {
  AbsorbTally(*this, &HourFamily::timeTally, parts, [](TIMEDAYREPORT& into, const TIMEDAYREPORT& from) {
    into.Add(from);
  });
  for (DayFamily* part : parts) {
    auto& pending = static_cast<HourFamily&>(*part).pendingHours_;
    for (const PendingHour& p : pending) {
      TIMEDAYREPORT* r = timeTally.Find(HourKey(p.hour));
      // Gives the result of counting in one sequence, where a visit reached only records that
      // existed before it. With a record added at stamp 40, a share stamped 55 counts, while
      // shares stamped 30 or 40 are dropped.
      if (!r || DayTally<TIMEDAYREPORT>::AddedAt(*r) >= p.stamp) continue;
      r->VISITOR += p.visits;
      if (p.first) ++r->SESSION1;
      r->VISITORTIME += static_cast<double>(p.seconds);
    }
    // Emptied so that another Absorb cannot add the same shares again.
    pending.clear();
  }
}

}  // namespace kovra
