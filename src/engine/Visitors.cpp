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
    if (HasColumnItem(columnIds, item)) return;
    if (!columnIds.empty()) columnIds += ',';
    columnIds += item;
  });
}

}  // namespace

bool ParseTimeOfDay(std::string_view text, int& milliseconds) {
  text = TrimView(text);
  std::size_t pos = 0;
  int h = 0, m = 0, s = 0;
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

long long WholeSecondsBetween(std::string_view a, std::string_view b) {
  int ma = 0, mb = 0;
  if (!ParseTimeOfDay(a, ma) || !ParseTimeOfDay(b, mb)) throw std::invalid_argument("not a time of day");
  return std::abs(ma - mb) / 1000;
}

void VisitPath::Add(std::string_view url, std::string_view name) {
  const std::size_t urlsBefore = urls_.size(), namesBefore = names_.size();
  try {
    if (urlEnds_.size() == urlEnds_.capacity()) urlEnds_.reserve(2 * urlEnds_.size() + 8);
    if (nameEnds_.size() == nameEnds_.capacity()) nameEnds_.reserve(2 * nameEnds_.size() + 8);
    if (!urlEnds_.empty()) {
      urls_ += "->";
      names_ += "->";
    }
    urls_ += url;
    names_ += name;
  } catch (...) {
    urls_.resize(urlsBefore);
    names_.resize(namesBefore);
    throw;
  }
  urlEnds_.push_back(static_cast<std::uint32_t>(urls_.size()));
  nameEnds_.push_back(static_cast<std::uint32_t>(names_.size()));
}

void VisitPath::clear() {
  urls_.clear();
  names_.clear();
  urlEnds_.clear();
  nameEnds_.clear();
}

std::vector<PathDesc> VisitPath::Steps() const {
  std::vector<PathDesc> steps;
  steps.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) steps.push_back((*this)[i]);
  return steps;
}

VisitorPages::Page* VisitorPages::FindPage(std::string_view url, std::size_t hash) const {
  return pages_.Find(hash, [&](const Page& page) { return EqualsNoCase(Text(page.url, page.urlSize), url); });
}

void VisitorPages::Count(std::string_view url, std::string_view func) {
  const std::size_t hash = HashNoCase(url);
  if (Page* page = FindPage(url, hash)) {
    ++page->count;
    return;
  }
  Page page;
  page.count = 1;
  // Most pages of a visitor share their page function with the page added before.
  const bool sameFunc = Text(lastFunc_, lastFuncSize_) == func;
  const std::size_t before = texts_.size();
  try {
    page.url = static_cast<std::uint32_t>(texts_.size());
    page.urlSize = static_cast<std::uint32_t>(url.size());
    texts_ += url;
    if (sameFunc) {
      page.func = lastFunc_;
      page.funcSize = lastFuncSize_;
    } else {
      page.func = static_cast<std::uint32_t>(texts_.size());
      page.funcSize = static_cast<std::uint32_t>(func.size());
      texts_ += func;
    }
    pages_.Add(hash, page);
  } catch (...) {
    texts_.resize(before);
    throw;
  }
  lastFunc_ = page.func;
  lastFuncSize_ = page.funcSize;
}

IPPage VisitorPages::Find(std::string_view url) const {
  const Page* page = FindPage(url, HashNoCase(url));
  return page ? View(*page) : IPPage{};
}

void VisitorPages::Clear() {
  pages_.Clear();
  std::string().swap(texts_);
  lastFunc_ = lastFuncSize_ = 0;
}

RunContext::~RunContext() = default;

void RunContext::Post(int kind, const std::string& text) {
  if (poster) poster->PostStatusText(kind, text);
}

void NoteOutOfMemory(RunContext& ctx) noexcept {
  if (ctx.fatalError) return;
  ctx.fatalError = true;
  try {
    ctx.Post(StatusPoster::RM_LOG, kOutOfMemoryText);
  } catch (...) {
  }
}

void StartVisit(RunContext& ctx, IPHISTORY& v) {
  const LOGFIELDS& hit = *ctx.hitContext.hit;
  const LogrcdRow& row = ctx.hitContext;
  v.pathList.clear();
  v.homeEntry = 0;
  v.ip = hit.clientIp;
  v.pages += v.visitPages;
  v.userAgent = hit.userAgent;
  if (!v.visitStart.empty() && !v.visitEnd.empty()) v.seconds += WholeSecondsBetween(v.visitStart, v.visitEnd);
  v.visitStart = hit.time;
  v.visitEnd = hit.time;
  v.firstHour = v.lastHour = hit.hour;
  if (ctx.pageViewHit) {
    v.pageState = 0;
    v.lastPage = hit.uriStem;
    v.lastPageFunc = row.pageFunc;
    v.lastColumnId = row.columnId;
    v.columnIds.clear();
    AddColumnItems(v.columnIds, row.columnId);
    v.pathList.Add(hit.uriStem, row.pageFunc);
    v.visitPages = 1;
    v.pathSteps = 1;
    v.lastPageTime = hit.time;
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
    v.lastPageTime.clear();
    v.pathSteps = 0;
    v.visitPages = 0;
  }
  ++v.visits;
}

bool IsNewVisit(const RunContext& ctx, const IPHISTORY& v) {
  int now = 0, last = 0;
  if (!ParseTimeOfDay(ctx.hitContext.hit->time, now) || !ParseTimeOfDay(v.lastHitTime, last))
    throw std::invalid_argument("not a time of day");
  return std::abs(now - last) > kVisitGapMilliseconds;
}

bool IsOtherPage(const RunContext& ctx, const IPHISTORY& v) {
  return ctx.pageViewHit && ctx.hitContext.hit->uriStem != v.lastPage;
}

void AppendPage(RunContext& ctx, IPHISTORY& v) {
  RunGuarded(ctx, [&] {
    const LOGFIELDS& hit = *ctx.hitContext.hit;
    const LogrcdRow& row = ctx.hitContext;
    v.lastPage = hit.uriStem;
    v.lastPageFunc = row.pageFunc;
    v.lastColumnId = row.columnId;
    ++v.visitPages;
    v.lastPageTime = hit.time;
    AddColumnItems(v.columnIds, row.columnId);
  });
}

void CountPreviousPageTime(RunContext& ctx, IPHISTORY& v) {
  if (v.pageState == -1) return;
  RunGuarded(ctx, [&] { CountColumnSeconds(ctx, v); });
  RunGuarded(ctx, [&] {
    if (ctx.dayStats) ctx.dayStats->CountPageViewTime(v);
  });
}

void ContinueVisit(RunContext& ctx, IPHISTORY& v) {
  const LOGFIELDS& hit = *ctx.hitContext.hit;
  v.lastHour = hit.hour;
  bool completed = false;
  RunGuarded(ctx, [&] {
    if (ctx.pageViewHit && v.pageState == -1) {
      v.pageState = 0;
      v.pathList.Add(hit.uriStem, ctx.hitContext.pageFunc);
      v.pathSteps = 1;
      v.visitStart = hit.time;
      v.visitEnd = hit.time;
      AppendPage(ctx, v);
      if (ctx.homePageHit) ++ctx.dayTotal.ENTERHOMEVISITOR;
    } else if (ctx.pageViewHit && v.pageState == 0) {
      if (IsOtherPage(ctx, v)) {
        ++v.pathSteps;
        v.pathList.Add(hit.uriStem, ctx.hitContext.pageFunc);
      }
      v.visitEnd = hit.time;
      CountPreviousPageTime(ctx, v);
      AppendPage(ctx, v);
    }
    completed = true;
  });
  if (completed && ctx.homePageHit) v.homeEntry = 1;
}

void CloseVisit(RunContext& ctx, IPHISTORY& v) {
  RunGuarded(ctx, [&] {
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
}

void FreeVisitors(RunContext& ctx) { ctx.visitors.Clear(); }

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
  RunGuarded(ctx, [&] {
    for (auto& [ip, visitor] : ctx.visitors.SortedEntries()) {
      EndDayOfVisitor(ctx, **visitor);
      visitor->reset();  // its pages and paths are in the tallies now: not held twice
    }
  });
  FreeVisitors(ctx);
}

}  // namespace kovra
