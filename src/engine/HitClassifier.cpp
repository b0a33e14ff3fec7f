#include "engine/HitClassifier.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/ChannelStats.h"
#include "engine/LogReader.h"
#include "engine/Visitors.h"

namespace kovra {

namespace {

constexpr std::size_t kReferrerMaxBytes = 250;  // GBK bytes, as the stored column allows
constexpr std::size_t kPageUrlMaxBytes = 254;

// The place of the first of the characters (none of them NUL) in the text, or its size: one
// pass over the text for all of them.
template <char... Cs>
std::size_t FirstOfAny(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  const auto places = [](__m128i v) {
    const __m128i hit = (_mm_cmpeq_epi8(v, _mm_set1_epi8(Cs)) | ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  const auto at = [&](std::size_t i) { return places(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))); };
  if (n < 16) {
    if (n == 0) return 0;
    // Padded with NULs, which are none of the characters.
    alignas(16) char whole[16] = {};
    std::memcpy(whole, p, n);
    const unsigned bits = places(_mm_load_si128(reinterpret_cast<const __m128i*>(whole)));
    return bits ? static_cast<std::size_t>(__builtin_ctz(bits)) : n;
  }
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16)
    if (const unsigned bits = at(i)) return i + static_cast<std::size_t>(__builtin_ctz(bits));
  // The last sixteen bytes, overlapping those already looked at.
  if (i < n)
    if (const unsigned bits = at(n - 16)) return n - 16 + static_cast<std::size_t>(__builtin_ctz(bits));
  return n;
#else
  static constexpr char kChars[] = {Cs..., '\0'};
  return std::min(text.find_first_of(kChars), n);
#endif
}

// Removes every occurrence of each of the characters, in place. Most texts hold none of
// them: a single look over the text tells so.
template <char... Cs>
void RemoveChars(std::string& text) {
  const std::size_t first = FirstOfAny<Cs...>(text);
  if (first == text.size()) return;
  const auto drop = [](char c) { return ((c == Cs) || ...); };
  text.erase(std::remove_if(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(), drop), text.end());
}

void LowerInPlace(std::string& text) {
  char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    word = AsciiLower8(word);
    std::memcpy(p + i, &word, 8);
  }
  for (; i < n; ++i) p[i] = AsciiLower(p[i]);
}

// Cuts the text to the GBK byte length without splitting a character.
void CutGbk(std::string& text, std::size_t maxBytes) {
  // A UTF-8 text is never shorter in bytes than its GBK form.
  if (text.size() <= maxBytes) return;
  text = GbkCut(text, maxBytes);
}

// The stem made absolute with the site's root address (which ends in "/").
void MakeAbsolute(std::string& stem, const std::string& domain) {
  if (domain.empty() || stem.find("://") != std::string::npos) return;
  if (stem == "/") {
    stem = domain;
  } else if (!stem.empty() && stem.front() == '/') {
    stem.replace(0, 1, domain);
  } else {
    stem.insert(0, domain);
  }
}

// The root address as stored, or without its last character.
bool IsRootAddress(std::string_view url, std::string_view domain) {
  if (domain.empty()) return false;
  return EqualsNoCase(url, domain) || EqualsNoCase(url, domain.substr(0, domain.size() - 1));
}

void CountErrorHit(RunContext& ctx, LogrcdRow& row, const LOGFIELDS& hit) {
  if (!ctx.needReport.On(25)) return;
  DayStatsSink& stats = *ctx.dayStats;
  RunGuarded(ctx, [&] { stats.CountError(row); });
  if (ctx.needReport.On(27)) RunGuarded(ctx, [&] { stats.CountErrorTime(row); });
  if (ctx.needReport.On(28)) {
    try {
      LocateErrorRegion(ctx, hit.clientIp);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      ctx.errorRegion = ctx.errorProvince = ctx.errorCountry = hit.clientIp;
    }
    RunGuarded(ctx, [&] { stats.CountErrorRegion(row, ctx.errorRegion, ctx.errorProvince, ctx.errorCountry); });
  }
}

void ClassifyReferrer(RunContext& ctx, const std::string& referer) {
  ctx.externalReferrer = false;
  ctx.searchReferrer = false;
  ctx.referSite.clear();
  ctx.referPage.clear();
  if (referer == "-" || TrimView(referer) == "/") return;
  ctx.referSite.assign(ReferrerSite(referer));
  ctx.referPage.assign(referer);
  std::string_view site = TrimView(ctx.referSite);
  if (site.empty() || ctx.ownDomains.Contains(site)) return;
  ctx.externalReferrer = true;
  ctx.searchReferrer = ctx.siteConfig.MatchSearchEngine(referer, ctx.searchEngineName, ctx.searchKeyword);
}

// The hit's visitor, found or made and placed; its visit opened, continued or renewed.
// Null when memory ran out.
IPHISTORY* VisitorOfHit(RunContext& ctx, LogrcdRow& row, const LOGFIELDS& hit) {
  if (std::unique_ptr<IPHISTORY>* found = ctx.visitors.Find(hit.clientIp)) {
    IPHISTORY& v = **found;
    row.visitor = &v;
    if (IsNewVisit(ctx, v)) {
      CloseVisit(ctx, v);
      StartVisit(ctx, v);
    } else {
      ContinueVisit(ctx, v);
    }
    return &v;
  }
  IPHISTORY* v = nullptr;
  try {
    v = ctx.visitors.Add(hit.clientIp, std::make_unique<IPHISTORY>()).first->get();
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory(ctx);
    return nullptr;
  }
  StartVisit(ctx, *v);
  row.visitor = v;
  try {
    LocateVisitor(ctx, *v);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    v->region = hit.clientIp;
  }
  return v;
}

// The slot of a page function's number in LogrcdRow::funcTexts: its length and three of its
// bytes (functions are short texts, often ending alike).
std::size_t FuncSlot(std::string_view func) {
  if (func.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(func[i])); };
  return (func.size() * 7 + byte(0) * 3 + byte(func.size() / 2) * 5 + byte(func.size() - 1)) % 16;
}

void CountVisitorPage(const RunContext& ctx, IPHISTORY& v, const LogrcdRow& row, const std::string& url) {
  const bool namedByUrl = url == row.pageFunc;
  if (row.pageText != TextPool::kNone && ctx.visitorTexts) {
    v.pageList.Count(ctx.visitorTexts, row.pageText, namedByUrl ? ctx.visitorTexts->Intern("-") : row.funcText);
  } else {
    v.pageList.Count(url, namedByUrl ? std::string_view("-") : std::string_view(row.pageFunc));
  }
}

// Steps from the status count on; a failure abandons the rest of the hit.
void ClassifyCountedHit(RunContext& ctx, LogrcdRow& row, LOGFIELDS& hit) {
  const WebService& site = ctx.site;
  DayStatsSink& stats = *ctx.dayStats;

  if (ctx.needReport.On(59) && row.statusAboveZero) RunGuarded(ctx, [&] { stats.CountHttpType(hit.httpStatus); });
  ++ctx.dayTotal.HITS;

  if (row.statusFlag == "0") {
    CountErrorHit(ctx, row, hit);
    return;
  }

  ctx.homePageHit = false;
  ctx.pageViewHit = IsPageViewUrl(ctx.siteConfig, hit.uriStem);
  if (ctx.pageViewHit) ++ctx.dayTotal.PAGEVIEW;

  std::string_view query = TrimView(hit.uriQuery);
  if (!query.empty() && query != "-") {
    hit.uriStem += '?';
    hit.uriStem += hit.uriQuery;
  }
  CutGbk(hit.uriStem, kPageUrlMaxBytes);
  const std::string& url = hit.uriStem;

  if (ctx.pageViewHit) {
    ctx.siteConfig.MatchPage(url, ctx.matchedColumnId, ctx.matchedPageFunc);
    row.columnId.assign(TrimView(ctx.matchedColumnId));
    row.pageFunc.assign(TrimView(ctx.matchedPageFunc));
  } else {
    row.columnId.assign("-");
    row.columnId += ctx.currentCenterId;
    row.pageFunc.assign(kNonPageFunc);
  }

  if (row.pageFunc == kHomePageFunc) {
    ++ctx.dayTotal.HOMEVIEW;
    ctx.homePageHit = true;
  } else if (IsRootAddress(url, site.Domain1)) {
    ++ctx.dayTotal.HOMEVIEW;
    row.pageFunc.assign(kHomePageFunc);
    ctx.homePageHit = true;
    row.columnId.assign(ctx.homeColumnId);
  }
  if (row.pageFunc.empty()) row.pageFunc.assign(kUndefinedPageFunc);
  // The same for every hit of the run: copied once.
  if (row.SERVICEID != site.SERVICEID) row.SERVICEID.assign(site.SERVICEID);
  if (row.CENTERID != site.CENTERID) row.CENTERID.assign(site.CENTERID);
  if (ctx.pageViewHit) {
    // Looked up once here; the visit's path and the visitor's pages take the numbers.
    if (!ctx.visitorTexts) ctx.visitorTexts = std::make_shared<TextPool>();
    row.pageText = ctx.visitorTexts->Intern(url);
    const TextPool& texts = *ctx.visitorTexts;
    std::uint32_t& known = row.funcTexts[FuncSlot(row.pageFunc)];
    if (known >= texts.Size() || texts.Text(known) != row.pageFunc) known = ctx.visitorTexts->Intern(row.pageFunc);
    row.funcText = known;
    row.pageHash = ctx.visitorTexts->HashNoCaseOf(row.pageText);
  }

  ClassifyReferrer(ctx, hit.referer);

  IPHISTORY* visitor = VisitorOfHit(ctx, row, hit);
  if (!visitor) return;
  visitor->lastHitTime = row.time;

  RunGuarded(ctx, [&] { CountColumnHit(ctx, row); });

  if (ctx.pageViewHit) {
    stats.DispatchPageView(row);
    if (ctx.needReport.On(58)) RunGuarded(ctx, [&] { CountVisitorPage(ctx, *visitor, row, url); });
  } else {
    stats.DispatchOtherHit(row);
  }
}

}  // namespace

std::string_view ReferrerSite(std::string_view referrer) {
  std::size_t slashes = referrer.find("//");
  if (slashes != std::string_view::npos) {
    std::size_t slash = referrer.find('/', slashes + 2);
    return slash == std::string_view::npos ? referrer : referrer.substr(0, slash + 1);
  }
  std::size_t slash = referrer.find('/');
  return slash == std::string_view::npos ? referrer : referrer.substr(0, slash);
}

bool IsPageViewUrl(const LogCFG& config, std::string_view url) {
  url = TrimView(url);
  if (url.empty()) return true;
  if (url.back() == '/' || url == "-") return true;
  // Found from the end by the library's vector search: the URL is scanned for every hit.
  const void* dotAt = memrchr(url.data(), '.', url.size());
  if (!dotAt) return true;
  std::string_view ext = url.substr(static_cast<const char*>(dotAt) - url.data() + 1);
  if (ext.find('/') != std::string_view::npos) return true;
  std::size_t semicolon = ext.rfind(';');
  if (semicolon != std::string_view::npos) ext = ext.substr(0, semicolon);
  return config.IsPageViewExt(ext);
}

void LocateErrorRegion(RunContext& ctx, std::string_view clientIp) {
  // The address's visitor was placed by a lookup of the same text (visitors are found
  // without regard to case, so only an address without letters is surely the same bytes):
  // its place serves without searching the table again.
  const bool hasLetters =
      std::any_of(clientIp.begin(), clientIp.end(), [](char c) { return AsciiLower(c) != AsciiUpper(c); });
  const std::unique_ptr<IPHISTORY>* found = hasLetters ? nullptr : ctx.visitors.Find(clientIp);
  if (found && *found) {
    const IPHISTORY& v = **found;
    if (v.located) {
      ctx.errorRegion = v.region;
      ctx.errorProvince = v.province;
      ctx.errorCountry = v.country;
      return;
    }
  }
  IpLocation place = ctx.ipTable.Lookup(clientIp);
  ctx.errorRegion = std::move(place.region);
  ctx.errorProvince = std::move(place.province);
  ctx.errorCountry = std::move(place.country);
}

void ProcessHit(RunContext& ctx, LOGFIELDS& hit) {
  LogrcdRow& row = ctx.hitContext;
  if (ctx.fatalError) return;
  try {
    row.hit = &hit;
    // Read once here; the visit and the statistics take the number.
    row.time = TimeOfDay(hit.time);
    row.pageText = row.funcText = TextPool::kNone;
    if (hit.uriStem.empty() || hit.uriStem == "0") return;
    if (hit.referer.empty() || hit.referer == "0") hit.referer.assign("-");

    MakeAbsolute(hit.uriStem, ctx.site.Domain1);
    // Quotes and commas would break the texts where they are listed and stored.
    RemoveChars<'`', ',', '\'', '"'>(hit.referer);
    RemoveChars<',', '\'', '"'>(hit.uriQuery);
    RemoveChars<',', '\'', '"'>(hit.uriStem);
    LowerInPlace(hit.uriStem);
    CutGbk(hit.referer, kReferrerMaxBytes);
    if (hit.userAgent.empty() || hit.userAgent == "-") hit.userAgent.assign(kUnknownUserAgent);

    if (row.statusListSize != ctx.siteConfig.statusList.Size() || row.statusOf != hit.httpStatus) {
      row.statusListSize = SIZE_MAX;  // until both texts are made
      if (const STATUS* status = ctx.siteConfig.FindStatus(hit.httpStatus)) {
        row.statusDesc.assign(status->STATUSDESC);
        row.statusFlag.assign(status->flag);
      } else {
        row.statusDesc.assign(kUndefinedStatusPrefix);
        row.statusDesc += hit.httpStatus;
        row.statusFlag.assign("1");
      }
      row.statusOf.assign(hit.httpStatus);
      row.statusAboveZero = ToInt(hit.httpStatus) > 0;
      row.statusListSize = ctx.siteConfig.statusList.Size();
    }
    ClassifyCountedHit(ctx, row, hit);
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory(ctx);
  } catch (...) {
    // The rest of the hit is abandoned; what was counted stays counted.
  }
}

}  // namespace kovra
