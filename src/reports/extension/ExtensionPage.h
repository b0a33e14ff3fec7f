#pragma once
// The extension report's HTML page: the template daykzreport.htm filled with what the
// extension window shows and written beside the report's chart (daycolumntime.jpg gives
// daycolumntime.htm). Every text is escaped; a "->" in a list cell becomes a line break
// after its escaping; all placeholders are replaced in one pass.
#include <string>
#include <vector>

#include "reports/HtmlExport.h"
#include "reports/ReportTable.h"

namespace kovra {

// What the page reads of the window: its labels, the title and the list in its shown order.
struct ShownExtension {
  int parentIndex = -1;  // bbindex
  std::string siteName;  // wz, untrimmed
  std::string kind;      // bblx
  std::string dateLine;  // nn
  std::string subject;   // nr
  std::string title;     // Panel3
  std::string jlzs;
  std::vector<std::string> columns;
  std::vector<ReportRow> rows;
  std::string chartPath;  // extChartPath: the member's chart file, saved or not
  bool chartSaved = false;  // the file at chartPath is this report's picture
  std::string dataFolder;     // the shipped data (reportmodels/), with a trailing '/'
  std::string reportFolder;   // no trailing '/'
};

inline constexpr const char* kExtensionTemplate = "daykzreport.htm";

// The page's path: chartPath with "htm" in place of its last three characters.
std::string ExtensionPagePath(const ShownExtension& report);
// The template filled: [报表名称], [当前日期], [扩展内容], [总记录数], [项目列表], [数据列表],
// [图例名] (the chart's file name) and [图表] (the picture, or nothing without one), for the
// parent's 4 or 5 list columns.
std::string FillExtensionPage(const ShownExtension& report, const std::string& templateText);
// "HTML显示": checks, fills, writes; the page to open, or the message and nothing written.
HtmlExportResult ExportExtensionHtml(const ShownExtension& report);

}  // namespace kovra
