// Times every report of the tree on a site's database as the report window builds it
// (BuildReport, charts included), for a month, a day and optionally a long period, and prints
// one line per report: index, name, milliseconds (median of the runs) and rows.
//
//   report_timings --home DIR --site ID --month YYYY/MM --day YYYY/MM/DD [--period FROM TO] [--runs N]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Database.h"
#include "reports/BuildReport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportChart.h"
#include "reports/ReportPeriod.h"
#include "reports/chart/FormChart.h"

using namespace kovra;

namespace {

double MedianMilliseconds(Database& db, TFormChart& chart, const ReportRequest& request, int runs, std::size_t& rows) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const ReportTable table = BuildReport(db, request);
    if (table.chart) ApplyChart(chart, *table.chart, request.reportFolder);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    rows = table.rows.size();
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::string home, site = "0", month, day, from, to;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--home" && i + 1 < argc) home = argv[++i];
    else if (arg == "--site" && i + 1 < argc) site = argv[++i];
    else if (arg == "--month" && i + 1 < argc) month = argv[++i];
    else if (arg == "--day" && i + 1 < argc) day = argv[++i];
    else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--period" && i + 2 < argc) {
      from = argv[++i];
      to = argv[++i];
    } else {
      std::fprintf(stderr, "usage: report_timings --home DIR --site ID --month YYYY/MM --day YYYY/MM/DD "
                           "[--period FROM TO] [--runs N]\n");
      return 2;
    }
  }
  if (home.empty() || month.size() != 7 || day.empty()) {
    std::fprintf(stderr, "report_timings: --home, --month and --day are needed\n");
    return 2;
  }
  if (home.back() != '/') home += '/';
  Database db;
  try {
    db.Open(home + "kovra.db");
  } catch (const DbError& e) {
    std::fprintf(stderr, "report_timings: %s\n", e.what());
    return 1;
  }
  TFormChart chart;
  std::vector<std::pair<std::string, ReportPeriod>> periods = {
      {"month", MonthPeriod(month.substr(0, 4), month.substr(5, 2))}, {"day", DayPeriod(day)}};
  if (!from.empty()) periods.push_back({"period", RangePeriod(from, to)});
  std::printf("index\treport\tperiod\tms\trows\n");
  for (const auto& [name, period] : periods) {
    for (int index = 0; index < kReportNodeCount; ++index) {
      const ReportNode* node = ReportNodeAt(index);
      if (!node || node->category) continue;
      ReportRequest request = MakeReportRequest(period, site, "bench", index, home);
      if (!ReportRefusal(request).empty()) continue;
      MakeReportFolder(request.reportFolder);
      std::size_t rows = 0;
      const double ms = MedianMilliseconds(db, chart, request, runs, rows);
      std::printf("%d\t%s\t%s\t%.1f\t%zu\n", index, node->text.c_str(), name.c_str(), ms, rows);
    }
  }
  return 0;
}
