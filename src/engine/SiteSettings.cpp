#include "engine/SiteSettings.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Database.h"
#include "platform/Text.h"

namespace kovra {

void ReadStatusRow(STATUS& status, const Statement& row) {
  status.code = Trim(row.Text("code"));
  status.STATUSDESC = Trim(row.Text("STATUSDESC"));
  status.flag = Trim(row.Text("flag"));
  status.cs = Trim(row.Text("cs"));
}

LogCFG::LogCFG() { defaultRule.matchKind = "1"; }

LogCFG::LogCFG(const LogCFG& other)
    : service(other.service),
      pageRules(other.pageRules),
      statusList(other.statusList),
      searchEngines(other.searchEngines),
      pageViewExts(other.pageViewExts),
      defaultRule(other.defaultRule) {
  matcher_.Build(pageRules);
  IndexSearchEngines();
}

LogCFG& LogCFG::operator=(const LogCFG& other) {
  if (this != &other) {
    LogCFG copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void LogCFG::LoadConfig(Database& db, WebService& svc) {
  service = &svc;
  svc.HomePage = Trim(svc.HomePage);
  long long serviceId = ToInt64(svc.SERVICEID, 0);

  {
    Statement q = db.Prepare("select DOCVIEWEXT from webservice where serviceid=?");
    q.Bind(1, serviceId);
    if (q.Step()) {
      std::string exts = Trim(q.Text(0));
      // Every blank separates; two adjacent blanks give one empty extension.
      for (const std::string& e : Split(exts, ' ')) pageViewExts.Add(Trim(e), true);
    }
  }
  {
    Statement q = db.Prepare("select * from status");
    while (q.Step()) {
      STATUS s;
      ReadStatusRow(s, q);
      statusList.Add(s.code, s);  // a later row with the same code is dropped
    }
  }
  {
    Statement q = db.Prepare("select * from SearchEngines");
    while (q.Step()) {
      std::string name = Trim(q.Text("LOGNAME"));
      std::string contactor = Trim(q.Text("contactor"));
      std::string pwd = Trim(q.Text("PWD"));
      for (const std::string& param : Split(pwd, ',')) {
        USearchEngine e{name, contactor, param};
        // A new entry goes in front of those with the same contactor.
        auto pos = std::lower_bound(searchEngines.begin(), searchEngines.end(), contactor,
                                    [](const USearchEngine& x, const std::string& c) {
                                      return CompareNoCase(x.contactor, c) < 0;
                                    });
        searchEngines.insert(pos, std::move(e));
      }
    }
  }
  IndexSearchEngines();
  defaultRule.COLUMNID = "-" + svc.CENTERID;
  defaultRule.FUNCTIONALITY.clear();
  {
    Statement q = db.Prepare("select * from PageAttr where ServiceID=? order by columnid DESC, pageid");
    q.Bind(1, serviceId);
    while (q.Step()) {
      WebDir d;
      d.PAGEID = Trim(q.Text("PAGEID"));
      std::string page = Trim(q.Text("PAGE"));
      d.COLUMNID = Trim(q.Text("COLUMNID"));
      d.FUNCTIONALITY = Trim(q.Text("FUNCTIONALITY"));
      d.SERVICEID = Trim(q.Text("SERVICEID"));
      bool lead = !page.empty() && page.front() == '*';
      bool tail = !page.empty() && page.back() == '*';
      if (lead && tail && page.size() >= 2) {
        d.PAGE = page.substr(1, page.size() - 2);
        d.matchKind = "3";
      } else if (lead) {
        d.PAGE = page.substr(1);
        d.matchKind = "2";
      } else if (tail) {
        d.PAGE = page.substr(0, page.size() - 1);
        d.matchKind = "1";
      } else {
        d.PAGE = page;
        d.matchKind = "0";
      }
      d.PAGE = ToLower(d.PAGE);
      pageRules.push_back(std::move(d));
    }
  }
  matcher_.Build(pageRules);
}

bool LogCFG::MatchPage(std::string_view url, std::string& matchedColumnId, std::string& matchedPageFunc) const {
  std::size_t best = matcher_.FirstMatch(TrimView(url));
  const WebDir& rule = best < pageRules.size() ? pageRules[best] : defaultRule;
  matchedColumnId = rule.COLUMNID;
  matchedPageFunc = rule.FUNCTIONALITY;
  return best < pageRules.size();
}

void LogCFG::IndexSearchEngines() {
  fragments_.Build(searchEngines);
  keywordKeys_.clear();
  keywordKeys_.reserve(searchEngines.size());
  for (const USearchEngine& e : searchEngines) {
    std::string key = "?";
    key.append(e.PWD).push_back('=');
    std::string after = key;
    after[0] = '&';
    keywordKeys_.push_back({std::move(key), std::move(after)});
  }
}

bool LogCFG::MatchSearchEngine(std::string_view referrer, std::string& searchEngineName,
                               std::string& searchKeyword) const {
  referrer = TrimView(referrer);
  const bool indexed = fragments_.Indexed();
  const std::uint64_t occurring = indexed ? fragments_.Occurring(referrer) : 0;
  const auto q = referrer.find('?');
  const std::string_view tail = q == std::string_view::npos ? std::string_view() : referrer.substr(q);
  // The engines are tried in their order; without a keyword the name of the last one whose
  // fragment occurs is left.
  const USearchEngine* named = nullptr;
  for (std::size_t i = 0; i < searchEngines.size(); ++i) {
    const USearchEngine& e = searchEngines[i];
    const bool occurs = indexed ? ((occurring >> fragments_.FragmentOf(i)) & 1) != 0
                                : referrer.find(e.contactor) != std::string_view::npos;
    if (!occurs) continue;
    named = &e;
    if (q == std::string_view::npos) continue;
    const std::array<std::string, 2>& keys = keywordKeys_[i];
    auto pos = tail.find(keys[0]);
    if (pos == std::string_view::npos) pos = tail.find(keys[1]);
    if (pos == std::string_view::npos) continue;
    std::string_view kw = tail.substr(pos + keys[0].size());
    searchEngineName = e.LOGNAME;
    searchKeyword.assign(kw.substr(0, kw.find('&')));
    return true;
  }
  if (named) searchEngineName = named->LOGNAME;
  return false;
}

void EngineFragments::Build(const std::vector<USearchEngine>& engines) {
  fragments_.clear();
  fragmentOf_.clear();
  byFirstByte_.clear();
  firstByteStart_.fill(0);
  firstBytes_.clear();
  empty_ = 0;
  for (const USearchEngine& e : engines) {
    auto at = std::find(fragments_.begin(), fragments_.end(), e.contactor);
    if (at == fragments_.end()) at = fragments_.insert(at, e.contactor);
    fragmentOf_.push_back(static_cast<std::uint32_t>(at - fragments_.begin()));
  }
  indexed_ = fragments_.size() <= kMaxDistinct;
  if (!indexed_) return;
  for (std::uint32_t f = 0; f < fragments_.size(); ++f) {
    if (fragments_[f].empty()) {
      empty_ |= std::uint64_t{1} << f;
    } else {
      byFirstByte_.push_back(f);
    }
  }
  const auto firstByte = [&](std::uint32_t f) { return static_cast<unsigned char>(fragments_[f].front()); };
  std::stable_sort(byFirstByte_.begin(), byFirstByte_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return firstByte(a) < firstByte(b); });
  std::size_t k = 0;
  for (unsigned b = 0; b < 256; ++b) {
    firstByteStart_[b] = static_cast<std::uint32_t>(k);
    while (k < byFirstByte_.size() && firstByte(byFirstByte_[k]) == b) ++k;
  }
  firstByteStart_[256] = static_cast<std::uint32_t>(k);
  for (unsigned b = 0; b < 256; ++b)
    if (firstByteStart_[b] != firstByteStart_[b + 1]) firstBytes_.push_back(static_cast<unsigned char>(b));
}

inline std::uint64_t EngineFragments::StartingAt(const unsigned char* p, std::size_t n, std::size_t i) const {
  std::uint64_t found = 0;
  const unsigned b = p[i];
  for (std::uint32_t k = firstByteStart_[b]; k < firstByteStart_[b + 1]; ++k) {
    const std::uint32_t f = byFirstByte_[k];
    const std::string& fragment = fragments_[f];
    const std::size_t size = fragment.size();
    if (size > n - i) continue;
    // Most places hold only the first byte: the second settles them without a call.
    if (size >= 2 && static_cast<unsigned char>(fragment[1]) != p[i + 1]) continue;
    if (size <= 2 || std::memcmp(p + i + 2, fragment.data() + 2, size - 2) == 0) found |= std::uint64_t{1} << f;
  }
  return found;
}

std::uint64_t EngineFragments::Occurring(std::string_view text) const {
  std::uint64_t found = empty_;
  if (firstBytes_.empty()) return found;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // A few distinct first bytes are looked for sixteen bytes at a time; only where one
  // stands are fragments compared.
  if (firstBytes_.size() <= kMaxVectorFirstBytes) {
    __m128i wanted[kMaxVectorFirstBytes];
    const std::size_t count = firstBytes_.size();
    for (std::size_t k = 0; k < count; ++k) wanted[k] = _mm_set1_epi8(static_cast<char>(firstBytes_[k]));
    const auto places = [&](__m128i v) {
      __m128i hit = _mm_cmpeq_epi8(v, wanted[0]);
      for (std::size_t k = 1; k < count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[k]));
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    const auto compare = [&](std::size_t base, unsigned bits) {
      for (; bits != 0; bits &= bits - 1) found |= StartingAt(p, n, base + static_cast<std::size_t>(__builtin_ctz(bits)));
    };
    if (n < 16) {
      // Padded with NULs; places past the end are dropped.
      alignas(16) unsigned char whole[16] = {};
      std::memcpy(whole, p, n);
      compare(0, places(_mm_load_si128(reinterpret_cast<const __m128i*>(whole))) & ((1u << n) - 1));
      return found;
    }
    for (; i + 16 <= n; i += 16) compare(i, places(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
    // The last bytes in a block that overlaps those already looked at; only the new places count.
    if (i < n) {
      const unsigned fresh = ~0u << (16 - (n - i));
      compare(n - 16, places(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16))) & fresh & 0xFFFFu);
    }
    return found;
  }
#endif
  for (; i < n; ++i) found |= StartingAt(p, n, i);
  return found;
}

}  // namespace kovra
