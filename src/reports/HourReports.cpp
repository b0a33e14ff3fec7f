// Reports 9, 12, 15 and 45 spread one measure of the period over the hours of the day: a row
// for each hour that has data, in hour order, and always 24 vertical bars "0".."23". The
// measure of 9, 12 and 15 is a field of their catalog rows.
#include <array>
#include <string>

#include "platform/Database.h"
#include "reports/ReportBuilders.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportCells.h"

namespace kovra {
namespace {

std::string HourRangeText(long long hour) { return std::to_string(hour) + "--" + std::to_string(hour + 1); }

// The chart of every hour report: 24 slots labelled by their hour; a row outside 0..23 has no slot.
ChartRequest HourChart(const std::array<double, 24>& slots, const char* title, const char* stem) {
  ChartRequest chart;
  chart.kind = 2;
  for (int h = 0; h < 24; ++h) chart.labels.push_back(std::to_string(h));
  chart.values.assign(slots.begin(), slots.end());
  chart.title = title;
  chart.stem = stem;
  return chart;
}

// The day total of the measure over the period; 0 when the statement fails or finds nothing.
double PeriodTotal(Database& db, const std::string& expression, const ReportRequest& request) {
  try {
    Statement st = db.Prepare("select sum(" + expression + ") from daytotal where centerid=? and riqi>=? and riqi<=?");
    st.BindAll(request.CenterIdValue(), request.start, request.IsDay() ? request.start : request.end);
    if (st.Step()) return st.Real(0);
  } catch (const DbError&) {
  }
  return 0;
}

}  // namespace

ReportTable BuildHourReport(Database& db, const ReportRequest& request) {
  const ReportMeasure* measure = MeasureOf(request.index);
  if (!measure) return {};
  const std::string column = measure->column;
  ReportTable table;
  const double total = PeriodTotal(db, column, request);
  std::array<double, 24> slots{};
  try {
    Statement st = db.Prepare("select period,sum(" + column +
                              ") from daytime where centerid=? and riqi>=? and riqi<=? group by period order by period");
    st.BindAll(request.CenterIdValue(), request.start, request.IsDay() ? request.start : request.end);
    while (st.Step()) {
      const long long hour = st.Int(0), value = st.Int(1);
      table.AddRow(std::to_string(table.rows.size() + 1),
                   {HourRangeText(hour), std::to_string(value), PercentCell(static_cast<double>(value), total)});
      if (hour >= 0 && hour < 24) slots[static_cast<std::size_t>(hour)] = static_cast<double>(value);
    }
  } catch (const DbError&) {
    // The rows read so far stay, and so does their chart.
  }
  table.jlzs = std::to_string(table.rows.size());
  table.chart = HourChart(slots, measure->chartTitle, "daytime");
  return table;
}

ReportTable BuildHourTrafficReport(Database& db, const ReportRequest& request) {
  ReportTable table;
  const double total = PeriodTotal(db, "FSBYTES+JSBYTES", request);
  std::array<double, 24> slots{};
  try {
    Statement st = db.Prepare(
        "select period,sum(FSBYTES),sum(JSBYTES),sum(FSBYTES+JSBYTES) from daytime "
        "where centerid=? and riqi>=? and riqi<=? group by period order by period");
    st.BindAll(request.CenterIdValue(), request.start, request.IsDay() ? request.start : request.end);
    while (st.Step()) {
      const long long hour = st.Int(0);
      const double sent = st.Real(1), received = st.Real(2), bytes = st.Real(3);
      // "流入" is what the server received, "流出" what it sent.
      table.AddRow(HourRangeText(hour), {FormatMB(received), FormatMB(sent), FormatMB(bytes), PercentCell(bytes, total)});
      if (hour >= 0 && hour < 24) slots[static_cast<std::size_t>(hour)] = bytes / 1048576.0;
    }
  } catch (const DbError&) {
  }
  table.jlzs = std::to_string(table.rows.size());
  table.chart = HourChart(slots, "流量时段趋势图", "daytimell");
  return table;
}

}  // namespace kovra
