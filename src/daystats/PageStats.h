#pragma once
// The page family (网页分析): page views per page, per page and hour and per page and region of
// the visitor, and the time spent on each page; tables daypage with its children daypagetime
// and daypageregion. The page-type family (网页类型分析): page views per type of page (the
// extension of its URL, "/" for folders), taken from the page family's records at the end of
// the day; table daypagefl.
#include <string>
#include <string_view>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct PAGEDAYREPORT {
  std::string PAGE;
  std::string PAGEFUNC;
  int PAGEVIEW = 0;
  double VIEWTIME = 0;
};

struct PAGEHOURDAYREPORT {
  std::string PAGE;
  int PERIOD = 0;
  int PAGEVIEW = 0;
};

struct PAGEREGIONDAYREPORT {
  std::string PAGE;
  std::string PROVINCE;
  std::string COUNTRY;
  std::string REGION;
  int PAGEVIEW = 0;
};

class PageFamily final : public DayFamily {
 public:
  static constexpr const char* kCountFailureText = "内容分析报表发生错误...";
  static constexpr const char* kTimeFailureText = "内容时段分析报表发生错误...";
  static constexpr const char* kRegionFailureText = "内容地区分析报表发生错误...";

  using DayFamily::DayFamily;

  void PageView(LogrcdRow& hit) override;
  void PageViewTime(IPHISTORY& visitor) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  void CountPage(const LogrcdRow& hit);
  void CountPageTime(const LogrcdRow& hit);
  void CountPageRegion(const LogrcdRow& hit);
  // The visitor moved on from lastPage (viewed at lastPageTime) to a page viewed at visitEnd:
  // the seconds between go to lastPage. Throws std::invalid_argument when a time is none.
  void CountPageViewTime(const IPHISTORY& visitor);

  void LoadPageDay();
  void LoadPageTimeDay();
  void LoadPageRegionDay();
  // Replaces the day's rows of all three tables; the children of a page are written with it.
  void WritePageDay();
  void FreePageTally() { pageTally.Clear(); }
  void FreePageTimeTally() { pageTimeTally.Clear(); }
  void FreePageRegionTally() { pageRegionTally.Clear(); }

  DayTally<PAGEDAYREPORT> pageTally;                    // page URL
  DayTally<PAGEHOURDAYREPORT, 2> pageTimeTally;         // page URL, hour in decimal
  DayTally<PAGEREGIONDAYREPORT, 2> pageRegionTally;     // page URL, region
};

// The type of a page URL: the upper-cased extension of its path (query and ";" parameters
// cut off), or "/" for a folder, a path without extension, "-" and an empty URL.
std::string PageTypeOf(std::string_view url);

struct PAGEFLREPORT {
  std::string PAGE;  // the page type
  int PAGEVIEW = 0;
};

class PageTypeFamily final : public DayFamily {
 public:
  static constexpr const char* kCountFailureText = "内容分类分析报表发生错误...";

  using DayFamily::DayFamily;

  void SeeDay(std::span<DayFamily* const> day) override;

  // The page views of every page record of the day (the page family's, before stored rows
  // are merged into them) under the type of the page.
  void BuildPageFlTally();
  // The page views of one page record under its type.
  void CountPageFl(const PAGEDAYREPORT& page);

  void LoadPageFlDay();
  void WritePageFlDay();
  void FreePageFlTally() { pageFlTally.Clear(); }

  DayTally<PAGEFLREPORT> pageFlTally;  // page type

 private:
  PageFamily* pages_ = nullptr;  // the day's page family; none when it is not in the table
};

DayFamilyRow PageTypeFamilyRow();
DayFamilyRow PageFamilyRow();

}  // namespace kovra
