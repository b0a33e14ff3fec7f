// Times the Excel export of a long list: a made-up list of ROWS items (100,000 unless given)
// written as each list sheet through the export sequence the Excel buttons run, into a
// temporary report folder. Prints one line per sheet: its file, the rows, the wall and the
// processor seconds, the workbook's size and the process's resident peak so far (the list
// itself is made before the first sheet; "list" gives the peak then). With "paths" the list is
// a year's paths report (report 33: long page and function paths that wrap) written as its
// five-column sheet only.
//
//   excel_sheets [ROWS] [paths]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>
#include <unistd.h>
#include <string>

#include "ProcessPeak.h"
#include "export/excel/ExcelExport.h"

using namespace kovra;

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
  const bool paths = argc > 2 && std::string(argv[2]) == "paths";
  if (rows <= 0) {
    std::fprintf(stderr, "usage: excel_sheets [ROWS] [paths]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("kovra-excel-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  SheetSource source;
  source.title = "《浏览数地区分析》";
  source.siteName = "Demo网站";
  source.dateLine = "2026年11月";
  source.subject = "网页：/index.htm";
  source.reportFolder = folder.string();
  for (int k = 0; k < 8; ++k) source.columns.push_back("列" + std::to_string(k));
  std::mt19937 random(7);
  for (long i = 0; paths && i < rows; ++i) {
    const int steps = 1 + static_cast<int>(random() % 24);
    std::string path, functions;
    for (int s = 0; s < steps; ++s) {
      path += (s ? "->/news/2026/p" : "/news/2026/p") + std::to_string(random() % 5000) + ".htm";
      functions += (s ? "->新闻页" : "新闻页") + std::to_string(random() % 5000);
    }
    source.rows.push_back({std::to_string(i + 1), {path, functions, std::to_string(steps), std::to_string(1 + random() % 40)}});
  }
  // Ranks and counts as numbers, shares with two decimals, times and addresses as texts.
  for (long i = 0; !paths && i < rows; ++i)
    source.rows.push_back({std::to_string(i + 1),
                           {"/news/" + std::to_string(i) + ".htm", std::to_string(rows - i),
                            std::to_string(i % 100) + "." + std::to_string(10 + i % 90), "1:02:05", "202.96.128." +
                            std::to_string(i % 256), "北京市", "新闻页"}});
  std::printf("list\t%ld rows\t\t\t\tpeak %.0f MiB\n", rows, bench::PeakMiB());
  int status = 0;
  const std::vector<SheetBuilder> builders =
      paths ? std::vector<SheetBuilder>{ExportListXls5}
            : std::vector<SheetBuilder>{ExportListXls4, ExportListXls5, ExportListXls6, ExportListXls8, ExportExtListXls5};
  for (SheetBuilder builder : builders) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t processorStart = std::clock();  // the process's processor time
    const ExcelExportOutcome outcome = RunExcelExport(source, builder);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processor = double(std::clock() - processorStart) / CLOCKS_PER_SEC;
    if (!outcome.message.empty()) {
      std::fprintf(stderr, "%s: %s\n", SheetFileName(builder).c_str(), outcome.message.c_str());
      status = 1;
      continue;
    }
    std::printf("%s\t%ld rows\t%.2f s\t%.2f s processor\t%.1f MB\tpeak %.0f MiB\n", SheetFileName(builder).c_str(),
                rows, seconds, processor, double(fs::file_size(outcome.openPath)) / 1048576.0, bench::PeakMiB());
  }
  fs::remove_all(folder);
  return status;
}
