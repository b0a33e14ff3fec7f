#pragma once
// The error family (错误分析): the day's error hits per status code, per code and hour and per
// code and region of the client address; tables dayerror with its children dayerrortime and
// dayerrorregion. The analysis calls it itself for each error hit.
#include <string>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct ERRORDAYREPORT {
  std::string ERRORID;
  std::string ERRORDESC;
  int PAGEVIEW = 0;
};

struct ERRORTIMEDAYREPORT {
  std::string ERRORID;
  int PERIOD = 0;
  int PAGEVIEW = 0;
};

struct ERRORREGIONDAYREPORT {
  std::string ERRORID;
  std::string REGION;
  std::string PROVINCE;
  std::string COUNTRY;
  int PAGEVIEW = 0;
};

class ErrorFamily final : public DayFamily {
 public:
  static constexpr const char* kCountFailureText = "错误分析报表发生错误...";
  static constexpr const char* kTimeFailureText = "错误时段分析报表发生错误...";
  static constexpr const char* kRegionFailureText = "错误地区分析报表发生错误...";

  using DayFamily::DayFamily;

  void ErrorHit(LogrcdRow& hit) override;
  void ErrorHitTime(LogrcdRow& hit) override;
  void ErrorHitRegion(LogrcdRow& hit, const std::string& region, const std::string& province,
                      const std::string& country) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  void CountError(const LogrcdRow& hit);
  void CountErrorTime(const LogrcdRow& hit);
  void CountErrorRegion(const LogrcdRow& hit, const std::string& region, const std::string& province,
                        const std::string& country);

  void LoadErrorDay();
  void LoadErrorTimeDay();
  void LoadErrorRegionDay();
  // Replaces the day's rows of all three tables; the children of a code are written with it.
  void WriteErrorDay();
  void FreeErrorTally() { errorTally.Clear(); }
  void FreeErrorTimeTally() { errorTimeTally.Clear(); }
  void FreeErrorRegionTally() { errorRegionTally.Clear(); }

  DayTally<ERRORDAYREPORT> errorTally;                  // status code
  DayTally<ERRORTIMEDAYREPORT, 2> errorTimeTally;       // status code, hour in decimal
  DayTally<ERRORREGIONDAYREPORT, 2> errorRegionTally;   // status code, region
};

DayFamilyRow ErrorFamilyRow();

}  // namespace kovra
