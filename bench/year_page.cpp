// "HTML显示" on a year's largest list: a made-up paths report (report 33) of ROWS rows (216,000
// unless given) shown in a report list as the report window fills it, then its page written as
// the button does: the list read back in its shown order and the page filled from the shipped
// template; with --xlsx its workbook instead, as "Excel格式" writes it. Prints the wall and
// processor seconds of the export, the file's size, and the process's resident peak before and
// after it; with --keep DIR the file stays in DIR.
//
//   year_page [ROWS] [--xlsx] [--keep DIR]
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "export/excel/ExcelExport.h"
#include "reports/HtmlExport.h"
#include "reports/ReportCatalog.h"
#include "ui/reports/ReportList.h"
#include "ProcessPeak.h"

namespace {

double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  long rows = 216000;
  std::string keep;
  bool xlsx = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--xlsx")
      xlsx = true;
    else if (arg == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else
      rows = std::atol(argv[i]);
  }
  if (rows <= 0) {
    std::fprintf(stderr, "usage: year_page [ROWS] [--xlsx] [--keep DIR]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder =
      keep.empty() ? fs::temp_directory_path() / ("kovra-page-bench-" + std::to_string(::getpid())) : fs::path(keep);
  fs::create_directories(folder);

  // Paths of 1 to 24 pages, as a year's visits make them; the same seed gives the same page.
  std::mt19937 random(7);
  auto table = std::make_shared<std::vector<kovra::ReportRow>>();
  table->reserve(static_cast<std::size_t>(rows));
  for (long i = 0; i < rows; ++i) {
    const int steps = 1 + static_cast<int>(random() % 24);
    std::string path, functions;
    for (int s = 0; s < steps; ++s) {
      path += (s ? "->/news/2026/p" : "/news/2026/p") + std::to_string(random() % 5000) + ".htm";
      functions += (s ? "->新闻页" : "新闻页") + std::to_string(random() % 5000);
    }
    table->push_back({std::to_string(i + 1), {path, functions, std::to_string(steps), std::to_string(1 + random() % 40)}});
  }
  std::unique_ptr<kovra::ReportList> list(kovra::NewReportList(nullptr, [](int) {}));
  list->SetColumns({{"排行", 40}, {"网页行为路径", 200}, {"功能行为路径", 200}, {"步骤数", 60}, {"发生次数", 60}});
  list->ShowRows(std::move(table));
  const double peakBefore = kovra::bench::PeakMiB();

  const auto wall = std::chrono::steady_clock::now();
  const double processor = ProcessorSeconds();
  kovra::HtmlExportResult page;
  {
    kovra::ShownReport shown;
    shown.index = kovra::kPathReport;
    shown.siteName = "Demo网站";
    shown.kind = "任意时间段";
    shown.dateLine = "2026/01/01--2026/12/31";
    shown.title = "《访问轨迹分析》";
    shown.jlzs = std::to_string(rows);
    shown.columns = list->Captions();
    shown.rows = list->Rows();
    shown.chartPath = (folder / "daypath.jpg").string();
    shown.dataFolder = KOVRA_SHIPPED_DATA;
    shown.reportFolder = folder.string();
    if (xlsx) {
      const kovra::ExcelExportOutcome outcome =
          kovra::RunExcelExport(kovra::SheetSourceOf(std::move(shown)), kovra::ExportListXls5);
      page.ok = outcome.message.empty();
      page.message = outcome.message;
      page.pagePath = outcome.openPath;
    } else {
      page = kovra::ExportReportHtml(shown);
    }
  }
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  const double processorSeconds = ProcessorSeconds() - processor;
  if (!page.ok) {
    std::fprintf(stderr, "%s\n", page.message.c_str());
    return 1;
  }
  std::printf("%ld rows  %s %.1f MB  wall %.2f s  processor %.2f s  peak before %.0f MiB  after %.0f MiB\n", rows,
              xlsx ? "workbook" : "page", double(fs::file_size(page.pagePath)) / 1048576.0, wallSeconds,
              processorSeconds, peakBefore, kovra::bench::PeakMiB());
  if (keep.empty()) fs::remove_all(folder);
  return 0;
}
