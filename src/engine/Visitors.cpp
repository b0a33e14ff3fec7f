/*
 * Follows each visitor's open visit from hit to hit and hands finished visits to the day's
 * statistics. StartVisit opens a visit, ContinueVisit extends it and CloseVisit dispatches it;
 * CloseVisit has to come before the next StartVisit, which clears the path. Paths and page counts
 * hold only text numbers, valid in the pool they share through ctx.visitorTexts. EndDayVisitors
 * closes what is still open and then drops the visitors together with the context's hold on that
 * pool. The time-of-day functions supply the milliseconds that visits are measured in.
 */
#include "engine/Visitors.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/ChannelStats.h"
#include "engine/LogReader.h"
#include "platform/Text.h"

namespace kovra {

namespace {

// Parses 1 or 2 digits at pos; false when there are none.
bool ReadTimePart(std::string_view text, std::size_t& pos, int& value) {
  std::size_t start = pos;
  value = 0;
  // A third digit is left unread at pos, so the caller's test for ':' or the end of the text
  // refuses "123:00".
  while (pos < text.size() && pos - start < 2 && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

// Appends each item of the comma list to the visit's channel ids unless that item is
// already one of them (whole items: "12" is not inside "112").
void AddColumnItems(std::string& columnIds, std::string_view items) {
  ForEachColumnItem(items, [&](std::string_view item) {
    // The test runs against the growing list, so an item repeated within items is added once too:
    // "3,12" with "12,112,112" becomes "3,12,112".
    if (HasColumnItem(columnIds, item)) return;
    if (!columnIds.empty()) columnIds += ',';
    columnIds += item;
  });
}

}  // namespace

bool ParseTimeOfDay(std::string_view text, int& milliseconds) {
  // The reader writes every time as "hh:mm:ss": that form is read at once.
  if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
    // A character below '0' wraps to a huge unsigned value, so the single test < 10 refuses
    // characters on both sides of the digits. Such a text goes on to the general parser: "
    // 1:02:03" is trimmed there and gives 3723000.
    auto digit = [&](std::size_t i) { return static_cast<unsigned>(text[i] - '0'); };
    const unsigned d[6] = {digit(0), digit(1), digit(3), digit(4), digit(6), digit(7)};
    if (d[0] < 10 && d[1] < 10 && d[2] < 10 && d[3] < 10 && d[4] < 10 && d[5] < 10) {
      const int h = int(d[0] * 10 + d[1]), m = int(d[2] * 10 + d[3]), s = int(d[4] * 10 + d[5]);
      if (h > 23 || m > 59 || s > 59) return false;
      milliseconds = ((h * 60 + m) * 60 + s) * 1000;
      return true;
    }
  }
  text = TrimView(text);
  std::size_t pos = 0;
  int h = 0, m = 0, s = 0;
  // Hour and minute are required and the seconds stay 0 when absent: "7:05" gives 25500000. The
  // output is written only on success.
  if (!ReadTimePart(text, pos, h) || pos >= text.size() || text[pos] != ':') return false;
  ++pos;
  if (!ReadTimePart(text, pos, m)) return false;
  if (pos < text.size()) {
    if (text[pos] != ':') return false;
    ++pos;
    if (!ReadTimePart(text, pos, s) || pos != text.size()) return false;
  }
  if (h > 23 || m > 59 || s > 59) return false;
  milliseconds = ((h * 60 + m) * 60 + s) * 1000;
  return true;
}

// Only a text of length 0 counts as none; a text of blanks is not empty and gives kBadTimeOfDay.
int TimeOfDay(std::string_view text) {
  if (text.empty()) return kNoTimeOfDay;
  int ms = 0;
  return ParseTimeOfDay(text, ms) ? ms : kBadTimeOfDay;
}

long long WholeSecondsBetween(int a, int b) {
  if (a < 0 || b < 0) throw std::invalid_argument("not a time of day");
  return std::abs(a - b) / 1000;
}

void VisitPath::UseTexts(std::shared_ptr<TextPool> texts) {
  // The steps are numbers of the present pool and would name other texts in a new one, so the call
  // has no effect once there are steps, nor with a null pool.
  if (steps_.empty() && texts) texts_ = std::move(texts);
}

void VisitPath::Add(std::string_view url, std::string_view name) {
  if (!texts_) texts_ = std::make_shared<TextPool>();
  const std::uint32_t u = texts_->Intern(url), n = texts_->Intern(name);
  // Room for both numbers is made first: a failed allocation between the two pushes would leave a
  // URL without its name and shift every later pair.
  if (steps_.size() + 2 > steps_.capacity()) steps_.reserve(2 * steps_.size() + 16);
  steps_.push_back(u);
  steps_.push_back(n);
}

void VisitPath::Add(const std::shared_ptr<TextPool>& pool, std::uint32_t url, std::uint32_t name) {
  // Numbers of a different pool mean nothing here, so the texts themselves are fetched and
  // interned in this path's own pool.
  if (texts_ != pool) {
    Add(pool->Text(url), pool->Text(name));
    return;
  }
  if (steps_.size() + 2 > steps_.capacity()) steps_.reserve(2 * steps_.size() + 16);
  steps_.push_back(url);
  steps_.push_back(name);
}

std::string VisitPath::Urls() const {
  std::string joined;
  for (std::size_t i = 0; i < size(); ++i) {
    if (i > 0) joined += "->";
    joined += Url(i);
  }
  return joined;
}

std::string VisitPath::Names() const {
  std::string joined;
  for (std::size_t i = 0; i < size(); ++i) {
    if (i > 0) joined += "->";
    joined += Name(i);
  }
  return joined;
}

std::vector<PathDesc> VisitPath::Steps() const {
  std::vector<PathDesc> steps;
  steps.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) steps.push_back((*this)[i]);
  return steps;
}

void VisitorPages::UseTexts(std::shared_ptr<TextPool> texts) {
  if (pages_.Size() == 0 && texts) texts_ = std::move(texts);
}

VisitorPages::Page* VisitorPages::FindPage(std::uint32_t fold) const {
  return pages_.Find(FoldHash(fold), [&](const Page& page) { return texts_->Fold(page.url) == fold; });
}

template <typename Func>
void VisitorPages::CountText(std::uint32_t url, Func&& func) {
  // Views whose URLs differ only in case fall on one page: "/A.htm" and then "/a.htm" leave one
  // page with the URL "/A.htm" and count 2. func runs only for a new page, so the function text of
  // a later view is not interned.
  const std::uint32_t fold = texts_->Fold(url);
  if (Page* page = FindPage(fold)) {
    ++page->count;
    return;
  }
  pages_.Add(FoldHash(fold), Page{url, func(), 1});
}

void VisitorPages::Count(std::string_view url, std::string_view func) {
  if (!texts_) texts_ = std::make_shared<TextPool>();
  CountText(texts_->Intern(url), [&] { return texts_->Intern(func); });
}

void VisitorPages::Count(const std::shared_ptr<TextPool>& pool, std::uint32_t url, std::uint32_t func) {
  if (texts_ != pool) {
    Count(pool->Text(url), pool->Text(func));
    return;
  }
  CountText(url, [&] { return func; });
}

IPPage VisitorPages::Find(std::string_view url) const {
  if (!texts_) return IPPage{};
  // FoldOf does not add to the pool, so asking for an unknown URL leaves it unchanged.
  const std::uint32_t fold = texts_->FoldOf(url);
  const Page* page = fold == TextPool::kNone ? nullptr : FindPage(fold);
  return page ? View(*page) : IPPage{};
}

HashedText PageKey(const LogrcdRow& row) {
  const std::string& url = row.hit->uriStem;
  return row.pageText != TextPool::kNone ? HashedText(url, row.pageHash) : HashedText(url);
}

RunContext::~RunContext() = default;

void RunContext::Post(int kind, const std::string& text) {
  if (poster) poster->PostStatusText(kind, text);
}

void NoteOutOfMemory(RunContext& ctx) noexcept {
  if (ctx.fatalError) return;
  // Set before posting, so the run is marked even if Post throws, and a second call returns
  // without posting again.
  ctx.fatalError = true;
  try {
    ctx.Post(StatusPoster::RM_LOG, kOutOfMemoryText);
  } catch (...) {
  }
}

namespace {

// The hit's page view as the next step of the visit's path.
void AddPathStep(RunContext& ctx, IPHISTORY& v) {
  const LogrcdRow& row = ctx.hitContext;
  if (row.pageText != TextPool::kNone && ctx.visitorTexts) {
    v.pathList.Add(ctx.visitorTexts, row.pageText, row.funcText);
  } else {
    v.pathList.Add(row.hit->uriStem, row.pageFunc);
  }
}

}  // namespace

void StartVisit(RunContext& ctx, IPHISTORY& v) {
  const LOGFIELDS& hit = *ctx.hitContext.hit;
  const LogrcdRow& row = ctx.hitContext;
  if (!ctx.visitorTexts) ctx.visitorTexts = std::make_shared<TextPool>();
  // The path is emptied first because UseTexts accepts a pool only then. pageList is not cleared:
  // it gathers pages over all visits of the visitor.
  v.pathList.clear();
  v.pathList.UseTexts(ctx.visitorTexts);
  v.pageList.UseTexts(ctx.visitorTexts);
  v.homeEntry = 0;
  v.ip = hit.clientIp;
  // Adds the previous visit's pages before visitPages is set anew below; the open visit's pages
  // are therefore not in v.pages yet.
  v.pages += v.visitPages;
  v.userAgent = hit.userAgent;
  // The times are still those of the previous visit: 10:00:00 to 10:05:30 adds 330 seconds. A
  // first visit has none to add.
  if (v.visitStart != kNoTimeOfDay && v.visitEnd != kNoTimeOfDay)
    v.seconds += WholeSecondsBetween(v.visitStart, v.visitEnd);
  v.visitStart = row.time;
  v.visitEnd = row.time;
  v.firstHour = v.lastHour = hit.hour;
  // pageState is 0 once the visit has a page view and -1 until then; ContinueVisit makes the
  // change when the first page view comes later.
  if (ctx.pageViewHit) {
    v.pageState = 0;
    v.lastPage = hit.uriStem;
    v.lastPageFunc = row.pageFunc;
    v.lastColumnId = row.columnId;
    v.columnIds.clear();
    AddColumnItems(v.columnIds, row.columnId);
    AddPathStep(ctx, v);
    v.visitPages = 1;
    v.pathSteps = 1;
    v.lastPageTime = row.time;
    if (ctx.homePageHit) {
      v.homeEntry = 1;
      ++ctx.dayTotal.ENTERHOMEVISITOR;
    }
  } else {
    v.pageState = -1;
    v.lastPage.clear();
    v.lastPageFunc.clear();
    v.lastColumnId.clear();
    v.columnIds.clear();
    v.lastPageTime = kNoTimeOfDay;
    v.pathSteps = 0;
    v.visitPages = 0;
  }
  ++v.visits;
}

bool IsNewVisit(const RunContext& ctx, const IPHISTORY& v) {
  const int now = ctx.hitContext.time, last = v.lastHitTime;
  if (now < 0 || last < 0) throw std::invalid_argument("not a time of day");
  // A gap of exactly 1800000 ms still belongs to the open visit. StartVisit and ContinueVisit
  // leave lastHitTime alone, so the caller has to update it, and only after this test.
  return std::abs(now - last) > kVisitGapMilliseconds;
}

bool IsOtherPage(const RunContext& ctx, const IPHISTORY& v) {
  // Compares exact bytes with lastPage, so it must run before AppendPage replaces that.
  return ctx.pageViewHit && ctx.hitContext.hit->uriStem != v.lastPage;
}

void AppendPage(RunContext& ctx, IPHISTORY& v) {
  RunGuarded(ctx, [&] {
    const LOGFIELDS& hit = *ctx.hitContext.hit;
    const LogrcdRow& row = ctx.hitContext;
    v.lastPage = hit.uriStem;
    v.lastPageFunc = row.pageFunc;
    // A reload of the same URL counts here too, while pathSteps grows only when the URL changes.
    ++v.visitPages;
    v.lastPageTime = row.time;
    // The channels of the page view before are listed already.
    if (v.lastColumnId == row.columnId) return;
    v.lastColumnId = row.columnId;
    AddColumnItems(v.columnIds, row.columnId);
  });
}

void CountPreviousPageTime(RunContext& ctx, IPHISTORY& v) {
  if (v.pageState == -1) return;
  // Separate guards, so a failure in the channel statistics does not keep the page statistics from
  // being counted.
  RunGuarded(ctx, [&] { CountColumnSeconds(ctx, v); });
  RunGuarded(ctx, [&] {
    if (ctx.dayStats) ctx.dayStats->CountPageViewTime(v);
  });
}

void ContinueVisit(RunContext& ctx, IPHISTORY& v) {
  const LOGFIELDS& hit = *ctx.hitContext.hit;
  const int time = ctx.hitContext.time;
  v.lastHour = hit.hour;
  // RunGuarded swallows a failure; this flag tells whether the step reached its end, and homeEntry
  // is set only then.
  bool completed = false;
  RunGuarded(ctx, [&] {
    if (ctx.pageViewHit && v.pageState == -1) {
      v.pageState = 0;
      AddPathStep(ctx, v);
      v.pathSteps = 1;
      // The visit's length runs from its first page view: after another hit at 10:00:00, a page
      // view at 10:00:05 moves the start to 10:00:05.
      v.visitStart = time;
      v.visitEnd = time;
      AppendPage(ctx, v);
      if (ctx.homePageHit) ++ctx.dayTotal.ENTERHOMEVISITOR;
    } else if (ctx.pageViewHit && v.pageState == 0) {
      if (IsOtherPage(ctx, v)) {
        ++v.pathSteps;
        AddPathStep(ctx, v);
      }
      // The order matters: visitEnd takes the new time while lastPage and lastPageTime still
      // describe the previous view, which is what CountPreviousPageTime credits. AppendPage
      // overwrites them afterwards.
      v.visitEnd = time;
      CountPreviousPageTime(ctx, v);
      AppendPage(ctx, v);
    }
    completed = true;
  });
  if (completed && ctx.homePageHit) v.homeEntry = 1;
}

void CloseVisit(RunContext& ctx, IPHISTORY& v) {
  RunGuarded(ctx, [&] {
    // The visit is not reset here, so a second call would dispatch it again.
    if (ctx.dayStats) ctx.dayStats->DispatchVisitEnd(v);
  });
}

void LocateVisitor(const RunContext& ctx, IPHISTORY& v) {
  IpLocation place = ctx.ipTable.Lookup(v.ip);
  v.country = std::move(place.country);
  v.province = std::move(place.province);
  v.region = std::move(place.region);
  v.isp = std::move(place.isp);
  v.accessType = std::move(place.accessType);
  // Set last, so a lookup that throws does not mark the visitor as located.
  v.located = true;
}

void FreeVisitors(RunContext& ctx) {
  ctx.visitors.Clear();
  // Gives up only the context's share of the pool; the next StartVisit makes a new one.
  ctx.visitorTexts.reset();
}

void EndDayOfVisitor(RunContext& ctx, IPHISTORY& v) {
  ++ctx.dayTotal.VISITOR;
  CloseVisit(ctx, v);
  RunGuarded(ctx, [&] {
    if (ctx.dayStats) ctx.dayStats->DispatchVisitor(v);
  });
  RunGuarded(ctx, [&] {
    if (ctx.dayStats) ctx.dayStats->CountIpVisitor(v);
  });
}

void EndDayVisitors(RunContext& ctx) {
  // The guard also covers sorting the entries, which may throw; FreeVisitors stays outside it so
  // the visitors are freed after a failure too.
  RunGuarded(ctx, [&] {
    for (auto& [ip, visitor] : ctx.visitors.SortedEntries()) {
      EndDayOfVisitor(ctx, **visitor);
      visitor->reset();  // its pages and paths are in the tallies now: not held twice
    }
  });
  FreeVisitors(ctx);
}

}  // namespace kovra
