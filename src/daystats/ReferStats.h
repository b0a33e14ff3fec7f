#pragma once
// The referrer family (导入网站分析): page views that came from other sites, per referring site
// and per referring page; tables daylldr with its child daylldrpage.
#include <string>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct REFERREPORT {
  std::string DRWZ;  // referring site
  int PAGEVIEW = 0;
};

struct REFERPAGEREPORT {
  std::string DRYM;  // referring page
  std::string DRWZ;  // its site
  int PAGEVIEW = 0;
};

class ReferFamily final : public DayFamily {
 public:
  static constexpr const char* kCountFailureText = "导入网站分析报表发生错误...";
  static constexpr const char* kPageFailureText = "导入页面分析报表发生错误...";

  using DayFamily::DayFamily;

  // Counts a page view whose referrer is outside the site's own domains.
  void PageView(LogrcdRow& hit) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  void CountRefer();
  void CountReferPage();

  void LoadReferDay();
  void LoadReferPageDay();
  // Replaces the day's rows of both tables; a site's pages are written with it.
  void WriteReferDay();
  void FreeReferTally() { referTally.Clear(); }
  void FreeReferPageTally() { referPageTally.Clear(); }

  DayTally<REFERREPORT> referTally;          // referring site
  DayTally<REFERPAGEREPORT> referPageTally;  // referring page
};

DayFamilyRow ReferFamilyRow();

}  // namespace kovra
