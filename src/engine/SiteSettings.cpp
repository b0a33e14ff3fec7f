/*
 * Loads a site's analysis settings and answers lookups about page addresses, extensions and
 * referrers from them. LoadConfig reads extensions, status codes, search engines and page rules in
 * turn; MatchPage, IsPageViewExt and MatchSearchEngine then only read. The matcher and the
 * short-extension table are derived from pageRules and pageViewExts, so whoever changes those
 * lists must build them again.
 */
#include "engine/SiteSettings.h"

#include <algorithm>
#include <cstring>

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

// The matcher and extension table are rebuilt from the copied lists. service is copied as a
// pointer, so both objects refer to the same site record.
LogCFG::LogCFG(const LogCFG& other)
    : service(other.service),
      pageRules(other.pageRules),
      statusList(other.statusList),
      searchEngines(other.searchEngines),
      pageViewExts(other.pageViewExts),
      defaultRule(other.defaultRule) {
  matcher_.Build(pageRules);
  IndexPageViewExts();
}

LogCFG& LogCFG::operator=(const LogCFG& other) {
  if (this != &other) {
    // Copying into a local first leaves this object unchanged if the copy throws. The class must
    // keep its move assignment: without one, the next line would call this operator again without
    // end.
    LogCFG copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Keeps a pointer to svc, which must therefore outlive this object's use of it, and trims its
// HomePage in place. Rules and engines are added without clearing, so a second load on the same
// object would double them.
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
    // Runs even when the site has no row, so that the table exists before the first lookup.
    IndexPageViewExts();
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
      // Each comma-separated parameter becomes an entry of its own. For "q,wd", q goes in first
      // and wd is then put in front of it, so MatchSearchEngine tries wd before q.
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
  // The column MatchPage reports when no rule fits: site 12 gives "-12".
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

namespace {

constexpr std::size_t kShortExtBytes = 8;

// Packs a text of at most kShortExtBytes bytes into one case-folded word; callers must check the
// length first.
std::uint64_t FoldedWord(std::string_view text) {
  return AsciiLower8(text.size() == kShortExtBytes ? text_detail::LoadWord(text.data())
                                                   : text_detail::LoadTail(text.data(), text.size()));
}

// Keeps the top bits of the product. The shift is 64 minus the table's bits, so with 16 slots it
// is 60 and the result lies in 0..15.
std::size_t ShortExtSlot(std::uint64_t folded, int shift) {
  return static_cast<std::size_t>((folded * 0x9e3779b97f4a7c15ull) >> shift);
}

}  // namespace

void LogCFG::IndexPageViewExts() {
  // No list reaches this size, so if building throws, IsPageViewExt goes on using the list instead
  // of a half-filled table.
  indexedExts_ = SIZE_MAX;
  std::size_t shortCount = 0;
  for (const auto& [ext, on] : pageViewExts) shortCount += ext.size() <= kShortExtBytes ? 1 : 0;
  // Picks the smallest power of two, from 4 up, that is at least four times the count: 5 short
  // extensions need 20 and get 32 slots. At least three quarters stay empty, which is what ends
  // the probing loops.
  int bits = 2;
  while ((std::size_t{1} << bits) < shortCount * 4) ++bits;
  shortExts_.assign(std::size_t{1} << bits, ShortExt{});
  shortExtShift_ = 64 - bits;
  const std::size_t mask = shortExts_.size() - 1;
  for (const auto& [ext, on] : pageViewExts) {
    if (ext.size() > kShortExtBytes) continue;
    const std::uint64_t folded = FoldedWord(ext);
    std::size_t i = ShortExtSlot(folded, shortExtShift_);
    // Steps to the next slot, wrapping by the mask, until one is empty or already holds the same
    // folded text, which is then just written again.
    while (shortExts_[i].size != SIZE_MAX && !(shortExts_[i].folded == folded && shortExts_[i].size == ext.size()))
      i = (i + 1) & mask;
    shortExts_[i] = ShortExt{folded, ext.size()};
  }
  indexedExts_ = pageViewExts.Size();
}

bool LogCFG::IsPageViewExt(std::string_view ext) const {
  // Long extensions are not in the table, and a list whose size changed since indexing makes the
  // table stale; both cases ask the list itself.
  if (ext.size() > kShortExtBytes || indexedExts_ != pageViewExts.Size()) return pageViewExts.Contains(ext);
  // Equal without regard to (ASCII) case exactly when the folded words and sizes are equal.
  const std::uint64_t folded = FoldedWord(ext);
  const std::size_t mask = shortExts_.size() - 1;
  for (std::size_t i = ShortExtSlot(folded, shortExtShift_); shortExts_[i].size != SIZE_MAX; i = (i + 1) & mask)
    if (shortExts_[i].folded == folded && shortExts_[i].size == ext.size()) return true;
  return false;
}

// Both outputs are set even when it returns false; they then carry the default rule's column and
// function.
bool LogCFG::MatchPage(std::string_view url, std::string& matchedColumnId, std::string& matchedPageFunc) const {
  std::size_t best = matcher_.FirstMatch(TrimView(url));
  const WebDir& rule = best < pageRules.size() ? pageRules[best] : defaultRule;
  matchedColumnId = rule.COLUMNID;
  matchedPageFunc = rule.FUNCTIONALITY;
  return best < pageRules.size();
}

bool LogCFG::MatchSearchEngine(std::string_view referrer, std::string& searchEngineName,
                               std::string& searchKeyword) const {
  referrer = TrimView(referrer);
  for (const USearchEngine& e : searchEngines) {
    // An entry that fits the referrer but lacks its parameter does not end the search, as a later
    // entry may name another one. searchEngineName is set before the keyword is found, so it can
    // hold a name even when the result is false.
    if (referrer.find(e.contactor) == std::string_view::npos) continue;
    searchEngineName = e.LOGNAME;
    auto q = referrer.find('?');
    if (q == std::string_view::npos) continue;
    std::string_view tail = referrer.substr(q);
    // "?" or "&", the parameter's name and "=": made on the stack when the name is short.
    char shortKey[64];
    std::string longKey;
    char* keyBytes = shortKey;
    if (e.PWD.size() + 2 > sizeof shortKey) {
      longKey.resize(e.PWD.size() + 2);
      keyBytes = longKey.data();
    }
    // The leading byte keeps "q" from matching inside "faq=": in "?faq=1&q=news", "?q=" is not
    // found, then "&q=" is, giving "news". key views these bytes, so changing the first one below
    // changes the key too.
    keyBytes[0] = '?';
    std::memcpy(keyBytes + 1, e.PWD.data(), e.PWD.size());
    keyBytes[e.PWD.size() + 1] = '=';
    const std::string_view key(keyBytes, e.PWD.size() + 2);
    auto pos = tail.find(key);
    if (pos == std::string_view::npos) {
      keyBytes[0] = '&';
      pos = tail.find(key);
    }
    if (pos == std::string_view::npos) continue;
    std::string_view kw = tail.substr(pos + key.size());
    // Without a further "&", npos makes the keyword run to the end of the referrer. It is stored
    // as it stands, with no decoding.
    auto amp = kw.find('&');
    searchKeyword.assign(kw.substr(0, amp));
    return true;
  }
  return false;
}

}  // namespace kovra
