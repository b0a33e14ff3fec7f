/*
 * Counts page views, visits and viewing seconds per channel and repeats each count in the
 * channel's ancestors. Loading comes first: LoadColumns feeds AddColumn, then LinkColumnAncestors
 * stores the chains that the counting functions walk. Hits enter through CountColumnHit, viewing
 * time through CountColumnSeconds and visits through CountColumnVisit, and they all update the
 * records in ctx.columnTally. EmptyCopy makes a blank tally of the same shape for a share of the
 * counting, and Absorb merges it back. ResetColumnTally empties the records but keeps them and
 * their chains, so the next day needs no relinking.
 */
#include "engine/ChannelStats.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/LogReader.h"
#include "engine/Visitors.h"
#include "platform/Database.h"

namespace kovra {

namespace {

constexpr const char* kColumnTimeError = "频道时段分析报表发生错误...";
constexpr const char* kColumnRegionError = "频道地区分析报表发生错误...";
constexpr const char* kColumnPageError = "频道页面2分析报表发生错误...";

// Records with this name keep their totals but get no hour, region or page tallies.
bool IsUnknown(const ColumnRcd& rcd) { return rcd.NAME == kUnknownColumnName; }

// Decimal text of an hour; short enough to stay in the string's own buffer.
std::string HourKey(int hour) { return std::to_string(hour); }

// The hour record of the channel, or null. The hours of a day are looked up by keys made
// and hashed once.
ColumnTimeRcd* FindHour(ColumnRcd& rcd, int hour) {
  struct Keys {
    std::array<std::string, 24> texts;
    std::array<std::size_t, 24> hashes;
  };
  // A static local is initialised once even when several threads arrive together, and afterwards
  // it is only read, so counting threads can share it without a lock.
  static const Keys keys = [] {
    Keys made;
    for (std::size_t h = 0; h < 24; ++h) {
      made.texts[h] = HourKey(static_cast<int>(h));
      made.hashes[h] = HashNoCase(made.texts[h]);
    }
    return made;
  }();
  // An hour outside 0 to 23 has no prepared key, so it is looked up by freshly made text instead
  // of indexing past the arrays.
  if (hour < 0 || hour >= 24) return rcd.timeRcds.Find(HourKey(hour));
  const auto h = static_cast<std::size_t>(hour);
  return rcd.timeRcds.Find(HashedText(keys.texts[h], keys.hashes[h]));
}

// Adds a share's records to the list; a key both hold keeps the texts of its earlier addition
// (for records that are stamped) and add(into, from) adds the counts.
template <class R, class Add>
void AbsorbList(KeyedList<R>& into, const KeyedList<R>& from, Add add) {
  for (const auto& [key, r] : from) {
    auto [mine, added] = into.Add(key, r);
    if (added) continue;
    if constexpr (requires(const R& rec) { rec.stamp; }) {
      // The smaller stamp marks the earlier record, whose texts must survive. If mine has stamp 9
      // and 4 views and r has stamp 5 and 3 views, the copy of r takes the 4 views and replaces
      // mine, giving stamp 5 with 7 views.
      if (r.stamp < mine->stamp) {
        R earlier = r;
        add(earlier, *mine);
        *mine = std::move(earlier);
        continue;
      }
    }
    add(*mine, r);
  }
}

}  // namespace

ColumnRcd* ColumnTally::Find(std::string_view id) const {
  const std::unique_ptr<ColumnRcd>* found = records_.Find(id);
  return found ? found->get() : nullptr;
}

ColumnRcd& ColumnTally::Add(std::string_view id, bool* added) {
  // Consecutive hits on one channel skip the lookup. The comparison is exact, so any other
  // spelling of the id goes through Find.
  if (last_ && last_->COLUMNID == id) {
    if (added) *added = false;
    return *last_;
  }
  if (ColumnRcd* present = Find(id)) {
    if (added) *added = false;
    last_ = present;
    return *present;
  }
  // The record lives on the heap behind a unique_ptr, so last_ and the ancestor pointers stay
  // valid when the list grows and moves its elements.
  auto rcd = std::make_unique<ColumnRcd>();
  rcd->COLUMNID = std::string(id);
  ColumnRcd& ref = *rcd;
  records_.Add(id, std::move(rcd));
  if (added) *added = true;
  last_ = &ref;
  return ref;
}

std::vector<ColumnRcd*> ColumnTally::InListOrder() const {
  std::vector<ColumnRcd*> out;
  out.reserve(records_.Size());
  for (const auto& [key, rcd] : records_) out.push_back(rcd.get());
  // Ids that differ only in case are ordered by their exact text, which keeps the result
  // independent of the order of insertion.
  std::sort(out.begin(), out.end(), [](const ColumnRcd* a, const ColumnRcd* b) {
    int c = CompareNoCase(a->COLUMNID, b->COLUMNID);
    return c != 0 ? c < 0 : a->COLUMNID < b->COLUMNID;
  });
  return out;
}

ColumnTally ColumnTally::EmptyCopy() const {
  ColumnTally copy;
  for (const auto& [key, rcd] : records_) {
    ColumnRcd& made = copy.Add(rcd->COLUMNID);
    made.NAME = rcd->NAME;
    made.DEEPTH = rcd->DEEPTH;
  }
  // A second pass is needed because an ancestor can be linked only once its copy exists. The
  // chains point into the copy, so counting in it leaves the source records alone.
  for (const auto& [key, rcd] : records_) {
    ColumnRcd* made = copy.Find(rcd->COLUMNID);
    for (const ColumnRcd* up : rcd->ancestors) made->ancestors.push_back(copy.Find(up->COLUMNID));
  }
  return copy;
}

// Adds record to record without walking ancestors: the part has already counted into its own
// ancestor records, and climbing again would count those hits twice.
void ColumnTally::Absorb(const ColumnTally& part) {
  for (const auto& [key, from] : part.records_) {
    bool made = false;
    ColumnRcd& into = Add(from->COLUMNID, &made);
    if (made) {
      into.NAME = from->NAME;
      into.DEEPTH = from->DEEPTH;
    }
    into.PAGEVIEW += from->PAGEVIEW;
    into.VISITOR += from->VISITOR;
    into.VIEWTIMES += from->VIEWTIMES;
    auto visitsAndViews = [](auto& a, const auto& b) {
      a.PAGEVIEW += b.PAGEVIEW;
      a.VISITOR += b.VISITOR;
    };
    AbsorbList(into.regionRcds, from->regionRcds, visitsAndViews);
    AbsorbList(into.timeRcds, from->timeRcds, visitsAndViews);
    AbsorbList(into.pageRcds, from->pageRcds, [](auto& a, const auto& b) { a.PAGEVIEW += b.PAGEVIEW; });
  }
}

void DAYTOTALREPORT::Add(const DAYTOTALREPORT& o) {
  HITS += o.HITS;
  SESSION1 += o.SESSION1;
  VISITORTIME += o.VISITORTIME;
  HOMEVIEW += o.HOMEVIEW;
  VISITOR += o.VISITOR;
  PAGEVIEW += o.PAGEVIEW;
  FSBYTES += o.FSBYTES;
  JSBYTES += o.JSBYTES;
  VISITORONCE += o.VISITORONCE;
  ENTERHOMEVISITOR += o.ENTERHOMEVISITOR;
  SINGLEHOMEVISITOR += o.SINGLEHOMEVISITOR;
  HOMEPAGEVISITOR += o.HOMEPAGEVISITOR;
  MORETENPAGESESSION += o.MORETENPAGESESSION;
  ONEPAGESESSION += o.ONEPAGESESSION;
}

bool HasColumnItem(std::string_view list, std::string_view item) {
  bool found = false;
  ForEachColumnItem(list, [&](std::string_view present) {
    if (present == item) found = true;
  });
  return found;
}

bool IsChannelNumber(std::string_view id) {
  // The empty test is needed because all_of is true for no characters. Eighteen digits always fit
  // in a signed 64-bit integer.
  if (id.empty() || id.size() > 18) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const WebColumn* FindColumn(const RunContext& ctx, std::string_view id) {
  // The whole-site row, whose id starts with "-", fails this test and is therefore never returned.
  if (!IsChannelNumber(id)) return nullptr;
  const std::unique_ptr<WebColumn>* found = ctx.columnList.Find(id);
  return found ? found->get() : nullptr;
}

void AddColumn(RunContext& ctx, std::unique_ptr<WebColumn> column) {
  // A whole-site row with id 5 is stored as "-5". With its new name it is kept out of the detailed
  // tallies, and its id can't match a numeric channel id.
  if (column->NAME == kWholeSiteColumnName) {
    column->COLUMNID = "-" + column->COLUMNID;
    column->NAME = kUnknownColumnName;
    column->DEEPTH = 0;
  }
  if (column->NAME == kHomeColumnName) ctx.homeColumnId = column->COLUMNID;
  column->parent = nullptr;
  // A PARENTID of "-1" means no parent. A parent that isn't in the list yet leaves the pointer
  // null, and the channel then counts as a top one.
  if (column->PARENTID != "-1") {
    if (const std::unique_ptr<WebColumn>* parent = ctx.columnList.Find(column->PARENTID))
      column->parent = parent->get();
  }
  // The id is copied because column is moved into the slot while the id is still needed for the
  // tally.
  std::string id = column->COLUMNID;
  auto [slot, added] = ctx.columnList.Add(id, nullptr);
  if (!added) return;  // a second row with the same id adds nothing
  *slot = std::move(column);
  bool made = false;
  ColumnRcd& rcd = ctx.columnTally.Add(id, &made);
  if (made) {
    rcd.NAME = (*slot)->NAME;
    rcd.DEEPTH = (*slot)->DEEPTH;
  }
}

void LinkColumnAncestors(RunContext& ctx) {
  for (auto& [id, column] : ctx.columnList) {
    ColumnRcd* rcd = ctx.columnTally.Find(id);
    if (!rcd) continue;
    // Clearing first makes a repeated call rebuild the chain instead of appending to it.
    rcd->ancestors.clear();
    if (!IsChannelNumber(id)) continue;
    // Parents are linked only to channels loaded earlier, so the chain ends; the bound
    // guards against a tree edited into a loop.
    std::size_t bound = ctx.columnList.Size();
    // The nearest parent goes in first. For channel 7 under 3 under 1, the record of 7 gets the
    // chain 3, 1.
    for (const WebColumn* p = column->parent; p && bound > 0; p = p->parent, --bound) {
      ColumnRcd* up = ctx.columnTally.Find(p->COLUMNID);
      if (!up) break;
      rcd->ancestors.push_back(up);
    }
  }
}

void LoadColumns(RunContext& ctx, Database& db) {
  // Sorting by Deepth brings parents ahead of their children, which AddColumn relies on to find
  // them.
  Statement rows = db.Prepare("select * from WebColumn where CENTERID=? order by Deepth, type, columnid desc");
  rows.Bind(1, ctx.currentCenterId);
  while (rows.Step()) {
    auto column = std::make_unique<WebColumn>();
    column->LoadFromRow(rows);
    AddColumn(ctx, std::move(column));
  }
  LinkColumnAncestors(ctx);
}

void CountColumnTime(RunContext& ctx, ColumnRcd& rcd, const LogrcdRow& hit) {
  // A hit that isn't a page view still creates the hour's record, with zero views.
  const int pv = ctx.pageViewHit ? 1 : 0;
  const int hour = hit.hit->hour;
  if (ColumnTimeRcd* t = FindHour(rcd, hour)) {
    t->PAGEVIEW += pv;
  } else {
    rcd.timeRcds.Add(HourKey(hour), ColumnTimeRcd{hour, pv, 0});
  }
}

void CountColumnRegion(RunContext& ctx, ColumnRcd& rcd, const LogrcdRow& hit) {
  if (!hit.visitor) throw std::logic_error("hit without visitor");
  const IPHISTORY& v = *hit.visitor;
  const int pv = ctx.pageViewHit ? 1 : 0;
  if (ColumnRegionRcd* r = rcd.regionRcds.Find(v.region)) {
    r->PAGEVIEW += pv;
  } else {
    rcd.regionRcds.Add(v.region, ColumnRegionRcd{v.province, v.country, v.region, pv, 0});
  }
}

void CountColumnPage(RunContext&, ColumnRcd& rcd, const LogrcdRow& hit) {
  const std::string& page = hit.hit->uriStem;
  const HashedText key = PageKey(hit);
  if (ColumnPageRcd* p = rcd.pageRcds.Find(key)) {
    ++p->PAGEVIEW;
  } else {
    // Starts at one without testing pageViewHit, because CountColumnHit calls this only for page
    // views.
    rcd.pageRcds.Add(key, ColumnPageRcd{page, hit.pageFunc, 1});
  }
}

void CountColumnHit(RunContext& ctx, LogrcdRow& hit) {
  const bool pv = ctx.pageViewHit;
  // Runs for the hit's own channel and again for each ancestor. Each tally has its own report
  // switch and its own guard with its own error text.
  auto countIn = [&](ColumnRcd& rcd) {
    if (IsUnknown(rcd)) return;
    if (ctx.needReport.On(22)) RunGuarded(ctx, [&] { CountColumnTime(ctx, rcd, hit); }, kColumnTimeError);
    if (ctx.needReport.On(21)) RunGuarded(ctx, [&] { CountColumnRegion(ctx, rcd, hit); }, kColumnRegionError);
    if (pv && ctx.needReport.On(23)) RunGuarded(ctx, [&] { CountColumnPage(ctx, rcd, hit); }, kColumnPageError);
  };
  ForEachColumnItem(hit.columnId, [&](std::string_view id) {
    RunGuarded(ctx, [&] {
      bool made = false;
      ColumnRcd& rcd = ctx.columnTally.Add(id, &made);
      // An id without a record gets one on the spot. If the site's tree doesn't know it either, it
      // is named as unknown at depth 0 and has no ancestors to count into.
      if (made) {
        const WebColumn* column = FindColumn(ctx, id);
        rcd.NAME = column ? column->NAME : kUnknownColumnName;
        rcd.DEEPTH = column ? column->DEEPTH : 0;
        rcd.PAGEVIEW = pv ? 1 : 0;
      } else if (pv) {
        ++rcd.PAGEVIEW;
      }
      countIn(rcd);
      // A page view on channel 7 under 3 under 1 adds one view to each of the three records.
      for (ColumnRcd* up : rcd.ancestors) {
        if (pv) ++up->PAGEVIEW;
        countIn(*up);
      }
    });
  });
}

void CountColumnSeconds(RunContext& ctx, IPHISTORY& v) {
  const long long seconds = WholeSecondsBetween(v.visitEnd, v.lastPageTime);
  if (seconds == 0) return;
  ForEachColumnItem(v.lastColumnId, [&](std::string_view id) {
    RunGuarded(ctx, [&] {
      // Find rather than Add: an id that has no record yet gets no viewing time and no new record.
      ColumnRcd* rcd = ctx.columnTally.Find(id);
      if (!rcd) return;
      rcd->VIEWTIMES += static_cast<double>(seconds);
      for (ColumnRcd* up : rcd->ancestors) up->VIEWTIMES += static_cast<double>(seconds);
    });
  });
}

void CountColumnTimeVisit(RunContext& ctx, ColumnRcd& rcd, int firstHour, int lastHour) {
  // Both ends are included: a visit from 9 to 11 adds one visitor to hours 9, 10 and 11. The
  // hourly visitors can therefore sum to more than the channel's VISITOR.
  for (int h = firstHour; h <= lastHour; ++h) {
    RunGuarded(ctx, [&] {
      if (ColumnTimeRcd* t = FindHour(rcd, h)) {
        ++t->VISITOR;
      } else {
        rcd.timeRcds.Add(HourKey(h), ColumnTimeRcd{h, 0, 1});
      }
    }, kColumnTimeError);
  }
}

void CountColumnRegionVisit(RunContext&, ColumnRcd& rcd, const std::string& region, const std::string& province,
                            const std::string& country) {
  if (ColumnRegionRcd* r = rcd.regionRcds.Find(region)) {
    ++r->VISITOR;
  } else {
    rcd.regionRcds.Add(region, ColumnRegionRcd{province, country, region, 0, 1});
  }
}

void RunContext::CountColumnVisit(std::string_view columnId, int firstHour, int lastHour, const std::string& region,
                                  const std::string& province, const std::string& country) {
  RunContext& ctx = *this;
  RunGuarded(ctx, [&] {
    // The text is taken as one channel id, not as a comma-separated list, and an id without a
    // record is ignored.
    ColumnRcd* rcd = columnTally.Find(TrimView(columnId));
    if (!rcd) return;
    auto countIn = [&](ColumnRcd& r) {
      // The visit is counted before the name test, so unknown channels have visitor totals too.
      ++r.VISITOR;
      if (IsUnknown(r)) return;
      RunGuarded(ctx, [&] { CountColumnRegionVisit(ctx, r, region, province, country); }, kColumnRegionError);
      RunGuarded(ctx, [&] { CountColumnTimeVisit(ctx, r, firstHour, lastHour); });
    };
    countIn(*rcd);
    for (ColumnRcd* up : rcd->ancestors) countIn(*up);
  });
}

void ResetColumnRcd(ColumnRcd& rcd) {
  rcd.PAGEVIEW = 0;
  rcd.VISITOR = 0;
  rcd.VIEWTIMES = 0;
  rcd.regionRcds.Clear();
  rcd.timeRcds.Clear();
  rcd.pageRcds.Clear();
}

void ResetColumnTally(RunContext& ctx) {
  for (ColumnRcd* rcd : ctx.columnTally.InListOrder()) ResetColumnRcd(*rcd);
}

}  // namespace kovra
