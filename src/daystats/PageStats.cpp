#include "daystats/PageStats.h"

#include <algorithm>
#include <cstring>

#include "engine/LogReader.h"
#include "engine/Visitors.h"
#include "platform/Text.h"

namespace kovra {

namespace {

// Stored page rows of other flags belong to no day's counting; they are only deleted.
constexpr const char* kOwnRows = "and flag=0";
constexpr int kFlag = 0;

}  // namespace

void PageFamily::PageView(LogrcdRow& hit) {
  if (On(8)) RunGuarded(*run_, [&] { CountPage(hit); }, kCountFailureText);
  if (On(9)) RunGuarded(*run_, [&] { CountPageTime(hit); }, kTimeFailureText);
  if (On(10)) RunGuarded(*run_, [&] { CountPageRegion(hit); }, kRegionFailureText);
}

void PageFamily::PageViewTime(IPHISTORY& visitor) { CountPageViewTime(visitor); }

void PageFamily::CountPage(const LogrcdRow& hit) {
  if (!hit.hit) return;
  const std::string& url = hit.hit->uriStem;
  auto [r, added] = pageTally.FindOrAdd(PageKey(hit));
  if (added) {
    r->PAGE = url;
    r->PAGEFUNC = hit.pageFunc;
  }
  ++r->PAGEVIEW;
}

void PageFamily::CountPageTime(const LogrcdRow& hit) {
  if (!hit.hit) return;
  const std::string& url = hit.hit->uriStem;
  auto [r, added] = pageTimeTally.FindOrAdd(PageKey(hit), NumberKey(hit.hit->hour));
  if (added) {
    r->PAGE = url;
    r->PERIOD = hit.hit->hour;
  }
  ++r->PAGEVIEW;
}

void PageFamily::CountPageRegion(const LogrcdRow& hit) {
  if (!hit.hit || !hit.visitor) return;
  const std::string& url = hit.hit->uriStem;
  const IPHISTORY& v = *hit.visitor;
  auto [r, added] = pageRegionTally.FindOrAdd(PageKey(hit), v.region);
  if (added) {
    r->PAGE = url;
    r->REGION = v.region;
    r->PROVINCE = v.province;
    r->COUNTRY = v.country;
  }
  ++r->PAGEVIEW;
}

void PageFamily::CountPageViewTime(const IPHISTORY& v) {
  const long long seconds = WholeSecondsBetween(v.visitEnd, v.lastPageTime);
  if (seconds <= 0) return;
  RunGuarded(*run_, [&] {
    auto [r, added] = pageTally.FindOrAdd(v.lastPage);
    if (added) {
      r->PAGE = v.lastPage;
      r->PAGEFUNC = v.lastPageFunc;
    }
    r->VIEWTIME += static_cast<double>(seconds);
  }, kCountFailureText);
}

void PageFamily::LoadPageDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("daypage", kOwnRows);
  while (rows.Step()) {
    const std::string page = StoredText(rows, "PAGE");
    auto [r, added] = pageTally.FindOrAdd(page);
    if (added) {
      r->PAGE = page;
      r->PAGEFUNC = StoredText(rows, "PAGEFUNC");
    }
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
    r->VIEWTIME += rows.Real("VIEWTIME");
  }
}

void PageFamily::LoadPageTimeDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("daypagetime", kOwnRows);
  while (rows.Step()) {
    const std::string page = StoredText(rows, "PAGE");
    const int hour = StoredCount(rows, "PERIOD");
    auto [r, added] = pageTimeTally.FindOrAdd(page, NumberKey(hour));
    if (added) {
      r->PAGE = page;
      r->PERIOD = hour;
    }
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void PageFamily::LoadPageRegionDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("daypageregion", kOwnRows);
  while (rows.Step()) {
    const std::string page = StoredText(rows, "PAGE");
    const std::string region = StoredText(rows, "REGION");
    auto [r, added] = pageRegionTally.FindOrAdd(page, region);
    if (added) {
      r->PAGE = page;
      r->REGION = region;
      r->PROVINCE = StoredText(rows, "PROVINCE");
      r->COUNTRY = StoredText(rows, "COUNTRY");
    }
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void PageFamily::WritePageDay() {
  DaySql sql(*run_);
  sql.DeleteDay("daypage");
  sql.DeleteDay("daypagetime");
  sql.DeleteDay("daypageregion");
  DaySql::Insert insert = sql.PrepareInsert("daypage", "PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME");
  DaySql::Insert insertTime = sql.PrepareInsert("daypagetime", "PAGE,FLAG,PERIOD,PAGEVIEW");
  DaySql::Insert insertRegion = sql.PrepareInsert("daypageregion", "PAGE,FLAG,REGION,PROVINCE,COUNTRY,PAGEVIEW");
  const bool hours = On(9);
  const bool regions = On(10);
  ChildGroups<PAGEHOURDAYREPORT, 2> timeChildren(pageTimeTally, WalkOrder::FirstToLast);
  ChildGroups<PAGEREGIONDAYREPORT, 2> regionChildren(pageRegionTally, WalkOrder::LastToFirst);
  for (const auto& e : pageTally.Walk(WalkOrder::LastToFirst)) {
    const PAGEDAYREPORT& r = *e.record;
    if (hours)
      for (const auto& c : timeChildren.Of(e.Part()))
        sql.InsertRow(insertTime, r.PAGE, kFlag, c.record->PERIOD, c.record->PAGEVIEW);
    if (regions)
      for (const auto& c : regionChildren.Of(e.Part())) {
        const PAGEREGIONDAYREPORT& cr = *c.record;
        sql.InsertRow(insertRegion, r.PAGE, kFlag, cr.REGION, cr.PROVINCE, cr.COUNTRY, cr.PAGEVIEW);
      }
    sql.InsertRow(insert, r.PAGE, r.PAGEFUNC, kFlag, r.PAGEVIEW, r.VIEWTIME);
  }
}

std::string PageTypeOf(std::string_view url) {
  // A query or parameter may hold dots and slashes of its own; the type is the path's.
  // Two searches of one byte each run many bytes at a time, where a test of every byte for
  // either does not.
  std::size_t end = url.size();
  if (end == 0) return "/";
  if (const void* q = std::memchr(url.data(), '?', end)) end = static_cast<const char*>(q) - url.data();
  if (const void* s = std::memchr(url.data(), ';', end)) end = static_cast<const char*>(s) - url.data();
  const std::string_view path = url.substr(0, end);
  if (path.empty() || path.back() == '/' || path == "-") return "/";
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "/";
  const std::string_view ext = path.substr(dot + 1);
  if (ext.find('/') != std::string_view::npos) return "/";
  return ToUpper(ext);
}

void PageTypeFamily::SeeDay(std::span<DayFamily* const> day) {
  for (DayFamily* family : day)
    if (auto* pages = dynamic_cast<PageFamily*>(family)) pages_ = pages;
}

void PageTypeFamily::BuildPageFlTally() {
  if (!pages_) return;
  // The types sum page views, and their rows are written in their own order: the pages are
  // taken as they stand, unsorted.
  for (const auto& entry : pages_->pageTally) {
    const PAGEDAYREPORT& page = entry.second;  // named: clang lets no lambda capture a structured binding
    RunGuarded(*run_, [&] { CountPageFl(page); }, kCountFailureText);
  }
}

void PageTypeFamily::CountPageFl(const PAGEDAYREPORT& page) {
  const std::string type = PageTypeOf(page.PAGE);
  auto [r, added] = pageFlTally.FindOrAdd(type);
  if (added) r->PAGE = type;
  r->PAGEVIEW += page.PAGEVIEW;
}

void PageTypeFamily::LoadPageFlDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("daypagefl");
  while (rows.Step()) {
    const std::string type = StoredText(rows, "PAGE");
    auto [r, added] = pageFlTally.FindOrAdd(type);
    if (added) r->PAGE = type;
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void PageTypeFamily::WritePageFlDay() {
  DaySql sql(*run_);
  sql.DeleteDay("daypagefl");
  DaySql::Insert insert = sql.PrepareInsert("daypagefl", "PAGE,PAGEVIEW");
  for (const auto& e : pageFlTally.Walk(WalkOrder::FirstToLast)) sql.InsertRow(insert, e.record->PAGE, e.record->PAGEVIEW);
}

DayFamilyRow PageTypeFamilyRow() {
  DayFamilyRow row;
  row.label = "网页类型分析";
  row.switchByte = 65;
  row.create = &Create<PageTypeFamily>;
  // Before the page family's loaders run: the types come from the day's own page views,
  // and the stored page-type rows are merged afterwards, so nothing counts twice.
  row.prepare = &Step<PageTypeFamily, &PageTypeFamily::BuildPageFlTally>;
  row.loaders = {{&Step<PageTypeFamily, &PageTypeFamily::LoadPageFlDay>}};
  row.write = &Step<PageTypeFamily, &PageTypeFamily::WritePageFlDay>;
  row.frees = {{&Step<PageTypeFamily, &PageTypeFamily::FreePageFlTally>, "网页类型分析"}};
  return row;
}

DayFamilyRow PageFamilyRow() {
  DayFamilyRow row;
  row.label = "网页分析";
  row.switchByte = 8;
  row.create = &Create<PageFamily>;
  row.loaders = {{&Step<PageFamily, &PageFamily::LoadPageDay>},
                 {&Step<PageFamily, &PageFamily::LoadPageTimeDay>, 9},
                 {&Step<PageFamily, &PageFamily::LoadPageRegionDay>, 10}};
  row.write = &Step<PageFamily, &PageFamily::WritePageDay>;
  row.frees = {{&Step<PageFamily, &PageFamily::FreePageTimeTally>, "网页时段分析"},
               {&Step<PageFamily, &PageFamily::FreePageRegionTally>, "网页地区分析"},
               {&Step<PageFamily, &PageFamily::FreePageTally>, "网页分析"}};
  return row;
}

void PageFamily::Absorb(std::span<DayFamily* const> parts) {
  AbsorbTally(*this, &PageFamily::pageTally, parts, [](PAGEDAYREPORT& into, const PAGEDAYREPORT& from) {
    into.PAGEVIEW += from.PAGEVIEW;
    into.VIEWTIME += from.VIEWTIME;
  });
  AbsorbTally(*this, &PageFamily::pageTimeTally, parts,
              [](PAGEHOURDAYREPORT& into, const PAGEHOURDAYREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
  AbsorbTally(*this, &PageFamily::pageRegionTally, parts,
              [](PAGEREGIONDAYREPORT& into, const PAGEREGIONDAYREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
}

}  // namespace kovra
