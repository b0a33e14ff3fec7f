#pragma once
// The eight worksheets of the Excel export. Each is a row of one table (its columns, title,
// widths, subject row, file name and body) run through one worksheet frame: new workbook, the
// "Normal" style, merged title, site, date (and subject) rows, column widths, the grey header
// row, the body, the save into the site's report folder. The body is the list in its shown
// order, or the fixed rows of the summary and of the indicators.
#include <stdexcept>
#include <string>
#include <vector>

#include "reports/HtmlExport.h"
#include "reports/ReportTable.h"

namespace kovra {

struct ShownExtension;

// What a sheet reads of a report window, as a plain value.
struct SheetSource {
  std::string title;     // Panel3
  std::string siteName;  // wz, as shown (blanks kept)
  std::string dateLine;  // nn
  std::string subject;   // nr of the extension window; "" for the report window
  std::vector<std::string> columns;
  std::vector<ReportRow> rows;  // in the order the list shows them
  std::string reportFolder;     // of the report window's site, no trailing '/'
};
// The report window's snapshot as a sheet reads it.
SheetSource SheetSourceOf(const ShownReport& shown);
// The same taking the snapshot's rows over instead of copying them (a year's list is large).
SheetSource SheetSourceOf(ShownReport&& shown);
// The extension window's snapshot, saved in the report folder of the site the report window
// shows (the window it was opened from).
SheetSource SheetSourceOf(const ShownExtension& shown, const std::string& reportFolder);

// A sheet that cannot be built or saved: a missing column or sub-item, no session, a failed write.
struct ExcelError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Each builds its sheet inside the session (StartExcel), saves it as its file in the report
// folder and then sets excelFileName; throws ExcelError, saving nothing, on any failure. A list
// sheet reads the source's rows where they lie, so the source outlives the session (QuitExcel).
void ExportSummaryXls(const SheetSource& source);
void ExportIndicatorXls(const SheetSource& source);
void ExportListXls4(const SheetSource& source);
void ExportListXls5(const SheetSource& source);
void ExportListXls6(const SheetSource& source);
void ExportListXls8(const SheetSource& source);
void ExportExtListXls4(const SheetSource& source);
void ExportExtListXls5(const SheetSource& source);
using SheetBuilder = void (*)(const SheetSource& source);

// The file a builder writes, e.g. "dayexcel4.xlsx"; "" for an unknown builder.
std::string SheetFileName(SheetBuilder builder);
// The list columns a builder writes; 0 for an unknown builder.
int SheetColumnCount(SheetBuilder builder);

}  // namespace kovra
