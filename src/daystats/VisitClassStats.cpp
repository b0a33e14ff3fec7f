/*
 * Sorts visits by length and visitors by number of visits into numbered classes, summing page
 * views, heads and viewing seconds per class and per class and region. The two derived families
 * only work out a class and its figures and hand them to the shared Count, which fills two
 * tallies. The loaders add a day's stored rows to the same tallies, and Absorb adds those of other
 * parts. WriteDay deletes the day's rows before writing the tallies, so stored rows meant to
 * survive must be loaded first.
 */
#include "daystats/VisitClassStats.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/Visitors.h"

namespace kovra {

namespace {

// Lower bounds in seconds of the visit-length classes 1 to 12; class 0 lies below the first.
constexpr long long kLengthClassBounds[] = {60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 900, 1200};
constexpr int kCountClassOpenEnd = 11;  // more than 10 visits

// Each family keeps a reference to its table, not a copy, so these constants have to outlive the
// families.
const VisitClassFamily::Table kFwscTable{"dayfwsc", "dayfwscregion", "FWSC", 63, 64, &IPHISTORY::lengthClassRegion};
const VisitClassFamily::Table kFwcsTable{"dayfwcs", "dayfwcsregion", "FWCS", 61, 62, &IPHISTORY::countClassRegion};

// Counting and loading both build their key here, so a stored class and a newly counted one meet
// in the same record.
NumberKey ClassKey(int cls) { return NumberKey(cls); }

// Page views come before visitors here, while the insert columns have VISITOR first; both are
// ints, so a swap would compile.
template <class Record>
void AddCounts(Record& r, int pageViews, int visitors, double seconds) {
  r.PAGEVIEW += pageViews;
  r.VISITOR += visitors;
  r.VIEWTIME += seconds;
}

}  // namespace

// The class is the number of bounds not above the length: 59 seconds gives 0, 60 gives 1, 599
// gives 9 and 1200 gives 12.
int VisitLengthClass(long long seconds) {
  return static_cast<int>(std::upper_bound(std::begin(kLengthClassBounds), std::end(kLengthClassBounds), seconds) -
                          std::begin(kLengthClassBounds));
}

int VisitCountClass(int visits) { return visits >= kCountClassOpenEnd ? kCountClassOpenEnd : visits; }

// Does not ask the main switch; VisitEnd and Visitor do so before calling. The class and the
// region are counted under separate guards, so a failure in the first still lets the second be
// tried.
void VisitClassFamily::Count(int cls, IPHISTORY& v, int pageViews, double seconds) {
  const NumberKey key = ClassKey(cls);
  RunGuarded(*run_, [&] {
    FWCSDAYREPORT* r = byClass_.Known(tally.Generation(), cls);
    if (!r) {
      auto [found, added] = tally.FindOrAdd(key);
      // A new record starts with class 0, itself a valid class, so the real number must be set
      // here.
      if (added) found->cls = cls;
      r = byClass_.Remember(cls, found);
    }
    AddCounts(*r, pageViews, 1, seconds);
  });
  if (!On(table_.regionByte)) return;
  RunGuarded(*run_, [&] {
    // A visitor's visits mostly fall in one class: its record is kept while the class stays.
    TallyMemo& memo = v.*table_.regionMemo;
    // A memo of another class would point at that class's record. After a 45-second visit (class
    // 0), one of 130 seconds (class 2) starts with an empty memo.
    if (memo.number != cls) memo = TallyMemo{0, nullptr, cls};
    auto [r, added] = regionTally.FindOrAdd(memo, key, v.region);
    if (added) {
      r->cls = cls;
      r->REGION = v.region;
      r->PROVINCE = v.province;
      r->COUNTRY = v.country;
    }
    AddCounts(*r, pageViews, 1, seconds);
  });
}

void VisitClassFamily::LoadDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay(table_.table);
  while (rows.Step()) {
    const int cls = StoredCount(rows, table_.classColumn);
    const int visitors = StoredCount(rows, "VISITOR");
    const int pageViews = StoredCount(rows, "PAGEVIEW");
    const double seconds = rows.Real("VIEWTIME");
    auto [r, added] = tally.FindOrAdd(ClassKey(cls));
    if (added) r->cls = cls;
    AddCounts(*r, pageViews, visitors, seconds);
  }
}

void VisitClassFamily::LoadRegionDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay(table_.regionTable);
  while (rows.Step()) {
    FWCSREGIONDAYREPORT stored;
    stored.REGION = StoredText(rows, "REGION");
    stored.PROVINCE = StoredText(rows, "PROVINCE");
    stored.COUNTRY = StoredText(rows, "COUNTRY");
    stored.cls = StoredCount(rows, table_.classColumn);
    stored.VISITOR = StoredCount(rows, "VISITOR");
    stored.PAGEVIEW = StoredCount(rows, "PAGEVIEW");
    stored.VIEWTIME = rows.Real("VIEWTIME");
    auto [r, added] = regionTally.FindOrAdd(ClassKey(stored.cls), stored.REGION);
    if (added) {
      *r = std::move(stored);
      // The move leaves the plain numbers in stored as they were, so going on to AddCounts would
      // count the row twice.
      continue;
    }
    AddCounts(*r, stored.PAGEVIEW, stored.VISITOR, stored.VIEWTIME);
  }
}

void VisitClassFamily::WriteDay() {
  DaySql sql(*run_);
  sql.DeleteDay(table_.table);
  sql.DeleteDay(table_.regionTable);
  const std::string cls = table_.classColumn;
  DaySql::Insert insert = sql.PrepareInsert(table_.table, cls + ",VISITOR,PAGEVIEW,VIEWTIME");
  DaySql::Insert insertRegion =
      sql.PrepareInsert(table_.regionTable, "REGION,PROVINCE,COUNTRY," + cls + ",VISITOR,PAGEVIEW,VIEWTIME");
  const bool regions = On(table_.regionByte);
  // Groups the region records by the first part of their key, the class, so the walk below can
  // fetch them with the class's own key part.
  const ChildGroups<FWCSREGIONDAYREPORT, 2> regionGroups(regionTally, WalkOrder::LastToFirst);
  for (const auto& e : tally.Walk(WalkOrder::LastToFirst)) {
    const FWCSDAYREPORT& c = *e.record;
    if (regions)
      for (const auto& g : regionGroups.Of(e.Part())) {
        const FWCSREGIONDAYREPORT& r = *g.record;
        sql.InsertRow(insertRegion, r.REGION, r.PROVINCE, r.COUNTRY, c.cls, r.VISITOR, r.PAGEVIEW, r.VIEWTIME);
      }
    sql.InsertRow(insert, c.cls, c.VISITOR, c.PAGEVIEW, c.VIEWTIME);
  }
}

FwscFamily::FwscFamily(RunContext& run) : VisitClassFamily(run, kFwscTable) {}

void FwscFamily::VisitEnd(const FinishedVisit& visit) {
  if (!On(table_.mainByte)) return;
  Count(VisitLengthClass(visit.seconds), visit.visitor, visit.visitor.visitPages, static_cast<double>(visit.seconds));
}

FwcsFamily::FwcsFamily(RunContext& run) : VisitClassFamily(run, kFwcsTable) {}

void FwcsFamily::Visitor(IPHISTORY& v, long long lastSeconds) {
  if (!On(table_.mainByte)) return;
  // The visitor's totals and the last visit are added up: 12 and 3 pages with 300 and 45 seconds
  // count as 15 pages and 345 seconds.
  Count(VisitCountClass(v.visits), v, v.pages + v.visitPages, v.seconds + static_cast<double>(lastSeconds));
}

namespace {

template <class F>
DayFamilyRow VisitClassFamilyRow(const char* label, const VisitClassFamily::Table& table) {
  DayFamilyRow row;
  row.label = label;
  row.switchByte = table.mainByte;
  row.create = &Create<F>;
  // The region loader has no switch of its own; the writer writes regions only with it.
  row.loaders = {{&Step<VisitClassFamily, &VisitClassFamily::LoadDay>},
                 {&Step<VisitClassFamily, &VisitClassFamily::LoadRegionDay>}};
  row.write = &Step<VisitClassFamily, &VisitClassFamily::WriteDay>;
  row.frees = {{&Step<VisitClassFamily, &VisitClassFamily::FreeTally>, label},
               {&Step<VisitClassFamily, &VisitClassFamily::FreeRegionTally>, label}};
  return row;
}

}  // namespace

DayFamilyRow FwscFamilyRow() { return VisitClassFamilyRow<FwscFamily>("访问时长分析", kFwscTable); }

DayFamilyRow FwcsFamilyRow() { return VisitClassFamilyRow<FwcsFamily>("访问次数分析", kFwcsTable); }

// Only the counts are added; class, region, province and country stay as the receiving record has
// them.
void VisitClassFamily::Absorb(std::span<DayFamily* const> parts) {
  AbsorbTally(*this, &VisitClassFamily::tally, parts, [](FWCSDAYREPORT& into, const FWCSDAYREPORT& from) {
    AddCounts(into, from.PAGEVIEW, from.VISITOR, from.VIEWTIME);
  });
  AbsorbTally(*this, &VisitClassFamily::regionTally, parts,
              [](FWCSREGIONDAYREPORT& into, const FWCSREGIONDAYREPORT& from) {
                AddCounts(into, from.PAGEVIEW, from.VISITOR, from.VIEWTIME);
              });
}

}  // namespace kovra
