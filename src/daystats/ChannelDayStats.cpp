/*
 * Merges the day's stored channel rows into the run's channel records and writes the records back
 * to four tables. Each loader builds a StoredIdLookup over the records, finds the channel of each
 * row and adds the row's counts to it or to one of its detail lists. GenerateColumnDayReports then
 * goes through the same records, and each writer deletes the channel's rows before it inserts new
 * ones. The loaders therefore have to run first if the stored counts are to be kept. Ids pass
 * through ColumnNumber on both ways, so that reading and writing agree on what a stored id is.
 */
#include "daystats/ChannelDayStats.h"

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"

namespace kovra {

namespace {

constexpr long long kNotANumber = std::numeric_limits<long long>::min();

// A channel id as the number the tables store it as ("-0" is 0), or kNotANumber.
long long ColumnNumber(std::string_view id) { return ToInt64(id, kNotANumber); }

// Calls f with the id as the number it is stored as, or with its text when it is none.
template <class F>
void WithStoredId(const std::string& id, F&& f) {
  // f is called exactly once, with either a long long or a string, so it has to accept both; the
  // callers pass generic lambdas for this.
  const long long n = ColumnNumber(id);
  if (n != kNotANumber) {
    f(n);
  } else {
    f(id);
  }
}

// The run's channel records by the id a stored row carries: the first record in list order
// whose id is the same number, or, for an id that is no number, the same text.
class StoredIdLookup {
 public:
  // Holds pointers to the tally's records, not copies, so a lookup must not outlive them. The
  // loaders each make their own for one pass over the rows.
  explicit StoredIdLookup(const ColumnTally& tally) : records_(tally.InListOrder()) {
    for (ColumnRcd* rcd : records_) {
      const long long n = ColumnNumber(rcd->COLUMNID);
      // emplace leaves an existing entry alone, which lets the first record in list order win when
      // two ids are the same number, such as "0" and "-0".
      if (n != kNotANumber) byNumber_.emplace(n, rcd);
    }
  }

  ColumnRcd* Find(const std::string& storedId) const {
    const long long n = ColumnNumber(storedId);
    if (n != kNotANumber) {
      auto it = byNumber_.find(n);
      // A number without an entry ends the search here; the text comparison below is only for ids
      // that are no number.
      return it == byNumber_.end() ? nullptr : it->second;
    }
    for (ColumnRcd* rcd : records_)
      if (rcd->COLUMNID == storedId) return rcd;
    return nullptr;
  }

  // The record of a channel with detail lists, or nullptr.
  ColumnRcd* FindChannel(const std::string& storedId) const {
    ColumnRcd* rcd = Find(storedId);
    return rcd && !IsWholeSiteColumn(*rcd) ? rcd : nullptr;
  }

 private:
  std::vector<ColumnRcd*> records_;
  std::unordered_map<long long, ColumnRcd*> byNumber_;
};

// Deletes the channel's rows of the day from the table.
void DeleteChannelDay(DaySql& sql, const char* table, const std::string& columnId) {
  // The id is bound in the same form in which the writers insert it, so the condition meets the
  // rows of an earlier write.
  WithStoredId(columnId, [&](const auto& id) { sql.DeleteDay(table, "and columnid=?", id); });
}

}  // namespace

// An empty id counts as an ordinary channel.
bool IsWholeSiteColumn(const ColumnRcd& rcd) { return !rcd.COLUMNID.empty() && rcd.COLUMNID[0] == '-'; }

void ChannelFamily::LoadColumnTotalDay() {
  DaySql sql(*run_);
  const StoredIdLookup lookup(run_->columnTally);
  Statement rows = sql.SelectDay("daycolumntotal");
  while (rows.Step()) {
    // Find, not FindChannel: the whole-site channel has a total row too, and its counts must be
    // merged like the others.
    ColumnRcd* rcd = lookup.Find(StoredText(rows, "COLUMNID"));
    if (!rcd) continue;
    rcd->VISITOR += StoredCount(rows, "VISITOR");
    rcd->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
    rcd->VIEWTIMES += rows.Real("VIEWTIMES");
  }
}

void ChannelFamily::LoadColumnRegionDay() {
  DaySql sql(*run_);
  const StoredIdLookup lookup(run_->columnTally);
  Statement rows = sql.SelectDay("daycolumnregion");
  while (rows.Step()) {
    ColumnRcd* rcd = lookup.FindChannel(StoredText(rows, "COLUMNID"));
    if (!rcd) continue;
    // The values are given by position, with PAGEVIEW ahead of VISITOR, unlike the column order of
    // the insert in WriteColumnRegionDay.
    ColumnRegionRcd stored{StoredText(rows, "PROVINCE"), StoredText(rows, "COUNTRY"), StoredText(rows, "REGION"),
                           StoredCount(rows, "PAGEVIEW"), StoredCount(rows, "VISITOR")};
    // The region name alone is the key. A record that exists already keeps its own province and
    // country and takes only the counts.
    auto [r, added] = rcd->regionRcds.Add(stored.REGION);
    if (added) {
      *r = std::move(stored);
      // The copied row brought its counts along; going on to the sums below would count them
      // twice.
      continue;
    }
    r->VISITOR += stored.VISITOR;
    r->PAGEVIEW += stored.PAGEVIEW;
  }
}

void ChannelFamily::LoadColumnTimeDay() {
  DaySql sql(*run_);
  const StoredIdLookup lookup(run_->columnTally);
  Statement rows = sql.SelectDay("daycolumntime");
  while (rows.Step()) {
    ColumnRcd* rcd = lookup.FindChannel(StoredText(rows, "COLUMNID"));
    if (!rcd) continue;
    const ColumnTimeRcd stored{StoredCount(rows, "PERIOD"), StoredCount(rows, "PAGEVIEW"), StoredCount(rows, "VISITOR")};
    // The list is keyed by text, so the hour is turned into its plain decimal form: a stored 9 is
    // looked up as "9".
    auto [r, added] = rcd->timeRcds.Add(std::to_string(stored.PERIOD));
    if (added) {
      *r = stored;
      continue;
    }
    r->VISITOR += stored.VISITOR;
    r->PAGEVIEW += stored.PAGEVIEW;
  }
}

void ChannelFamily::LoadColumnPageDay() {
  DaySql sql(*run_);
  const StoredIdLookup lookup(run_->columnTally);
  // Only rows with flag 0 are merged, the value that WriteColumnPageDay gives the rows it writes.
  Statement rows = sql.SelectDay("daycolumnpage", "and flag=0");
  while (rows.Step()) {
    ColumnRcd* rcd = lookup.FindChannel(StoredText(rows, "COLUMNID"));
    if (!rcd) continue;
    ColumnPageRcd stored{StoredText(rows, "PAGE"), StoredText(rows, "PAGEFUNC"), StoredCount(rows, "PAGEVIEW")};
    // The page is the key; a record already there keeps its own PAGEFUNC.
    auto [r, added] = rcd->pageRcds.Add(stored.PAGE);
    if (added) {
      *r = std::move(stored);
      continue;
    }
    r->PAGEVIEW += stored.PAGEVIEW;
  }
}

void ChannelFamily::WriteColumnRegionDay(DaySql& sql, ColumnRcd& rcd) {
  // Runs even when the list is empty, so a channel without regions ends the day with no region
  // rows.
  DeleteChannelDay(sql, "daycolumnregion", rcd.COLUMNID);
  DaySql::Insert insert = sql.PrepareInsert("daycolumnregion", "COLUMNID,REGION,PROVINCE,COUNTRY,VISITOR,PAGEVIEW");
  auto entries = rcd.regionRcds.SortedEntries();
  // The id is converted once around the loop, and the one prepared insert serves all the rows.
  WithStoredId(rcd.COLUMNID, [&](const auto& id) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      const ColumnRegionRcd& r = *it->second;
      sql.InsertRow(insert, id, r.REGION, r.PROVINCE, r.COUNTRY, r.VISITOR, r.PAGEVIEW);
    }
  });
}

void ChannelFamily::WriteColumnTimeDay(DaySql& sql, ColumnRcd& rcd) {
  DeleteChannelDay(sql, "daycolumntime", rcd.COLUMNID);
  DaySql::Insert insert = sql.PrepareInsert("daycolumntime", "COLUMNID,PERIOD,VISITOR,PAGEVIEW");
  auto entries = rcd.timeRcds.SortedEntries();
  WithStoredId(rcd.COLUMNID, [&](const auto& id) {
    // Hours are written in the sorted order, while regions and pages go from last to first.
    for (const auto& [key, t] : entries) sql.InsertRow(insert, id, t->PERIOD, t->VISITOR, t->PAGEVIEW);
  });
}

void ChannelFamily::WriteColumnPageDay(DaySql& sql, ColumnRcd& rcd) {
  DeleteChannelDay(sql, "daycolumnpage", rcd.COLUMNID);
  DaySql::Insert insert = sql.PrepareInsert("daycolumnpage", "COLUMNID,PAGE,PAGEFUNC,FLAG,PAGEVIEW");
  auto entries = rcd.pageRcds.SortedEntries();
  WithStoredId(rcd.COLUMNID, [&](const auto& id) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      const ColumnPageRcd& p = *it->second;
      sql.InsertRow(insert, id, p.PAGE, p.PAGEFUNC, 0, p.PAGEVIEW);
    }
  });
}

void ChannelFamily::WriteColumnTotalDay(DaySql& sql, ColumnRcd& rcd) {
  DeleteChannelDay(sql, "daycolumntotal", rcd.COLUMNID);
  DaySql::Insert insert = sql.PrepareInsert("daycolumntotal", "COLUMNID,COLUMNNAME,VISITOR,PAGEVIEW,VIEWTIMES");
  WithStoredId(rcd.COLUMNID, [&](const auto& id) {
    sql.InsertRow(insert, id, rcd.NAME, rcd.VISITOR, rcd.PAGEVIEW, rcd.VIEWTIMES);
  });
}

void ChannelFamily::GenerateColumnDayReports() {
  DaySql sql(*run_);
  for (ColumnRcd* rcd : run_->columnTally.InListOrder()) {
    // A switched-off detail table is not touched at all: the delete is inside its writer, so its
    // stored rows stay as they are.
    if (!IsWholeSiteColumn(*rcd)) {
      if (On(21)) WriteColumnRegionDay(sql, *rcd);
      if (On(22)) WriteColumnTimeDay(sql, *rcd);
      if (On(23)) WriteColumnPageDay(sql, *rcd);
    }
    WriteColumnTotalDay(sql, *rcd);
  }
}

DayFamilyRow ChannelFamilyRow() {
  DayFamilyRow row;
  row.label = "频道分析";
  row.create = &Create<ChannelFamily>;
  // The detail loaders carry the same bytes 21, 22 and 23 that gate the writers, so a table whose
  // rows are about to be replaced has its stored counts merged first, unless the day is being
  // overwritten.
  row.loaders = {{&Step<ChannelFamily, &ChannelFamily::LoadColumnTotalDay>},
                 {&Step<ChannelFamily, &ChannelFamily::LoadColumnRegionDay>, 21},
                 {&Step<ChannelFamily, &ChannelFamily::LoadColumnTimeDay>, 22},
                 {&Step<ChannelFamily, &ChannelFamily::LoadColumnPageDay>, 23}};
  row.write = &Step<ChannelFamily, &ChannelFamily::GenerateColumnDayReports>;
  return row;
}

}  // namespace kovra
