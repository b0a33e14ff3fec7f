#pragma once
// What visitors did: the raw visit records (one dayvisitorrcd row per page view, written as
// the hit is dispatched) and the visit paths (客户访问行为分析: finished visits counted by the
// sequence of pages they went through; table dayaction).
#include <optional>
#include <string>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct CASDAYREPORT {
  std::string PATH;   // page URLs of the steps joined by "->"
  std::string APATH;  // their page functions joined by "->"
  int PCOUNT = 0;     // steps
  int FSCS = 0;       // finished visits that took the path
};

class ActionFamily final : public DayFamily {
 public:
  static constexpr const char* kCountFailureText = "客户访问行为分析报表发生错误...";

  using DayFamily::DayFamily;

  void PageView(LogrcdRow& hit) override;
  void VisitEnd(const FinishedVisit& visit) override;

  // Inserts the hit's dayvisitorrcd row; the insert is prepared once per day and runs inside
  // the day's transaction. A failure loses that row only.
  void InsertVisitorRcd(const LogrcdRow& hit);
  // One finished visit of the path; a visit without steps counts nothing.
  void CountAction(const std::string& path, const std::string& names, int steps);

  void LoadActionDay();
  void WriteActionDay();
  void FreeActionTally() { actionTally.Clear(); }

  DayTally<CASDAYREPORT> actionTally;  // PATH

 private:
  std::optional<DaySql> rcdSql_;
  Statement rcdInsert_;
};

DayFamilyRow ActionFamilyRow();

}  // namespace kovra
