#pragma once
// The region family (地区分析): per region of the day's visitors the page views, the bytes, the
// visitors, their visits and their visit time; table dayregion.
#include <cstdint>
#include <string>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct REGIONREPORT : DayTraffic {
  std::string PROVINCE;
  std::string COUNTRY;
  std::string REGION;
};

class RegionFamily final : public DayFamily {
 public:
  static constexpr const char* kCountFailureText = "地区分析报表发生错误...";

  using DayFamily::DayFamily;

  void PageView(LogrcdRow& hit) override;
  void OtherHit(LogrcdRow& hit) override;
  void Visitor(IPHISTORY& visitor, long long lastSeconds) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  void CountRegionPageView(const LogrcdRow& hit);
  void CountRegionHit(const LogrcdRow& hit);
  // At the day's end: the visitor once, all its visits and page views, and their time.
  void CountRegionVisitor(IPHISTORY& visitor, long long lastSeconds);

  void LoadRegionDay();
  void WriteRegionDay();
  void FreeRegionTally() { regionTally.Clear(); }

  // Key: the visitor's region.
  DayTally<REGIONREPORT> regionTally;

 private:
  void CountHit(const LogrcdRow& hit, bool pageView);
  // The visitor's region record; whether it was added now.
  std::pair<REGIONREPORT*, bool> RecordOf(IPHISTORY& visitor);
};

DayFamilyRow RegionFamilyRow();

}  // namespace kovra
