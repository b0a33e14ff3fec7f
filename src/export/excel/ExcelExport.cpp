#include "export/excel/ExcelExport.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>

namespace kovra {

std::unique_ptr<ExcelApplication> excelApp;
ExcelWorkbook* excelWorkbook = nullptr;
std::string excelFileName;

void KillExcelProcesses() {}

void StartExcel() { excelApp = std::make_unique<ExcelApplication>(); }

void QuitExcel() {
  excelWorkbook = nullptr;
  excelApp.reset();
}

namespace {

struct SheetOfReports {
  SheetBuilder builder;
  std::initializer_list<int> indices;
};

SheetBuilder Find(std::initializer_list<SheetOfReports> table, int index) {
  for (const SheetOfReports& entry : table)
    if (std::find(entry.indices.begin(), entry.indices.end(), index) != entry.indices.end()) return entry.builder;
  return nullptr;
}

}  // namespace

SheetBuilder ReportSheetBuilder(int reportIndex) {
  return Find({{ExportSummaryXls, {1}},
               {ExportIndicatorXls, {2}},
               {ExportListXls6, {3, 31, 32, 44}},
               {ExportListXls8, {4}},
               {ExportListXls5, {5, 6, 16, 25, 26, 29, 30, 33, 39, 40, 45}},
               {ExportListXls4, {8, 9, 11, 12, 14, 15, 18, 19, 20, 21, 22, 23, 27, 35, 36, 37, 41, 42}}},
              reportIndex);
}

SheetBuilder ExtensionSheetBuilder(int extReportIndex) {
  return Find({{ExportExtListXls4, {5, 16, 25, 35}}, {ExportExtListXls5, {3, 31, 32, 36, 37, 39, 40}}},
              extReportIndex);
}

ExcelExportOutcome RunExcelExport(const SheetSource& source, SheetBuilder builder) {
  // A report without a sheet has nothing to export either; opening an earlier workbook
  // instead would show another report's data.
  excelFileName.clear();
  if (source.rows.empty() || !builder) return {kExcelNoData, ""};
  try {
    KillExcelProcesses();
  } catch (...) {
  }
  try {
    StartExcel();
  } catch (...) {
    return {kExcelMissing, ""};
  }
  bool failed = false;
  try {
    builder(source);
  } catch (const std::exception&) {
    failed = true;
  }
  try {
    QuitExcel();
  } catch (...) {
    failed = true;
  }
  if (failed || excelFileName.empty()) return {kExcelFailed, ""};
  return {"", excelFileName};
}

}  // namespace kovra
