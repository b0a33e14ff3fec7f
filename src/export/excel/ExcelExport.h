#pragma once
// The Excel export of the report windows: the export sequence that both windows' Excel
// buttons run, the state it keeps between exports, and which sheet each report gets.
//
// The workbook is written in-process (ExcelWorkbook, over libxlsxwriter); StartExcel and
// QuitExcel open and end that session as the old program started and quit its spreadsheet
// program. No running spreadsheet program is ended, so a workbook the user has open there is
// never lost. UI thread only, one export at a time.
#include <memory>
#include <string>
#include <vector>

#include "export/excel/ExcelSheets.h"
#include "export/excel/ExcelWorkbook.h"
#include "reports/ReportCatalog.h"

namespace kovra {

// The session of one export: the workbooks its sheet builders added.
struct ExcelApplication {
  std::vector<std::unique_ptr<ExcelWorkbook>> workbooks;
};

// Set by StartExcel, emptied by QuitExcel.
extern std::unique_ptr<ExcelApplication> excelApp;
// The workbook the current sheet builder fills (its only worksheet).
extern ExcelWorkbook* excelWorkbook;
// The workbook this export saved: cleared when an export starts, set once its file is in place.
extern std::string excelFileName;

// Starts the session; throws ExcelError when it cannot.
void StartExcel();
// Ends the session and drops what it built.
void QuitExcel();

// The messages of the export (caption kExcelCaption, question icon, OK).
inline constexpr const char* kExcelCaption = "Kovra 提示...";
inline constexpr const char* kExcelNoData = "本报表没有分析数据，不能导出Excel格式报表。";
inline constexpr const char* kExcelMissing = "本机器没有安装Excel,不支持Excel格式报表。";
inline constexpr const char* kExcelFailed = "导出Excel格式报表时发生错误";
// What the summary window asks before its export.
inline constexpr const char* kExcelCloseFirst = "导出Excel格式报表之前请先关闭系统当前正在运行的所有Excel窗口。";

// The sheet of a kind the catalog names; null for none.
SheetBuilder SheetBuilderOf(ReportSheet sheet);
// The sheet of a report of the report window, and of the extension window by the index of
// the report it was opened from, as the report's catalog node names them; null where the
// report has none.
SheetBuilder ReportSheetBuilder(int reportIndex);
SheetBuilder ExtensionSheetBuilder(int extReportIndex);

// What a button does after the sequence: show `message` when it is set, else open `openPath`.
struct ExcelExportOutcome {
  std::string message;
  std::string openPath;
};
// The sequence: an empty list or no sheet for the report refuses with kExcelNoData and writes
// nothing; the builder runs inside a session; any failure gives kExcelFailed and nothing to
// open (the previous workbook of that name stays as it was).
ExcelExportOutcome RunExcelExport(const SheetSource& source, SheetBuilder builder);

}  // namespace kovra
