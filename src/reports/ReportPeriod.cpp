/*
 * Turns a day, a month or a free range into start and end day texts, and derives the preceding
 * period, the SQL date condition and the report folder from them. MakeReportRequest copies a
 * period into a request, which PreviousPeriod, RiqiCondition and BindRiqi then read. Dates travel
 * as year/month/day text and become day numbers only for arithmetic.
 */
#include "reports/ReportPeriod.h"

#include <filesystem>
#include <system_error>

#include "platform/Database.h"
#include "engine/DateText.h"
#include "engine/SiteRecords.h"
#include "platform/Text.h"

namespace kovra {

ReportPeriod DayPeriod(const std::string& day) {
  return {kDayKind, day, day, "Kovra 分析报表--日报表", day};
}

ReportPeriod MonthPeriod(const std::string& year, const std::string& month) {
  const std::string prefix = year + "/" + month;
  // The end is day 31 even in shorter months; DayOfText brings it back to a real date when one is
  // needed.
  return {kMonthKind, prefix + "/01", prefix + "/31", "Kovra 分析报表--月报表", year + "年" + month + "月"};
}

ReportPeriod RangePeriod(const std::string& start, const std::string& end) {
  return {kPeriodKind, start, end, "Kovra 分析报表--任意时间段报表", start + "--" + end};
}

// Accepts year/month, taken as day 1, or year/month/day. A day past the month's end moves back to
// the last valid one, so 2023/02/31 gives February 28. On failure the output is left untouched.
bool DayOfText(std::string_view text, CivilTime& day) {
  const std::vector<std::string> parts = Split(TrimView(text), '/');
  if (parts.size() < 2 || parts.size() > 3) return false;
  const int year = ToInt(parts[0], -1), month = ToInt(parts[1], -1);
  int dayOfMonth = parts.size() == 3 ? ToInt(parts[2], -1) : 1;
  if (year < 1 || year > 9999 || month < 1 || month > 12 || dayOfMonth < 1) return false;
  while (dayOfMonth > 28 && !IsValidDate(year, month, dayOfMonth)) --dayOfMonth;
  day = CivilTime{};
  day.year = year;
  day.month = month;
  day.day = dayOfMonth;
  return true;
}

std::string ShiftDayText(const std::string& day, long long days) {
  CivilTime date;
  // Text that is no date comes back unchanged.
  if (!DayOfText(day, date)) return day;
  const long long moved = DaysFromCivil(date.year, date.month, date.day) + days;
  CivilFromDays(moved, date.year, date.month, date.day);
  return DateText(date);
}

DayRange PreviousPeriod(const ReportRequest& request) {
  if (request.IsDay()) {
    const std::string before = ShiftDayText(request.start, -1);
    return {before, before};
  }
  if (request.kind == kMonthKind) {
    CivilTime first;
    if (!DayOfText(request.start, first)) return {request.start, request.end};
    int year = first.year, month = first.month - 1;
    // January steps back to December of the year before: 2024/01 gives 2023/12/01 to 2023/12/31.
    if (month == 0) {
      month = 12;
      --year;
    }
    const std::string prefix = ZeroPad(year, 4) + "/" + ZeroPad(month, 2);
    return {prefix + "/01", prefix + "/31"};
  }
  CivilTime s, e;
  if (!DayOfText(request.start, s) || !DayOfText(request.end, e)) return {request.start, request.end};
  // The length is one less than the number of days, hence the extra -1 below: 2024/03/10 to
  // 2024/03/14 has length 4 and gives 2024/03/05 to 2024/03/09.
  const long long length = DaysFromCivil(e.year, e.month, e.day) - DaysFromCivil(s.year, s.month, s.day);
  return {ShiftDayText(request.start, -length - 1), ShiftDayText(request.start, -1)};
}

long long ReportRequest::CenterIdValue() const { return RecordId(centerId); }

std::string RiqiCondition(const ReportRequest& request) {
  return request.IsDay() ? "riqi=?" : "riqi>=? and riqi<=?";
}

// Binds as many values as RiqiCondition has placeholders, one for a day and otherwise two, and
// returns the next free parameter number.
int BindRiqi(Statement& statement, int first, const ReportRequest& request) {
  statement.Bind(first++, request.start);
  if (!request.IsDay()) statement.Bind(first++, request.end);
  return first;
}

std::string ReportFolderOf(const std::string& userFolder, const std::string& siteName) {
  // No separator is added after the user folder, so it must already end with one.
  return userFolder + "Report/" + Trim(siteName) + "_Report";
}

bool MakeReportFolder(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::u8path(folder);
  std::filesystem::create_directories(path, ec);
  // The result rests on the folder being there, so one that already existed also counts as
  // success.
  return std::filesystem::is_directory(path, ec);
}

ReportRequest MakeReportRequest(const ReportPeriod& period, const std::string& centerId,
                                const std::string& siteName, int index, const std::string& userFolder) {
  ReportRequest r;
  r.kind = period.kind;
  r.start = period.start;
  r.end = period.end;
  r.centerId = Trim(centerId);
  r.siteName = siteName;
  r.index = index;
  r.reportFolder = ReportFolderOf(userFolder, siteName);
  return r;
}

}  // namespace kovra
