#pragma once
// The period of a report as the window's labels hold it, and its condition on RIQI.
// Days are "yyyy/mm/dd" texts and compare as texts, so a month runs from "yyyy/mm/01" to
// "yyyy/mm/31" in every statement, also for months shorter than 31 days: no stored day
// lies between the month's last day and "/31".
#include <string>
#include <string_view>

#include "platform/CivilTime.h"
#include "reports/ReportTable.h"

namespace kovra {

class Statement;

// What confirming a period writes: bblx, ksrq, jsrq, the window caption and nn.
struct ReportPeriod {
  std::string kind, start, end, caption, shown;
  bool operator==(const ReportPeriod&) const = default;
};
ReportPeriod DayPeriod(const std::string& day);
ReportPeriod MonthPeriod(const std::string& year, const std::string& month);
ReportPeriod RangePeriod(const std::string& start, const std::string& end);

// The day of a "yyyy/mm/dd" text, the day clamped to the month's last day ("2007/02/31" is
// 2007/02/28); false when the text holds no year and month, or a month outside 1..12.
bool DayOfText(std::string_view text, CivilTime& day);

// The period a summary compares with: the day before a day; the month before a month
// ("yyyy/mm/01".."yyyy/mm/31"); for a range, the range of the same length that ends the day
// before it starts. Start and end of an unreadable period stay as given.
struct DayRange {
  std::string start, end;
  bool operator==(const DayRange&) const = default;
};
DayRange PreviousPeriod(const ReportRequest& request);
// The day's text moved by the number of days ("yyyy/mm/dd"); the text itself when unreadable.
std::string ShiftDayText(const std::string& day, long long days);

// The condition on RIQI: "riqi=?" for a day report, "riqi>=? and riqi<=?" otherwise, and
// the binding of its dates from the parameter number given; returns the next number.
std::string RiqiCondition(const ReportRequest& request);
int BindRiqi(Statement& statement, int first, const ReportRequest& request);

// A request for the period, site and report, with the site's report folder under the
// program folder (which ends in '/').
ReportRequest MakeReportRequest(const ReportPeriod& period, const std::string& centerId,
                                const std::string& siteName, int index, const std::string& userFolder);
// userFolder (the user's data folder) + "Report/" + trimmed name + "_Report".
std::string ReportFolderOf(const std::string& userFolder, const std::string& siteName);
// Creates the folder with its missing parents; true when it exists afterwards.
bool MakeReportFolder(const std::string& folder);

}  // namespace kovra
