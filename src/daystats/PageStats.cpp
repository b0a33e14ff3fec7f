/*
 * Counts page views and viewing time per page, with child counts per hour and per region, and
 * derives the views per page type from the page records. The page tally is keyed by URL text,
 * while both child tallies are keyed by pairs of numbers and share one text pool, so their records
 * mean something only together with that pool. Stored rows are added to the counted ones, and the
 * write then replaces the day's rows, taking the children of each page through its page record.
 * Shares are put together by renumbering their child records into one pool.
 */
#include "daystats/PageStats.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "engine/LogReader.h"
#include "engine/Visitors.h"
#include "platform/Text.h"

namespace kovra {

namespace {

// Stored page rows of other flags belong to no day's counting; they are only deleted.
constexpr const char* kOwnRows = "and flag=0";
// Has to agree with the condition in kOwnRows, or the rows written here would not be read back by
// the loaders.
constexpr int kFlag = 0;

}  // namespace

// The three counts have a switch and a guard each, with a failure text of their own.
void PageFamily::PageView(LogrcdRow& hit) {
  if (On(8)) RunGuarded(*run_, [&] { CountPage(hit); }, kCountFailureText);
  if (On(9)) RunGuarded(*run_, [&] { CountPageTime(hit); }, kTimeFailureText);
  if (On(10)) RunGuarded(*run_, [&] { CountPageRegion(hit); }, kRegionFailureText);
}

void PageFamily::PageViewTime(IPHISTORY& visitor) { CountPageViewTime(visitor); }

void PageFamily::CountPage(const LogrcdRow& hit) {
  if (!hit.hit) return;
  const std::string& url = hit.hit->uriStem;
  // The key comes from PageKey, while the record keeps the URL and page function of the first hit
  // that made it.
  auto [r, added] = pageTally.FindOrAdd(PageKey(hit));
  if (added) {
    r->PAGE = url;
    r->PAGEFUNC = hit.pageFunc;
  }
  ++r->PAGEVIEW;
}

// Translates the hit's number in the visitors' pool into one in texts_, interning the URL on its
// first use only. Callers check hit.hit first, as it is read here without a test. A hit without a
// number, or a run without a visitors' pool, takes the plain way through Intern.
std::uint32_t PageFamily::PageText(const LogrcdRow& hit) {
  const std::shared_ptr<TextPool>& visitorTexts = run_->visitorTexts;
  if (hit.pageText == TextPool::kNone || !visitorTexts) return texts_->Intern(hit.hit->uriStem);
  // Neither owner sorting before the other means both share one owner. Any other pool numbers its
  // texts differently, so the whole map is dropped.
  if (visitorTexts_.owner_before(visitorTexts) || visitorTexts.owner_before(visitorTexts_)) {
    visitorIds_.clear();
    visitorTexts_ = visitorTexts;
  }
  // The visitors' pool may have grown since the last call; the new slots start as kNone and the
  // known translations stay.
  if (hit.pageText >= visitorIds_.size()) visitorIds_.resize(visitorTexts->Size(), TextPool::kNone);
  std::uint32_t& id = visitorIds_[hit.pageText];
  if (id == TextPool::kNone) id = texts_->Intern(hit.hit->uriStem);
  return id;
}

// The memo is tested against the pool's size before its text is read: with 12 texts in the pool, a
// memo of 40 is interned anew and overwritten.
std::uint32_t PageFamily::PlaceText(std::uint32_t& memo, const std::string& text) {
  // Only taken while it names the same text (the texts may have been released, or be
  // another share's, since).
  if (memo >= texts_->Size() || texts_->Text(memo) != text) memo = texts_->Intern(text);
  return memo;
}

void PageFamily::CountPageTime(const LogrcdRow& hit) {
  if (!hit.hit) return;
  const std::uint32_t page = PageText(hit);
  const int hour = hit.hit->hour;
  // The key holds the page's case class and the record the page's own number, so /A.htm and /a.htm
  // share one record per hour. It starts at 0 and the increment below counts this hit.
  auto [r, added] = pageTimeTally.FindOrAdd(PairKey(texts_->Fold(page), static_cast<std::uint32_t>(hour)), *texts_,
                                            [&] { return PAGEHOURDAYREPORT{page, hour, 0}; });
  ++r->PAGEVIEW;
}

void PageFamily::CountPageRegion(const LogrcdRow& hit) {
  // Without a visitor there is no region to count under, so the hit is left out of this tally
  // only.
  if (!hit.hit || !hit.visitor) return;
  IPHISTORY& v = *hit.visitor;
  const std::uint32_t page = PageText(hit);
  const std::uint32_t region = PlaceText(v.pageRegionText, v.region);
  // Province and country are looked up only when a record is made, so they stay those of the first
  // visitor counted for the page and region.
  auto [r, added] = pageRegionTally.FindOrAdd(PairKey(texts_->Fold(page), texts_->Fold(region)), *texts_, [&] {
    return PAGEREGIONDAYREPORT{page, region, PlaceText(v.pageProvinceText, v.province),
                               PlaceText(v.pageCountryText, v.country), 0};
  });
  ++r->PAGEVIEW;
}

void PageFamily::CountPageViewTime(const IPHISTORY& v) {
  // Stands outside the guard, so an invalid time throws to the caller before anything is counted.
  const long long seconds = WholeSecondsBetween(v.visitEnd, v.lastPageTime);
  // Returns before the lookup, so a page without measurable time gets no record from here.
  if (seconds <= 0) return;
  RunGuarded(*run_, [&] {
    auto [r, added] = pageTally.FindOrAdd(v.lastPage);
    // Time can arrive for a page that has no record yet; the new one then starts with 0 page
    // views.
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
    // A page already counted keeps its own page function; the stored one is used only for a page
    // known from the table alone.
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
    const std::uint32_t page = texts_->Intern(StoredText(rows, "PAGE"));
    const int hour = StoredCount(rows, "PERIOD");
    // Uses the same key as CountPageTime, so a stored hour lands on the record counted for it: 3
    // counted views and 4 stored ones give 7.
    auto [r, added] = pageTimeTally.FindOrAdd(PairKey(texts_->Fold(page), static_cast<std::uint32_t>(hour)), *texts_,
                                              [&] { return PAGEHOURDAYREPORT{page, hour, 0}; });
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

void PageFamily::LoadPageRegionDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("daypageregion", kOwnRows);
  while (rows.Step()) {
    const std::uint32_t page = texts_->Intern(StoredText(rows, "PAGE"));
    const std::uint32_t region = texts_->Intern(StoredText(rows, "REGION"));
    // The stored province and country are read only for a new record; otherwise those already held
    // stay.
    auto [r, added] = pageRegionTally.FindOrAdd(PairKey(texts_->Fold(page), texts_->Fold(region)), *texts_, [&] {
      return PAGEREGIONDAYREPORT{page, region, texts_->Intern(StoredText(rows, "PROVINCE")),
                                 texts_->Intern(StoredText(rows, "COUNTRY")), 0};
    });
    r->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
  }
}

namespace {

// A child tally's records grouped by the case class of their page, each group in the order
// `before` gives, so that a page finds its children in the order they are written.
template <typename Record>
class ChildrenByPage {
 public:
  // Collects pointers to the records, sorts them by page class and then by the given order, and
  // notes where each class begins and ends. The tally and the texts must stay unchanged while this
  // object is used, since it points into both.
  template <typename Before>
  ChildrenByPage(const PooledTally<Record>& tally, const TextPool& texts, Before&& before) : texts_(texts) {
    records_.reserve(tally.Size());
    tally.ForEach([&](const Record& r) { records_.push_back(&r); });
    std::sort(records_.begin(), records_.end(), [&](const Record* a, const Record* b) {
      const std::uint32_t fa = texts.Fold(a->page), fb = texts.Fold(b->page);
      return fa != fb ? fa < fb : before(*a, *b);
    });
    // One slot per case class, empty at first, so a class without children yields an empty span.
    runs_.assign(texts.FoldCount(), Run{});
    // Sorted classes 2, 2, 5 give runs_[2] = {0, 2} and runs_[5] = {2, 3}.
    for (std::size_t i = 0; i < records_.size();) {
      const std::uint32_t fold = texts.Fold(records_[i]->page);
      std::size_t end = i + 1;
      while (end < records_.size() && texts.Fold(records_[end]->page) == fold) ++end;
      runs_[fold] = Run{i, end};
      i = end;
    }
  }

  // The children of the page (without regard to case); empty when there are none.
  std::span<const Record* const> Of(std::string_view page) const {
    // A page that was never interned here has no class and so cannot have children.
    const std::uint32_t fold = texts_.FoldOf(page);
    if (fold == TextPool::kNone || fold >= runs_.size()) return {};
    const Run run = runs_[fold];
    return std::span<const Record* const>(records_.data() + run.begin, run.end - run.begin);
  }

 private:
  // A half-open range of positions in records_.
  struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  const TextPool& texts_;
  std::vector<const Record*> records_;
  std::vector<Run> runs_;  // by the page's case class
};

}  // namespace

// Writes each page's child rows and then the page's own row. Children take the spelling of the
// page record, whatever spelling they were counted under, and those whose page has no record in
// pageTally are not written. All three tables are cleared first, whatever bytes 9 and 10 say.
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
  // Hours in the order of their decimal texts ("10" before "2"), regions from the last to
  // the first in the order of their folded texts.
  const ChildrenByPage<PAGEHOURDAYREPORT> timeChildren(
      pageTimeTally, *texts_, [](const PAGEHOURDAYREPORT& a, const PAGEHOURDAYREPORT& b) {
        return std::string_view(NumberKey(a.PERIOD)) < std::string_view(NumberKey(b.PERIOD));
      });
  // Indexed by case class. It may stay empty when there are no region records, because the
  // comparison below is then never called.
  const std::vector<std::uint32_t> rank = pageRegionTally.Empty() ? std::vector<std::uint32_t>{} : texts_->FoldRanks();
  const ChildrenByPage<PAGEREGIONDAYREPORT> regionChildren(
      pageRegionTally, *texts_,
      [&](const PAGEREGIONDAYREPORT& a, const PAGEREGIONDAYREPORT& b) {
        return rank[texts_->Fold(a.REGION)] > rank[texts_->Fold(b.REGION)];
      });
  for (const auto& e : pageTally.Walk(WalkOrder::LastToFirst)) {
    const PAGEDAYREPORT& r = *e.record;
    if (hours)
      for (const PAGEHOURDAYREPORT* c : timeChildren.Of(e.Part()))
        sql.InsertRow(insertTime, r.PAGE, kFlag, c->PERIOD, c->PAGEVIEW);
    if (regions)
      for (const PAGEREGIONDAYREPORT* c : regionChildren.Of(e.Part()))
        sql.InsertRow(insertRegion, r.PAGE, kFlag, Text(c->REGION), Text(c->PROVINCE), Text(c->COUNTRY),
                      c->PAGEVIEW);
    sql.InsertRow(insert, r.PAGE, r.PAGEFUNC, kFlag, r.PAGEVIEW, r.VIEWTIME);
  }
}

// Looks the text up without interning it, so a search adds nothing to the pool; a text the pool
// does not hold cannot have a record.
const PAGEHOURDAYREPORT* PageFamily::FindPageHour(std::string_view url, int hour) const {
  const std::uint32_t fold = texts_->FoldOf(url);
  if (fold == TextPool::kNone) return nullptr;
  return pageTimeTally.Find(PairKey(fold, static_cast<std::uint32_t>(hour)), *texts_);
}

// Both texts must be known, since the key is made of both classes.
const PAGEREGIONDAYREPORT* PageFamily::FindPageRegion(std::string_view url, std::string_view region) const {
  const std::uint32_t page = texts_->FoldOf(url), place = texts_->FoldOf(region);
  if (page == TextPool::kNone || place == TextPool::kNone) return nullptr;
  return pageRegionTally.Find(PairKey(page, place), *texts_);
}

void PageFamily::FreePageTimeTally() {
  pageTimeTally.Clear();
  ReleaseTextsWhenEmpty();
}

void PageFamily::FreePageRegionTally() {
  pageRegionTally.Clear();
  ReleaseTextsWhenEmpty();
}

// The pool serves both child tallies, so whichever is emptied second releases it. The visitor map
// goes with it: its numbers would otherwise point at other texts once the pool fills again.
void PageFamily::ReleaseTextsWhenEmpty() {
  if (!pageTimeTally.Empty() || !pageRegionTally.Empty()) return;
  texts_->Clear();
  ForgetVisitorTexts();
}

void PageFamily::ForgetVisitorTexts() {
  visitorTexts_.reset();
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<std::uint32_t>().swap(visitorIds_);
}

std::string PageTypeOf(std::string_view url) {
  // A query or parameter may hold dots and slashes of its own; the type is the path's.
  // Two searches of one byte each run many bytes at a time, where a test of every byte for
  // either does not.
  std::size_t end = url.size();
  // Also keeps memchr from being handed the null pointer an empty view may hold.
  if (end == 0) return "/";
  if (const void* q = std::memchr(url.data(), '?', end)) end = static_cast<const char*>(q) - url.data();
  // Searches only what the first cut left: /a/b.jsp;v=1.2?f=/c.gif becomes /a/b.jsp;v=1.2, then
  // /a/b.jsp, and its type is JSP.
  if (const void* s = std::memchr(url.data(), ';', end)) end = static_cast<const char*>(s) - url.data();
  const std::string_view path = url.substr(0, end);
  if (path.empty() || path.back() == '/' || path == "-") return "/";
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "/";
  const std::string_view ext = path.substr(dot + 1);
  // The last dot belongs to a folder name: /v1.2/list gives 2/list, which is no extension.
  if (ext.find('/') != std::string_view::npos) return "/";
  return ToUpper(ext);
}

// Must run before BuildPageFlTally, which does nothing while no page family has been found.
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

// Adds the page's whole count: /a.jsp with 3 views and /b.JSP with 4 give 7 under JSP.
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
    // Stored views come on top of those built from the page records.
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
  // The child tallies go first; freeing the second of them also releases the texts they share.
  row.frees = {{&Step<PageFamily, &PageFamily::FreePageTimeTally>, "网页时段分析"},
               {&Step<PageFamily, &PageFamily::FreePageRegionTally>, "网页地区分析"},
               {&Step<PageFamily, &PageFamily::FreePageTally>, "网页分析"}};
  return row;
}

// Puts the other shares' records into this family. Every part must be a PageFamily, as the casts
// are not checked.
void PageFamily::Absorb(std::span<DayFamily* const> parts) {
  AbsorbTally(*this, &PageFamily::pageTally, parts, [](PAGEDAYREPORT& into, const PAGEDAYREPORT& from) {
    into.PAGEVIEW += from.PAGEVIEW;
    into.VIEWTIME += from.VIEWTIME;
  });
  std::vector<PageFamily*> others;
  for (DayFamily* part : parts) others.push_back(static_cast<PageFamily*>(part));
  const auto size = [](const PageFamily* f) { return f->pageTimeTally.Size() + f->pageRegionTally.Size(); };
  // The largest share's records and texts become this family's as they stand, and the
  // others are numbered into them one by one, each given back once it is in: no share is
  // copied whole while all of them are still held.
  if (!others.empty() && size(this) == 0) {
    const auto largest = std::max_element(others.begin(), others.end(),
                                          [&](const PageFamily* a, const PageFamily* b) { return size(a) < size(b); });
    // Pool and tallies have to change hands together, because the records hold numbers of that
    // pool.
    std::swap(texts_, (*largest)->texts_);
    pageTimeTally.Swap((*largest)->pageTimeTally);
    pageRegionTally.Swap((*largest)->pageRegionTally);
    (*largest)->ReleaseTextsWhenEmpty();
    // Taken out of the list so that its emptied tallies are not gone through again below.
    others.erase(largest);
  }
  // texts_ may be another pool now, and the old translations would name wrong texts in it.
  ForgetVisitorTexts();
  for (PageFamily* part : others) {
    std::vector<std::uint32_t> ids(part->texts_->Size());
    // Maps the share's numbers to this family's: if its text 0 is number 7 here, ids[0] is 7 and
    // its records are renumbered by that.
    for (std::uint32_t id = 0; id < ids.size(); ++id) ids[id] = texts_->Intern(part->texts_->Text(id));
    // Can go before the records are taken in, since absorbing them needs only ids and this
    // family's pool.
    part->texts_->Clear();
    pageTimeTally.Absorb(part->pageTimeTally, ids, *texts_);
    pageRegionTally.Absorb(part->pageRegionTally, ids, *texts_);
    // The share's map leads to numbers of the pool just cleared.
    part->ForgetVisitorTexts();
  }
}

}  // namespace kovra
