// Builds one report of a site and a period exactly as the report window does, without a
// window, and prints its table as tab-separated UTF-8 lines: the column captions; one line
// per list item (its caption, then its sub-items); "jlzs", the record count; "chart" and the
// picture's path when one was saved into the site's report folder. Notices go to stderr.
//
//   show_report [--home DIR] --site ID --report INDEX
//               (--day YYYY/MM/DD | --month YYYY/MM | --period FROM TO) [--html] [--xlsx]
//               [--filter N TEXT]   (the raw records' filter box N, 1..5: from, to, address,
//                                    region, page; several may be given)
//
// DIR holds kovra.db, the report folders and the page templates (reportmodels/); without
// --home the program's own folders are used, as the program would find them.
//
// With --html the report's page is written as the "HTML显示" button writes it, and its path
// is printed after "html"; with --xlsx its workbook as the "Excel格式" button writes it, and
// its path after "xlsx". With --ext DIMENSION --item TEXT ("地区", "时段" or "页面" and the
// item of a row's name column) the extension report of the item is shown instead, as the
// report's drill-down opens it.
//
// Exit status: 0 when the report was built (also without rows); 1 for a database that cannot
// be opened or read, or a page or workbook refused or not written (an empty list has no
// workbook); 2 for a bad argument; 3 when the report is refused for the period.
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/DateText.h"
#include "HarnessFolders.h"
#include "export/excel/ExcelExport.h"
#include "platform/Database.h"
#include "platform/Text.h"
#include "reports/AnalysedDays.h"
#include "reports/BuildReport.h"
#include "reports/HtmlExport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportChart.h"
#include "reports/ReportPeriod.h"
#include "reports/RowActions.h"
#include "reports/chart/ChartRenderer.h"
#include "reports/extension/ExtensionPage.h"
#include "reports/extension/ExtensionReports.h"

using namespace kovra;

namespace {

int Usage(const std::string& problem) {
  std::fprintf(stderr, "show_report: %s\n", problem.c_str());
  std::fprintf(stderr,
               "usage: show_report [--home DIR] --site ID --report INDEX "
               "(--day YYYY/MM/DD | --month YYYY/MM | --period FROM TO) [--html] [--ext DIMENSION --item TEXT]\n");
  return 2;
}

// "yyyy/mm/dd" with a real calendar day.
bool IsDayText(const std::string& text) {
  CivilTime day;
  return text.size() == 10 && text[4] == '/' && text[7] == '/' && DayOfText(text, day) &&
         DateText(day) == text;
}

bool IsMonthText(const std::string& text) {
  CivilTime day;
  return text.size() == 7 && text[4] == '/' && DayOfText(text, day) && DateText(day).substr(0, 7) == text;
}

void PrintLine(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) line += '\t';
    line += cells[i];
  }
  std::printf("%s\n", line.c_str());
}

// The extension report of the item, printed like a report; its page with --html.
int ShowExtension(Database& db, const ReportRequest& request, const ReportPeriod& period, const std::string& dataFolder,
                  const std::string& dimension, const std::string& item, bool html, bool xlsx, int argc, char** argv) {
  const ReportRow picked{"1", {item}};
  const RowAction action = dimension == "时段"   ? HourButton(request.index, &picked)
                           : dimension == "页面" ? PageButton(request.index, &picked)
                                                 : RegionButton(request.index, &picked);
  // The action exists only for a drill the report has, of that very dimension.
  if (action.kind != RowActionKind::Extension || ExtBuilderName(request.index, dimension).empty())
    return Usage("report " + std::to_string(request.index) + " has no extension report by " + dimension);
  MakeReportFolder(request.reportFolder);
  const ReportTable table = BuildExtReport(db, {request, dimension, item});
  std::vector<std::string> captions;
  for (const ReportColumn& c : action.drill.columns) captions.push_back(c.caption);
  PrintLine(captions);
  for (const ReportRow& row : table.rows) {
    std::vector<std::string> cells{row.caption};
    cells.insert(cells.end(), row.subItems.begin(), row.subItems.end());
    PrintLine(cells);
  }
  PrintLine({"jlzs", table.jlzs});
  if (!table.status.empty()) std::fprintf(stderr, "%s\n", table.status.c_str());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ChartRenderer renderer;
  const AppliedChart chart = ApplyChart(renderer, *table.chart, request.reportFolder);
  if (chart.saved) PrintLine({"chart", chart.path});
  ShownExtension shown;
  shown.parentIndex = request.index;
  shown.siteName = request.siteName;
  shown.kind = period.kind;
  shown.dateLine = period.shown;
  shown.subject = action.drill.subject;
  shown.title = action.drill.title;
  shown.jlzs = table.jlzs;
  shown.columns = captions;
  shown.rows = table.rows;
  shown.chartPath = chart.path;
  shown.chartSaved = chart.saved;
  shown.dataFolder = dataFolder;
  shown.reportFolder = request.reportFolder;
  if (html) {
    const HtmlExportResult page = ExportExtensionHtml(shown);
    if (!page.ok) {
      std::fprintf(stderr, "Kovra 提示...: %s\n", page.message.c_str());
      return 1;
    }
    PrintLine({"html", page.pagePath});
  }
  if (xlsx) {
    const ExcelExportOutcome book =
        RunExcelExport(SheetSourceOf(shown, request.reportFolder), ExtensionSheetBuilder(request.index));
    if (!book.message.empty()) {
      std::fprintf(stderr, "%s: %s\n", kExcelCaption, book.message.c_str());
      return 1;
    }
    PrintLine({"xlsx", book.openPath});
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string home, site, report, extDimension, extItem;
  std::optional<ReportPeriod> period;
  bool html = false, xlsx = false;
  std::vector<std::string> filters(5);  // the raw records' Edit1..Edit5
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](int k) -> std::string { return i + k < argc ? argv[i + k] : ""; };
    if (arg == "--home" && i + 1 < argc) {
      home = argv[++i];
    } else if (arg == "--site" && i + 1 < argc) {
      site = argv[++i];
    } else if (arg == "--report" && i + 1 < argc) {
      report = argv[++i];
    } else if (arg == "--html") {
      html = true;
    } else if (arg == "--xlsx") {
      xlsx = true;
    } else if (arg == "--ext" && i + 1 < argc) {
      extDimension = argv[++i];
    } else if (arg == "--item" && i + 1 < argc) {
      extItem = argv[++i];
    } else if (arg == "--filter" && i + 2 < argc) {
      const int edit = ToInt(value(1), 0);
      if (edit < 1 || edit > 5) return Usage("not a filter (1..5): " + value(1));
      filters[static_cast<std::size_t>(edit - 1)] = value(2);
      i += 2;
    } else if (arg == "--day" && i + 1 < argc) {
      if (!IsDayText(value(1))) return Usage("not a day: " + value(1));
      period = DayPeriod(argv[++i]);
    } else if (arg == "--month" && i + 1 < argc) {
      if (!IsMonthText(value(1))) return Usage("not a month: " + value(1));
      const std::string month = argv[++i];
      period = MonthPeriod(month.substr(0, 4), month.substr(5, 2));
    } else if (arg == "--period" && i + 2 < argc) {
      if (!IsDayText(value(1)) || !IsDayText(value(2))) return Usage("not a period: " + value(1) + " " + value(2));
      if (value(2) < value(1)) return Usage("the period ends before it starts");
      period = RangePeriod(value(1), value(2));
      i += 2;
    } else {
      return Usage("unknown or incomplete argument: " + arg);
    }
  }
  if (site.empty() || report.empty() || !period) return Usage("missing argument");
  ProgramFolders folders = ProgramFoldersOfHarness();
  if (!home.empty()) {
    if (home.back() != '/') home += '/';
    folders = {home, home, home, false};
  } else if (!PrepareHarnessFolders(folders, "show_report")) {
    return 1;
  }
  const long long siteId = ToInt64(site, -1);
  const int index = ToInt(report, -1);
  if (siteId < 0) return Usage("not a site id: " + site);
  if (!ReportNodeAt(index))
    return Usage("not a report index (0.." + std::to_string(ReportNodeCount() - 1) + "): " + report);

  Database db;
  std::string siteName;
  try {
    // Opened as the program opens its own connection, used by one thread.
    db.Open(folders.user + "kovra.db", false, Database::Threading::OneThreadAtATime);
    siteName = SiteNameOf(db, site);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "show_report: cannot open %skovra.db: %s\n", folders.user.c_str(), e.what());
    return 1;
  }
  if (siteName.empty()) return Usage("no site with id " + site);

  ReportRequest request = MakeReportRequest(*period, site, siteName, index, folders.user);
  request.filters = filters;
  if (const std::string refusal = ReportRefusal(request); !refusal.empty()) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 3;
  }
  if (IsReportCategory(index)) {
    std::fprintf(stderr, "show_report: %d is the category %s: nothing is built\n", index,
                 ReportNodeAt(index)->text.c_str());
    return 0;
  }
  if (!extDimension.empty()) return ShowExtension(db, request, *period, folders.shipped, extDimension, extItem, html, xlsx, argc, argv);
  MakeReportFolder(request.reportFolder);
  ReportTable table = BuildReport(db, request);

  PrintLine(table.ShownColumns());
  for (const ReportRow& row : table.rows) {
    std::vector<std::string> cells{row.caption};
    cells.insert(cells.end(), row.subItems.begin(), row.subItems.end());
    PrintLine(cells);
  }
  PrintLine({"jlzs", table.jlzs});
  std::string chartPath;
  if (table.chart) {
    // The chart renderer is a widget; without a display it draws offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ChartRenderer renderer;
    const AppliedChart chart = ApplyChart(renderer, *table.chart, request.reportFolder);
    if (chart.saved) {
      PrintLine({"chart", chart.path});
      chartPath = chart.path;
    }
  }
  for (const ReportNotice& notice : table.notices)
    std::fprintf(stderr, "%s: %s\n", notice.caption.c_str(), notice.text.c_str());
  if (!table.status.empty()) std::fprintf(stderr, "%s\n", table.status.c_str());
  ShownReport shown;
  {
    shown.index = index;
    shown.siteName = siteName;
    shown.kind = period->kind;
    shown.dateLine = period->shown;
    shown.title = ReportNodeAt(index)->title;
    shown.jlzs = table.jlzs;
    shown.columns = table.ShownColumns();
    // The list is printed: the page and the workbook take it over instead of a copy, which
    // for a list of a hundred thousand rows would be a good part of the run.
    shown.rows = std::move(table.rows);
    shown.chartPath = chartPath;
    shown.dataFolder = folders.shipped;
    shown.reportFolder = request.reportFolder;
  }
  if (html) {
    const HtmlExportResult page = ExportReportHtml(shown);
    if (!page.ok) {
      std::fprintf(stderr, "Kovra 提示...: %s\n", page.message.c_str());
      return 1;
    }
    PrintLine({"html", page.pagePath});
  }
  if (xlsx) {
    const ExcelExportOutcome book = RunExcelExport(SheetSourceOf(shown), ReportSheetBuilder(index));
    if (!book.message.empty()) {
      std::fprintf(stderr, "%s: %s\n", kExcelCaption, book.message.c_str());
      return 1;
    }
    PrintLine({"xlsx", book.openPath});
  }
  return 0;
}
