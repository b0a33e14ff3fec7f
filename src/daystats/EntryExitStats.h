#pragma once
// Entry and exit pages (进入网页分析, 离开网页分析): finished visits counted by the page at which
// they entered the site (the first step of the path) and the page at which they left it (the
// last page view); tables dayfirstpage and dayleftpage. Their writers also clear the day's
// dayfirstaction and daylastaction rows, which nothing writes.
#include <string>
#include <string_view>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

// One page; PAGEVIEW counts visits. PAGEFUNC is that of the visit that first brought it in.
struct LEFTPAGEDAYREPORT {
  std::string PAGE;
  std::string PAGEFUNC;
  int PAGEVIEW = 0;
};

// What the two families share: one tally of pages and its table.
class VisitPageFamily : public DayFamily {
 public:
  struct Table {
    const char* table;        // dayfirstpage / dayleftpage
    const char* actionTable;  // dayfirstaction / daylastaction: only cleared
    int switchByte;           // 5 / 4
    const char* countFailureText;
    bool entry;               // the visit's first step, else its last page view
  };

  VisitPageFamily(RunContext& run, const Table& table) : DayFamily(run), table_(table) {}

  void VisitEnd(const FinishedVisit& visit) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  // +1 visit for the page; nothing for an empty URL (a visit without page views).
  void CountPage(std::string_view page, std::string_view pageFunc) { CountPage(HashedText(page), pageFunc); }
  // The same with the URL's HashNoCase worked out before.
  void CountPage(const HashedText& page, std::string_view pageFunc);
  void LoadDay();
  void WriteDay();
  void FreeTally() { tally.Clear(); }

  // Key: the page URL.
  DayTally<LEFTPAGEDAYREPORT> tally;

 private:
  const Table& table_;
};

class LeftPageFamily final : public VisitPageFamily {
 public:
  static constexpr const char* kCountFailureText = "出口页面分析报表发生错误...";
  explicit LeftPageFamily(RunContext& run);

  void CountLeftPage(const std::string& page, const std::string& pageFunc) { CountPage(page, pageFunc); }
  void LoadLeftPageDay() { LoadDay(); }
  void WriteLeftPageDay() { WriteDay(); }
  void FreeLeftPageTally() { FreeTally(); }
};

class FirstPageFamily final : public VisitPageFamily {
 public:
  static constexpr const char* kCountFailureText = "入口页面分析报表发生错误...";
  explicit FirstPageFamily(RunContext& run);

  void CountFirstPage(const std::string& page, const std::string& pageFunc) { CountPage(page, pageFunc); }
  void LoadFirstPageDay() { LoadDay(); }
  void WriteFirstPageDay() { WriteDay(); }
  void FreeFirstPageTally() { FreeTally(); }
};

DayFamilyRow LeftPageFamilyRow();
DayFamilyRow FirstPageFamilyRow();

}  // namespace kovra
