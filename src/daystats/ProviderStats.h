#pragma once
// Providers and access types (运营商分析, 接入方式分析): two twin families that group the day's
// visitors by the provider (isp) or the access type (accessType) the IP table gives their
// address. Per key: the visitors with all their page views and visit time (counted at the end
// of the day), per key and hour the page views, the visits present and the visit seconds that
// fall into the hour, and per key and region the same as the key itself.
//
// The twins differ only in the data of their ReachTwin; everything is said once here. In the
// names of the family Parts, the provider's CountProviderVisitor is CountVisitor,
// LoadProviderTimeDay is LoadTimeDay, WriteProviderDay is WriteDay, FreeProviderTally is
// FreeTally, and so on; the access type's are the same with Jrfs.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct PROVIDERDAYREPORT {
  std::string provider;
  int PAGEVIEW = 0;
  int VISITOR = 0;
  double VIEWTIME = 0;
};

struct PROVIDERTIME {
  std::string provider;
  int PERIOD = 0;
  int PAGEVIEW = 0;
  int VISITOR = 0;
  double VIEWTIME = 0;
};

struct PROVIDERREGION {
  std::string provider;
  std::string PROVINCE;
  std::string COUNTRY;
  std::string REGION;
  int PAGEVIEW = 0;
  int VISITOR = 0;
  double VIEWTIME = 0;
};

using JRFSDAYREPORT = PROVIDERDAYREPORT;
using JRFSTIME = PROVIDERTIME;
using JRFSREGION = PROVIDERREGION;

// What tells the twins apart.
struct ReachTwin {
  std::string IPHISTORY::*key;  // isp / accessType
  TallyMemo IPHISTORY::*hours;  // the visitor's hour records of its key
  int mainByte;                 // 51 / 52
  int regionByte;               // 53 / 54
  int hourByte;                 // 55 / 56
  const char* table;            // dayprovider / dayjrfs
  const char* timeTable;
  const char* regionTable;
  const char* keyColumn;        // PROVIDER / JRFS
  const char* hourFailureText;
};

class ReachFamily : public DayFamily {
 public:
  ReachFamily(RunContext& run, const ReachTwin& twin) : DayFamily(run), twin_(twin) {}

  void PageView(LogrcdRow& hit) override;
  void VisitEnd(const FinishedVisit& visit) override;
  void Visitor(IPHISTORY& visitor, long long lastSeconds) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  // At the end of the day: the visitor with all its page views and visit time.
  void CountVisitor(const IPHISTORY& visitor, long long lastSeconds);
  void CountRegionVisitor(const IPHISTORY& visitor, long long lastSeconds);
  // A page view in its hour (the record of the key and hour is made here).
  void CountTimePageView(const LogrcdRow& hit);
  // A finished visit counts once in every hour from firstHour to lastHour that has a record.
  void CountTimeVisitHours(IPHISTORY& visitor);
  // The visit's seconds, split over the hours from visitStart to visitEnd; each hour that
  // has a record of the key gets its part, an hour without one gets nothing.
  void SplitTimeVisitSeconds(const FinishedVisit& visit);

  void LoadDay();
  void LoadTimeDay();
  void LoadRegionDay();
  // Deletes the three tables' rows of the day, then writes every key with its switched-on
  // hour and region rows grouped under it.
  void WriteDay();
  void FreeTimeTally() { timeTally.Clear(); }
  void FreeRegionTally() { regionTally.Clear(); }
  void FreeTally() { tally.Clear(); }

  DayTally<PROVIDERDAYREPORT> tally;            // key
  DayTally<PROVIDERTIME, 2> timeTally;          // key, hour
  DayTally<PROVIDERREGION, 2> regionTally;      // key, region

 private:
  const ReachTwin& twin_;
  // A visit hour whose record this share did not hold when the visit ended (see
  // HourFamily): counted when the shares are put together.
  struct PendingHour {
    std::uint64_t stamp = 0;
    std::string key;
    int hour = 0;
    int visits = 0;         // the visit present in the hour (1), or only its seconds (0)
    long long seconds = 0;  // the visit's part of the hour
  };
  std::vector<PendingHour> pendingHours_;
  // The hour records of each key (by its exact text), as every page view and visit of a
  // visitor looks up those of the visitor's key; the last key's first.
  std::unordered_map<std::string, NumberedRecords<PROVIDERTIME, 24>> hoursByKey_;
  const std::string* lastKey_ = nullptr;
  NumberedRecords<PROVIDERTIME, 24>* lastHours_ = nullptr;

  NumberedRecords<PROVIDERTIME, 24>& HoursOf(const std::string& key);
  // The same for the visitor's key, kept by the visitor while the hour tally keeps its
  // generation (the hour records of a key live as long as the family).
  NumberedRecords<PROVIDERTIME, 24>& HoursOf(IPHISTORY& visitor);
  // The record of the key and hour, or nullptr.
  PROVIDERTIME* FindHour(IPHISTORY& visitor, int hour);
};

class ProviderFamily final : public ReachFamily {
 public:
  explicit ProviderFamily(RunContext& run);
};

class JrfsFamily final : public ReachFamily {
 public:
  explicit JrfsFamily(RunContext& run);
};

DayFamilyRow ProviderFamilyRow();
DayFamilyRow JrfsFamilyRow();

}  // namespace kovra
