#pragma once
// The day totals (总体分析): the headline counters of the day in run.dayTotal, of which the
// dispatchers add the bytes, the finished visits and the visitors seen once (the analysis
// adds the rest); merged with the stored daytotal row before every family unless overwriting,
// and written last.
#include "daystats/DayFamily.h"

namespace kovra {

class TotalFamily final : public DayFamily {
 public:
  using DayFamily::DayFamily;

  void PageView(LogrcdRow& hit) override { AddBytes(hit); }
  void OtherHit(LogrcdRow& hit) override { AddBytes(hit); }
  void VisitEnd(const FinishedVisit& visit) override;
  void Visitor(IPHISTORY& visitor, long long lastSeconds) override;

  // Adds the stored row of the site and day to dayTotal, all fourteen counters or none.
  void LoadTotalDay();
  // Replaces the stored row of the site and day by dayTotal.
  void WriteTotalDay();

 private:
  void AddBytes(const LogrcdRow& hit);
};

DayFamilyRow TotalFamilyRow();

}  // namespace kovra
