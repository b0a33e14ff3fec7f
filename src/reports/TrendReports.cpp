// Reports 18 to 23: one measure of the day totals (a field of the report's catalog row) for
// every calendar day of a month or period, its distance from the mean of the days with data,
// and a line over the days.
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DateText.h"
#include "platform/Database.h"
#include "platform/Text.h"
#include "reports/ReportBuilders.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportCells.h"
#include "reports/ReportPeriod.h"

namespace kovra {
namespace {

constexpr std::size_t kMostChartPoints = 365;

// The last day a month report lists: its real month end (the window asks up to "/31").
std::string TrendEnd(const ReportRequest& request) {
  if (request.kind != kMonthKind) return request.IsDay() ? request.start : request.end;
  CivilTime first;
  if (!DayOfText(request.start, first)) return request.end;
  CivilTime last = first;
  last.day = 31;
  while (last.day > 28 && !IsValidDate(last.year, last.month, last.day)) --last.day;
  return DateText(last);
}

// Every calendar day from the start to the end, both included.
std::vector<std::string> CalendarDays(const std::string& start, const std::string& end) {
  std::vector<std::string> days;
  CivilTime s, e;
  if (!DayOfText(start, s) || !DayOfText(end, e)) return days;
  const long long first = DaysFromCivil(s.year, s.month, s.day), last = DaysFromCivil(e.year, e.month, e.day);
  for (long long d = first; d <= last; ++d) {
    CivilTime day;
    CivilFromDays(d, day.year, day.month, day.day);
    days.push_back(DateText(day));
  }
  return days;
}

}  // namespace

ReportTable BuildTrendReport(Database& db, const ReportRequest& request) {
  const ReportMeasure* measure = MeasureOf(request.index);
  if (!measure) return {};
  const bool stayTime = measure->seconds;
  ReportTable table;
  const std::vector<std::string> days = CalendarDays(request.start, TrendEnd(request));
  std::unordered_map<std::string, std::size_t> dayPosition;
  for (std::size_t i = 0; i < days.size(); ++i) dayPosition.emplace(days[i], i);
  std::vector<double> values(days.size(), 0.0);

  // Every row counts in the sum; a day counts as a day with data once per row that finds it.
  double sum = 0;
  long long daysWithData = 0;
  try {
    Statement st = db.Prepare(std::string("select riqi,") + measure->column +
                              " from daytotal where centerid=? and riqi>=? and riqi<=?");
    st.BindAll(request.CenterIdValue(), request.start, request.IsDay() ? request.start : request.end);
    while (st.Step()) {
      const double value = stayTime ? st.Real(1) : static_cast<double>(st.Int(1));
      sum += value;
      const auto found = dayPosition.find(Trim(st.Text(0)));
      if (found == dayPosition.end()) continue;
      values[found->second] = value;
      ++daysWithData;
    }
  } catch (const DbError&) {
    table.jlzs = "0";
    table.notices.push_back({"从数据库中取每日分析数据时发生错误", "系统初始化...", BoxIcon::Question});
    return table;
  }

  ChartRequest chart;
  chart.kind = 1;
  chart.title = measure->chartTitle;
  chart.stem = "daytotal";
  for (std::size_t k = 0; k < days.size(); ++k) {
    const double v = values[k];
    std::vector<std::string> cells;
    if (stayTime) {
      cells.push_back(FormatSeconds(v));
      if (daysWithData == 0) {
        cells.insert(cells.end(), {"00:00:00", "0.00"});
      } else {
        const double mean = sum / static_cast<double>(daysWithData);
        // A day equal to the mean is no fall, though the summed mean may be off by its rounding.
        const double noise = mean * static_cast<double>(daysWithData) * std::numeric_limits<double>::epsilon();
        const double difference = std::fabs(v - mean) <= noise ? 0.0 : v - mean;
        cells.push_back(FormatSeconds(difference));
        // The difference is cut to whole seconds before its share of the mean is taken; a fall
        // of less than a second keeps its minus, as the time beside it does.
        cells.push_back(sum > 0 ? SignedFixed2(difference < 0, std::trunc(std::fabs(difference)) * 100 / mean)
                                : "0.00");
      }
    } else {
      const long long value = static_cast<long long>(v);
      cells.push_back(std::to_string(value));
      if (daysWithData == 0) {
        cells.insert(cells.end(), {"0", "0.00"});
      } else {
        const long long mean = static_cast<long long>(sum) / daysWithData;  // the remainder is dropped
        cells.push_back(std::to_string(value - mean));
        const double share = static_cast<double>(value - mean) * 100 / static_cast<double>(mean);
        cells.push_back(mean > 0 ? SignedFixed2(value < mean, share) : "0.00");
      }
    }
    table.AddRow(days[k], std::move(cells));
    if (k < kMostChartPoints) {
      chart.labels.push_back(days[k].substr(5, 5));
      chart.values.push_back(static_cast<double>(k + 1));
      chart.lineValues.push_back(v);
    }
  }
  table.jlzs = std::to_string(days.size());
  table.chart = std::move(chart);
  return table;
}

}  // namespace kovra
