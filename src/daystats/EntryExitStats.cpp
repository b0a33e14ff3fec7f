/*
 * Counts finished visits per page for two families that differ only in their Table: which URL of
 * the visit is taken, which switch byte turns counting on and which database tables are used.
 * VisitEnd picks the page and CountPage adds to the tally. LoadDay merges stored rows into that
 * same tally, and WriteDay replaces the day's rows with the result.
 */
#include "daystats/EntryExitStats.h"

#include "engine/Visitors.h"

namespace kovra {

namespace {

// The families keep a reference to these tables, not a copy, so they must outlive every family;
// static storage ensures that.
const VisitPageFamily::Table kLeftPageTable{"dayleftpage", "daylastaction", 4, LeftPageFamily::kCountFailureText,
                                            false};
const VisitPageFamily::Table kFirstPageTable{"dayfirstpage", "dayfirstaction", 5,
                                             FirstPageFamily::kCountFailureText, true};

}  // namespace

void VisitPageFamily::VisitEnd(const FinishedVisit& visit) {
  if (!On(table_.switchByte)) return;
  RunGuarded(*run_, [&] {
    if (table_.entry) {
      // The visit already carries the hash of each URL, so HashedText pairs the two and the URL is
      // not hashed again per visit.
      CountPage(HashedText(visit.firstUrl, visit.firstUrlHash), visit.firstName);
    } else {
      CountPage(HashedText(visit.visitor.lastPage, visit.lastPageHash), visit.visitor.lastPageFunc);
    }
  }, table_.countFailureText);
}

void VisitPageFamily::CountPage(const HashedText& page, std::string_view pageFunc) {
  // An empty page would otherwise become a record of its own and be written as a row.
  if (page.text.empty()) return;
  auto [r, added] = tally.FindOrAdd(page);
  if (added) {
    r->PAGE = page.text;
    r->PAGEFUNC = pageFunc;
  }
  ++r->PAGEVIEW;
}

void VisitPageFamily::LoadDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay(table_.table);
  while (rows.Step()) {
    const std::string page = StoredText(rows, "PAGE");
    const std::string pageFunc = StoredText(rows, "PAGEFUNC");
    const int visits = StoredCount(rows, "PAGEVIEW");
    // Stored counts are added to a page already in the tally, whose PAGEFUNC then stays: 3 counted
    // visits plus 5 stored ones give 8. Two stored rows with the same key also end up in one
    // record.
    auto [r, added] = tally.FindOrAdd(page);
    if (added) {
      r->PAGE = page;
      r->PAGEFUNC = pageFunc;
    }
    r->PAGEVIEW += visits;
  }
}

void VisitPageFamily::WriteDay() {
  DaySql sql(*run_);
  // The old rows go before the inserts, or each page would stand there twice, once with its old
  // count and once with the merged one.
  sql.DeleteDay(table_.table);
  sql.DeleteDay(table_.actionTable);
  DaySql::Insert insert = sql.PrepareInsert(table_.table, "PAGE,PAGEFUNC,FLAG,PAGEVIEW");
  for (const auto& e : tally.Walk(WalkOrder::LastToFirst)) {
    const LEFTPAGEDAYREPORT& r = *e.record;
    sql.InsertRow(insert, r.PAGE, r.PAGEFUNC, 0, r.PAGEVIEW);
  }
}

LeftPageFamily::LeftPageFamily(RunContext& run) : VisitPageFamily(run, kLeftPageTable) {}

FirstPageFamily::FirstPageFamily(RunContext& run) : VisitPageFamily(run, kFirstPageTable) {}

DayFamilyRow LeftPageFamilyRow() {
  DayFamilyRow row;
  row.label = "离开网页分析";
  row.switchByte = 4;
  row.create = &Create<LeftPageFamily>;
  row.loaders = {{&Step<LeftPageFamily, &LeftPageFamily::LoadLeftPageDay>}};
  row.write = &Step<LeftPageFamily, &LeftPageFamily::WriteLeftPageDay>;
  row.frees = {{&Step<LeftPageFamily, &LeftPageFamily::FreeLeftPageTally>, "离开网页分析"}};
  return row;
}

DayFamilyRow FirstPageFamilyRow() {
  DayFamilyRow row;
  row.label = "进入网页分析";
  row.switchByte = 5;
  row.create = &Create<FirstPageFamily>;
  row.loaders = {{&Step<FirstPageFamily, &FirstPageFamily::LoadFirstPageDay>}};
  row.write = &Step<FirstPageFamily, &FirstPageFamily::WriteFirstPageDay>;
  row.frees = {{&Step<FirstPageFamily, &FirstPageFamily::FreeFirstPageTally>, "进入网页分析"}};
  return row;
}

void VisitPageFamily::Absorb(std::span<DayFamily* const> parts) {
  // The same page counted in several parts becomes one record with the summed visits.
  AbsorbTally(*this, &VisitPageFamily::tally, parts,
              [](LEFTPAGEDAYREPORT& into, const LEFTPAGEDAYREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
}

}  // namespace kovra
