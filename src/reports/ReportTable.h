#pragma once
// What a report builder reads and returns. A builder is a plain function
//
//   ReportTable BuildXxxReport(Database& db, const ReportRequest& request);
//
// that reads the day tables with bound parameters only and returns the rows as they are to
// be shown; it touches no widget and draws nothing itself. The report window, the
// show_report harness and the exports all run it through BuildReport (BuildReport.h) and read
// the same table.
//
// A builder family plugs in like this:
//   1. Write it in its own file of src/reports/ (e.g. RankedListReports.cpp; the folder's
//      files are picked up by the build) and declare it in ReportBuilders.h, where the names of
//      every family already stand.
//   2. In ReportCatalog.cpp set `.builder = BuildXxxReport` in the block of each report it
//      builds. Nothing else changes: layout, columns, buttons and dispatch come from the
//      catalog. A family serving several reports reads what differs from the report's row
//      (a ranked list's query, an hour or trend measure), never by testing request.index.
//      A ranked list needs no builder of its own: `.builder = BuildRankedList` and its query.
//   3. Test it without a window against a small database (tests/reports/), and check it on a
//      real database with build/bench/show_report.
// Until a report has a builder, BuildReport returns an empty list with jlzs "0".
//
// Shared helpers for builders: ReportPeriod.h (the day or range condition on RIQI and its
// binding), ReportCells.h (two-decimal texts, the percent cell, H:MM:SS).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Services.h"

namespace kovra {

class Database;

// Period kinds as the hidden label bblx holds them.
inline constexpr const char* kDayKind = "日";
inline constexpr const char* kMonthKind = "月";
inline constexpr const char* kPeriodKind = "任意时间段";

// One report wanted: the window's labels and shared state as a plain value.
struct ReportRequest {
  std::string kind;           // bblx: kDayKind, kMonthKind or kPeriodKind
  std::string start, end;     // ksrq, jsrq: "yyyy/mm/dd"; a day holds it twice, a month /01../31
  std::string centerId;       // reportCenterId: the site id as text, trimmed
  std::string siteName;       // wz
  int index = -1;             // ReportIndex (ReportCatalog.h)
  std::string reportFolder;   // user's data folder + "Report/" + trimmed site name + "_Report", no '/'
  // The raw visit records' filters (Edit1..Edit5, trimmed) and the page wanted; page 1 is
  // the query itself.
  std::vector<std::string> filters = std::vector<std::string>(5);
  int page = 1;
  // The selection's row count when the last query already counted it (paging); -1 counts.
  long long knownCount = -1;

  bool IsDay() const { return kind == kDayKind; }
  // The site id as the number every statement binds; -1 (no site) when it is not a number.
  long long CenterIdValue() const;
};

// A chart picture to draw through the chart renderer and save as <report folder>/<stem>.jpg.
struct ChartRequest {
  int kind = 0;  // 0 horizontal bars, 1 line, 2 vertical bars (ChartRenderer::Kind)
  std::vector<std::string> labels;  // one per point; the point count is their number
  std::vector<double> values;       // bar lengths or heights; the X values of a line
  std::vector<double> lineValues;   // the Y values of a line
  std::string title;
  std::string stem;  // e.g. "dayregion"
  int width = 510, height = 180;
};

// A message box to show after the list is filled (e.g. a builder's remark on its data).
struct ReportNotice {
  std::string text;
  std::string caption;
  BoxIcon icon = BoxIcon::Information;
};

// One list item: column 0 is its caption, column k its sub-item k - 1.
struct ReportRow {
  std::string caption;
  std::vector<std::string> subItems;
  bool operator==(const ReportRow&) const = default;
};

struct ReportTable {
  // Set by BuildReport from the catalog; builders change a caption through captionOverrides.
  std::vector<std::string> columns;
  std::vector<ReportRow> rows;
  std::string jlzs;  // the record count text
  std::vector<std::pair<int, std::string>> captionOverrides;  // column position, new caption
  std::optional<ChartRequest> chart;
  std::vector<ReportNotice> notices;
  // A line for the status bar: why a list may be short (a database error while reading).
  std::string status;
  // Other labels of the window the report writes, by component name (e.g. "dqy", "zys").
  std::vector<std::pair<std::string, std::string>> labels;
  // False when nothing was built (a category, an index outside the tree, a refused report):
  // the window then keeps what it shows.
  bool built = false;

  // The captions as shown: columns with the overrides applied.
  std::vector<std::string> ShownColumns() const;
  void AddRow(std::string caption, std::vector<std::string> subItems) {
    rows.push_back({std::move(caption), std::move(subItems)});
  }
};

using ReportBuilder = ReportTable (*)(Database& db, const ReportRequest& request);

}  // namespace kovra
