/*
 * Turns a SheetSource into either a message or the path of a saved workbook. A report's catalog
 * node picks the builder; RunExcelExport opens the session, has the builder fill and save a
 * workbook in it, then ends it. The builder answers only through excelFileName or an exception.
 */
#include "export/excel/ExcelExport.h"

#include <exception>
#include <utility>

namespace kovra {

std::unique_ptr<ExcelApplication> excelApp;
ExcelWorkbook* excelWorkbook = nullptr;
std::string excelFileName;

void StartExcel() { excelApp = std::make_unique<ExcelApplication>(); }

void QuitExcel() {
  // The session owns the workbook, so the pointer is cleared before its target is destroyed.
  excelWorkbook = nullptr;
  excelApp.reset();
}

SheetBuilder SheetBuilderOf(ReportSheet sheet) {
  switch (sheet) {
    case ReportSheet::Summary: return ExportSummaryXls;
    case ReportSheet::Indicator: return ExportIndicatorXls;
    case ReportSheet::List4: return ExportListXls4;
    case ReportSheet::List5: return ExportListXls5;
    case ReportSheet::List6: return ExportListXls6;
    case ReportSheet::List8: return ExportListXls8;
    case ReportSheet::ExtensionList4: return ExportExtListXls4;
    case ReportSheet::ExtensionList5: return ExportExtListXls5;
    // Ends in null, which RunExcelExport answers with kExcelNoData.
    case ReportSheet::None: break;
  }
  return nullptr;
}

SheetBuilder ReportSheetBuilder(int reportIndex) {
  const ReportNode* node = ReportNodeAt(reportIndex);
  return node ? SheetBuilderOf(node->sheet) : nullptr;
}

SheetBuilder ExtensionSheetBuilder(int extReportIndex) {
  const ReportNode* node = ReportNodeAt(extReportIndex);
  return node ? SheetBuilderOf(node->drillSheet) : nullptr;
}

ExcelExportOutcome RunExcelExport(const SheetSource& source, SheetBuilder builder) {
  // A report without a sheet has nothing to export either; opening an earlier workbook
  // instead would show another report's data.
  excelFileName.clear();
  if (source.rows.empty() || !builder) return {kExcelNoData, ""};
  try {
    StartExcel();
  } catch (...) {
    return {kExcelMissing, ""};
  }
  bool failed = false;
  try {
    builder(source);
  } catch (const std::exception&) {
    // Only noted here, so that QuitExcel still runs after a failed build.
    failed = true;
  }
  try {
    QuitExcel();
  } catch (...) {
    failed = true;
  }
  // A saved name is not enough: if QuitExcel threw afterwards, the outcome is still kExcelFailed
  // without a path.
  if (failed || excelFileName.empty()) return {kExcelFailed, ""};
  return {"", excelFileName};
}

}  // namespace kovra
