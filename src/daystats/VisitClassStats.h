#pragma once
// Visit length and visit count (访问时长分析, 访问次数分析): finished visits sorted into 13 classes
// by their length (dayfwsc, by region dayfwscregion), and the day's visitors into 11 classes
// by their number of visits (dayfwcs, by region dayfwcsregion). The tables carry the class
// numbers; the report windows name them.
//
// The two share their records and their code; what tells them apart is a VisitClassTable.
// In the names of the family Parts, CountFwscVisit is the length family's VisitEnd count,
// CountFwcsVisitor the count family's Visitor count, LoadFwscDay is LoadDay, LoadFwscRegionDay
// LoadRegionDay, WriteFwscDay WriteDay, FreeFwscTally FreeTally, and so on.
#include <string>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct FWCSDAYREPORT {
  int cls = 0;  // written to FWSC or FWCS
  int PAGEVIEW = 0;
  int VISITOR = 0;  // visits (length) or visitors (count)
  double VIEWTIME = 0;
};

struct FWCSREGIONDAYREPORT {
  int cls = 0;
  std::string PROVINCE;
  std::string COUNTRY;
  std::string REGION;
  int PAGEVIEW = 0;
  int VISITOR = 0;
  double VIEWTIME = 0;
};

// The class of a visit of that many whole seconds: 0 below one minute, one class per minute
// up to ten minutes (1 to 9), 10 up to a quarter of an hour, 11 up to twenty minutes, 12 beyond.
int VisitLengthClass(long long seconds);
// The class of a visitor with that many visits in the day: the number itself up to 10, then 11.
int VisitCountClass(int visits);

class VisitClassFamily : public DayFamily {
 public:
  struct Table {
    const char* table;        // dayfwsc / dayfwcs
    const char* regionTable;  // dayfwscregion / dayfwcsregion
    const char* classColumn;  // FWSC / FWCS
    int mainByte;             // 63 / 61
    int regionByte;           // 64 / 62
    TallyMemo IPHISTORY::*regionMemo;  // the visitor's region record of its latest class
  };

  VisitClassFamily(RunContext& run, const Table& table) : DayFamily(run), table_(table) {}

  // One visit or visitor of the class with its page views and seconds; with the region switch
  // also under its region. Failures are dropped without a message.
  void Count(int cls, IPHISTORY& visitor, int pageViews, double seconds);
  void Absorb(std::span<DayFamily* const> parts) override;

  void LoadDay();
  void LoadRegionDay();
  // Deletes both tables' rows of the day, then writes every class with its regions (region
  // switch) grouped under it.
  void WriteDay();
  void FreeTally() { tally.Clear(); }
  void FreeRegionTally() { regionTally.Clear(); }

  DayTally<FWCSDAYREPORT> tally;                 // class as decimal text
  DayTally<FWCSREGIONDAYREPORT, 2> regionTally;  // class, region

 protected:
  const Table& table_;

 private:
  // The record of each class, found once: every visit or visitor counts in one of a dozen.
  NumberedRecords<FWCSDAYREPORT, 13> byClass_;
};

// Visit length: counted as each visit ends.
class FwscFamily final : public VisitClassFamily {
 public:
  explicit FwscFamily(RunContext& run);
  void VisitEnd(const FinishedVisit& visit) override;
};

// Visit count: counted once per visitor at the end of the day, with its whole day.
class FwcsFamily final : public VisitClassFamily {
 public:
  explicit FwcsFamily(RunContext& run);
  void Visitor(IPHISTORY& visitor, long long lastSeconds) override;
};

DayFamilyRow FwscFamilyRow();
DayFamilyRow FwcsFamilyRow();

}  // namespace kovra
