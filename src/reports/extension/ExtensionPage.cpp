/*
 * Turns a report already on screen into a web page without touching the database.
 * ExportExtensionHtml tells the shared exporter whether there are rows and gives it a callback,
 * which receives the template text and returns the target path together with the filled page. The
 * path is derived from the chart's path even when no picture was saved, so page and chart share a
 * folder and base name.
 */
#include "reports/extension/ExtensionPage.h"

#include <filesystem>
#include <system_error>

#include "platform/Text.h"
#include "reports/ReportFiles.h"
#include "reports/extension/ExtensionReports.h"

namespace kovra {
namespace {

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ExtensionPagePath(const ShownExtension& r) {
  // Just the three letters of the extension are cut and the dot stays: "/r/daycolumntime.jpg"
  // gives "/r/daycolumntime.htm". With a shorter path the subtraction below would wrap around, so
  // a fixed name stands in.
  const std::string chart = r.chartPath.size() >= 3 ? r.chartPath : r.reportFolder + "/daykzreport.jpg";
  return chart.substr(0, chart.size() - 3) + "htm";
}

std::string FillExtensionPage(const ShownExtension& r, const std::string& templateText) {
  const int n = ExtColumnCount(r.parentIndex);
  // The cells are escaped first, so every "->" of a cell now reads "-&gt;" and no other
  // text of the rows does.
  std::string rows = DataRows(r.rows, n, false);
  ReplaceAll(rows, "-&gt;", "<BR>");
  const std::string chartName = HtmlEscape(FileNameOf(r.chartPath));
  const std::string picture =
      r.chartSaved ? "<img src=\"" + chartName + "\" width=\"510\" height=\"180\" alt=\"图表\">" : "";
  // The rows and the picture are markup by now and the chart name is already escaped, so they go
  // in unchanged; escaping them again would show tags as text.
  return FillTemplate(templateText, {{"[报表名称]", HtmlEscape(r.siteName + r.kind + "报表--" + r.title)},
                                     {"[当前日期]", HtmlEscape(r.dateLine)},
                                     {"[扩展内容]", HtmlEscape(r.subject)},
                                     {"[总记录数]", HtmlEscape(r.jlzs)},
                                     {"[项目列表]", HeaderCells(r.columns, n)},
                                     {"[数据列表]", rows},
                                     {"[图例名]", r.chartSaved ? chartName : ""},
                                     {"[图表]", picture}});
}

HtmlExportResult ExportExtensionHtml(const ShownExtension& r) {
  return ExportHtmlPage(!r.rows.empty(), r.dataFolder, r.reportFolder, kExtensionTemplate,
                        [&r](const std::string& templateText) {
                          return FilledPage{ExtensionPagePath(r), FillExtensionPage(r, templateText)};
                        });
}

}  // namespace kovra
