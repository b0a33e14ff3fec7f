#pragma once
// The page family (网页分析): page views per page, per page and hour and per page and region of
// the visitor, and the time spent on each page; tables daypage with its children daypagetime
// and daypageregion. The page-type family (网页类型分析): page views per type of page (the
// extension of its URL, "/" for folders), taken from the page family's records at the end of
// the day; table daypagefl.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"
#include "daystats/PooledTally.h"
#include "engine/TextPool.h"

namespace kovra {

struct PAGEDAYREPORT {
  std::string PAGE;
  std::string PAGEFUNC;
  int PAGEVIEW = 0;
  double VIEWTIME = 0;
};

// A page's views in an hour. The page is a number in the family's texts; its rows take the
// text of the page's own record.
struct PAGEHOURDAYREPORT {
  std::uint32_t page = 0;
  int PERIOD = 0;
  int PAGEVIEW = 0;

  std::uint64_t Key(const TextPool& texts) const {
    return PairKey(texts.Fold(page), static_cast<std::uint32_t>(PERIOD));
  }
  void Add(const PAGEHOURDAYREPORT& other) { PAGEVIEW += other.PAGEVIEW; }
  void Renumber(const std::vector<std::uint32_t>& ids) { page = ids[page]; }
};

// A page's views by visitors of a region, with the texts of the first addition as numbers in
// the family's texts.
struct PAGEREGIONDAYREPORT {
  std::uint32_t page = 0;
  std::uint32_t REGION = 0;
  std::uint32_t PROVINCE = 0;
  std::uint32_t COUNTRY = 0;
  int PAGEVIEW = 0;

  std::uint64_t Key(const TextPool& texts) const { return PairKey(texts.Fold(page), texts.Fold(REGION)); }
  void Add(const PAGEREGIONDAYREPORT& other) { PAGEVIEW += other.PAGEVIEW; }
  void Renumber(const std::vector<std::uint32_t>& ids) {
    page = ids[page];
    REGION = ids[REGION];
    PROVINCE = ids[PROVINCE];
    COUNTRY = ids[COUNTRY];
  }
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
  void FreePageTimeTally();
  void FreePageRegionTally();

  // The record of the page (without regard to case) and hour, or of the page and region;
  // nullptr when there is none.
  const PAGEHOURDAYREPORT* FindPageHour(std::string_view url, int hour) const;
  const PAGEREGIONDAYREPORT* FindPageRegion(std::string_view url, std::string_view region) const;
  const std::string& Text(std::uint32_t id) const { return texts_->Text(id); }

  DayTally<PAGEDAYREPORT> pageTally;                    // page URL
  PooledTally<PAGEHOURDAYREPORT> pageTimeTally;         // page URL, hour
  PooledTally<PAGEREGIONDAYREPORT> pageRegionTally;     // page URL, region

 private:
  // The number of the hit's URL in texts_: a page view carries the number of its URL in the
  // visitors' texts, which maps to this family's once per URL.
  std::uint32_t PageText(const LogrcdRow& hit);
  // The number of a visitor's place text in texts_, kept by the visitor in `memo` for its
  // next page views.
  std::uint32_t PlaceText(std::uint32_t& memo, const std::string& text);
  // Forgets every text once neither child tally holds a record.
  void ReleaseTextsWhenEmpty();
  void ForgetVisitorTexts();

  // The texts of the page-hour and page-region records.
  std::unique_ptr<TextPool> texts_ = std::make_unique<TextPool>();
  // The visitors' texts that visitorIds_ maps from (an owner kept, never the pool itself,
  // so a pool at the same place later is known as another one), and their numbers here.
  std::weak_ptr<TextPool> visitorTexts_;
  std::vector<std::uint32_t> visitorIds_;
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
