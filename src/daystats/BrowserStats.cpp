/*
 * Reduces the user agent of a finished visit to a browser or system name and counts the visit
 * under it; one shared class does the work, and a constant Table tells the two families apart.
 * VisitEnd passes the visit to CountVisit, which names an agent text once and afterwards reaches
 * its record through recordOfAgent_. That cache points into tally, so it has to be cleared
 * whenever the tally is freed or absorbed. LoadDay adds the stored rows to the counts, and
 * WriteDay replaces the day's rows with the sums.
 */
#include "daystats/BrowserStats.h"

#include <iterator>
#include <optional>

#include "engine/Visitors.h"
#include "platform/Text.h"

namespace kovra {

namespace {

struct NameRule {
  const char* signature;  // searched in the lower-case text
  const char* name;
};

// Browsers known by a word of their agent, tested when the agent has no "MSIE" token.
constexpr NameRule kBrowserWords[] = {
    {"firefox", "Firefox"},
    {"opera", "Opera"},
};

// Crawlers in the order they are tested; no name holds a later signature, so the first
// signature found decides.
constexpr NameRule kCrawlers[] = {
    {"msnbot", "MSN搜索爬虫"},
    {"baiduspider", "Baidu搜索爬虫"},
    {"iearthworm", "Yahoo搜索爬虫"},
    {"googlebot", "Google搜索爬虫"},
    {"yahoo!+slurp", "Yahoo搜索爬虫"},
    {"outfoxbot", "有道搜索爬虫"},
    {"iaskspider", "iAsk搜索爬虫"},
    {"sogou+spider", "Sogou搜索爬虫"},
    {"psbot", "picsearch搜索爬虫"},
    {"indy+library", "indy+library搜索爬虫"},
    {"icc-crawler", "ICC搜索爬虫"},
};

constexpr const char* kUnknownAgent = "未知";
constexpr const char* kOtherSystem = "其他";

// The token that begins at the marker (exact case): up to the first ";" when there is one,
// otherwise cut at the first ")", then at the first "+", then at the first blank.
std::optional<std::string> VersionToken(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view token = text.substr(at);
  const std::size_t semicolon = token.find(';');
  // A semicolon ends the token outright and the cuts below are skipped, so "MSIE 6.0; Windows"
  // keeps its blank and gives "MSIE 6.0".
  if (semicolon != std::string_view::npos) return std::string(token.substr(0, semicolon));
  // A cut character that is absent leaves the token whole, since find gives npos. "Windows NT
  // 5.1)" becomes "Windows NT 5.1" at the ")" and then "Windows" at the blank.
  for (char cut : {')', '+', ' '}) token = token.substr(0, token.find(cut));
  return std::string(token);
}

// The text must already be in lower case, as the signatures are. Table order decides between
// several matches; nullptr means none was found.
const char* FirstRuleIn(std::string_view lower, const NameRule* begin, const NameRule* end) {
  for (const NameRule* rule = begin; rule != end; ++rule)
    if (lower.find(rule->signature) != std::string_view::npos) return rule->name;
  return nullptr;
}

const AgentNameFamily::Table kUserAgentTable{"dayuseragent", "USERAGENT", 29, UserAgentFamily::kCountFailureText,
                                       &BrowserName};
const AgentNameFamily::Table kUserSystemTable{"dayusersystem", "USERSYSTEM", 30, UserSystemFamily::kCountFailureText,
                                        &SystemName};

}  // namespace

std::string BrowserName(std::string_view userAgent) {
  std::string text(userAgent.empty() ? std::string_view(kUnknownAgent) : userAgent);
  if (auto token = VersionToken(text, "MSIE")) {
    text = std::move(*token);
  } else if (const char* name = FirstRuleIn(ToLower(text), std::begin(kBrowserWords), std::end(kBrowserWords))) {
    text = name;
  }
  // The search covers only what is left of the text: after an "MSIE" token that is the token
  // alone, so a signature elsewhere in the agent has no effect. With no browser found it is the
  // whole agent.
  if (const char* crawler = FirstRuleIn(ToLower(text), std::begin(kCrawlers), std::end(kCrawlers))) return crawler;
  return text;
}

std::string SystemName(std::string_view userAgent) {
  std::string text(userAgent);
  // Logs may write blanks as "+"; with both made blanks, "Windows+NT+5.1;" and "Windows NT 5.1;"
  // count as one system.
  for (char& c : text)
    if (c == '+') c = ' ';
  if (auto token = VersionToken(text, "Windows")) return std::move(*token);
  return kOtherSystem;
}

void AgentNameFamily::VisitEnd(const FinishedVisit& visit) {
  if (On(table_.countByte))
    RunGuarded(*run_, [&] { CountVisit(visit.visitor, visit.agentHash); }, table_.countFailureText);
}

void AgentNameFamily::CountVisit(const IPHISTORY& visitor, std::size_t agentHash) {
  // Records never move while the tally lives, so the cache holds them until FreeTally.
  const auto sameAgent = [&](const KnownAgent& known) { return known.agent == visitor.userAgent; };
  // An agent text seen before goes straight to its record, without the scans of nameOf.
  if (KnownAgent* known = recordOfAgent_.Find(agentHash, sameAgent)) {
    ++known->record->PAGEVIEW;
    return;
  }
  const std::string name = table_.nameOf(visitor.userAgent);
  // Different agent texts can lead to one name, so the record may exist already even though this
  // text is new to the cache.
  auto [r, added] = tally.FindOrAdd(name);
  if (added) r->name = name;
  ++r->PAGEVIEW;
  recordOfAgent_.Add(agentHash, KnownAgent{visitor.userAgent, r});
}

void AgentNameFamily::LoadDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay(table_.table);
  while (rows.Step()) {
    const std::string name = StoredText(rows, table_.nameColumn);
    const int visits = StoredCount(rows, "PAGEVIEW");
    auto [r, added] = tally.FindOrAdd(name);
    if (added) r->name = name;
    // Added, not assigned, because the record may already hold visits: 5 counted and 7 stored make
    // 12.
    r->PAGEVIEW += visits;
  }
}

void AgentNameFamily::WriteDay() {
  DaySql sql(*run_);
  // The old rows go first, or a second write of the day would leave each name twice. Stored visits
  // survive only if LoadDay has merged them before.
  sql.DeleteDay(table_.table);
  DaySql::Insert insert = sql.PrepareInsert(table_.table, std::string(table_.nameColumn) + ",PAGEVIEW");
  for (const auto& e : tally.Walk(WalkOrder::LastToFirst)) sql.InsertRow(insert, e.record->name, e.record->PAGEVIEW);
}

UserAgentFamily::UserAgentFamily(RunContext& run) : AgentNameFamily(run, kUserAgentTable) {}

UserSystemFamily::UserSystemFamily(RunContext& run) : AgentNameFamily(run, kUserSystemTable) {}

DayFamilyRow UserAgentFamilyRow() {
  DayFamilyRow row;
  row.label = "用户浏览器类型分析";
  row.create = &Create<UserAgentFamily>;
  row.loaders = {{&Step<UserAgentFamily, &UserAgentFamily::LoadUserAgentDay>}};
  row.write = &Step<UserAgentFamily, &UserAgentFamily::WriteUserAgentDay>;
  row.frees = {{&Step<UserAgentFamily, &UserAgentFamily::FreeUserAgentTally>, "用户浏览器类型分析"}};
  return row;
}

DayFamilyRow UserSystemFamilyRow() {
  DayFamilyRow row;
  row.label = "用户操作系统类型分析";
  row.create = &Create<UserSystemFamily>;
  row.loaders = {{&Step<UserSystemFamily, &UserSystemFamily::LoadUserSystemDay>}};
  row.write = &Step<UserSystemFamily, &UserSystemFamily::WriteUserSystemDay>;
  row.frees = {{&Step<UserSystemFamily, &UserSystemFamily::FreeUserSystemTally>, "用户操作系统类型分析"}};
  return row;
}

void AgentNameFamily::Absorb(std::span<DayFamily* const> parts) {
  recordOfAgent_.Clear();  // names the records of this tally only
  AbsorbTally(*this, &AgentNameFamily::tally, parts,
              [](USERAGENTREPORT& into, const USERAGENTREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
  // The parts' records have been taken over by now, so their cached pointers must not be used
  // again.
  for (DayFamily* part : parts) static_cast<AgentNameFamily&>(*part).recordOfAgent_.Clear();
}

}  // namespace kovra
