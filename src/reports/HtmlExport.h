#pragma once
// The HTML pages of the report window: a template from reportmodels filled with what the
// window shows. Filling is a pure function of the template text and a snapshot of the shown
// report; ExportReportHtml does the files. Every text taken from a report is escaped, and all
// placeholders are replaced in one pass, so a keyword that reads "[data7]" stays as it is.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/ReportTable.h"

namespace kovra {

// What an export reads of the window: its labels, the title and the list in its shown order.
struct ShownReport {
  int index = -1;
  std::string siteName;  // wz, untrimmed
  std::string kind;      // bblx
  std::string dateLine;  // nn
  std::string title;     // Panel3
  std::string jlzs;
  std::vector<std::string> columns;
  std::vector<ReportRow> rows;
  std::string chartPath;      // reportJpegPath; "" when the report has no picture
  std::string dataFolder;     // the shipped data (reportmodels/), with a trailing '/'
  std::string reportFolder;   // no trailing '/'
};

// The text for a page: & < > " ' escaped, and the direction marks of a log's text shown.
std::string HtmlEscape(std::string_view text);

using Placeholders = std::vector<std::pair<std::string, std::string>>;
// Every placeholder of the list replaced in one pass over the template: what a replacement
// brings in is never searched again. Where two placeholders start at one place, the longer wins.
std::string FillTemplate(std::string_view templateText, const Placeholders& values);

// Where a page goes piece by piece (a file, a text).
using PageSink = std::function<void(std::string_view piece)>;
// A placeholder whose replacement is written straight to the page each time it occurs, so
// that a year's rows are never held as one text.
struct WrittenPlaceholder {
  std::string key;
  std::function<void(const PageSink& out)> write;
};
// FillTemplate writing to out; the written placeholders take part in the matching as the others.
void WriteFilledTemplate(std::string_view templateText, const Placeholders& values,
                         const std::vector<WrittenPlaceholder>& written, const PageSink& out);

// The number of list columns the general page shows for the report; 0 for none.
int HtmlColumnCount(int index);

// "<td align=middle height=20>" cells of the first n captions, escaped.
std::string HeaderCells(const std::vector<std::string>& columns, int n);
// "<tr><td>…</td></tr>" rows of the caption and n - 1 sub-items, escaped; with pathSteps
// (the visit-path report) sub-items 0 and 1 become numbered step lists.
std::string DataRows(const std::vector<ReportRow>& rows, int n, bool pathSteps);
void WriteDataRows(const std::vector<ReportRow>& rows, int n, bool pathSteps, const PageSink& out);

// A visit path and its description path cut at "->" into steps; a description path with
// fewer steps repeats its last part.
struct PathStep {
  std::string address, description;
};
std::vector<PathStep> SplitPathSteps(std::string_view addressPath, std::string_view descriptionPath);

// The page of the shown report as its template gives it: the general page, the raw-record
// page (4), the summary page (1) or the indicator page (2).
struct HtmlPage {
  std::string templateName;  // in reportmodels
  std::string outputPath;
  std::string text;
};
HtmlPage FillReportPage(const ShownReport& report, const std::string& templateText);
// The text of FillReportPage, written to out.
void WriteReportPage(const ShownReport& report, const std::string& templateText, const PageSink& out);
// The template of the shown report and the path its page is written to.
std::string PageTemplateName(int index);
std::string PageOutputPath(const ShownReport& report);

// Why an export is refused (caption "Kovra 提示..."), shared by every page of the program.
inline constexpr const char* kNoData = "本报表没有分析数据，不能导出Html格式报表。";
inline constexpr const char* kNoTemplates = "报表模版文件损坏，不能导出Html格式报表。";
inline constexpr const char* kBadTemplate = "打开模版文件时发生错误，不能导出Html格式报表。";
inline constexpr const char* kCannotWrite = "创建文件时发生错误，不能导出Html格式报表。";

// The export step of the "HTML显示" button: checks, fills, writes, and returns the page to
// open; on failure the message to show (caption "Kovra 提示...") and nothing written.
struct HtmlExportResult {
  bool ok = false;
  std::string pagePath;
  std::string message;
};
HtmlExportResult ExportReportHtml(const ShownReport& report);

// The steps every page's export shares: refuses a list without rows, a missing reportmodels
// folder or an empty template; otherwise makes the report folder, copies the template's
// companions, fills the page from the template's text and writes it.
struct FilledPage {
  std::string path;
  std::string text;
};
HtmlExportResult ExportHtmlPage(bool hasRows, const std::string& dataFolder, const std::string& reportFolder,
                                const std::string& templateName,
                                const std::function<FilledPage(const std::string& templateText)>& fill);

// Copies the files a template refers to (style sheet, pictures) from reportmodels into the
// report folder on every export, replacing older copies; never a template itself.
void CopyTemplateCompanions(const std::string& dataFolder, const std::string& reportFolder);

}  // namespace kovra
