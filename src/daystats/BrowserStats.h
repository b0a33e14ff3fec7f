#pragma once
// Browsers and operating systems (用户浏览器类型分析, 用户操作系统类型分析): finished visits counted
// by the browser name and the system name read from the user agent of the visit's first hit;
// tables dayuseragent and dayusersystem. Both steps always run; bytes 29 and 30 gate only
// the counting.
#include <string>
#include <string_view>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"
#include "platform/HashedStore.h"
#include "platform/Text.h"

namespace kovra {

// One browser or one system; PAGEVIEW counts finished visits.
struct USERAGENTREPORT {
  std::string name;
  int PAGEVIEW = 0;
};

// The browser name of a user agent: the "MSIE" version token, "Firefox", "Opera", a
// crawler's name by its signature, or else the whole agent.
std::string BrowserName(std::string_view userAgent);
// The system name of a user agent: the "Windows" version token, or "其他".
std::string SystemName(std::string_view userAgent);

// What the two families share: one tally of names, its table and its name column.
class AgentNameFamily : public DayFamily {
 public:
  struct Table {
    const char* table;       // dayuseragent / dayusersystem
    const char* nameColumn;  // USERAGENT / USERSYSTEM
    int countByte;           // 29 / 30
    const char* countFailureText;
    std::string (*nameOf)(std::string_view userAgent);
  };

  AgentNameFamily(RunContext& run, const Table& table) : DayFamily(run), table_(table) {}

  void VisitEnd(const FinishedVisit& visit) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  // +1 visit for the name of the visitor's user agent; agentHash is its HashBytes.
  void CountVisit(const IPHISTORY& visitor) { CountVisit(visitor, HashBytes(visitor.userAgent)); }
  void CountVisit(const IPHISTORY& visitor, std::size_t agentHash);
  void LoadDay();
  void WriteDay();
  void FreeTally() {
    recordOfAgent_.Clear();
    tally.Clear();
  }

  DayTally<USERAGENTREPORT> tally;

 private:
  const Table& table_;
  // The record each user agent text (exact bytes) was counted under: a day has far fewer
  // agents than visits, and naming one takes several scans of its text.
  // Both families look the same text up with the hash the visit's end worked out once.
  struct KnownAgent {
    std::string agent;
    USERAGENTREPORT* record = nullptr;
  };
  HashedStore<KnownAgent> recordOfAgent_;
};

class UserAgentFamily final : public AgentNameFamily {
 public:
  static constexpr const char* kCountFailureText = "用户浏览器类型分析报表发生错误...";
  explicit UserAgentFamily(RunContext& run);

  void CountUserAgent(const IPHISTORY& visitor) { CountVisit(visitor); }
  void LoadUserAgentDay() { LoadDay(); }
  void WriteUserAgentDay() { WriteDay(); }
  void FreeUserAgentTally() { FreeTally(); }
};

class UserSystemFamily final : public AgentNameFamily {
 public:
  static constexpr const char* kCountFailureText = "用户操作系统类型分析报表发生错误...";
  explicit UserSystemFamily(RunContext& run);

  void CountUserSystem(const IPHISTORY& visitor) { CountVisit(visitor); }
  void LoadUserSystemDay() { LoadDay(); }
  void WriteUserSystemDay() { WriteDay(); }
  void FreeUserSystemTally() { FreeTally(); }
};

DayFamilyRow UserAgentFamilyRow();
DayFamilyRow UserSystemFamilyRow();

}  // namespace kovra
