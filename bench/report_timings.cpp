// Times every report of the tree on a site's database as the report window builds it
// (BuildReport, charts included), for a month, a day and a long period (any of them), and prints
// one line per report: index, name, milliseconds (median of the runs), the processor's
// milliseconds of the same runs (median; on a loaded machine the fairer figure) and rows, with the
// load average before and after. The raw visit records of the month (else the period) follow as the window pages
// through them: the first page (which counts the selection), the last page (the count known),
// and filtered first and last pages.
//
//   report_timings --home DIR --site ID [--month YYYY/MM] [--day YYYY/MM/DD] [--period FROM TO] [--runs N]
//                  (at least one period; the raw-record pages take the month, else the period)
//                  [--only 1,16,33]   (those reports alone; 4 includes the raw-record pages)
//                  [--threads N]      (the threads every build shares its steps with, 1 to 8; each build chooses unless given)
//                  [--raw CASE]       (one raw-record selection alone, no other report: all,
//                                      region, hour, page or none; for a profiler)
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "reports/BuildReport.h"
#include "reports/ParallelSteps.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportChart.h"
#include "reports/ReportPeriod.h"
#include "reports/chart/ChartRenderer.h"

using namespace kovra;

namespace {

double ProcessorMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Timing {
  double ms = 0, cpu = 0;
  std::size_t rows = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Timing MedianTiming(Database& db, ChartRenderer& chart, const ReportRequest& request, int runs) {
  std::vector<double> times, cpu;
  Timing timing;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessorMilliseconds();
    const ReportTable table = BuildReport(db, request);
    if (table.chart) ApplyChart(chart, *table.chart, request.reportFolder);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(ProcessorMilliseconds() - cpuStart);
    timing.rows = table.rows.size();
  }
  timing.ms = Median(times);
  timing.cpu = Median(cpu);
  return timing;
}

// The machine's load average over the last minute, as /proc/loadavg gives it ("?" elsewhere):
// wall figures of a loaded machine are read beside it.
std::string LoadAverage() {
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  if (!f) return "?";
  char text[32] = {};
  const int read = std::fscanf(f, "%31s", text);
  std::fclose(f);
  return read == 1 ? text : "?";
}

void PrintTiming(int index, const std::string& name, const std::string& period, const Timing& t) {
  std::printf("%d\t%s\t%s\t%.1f\t%.1f\t%zu\n", index, name.c_str(), period.c_str(), t.ms, t.cpu, t.rows);
  std::fflush(stdout);
}

// One raw-record selection of the period: its first page as "查询" builds it, then its last page
// as "尾页" does, with the count the first page gave.
void TimeRawPages(Database& db, ChartRenderer& chart, ReportRequest request, int runs, const std::string& name,
                  const std::string& period) {
  request.page = 1;
  request.knownCount = -1;
  PrintTiming(kRawRecordReport, name + " first page", period, MedianTiming(db, chart, request, runs));
  const long long count = std::atoll(BuildReport(db, request).jlzs.c_str());
  request.knownCount = count;
  request.page = static_cast<int>(std::max(1LL, (count + 99) / 100));
  PrintTiming(kRawRecordReport, name + " last page " + std::to_string(request.page), period,
              MedianTiming(db, chart, request, runs));
}

// A region that the month's records hold, to filter by as a person would.
std::string SomeRegion(Database& db, const ReportRequest& month) {
  ReportTable first = BuildReport(db, month);
  for (const ReportRow& row : first.rows)
    if (row.subItems.size() > 2 && !row.subItems[2].empty()) return row.subItems[2];
  return "北京";
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  std::string home, site = "0", month, day, from, to;
  int runs = 5;
  std::string only, rawCase = "all";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--home" && i + 1 < argc) home = argv[++i];
    else if (arg == "--site" && i + 1 < argc) site = argv[++i];
    else if (arg == "--month" && i + 1 < argc) month = argv[++i];
    else if (arg == "--day" && i + 1 < argc) day = argv[++i];
    else if (arg == "--only" && i + 1 < argc) only = "," + std::string(argv[++i]) + ",";
    else if (arg == "--raw" && i + 1 < argc) {
      rawCase = argv[++i];
      only = ",none,";
    } else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--threads" && i + 1 < argc) SetStepThreads(static_cast<std::size_t>(std::max(1, std::atoi(argv[++i]))));
    else if (arg == "--period" && i + 2 < argc) {
      from = argv[++i];
      to = argv[++i];
    } else {
      std::fprintf(stderr, "usage: report_timings --home DIR --site ID [--month YYYY/MM] [--day YYYY/MM/DD] "
                           "[--period FROM TO] [--runs N] [--only LIST] [--threads N] [--raw CASE]\n");
      return 2;
    }
  }
  if (home.empty() || (!month.empty() && month.size() != 7) || (month.empty() && day.empty() && from.empty())) {
    std::fprintf(stderr, "report_timings: --home and a --month, --day or --period are needed\n");
    return 2;
  }
  if (home.back() != '/') home += '/';
  Database db;
  try {
    // Opened as the program opens its own connection, used by one thread.
    db.Open(home + "kovra.db", false, Database::Threading::OneThreadAtATime);
    // As the program does at its start: a database made before the present indexes gets them.
    const auto start = std::chrono::steady_clock::now();
    UpdateIndexes(db, home + "schema.sql");
    std::printf("indexes brought up to the schema in %.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  } catch (const DbError& e) {
    std::fprintf(stderr, "report_timings: %s\n", e.what());
    return 1;
  }
  ChartRenderer chart;
  std::vector<std::pair<std::string, ReportPeriod>> periods;
  if (!month.empty()) periods.push_back({"month", MonthPeriod(month.substr(0, 4), month.substr(5, 2))});
  if (!day.empty()) periods.push_back({"day", DayPeriod(day)});
  if (!from.empty()) periods.push_back({"period", RangePeriod(from, to)});
  std::printf("load average %s\n", LoadAverage().c_str());
  std::printf("index\treport\tperiod\tms\tcpu ms\trows\n");
  for (const auto& [name, period] : periods) {
    for (int index = 0; index < ReportNodeCount(); ++index) {
      const ReportNode* node = ReportNodeAt(index);
      if (!node || node->category) continue;
      if (!only.empty() && only.find("," + std::to_string(index) + ",") == std::string::npos) continue;
      ReportRequest request = MakeReportRequest(period, site, "bench", index, home);
      if (!ReportRefusal(request).empty()) continue;
      MakeReportFolder(request.reportFolder);
      PrintTiming(index, node->text, name, MedianTiming(db, chart, request, runs));
    }
  }
  if (!only.empty() && only.find(",4,") == std::string::npos && rawCase == "all") {
    std::printf("load average %s\n", LoadAverage().c_str());
    return 0;
  }
  // The raw records of the month; without one, of the long period, else of the day.
  const auto& rawChoice = month.empty() && !from.empty() ? periods.back() : periods.front();
  const auto& rawName = rawChoice.first;
  const ReportRequest raw = MakeReportRequest(rawChoice.second, site, "bench", kRawRecordReport, home);
  const auto timeCase = [&](const char* key, const char* name, auto&& narrow) {
    if (rawCase != "all" && rawCase != key) return;
    ReportRequest request = raw;
    narrow(request);
    TimeRawPages(db, chart, request, runs, name, rawName);
  };
  timeCase("records", "records", [](ReportRequest&) {});
  timeCase("region", "records of a region", [&](ReportRequest& r) { r.filters[3] = SomeRegion(db, raw); });
  timeCase("hour", "records of an hour", [](ReportRequest& r) {
    r.filters[0] = "12:00:00";
    r.filters[1] = "12:59:59";
  });
  timeCase("page", "records of a page", [](ReportRequest& r) { r.filters[4] = "news"; });
  timeCase("none", "records matching none", [](ReportRequest& r) { r.filters[2] = "no such address"; });
  std::printf("load average %s\n", LoadAverage().c_str());
  return 0;
}
