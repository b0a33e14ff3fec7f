/*
 * Sums one day for the whole site straight into run_->dayTotal, so this family has no tally to
 * merge or free. Hits bring bytes, and finished visits bring their count, duration and length
 * class. A visitor passed in with exactly one visit raises VISITORONCE. LoadTotalDay adds the
 * stored row to the same counters and WriteTotalDay puts the sum in its place, so loading twice
 * before a write would count the stored part twice.
 */
#include "daystats/DayTotals.h"

#include <algorithm>
#include <string>

#include "engine/HitClassifier.h"
#include "engine/LogReader.h"

namespace kovra {

namespace {

// substr throws std::out_of_range when from lies past the end, so such a start yields an empty
// string instead. A count reaching past the end is clipped: Cut("abcde", 3, 4) gives "de".
std::string Cut(const std::string& text, std::size_t from, std::size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string();
}

}  // namespace

void TotalFamily::AddBytes(const LogrcdRow& hit) {
  if (!hit.hit) return;
  // A negative size counts as 0. Cast unclamped to the unsigned type, -1 would add
  // 18446744073709551615.
  run_->dayTotal.FSBYTES += static_cast<std::uint64_t>(std::max<std::int64_t>(hit.hit->bytesSent, 0));
  run_->dayTotal.JSBYTES += static_cast<std::uint64_t>(std::max<std::int64_t>(hit.hit->bytesReceived, 0));
}

void TotalFamily::VisitEnd(const FinishedVisit& visit) {
  DAYTOTALREPORT& t = run_->dayTotal;
  const IPHISTORY& v = visit.visitor;
  t.SESSION1 += 1;
  t.VISITORTIME += static_cast<double>(visit.seconds);
  if (v.homeEntry) t.HOMEPAGEVISITOR += 1;
  // The bounce rate divides ONEPAGESESSION by the visits: only visits of a single page view
  // count there (two views of one page are two page views).
  if (v.visitPages == 1) {
    t.ONEPAGESESSION += 1;
    // A subset of ONEPAGESESSION: the only page seen was also the home page.
    if (v.lastPageFunc == kHomePageFunc) t.SINGLEHOMEVISITOR += 1;
  } else if (v.visitPages > 10) {
    // Exactly 10 page views raise neither counter, 11 raise this one, and a visit with 0 views
    // falls through both branches.
    t.MORETENPAGESESSION += 1;
  }
}

void TotalFamily::Visitor(IPHISTORY& visitor, long long lastSeconds) {
  if (visitor.visits == 1) run_->dayTotal.VISITORONCE += 1;
}

void TotalFamily::LoadTotalDay() {
  DaySql sql(*run_);
  Statement row = sql.SelectDay("daytotal");
  // Without a stored row the day keeps just what was counted.
  if (!row.Step()) return;
  // Read all fourteen before adding any, so a failed read leaves dayTotal as counted.
  DAYTOTALREPORT stored;
  stored.HOMEVIEW = StoredCount(row, "HOMEVIEW");
  stored.VISITOR = StoredCount(row, "VISITOR");
  stored.PAGEVIEW = StoredCount(row, "PAGEVIEW");
  stored.HITS = StoredCount(row, "HITS");
  stored.SESSION1 = StoredCount(row, "SESSION1");
  stored.VISITORTIME = row.Real("VISITORTIME");
  stored.FSBYTES = StoredBytes(row, "FSBYTES");
  stored.JSBYTES = StoredBytes(row, "JSBYTES");
  stored.HOMEPAGEVISITOR = StoredCount(row, "HOMEPAGEVISITOR");
  stored.ENTERHOMEVISITOR = StoredCount(row, "ENTERHOMEVISITOR");
  stored.SINGLEHOMEVISITOR = StoredCount(row, "SINGLEHOMEVISITOR");
  stored.VISITORONCE = StoredCount(row, "VISITORONCE");
  stored.ONEPAGESESSION = StoredCount(row, "ONEPAGESESSION");
  stored.MORETENPAGESESSION = StoredCount(row, "MORETENPAGESESSION");

  run_->dayTotal.Add(stored);
}

void TotalFamily::WriteTotalDay() {
  DaySql sql(*run_);
  sql.DeleteDay("daytotal");
  DaySql::Insert insert = sql.PrepareInsert(
      "daytotal",
      "HOMEVIEW,VISITOR,PAGEVIEW,HITS,SESSION1,VISITORTIME,FSBYTES,JSBYTES,HOMEPAGEVISITOR,ENTERHOMEVISITOR,"
      "SINGLEHOMEVISITOR,VISITORONCE,ONEPAGESESSION,MORETENPAGESESSION,CYEAR,CMONTH,CDAY");
  const DAYTOTALREPORT& t = run_->dayTotal;
  // The date parts are cut by position: characters 0-3 are the year, 5-6 the month and 8-9 the
  // day, with the separators at 4 and 7 skipped.
  const std::string& day = sql.Riqi();
  sql.InsertRow(insert, t.HOMEVIEW, t.VISITOR, t.PAGEVIEW, t.HITS, t.SESSION1, t.VISITORTIME, t.FSBYTES, t.JSBYTES,
                t.HOMEPAGEVISITOR, t.ENTERHOMEVISITOR, t.SINGLEHOMEVISITOR, t.VISITORONCE, t.ONEPAGESESSION,
                t.MORETENPAGESESSION, Cut(day, 0, 4), Cut(day, 5, 2), Cut(day, 8, 2));
}

DayFamilyRow TotalFamilyRow() {
  DayFamilyRow row;
  row.label = "总体分析";
  row.create = &Create<TotalFamily>;
  row.loaders = {{&Step<TotalFamily, &TotalFamily::LoadTotalDay>}};
  row.loadFirst = true;
  row.write = &Step<TotalFamily, &TotalFamily::WriteTotalDay>;
  return row;
}

}  // namespace kovra
