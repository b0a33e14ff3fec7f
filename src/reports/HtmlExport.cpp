/*
 * Turns a snapshot of a shown report into an HTML page on disk. The report's index selects its
 * page kind, and the kind decides the template, the output path and which placeholders get values.
 * An export first passes CheckedTemplate, which yields either the template's text or a refusal
 * message, and only then fills and writes. ExportReportHtml streams its page into a work file
 * piece by piece, while ExportHtmlPage takes a finished text from its caller's fill function. The
 * only state shared between calls is the constant tables.
 */
#include "reports/HtmlExport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Text.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportFiles.h"

namespace kovra {
namespace {

// The template of each kind of page and the file a page of its own is written to in the report
// folder ("": the list pages lie beside their chart).
struct PageFiles {
  ReportPage page;
  const char* templateName;
  // Tested by its first character in PageOutputPath, so it has to be a string, never null.
  const char* output;
};
// The general page has to stay first: FilesOf falls back to entry 0 for a kind that is not listed.
// List and PathList share a template and differ only in how WriteDataRows makes their rows.
constexpr PageFiles kPageFiles[] = {
    {ReportPage::List, "dayreport.htm", ""},
    {ReportPage::PathList, "dayreport.htm", ""},
    {ReportPage::Summary, "daytotal.htm", "daytotal.html"},
    {ReportPage::Indicator, "dayzbfx.htm", "dayzbfx.html"},
    {ReportPage::RawRecords, "dayvisitor.htm", "dayvisitor.html"},
};

// CopyTemplateCompanions skips these names, so a new template has to be added here too, or it is
// copied into the report folder as if it were a companion.
const char* const kTemplateNames[] = {"dayreport.htm", "dayvisitor.htm", "daytotal.htm", "dayzbfx.htm",
                                      "daykzreport.htm"};

// The page of the report at the index; an index outside the tree has the general page.
ReportPage PageOf(int index) {
  const ReportNode* node = ReportNodeAt(index);
  return node ? node->page : ReportPage::List;
}

const PageFiles& FilesOf(int index) {
  const ReportPage page = PageOf(index);
  for (const PageFiles& files : kPageFiles)
    if (files.page == page) return files;
  return kPageFiles[0];
}

// A row may have fewer sub-items than its page has cells; the lacking ones read as empty text, so
// the cell is still written and the columns stay aligned.
std::string SubItem(const ReportRow& row, std::size_t k) { return k < row.subItems.size() ? row.subItems[k] : ""; }

// Not escaped yet; the caller escapes the joined name once.
std::string ReportName(const ShownReport& r) { return r.siteName + r.kind + "报表--" + r.title; }

// The summary page's [data1]..[data68]: rows with four cells give all four, the text rows
// their current and previous texts.
Placeholders SummaryData(const ShownReport& r) {
  struct Group {
    std::size_t row, cells;
  };
  // Each entry is a row's position in the list and how many of its sub-items are used. The order
  // fixes the numbering: row 1 gives [data1] to [data4], row 8 gives [data25] to [data28], and row
  // 9 gives [data29] and [data30]. Thirteen rows of four and eight of two make 68, so a change to
  // one entry shifts every number after it.
  static const Group groups[] = {{1, 4},  {2, 4},  {3, 4},  {4, 4},  {5, 4},  {6, 4},  {8, 4},
                                 {9, 2},  {10, 4}, {11, 2}, {13, 4}, {14, 2}, {15, 4}, {16, 2},
                                 {18, 2}, {19, 2}, {20, 2}, {21, 2}, {22, 4}, {23, 4}, {24, 4}};
  Placeholders values;
  int n = 0;
  // A row missing from the list still uses up its numbers, with empty texts. Later values keep
  // their places and no keyword is left standing on the page.
  for (const Group& g : groups)
    for (std::size_t k = 0; k < g.cells; ++k)
      values.push_back({"[data" + std::to_string(++n) + "]",
                        g.row < r.rows.size() ? HtmlEscape(SubItem(r.rows[g.row], k)) : ""});
  return values;
}

// The indicator page's [data1]..[data11]: the value column of the eleven value rows.
Placeholders IndicatorData(const ShownReport& r) {
  // Positions in the list; 0, 3, 8 and 12 are passed over. The third entry is 4, so [data3] is
  // sub-item 1 of row 4.
  static const std::size_t rows[] = {1, 2, 4, 5, 6, 7, 9, 10, 11, 13, 14};
  Placeholders values;
  int n = 0;
  for (std::size_t row : rows)
    values.push_back(
        {"[data" + std::to_string(++n) + "]", row < r.rows.size() ? HtmlEscape(SubItem(r.rows[row], 1)) : ""});
  return values;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : ShowDirectionMarks(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Copies the template up to each '[' and there looks for the longest key that matches. Keys must
// begin with '[', because matching is tried nowhere else. The position moves on in the template
// alone, past the key, which is why replaced text is never searched.
void WriteFilledTemplate(std::string_view templateText, const Placeholders& values,
                         const std::vector<WrittenPlaceholder>& written, const PageSink& out) {
  std::size_t i = 0;
  while (i < templateText.size()) {
    const std::size_t open = templateText.find('[', i);
    if (open == std::string_view::npos) break;
    out(templateText.substr(i, open - i));
    const std::pair<std::string, std::string>* best = nullptr;
    const WrittenPlaceholder* bestWritten = nullptr;
    std::size_t bestSize = 0;
    for (const auto& value : values)
      if (templateText.substr(open, value.first.size()) == value.first && (!best || value.first.size() > bestSize)) {
        best = &value;
        bestSize = value.first.size();
      }
    // A written placeholder has to be strictly longer than the best plain one to take its place;
    // at equal length the plain value wins.
    for (const WrittenPlaceholder& value : written)
      if (templateText.substr(open, value.key.size()) == value.key &&
          (!(best || bestWritten) || value.key.size() > bestSize)) {
        bestWritten = &value;
        bestSize = value.key.size();
      }
    if (bestWritten) {
      bestWritten->write(out);
      i = open + bestSize;
    } else if (best) {
      out(best->second);
      i = open + bestSize;
    } else {
      // A '[' that begins no known key is ordinary text. Only that one character is passed, so in
      // "[[data1]" the second bracket is still matched.
      out("[");
      i = open + 1;
    }
  }
  if (i < templateText.size()) out(templateText.substr(i));
}

std::string FillTemplate(std::string_view templateText, const Placeholders& values) {
  std::string out;
  out.reserve(templateText.size());
  WriteFilledTemplate(templateText, values, {}, [&out](std::string_view piece) { out += piece; });
  return out;
}

int HtmlColumnCount(int index) {
  const ReportNode* node = ReportNodeAt(index);
  // The summary and the indicator pages place single values, not columns.
  if (!node || node->category || node->page == ReportPage::Summary || node->page == ReportPage::Indicator) return 0;
  // The count includes the caption column, so a row has one sub-item fewer than this.
  return static_cast<int>(node->columns.size());
}

std::string HeaderCells(const std::vector<std::string>& columns, int n) {
  std::string cells;
  for (int k = 0; k < n; ++k) {
    cells += k == 0 ? "<td align=middle height=20>" : "</td><td align=middle height=20>";
    // A column past the captions given still gets its empty cell, which keeps the header as wide
    // as the rows.
    if (k < static_cast<int>(columns.size())) cells += HtmlEscape(columns[static_cast<std::size_t>(k)]);
  }
  if (n > 0) cells += "</td>\n";
  return cells;
}

// The addresses decide the number of steps. "/a->/b->/c" with "Home->List" gives /a Home, /b List,
// /c List. The last step takes all that is left of the descriptions, so "/a" with "Home->List" is
// one step described "Home->List". Empty input gives one empty step.
std::vector<PathStep> SplitPathSteps(std::string_view addressPath, std::string_view descriptionPath) {
  std::string_view addresses = TrimView(addressPath), descriptions = TrimView(descriptionPath);
  std::vector<PathStep> steps;
  for (;;) {
    const std::size_t cut = addresses.find("->");
    if (cut == std::string_view::npos) break;
    PathStep step;
    step.address = std::string(addresses.substr(0, cut));
    addresses.remove_prefix(cut + 2);
    const std::size_t descriptionCut = descriptions.find("->");
    if (descriptionCut == std::string_view::npos) {
      // The last part is not removed, so the following steps find it again.
      step.description = std::string(descriptions);
    } else {
      step.description = std::string(descriptions.substr(0, descriptionCut));
      descriptions.remove_prefix(descriptionCut + 2);
    }
    steps.push_back(std::move(step));
  }
  steps.push_back({std::string(addresses), std::string(descriptions)});
  return steps;
}

void WriteDataRows(const std::vector<ReportRow>& rows, int n, bool pathSteps, const PageSink& out) {
  std::string line;
  for (const ReportRow& row : rows) {
    line = "<tr><td>" + HtmlEscape(row.caption);
    if (pathSteps) {
      std::string addresses, descriptions;
      int number = 0;
      // The paths are split before they are escaped: escaping turns "->" into "-&gt;", and no cut
      // would be found. Each step owns its strings, so it does not depend on the temporary
      // sub-items.
      for (const PathStep& step : SplitPathSteps(SubItem(row, 0), SubItem(row, 1))) {
        const std::string head = (number ? "<br>步骤" : "步骤") + std::to_string(number + 1) + ":";
        ++number;
        addresses += head + HtmlEscape(step.address);
        descriptions += head + HtmlEscape(step.description);
      }
      line += "</td><td>" + addresses + "</td><td>" + descriptions;
      // Sub-items 0 and 1 are already written as step lists. With n = 4, only sub-item 2 is left.
      for (int k = 2; k <= n - 2; ++k) line += "</td><td>" + HtmlEscape(SubItem(row, static_cast<std::size_t>(k)));
    } else {
      for (int k = 0; k <= n - 2; ++k) line += "</td><td>" + HtmlEscape(SubItem(row, static_cast<std::size_t>(k)));
    }
    line += "</td></tr>\n";
    out(line);
  }
}

std::string DataRows(const std::vector<ReportRow>& rows, int n, bool pathSteps) {
  std::string out;
  WriteDataRows(rows, n, pathSteps, [&out](std::string_view piece) { out += piece; });
  return out;
}

std::string PageTemplateName(int index) { return FilesOf(index).templateName; }

std::string PageOutputPath(const ShownReport& r) {
  const PageFiles& files = FilesOf(r.index);
  if (*files.output) return r.reportFolder + "/" + files.output;
  // The page lies beside its chart: dayregion.jpg gives dayregion.htm.
  const std::string chart = r.chartPath.size() >= 3 ? r.chartPath : r.reportFolder + "/report.jpg";
  return chart.substr(0, chart.size() - 3) + "htm";
}

void WriteReportPage(const ShownReport& r, const std::string& templateText, const PageSink& out) {
  Placeholders values = {{"[报表名称]", HtmlEscape(ReportName(r))}, {"[当前日期]", HtmlEscape(r.dateLine)}};
  std::vector<WrittenPlaceholder> written;
  const ReportPage kind = PageOf(r.index);
  if (kind == ReportPage::Summary) {
    values.push_back({"[时间]", HtmlEscape(r.kind)});
    for (auto& v : SummaryData(r)) values.push_back(std::move(v));
  } else if (kind == ReportPage::Indicator) {
    for (auto& v : IndicatorData(r)) values.push_back(std::move(v));
  } else {
    const int n = HtmlColumnCount(r.index);
    values.push_back({"[总记录数]", HtmlEscape(r.jlzs)});
    values.push_back({"[项目列表]", HeaderCells(r.columns, n)});
    // The rows go to the page as they are made: a year's paths make a page of hundreds of MB.
    written.push_back({"[数据列表]", [&r, n, kind](const PageSink& sink) {
                         WriteDataRows(r.rows, n, kind == ReportPage::PathList, sink);
                       }});
    // Only the file name is given, as the page lies in the chart's folder. On the raw-record page
    // this keyword has no value and would stay as written.
    if (kind != ReportPage::RawRecords) values.push_back({"[图例名]", HtmlEscape(FileNameOf(r.chartPath))});
  }
  WriteFilledTemplate(templateText, values, written, out);
}

HtmlPage FillReportPage(const ShownReport& r, const std::string& templateText) {
  HtmlPage page{PageTemplateName(r.index), PageOutputPath(r), ""};
  WriteReportPage(r, templateText, [&page](std::string_view piece) { page.text += piece; });
  return page;
}

void CopyTemplateCompanions(const std::string& dataFolder, const std::string& reportFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(dataFolder + "reportmodels"), ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(ec) ||
        std::find(std::begin(kTemplateNames), std::end(kTemplateNames), name) != std::end(kTemplateNames))
      continue;
    // Replaced on every export, so a damaged or older style sheet does not outlive its template;
    // a reader never meets a half-written copy.
    const fs::path target = fs::u8path(reportFolder) / entry.path().filename();
    ReplaceFileWith(target.string(), [&entry](const std::string& work) {
      std::error_code copyError;
      return fs::copy_file(entry.path(), fs::u8path(work), fs::copy_options::overwrite_existing, copyError);
    });
  }
}

namespace {

// The checks every page's export makes before it writes: the template's text, or the message
// that refuses the export. Makes the report folder and copies the template's companions.
std::string CheckedTemplate(bool hasRows, const std::string& dataFolder, const std::string& reportFolder,
                            const std::string& templateName, HtmlExportResult& result) {
  if (!hasRows) {
    result.message = kNoData;
    return "";
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::u8path(dataFolder + "reportmodels"), ec)) {
    result.message = kNoTemplates;
    return "";
  }
  std::string templateText = ReadFileText(dataFolder + "reportmodels/" + templateName);
  if (templateText.empty()) {
    result.message = kBadTemplate;
    return "";
  }
  // The error is not read here; a folder that could not be made shows when the page is written.
  std::filesystem::create_directories(std::filesystem::u8path(reportFolder), ec);
  CopyTemplateCompanions(dataFolder, reportFolder);
  return templateText;
}

}  // namespace

HtmlExportResult ExportHtmlPage(bool hasRows, const std::string& dataFolder, const std::string& reportFolder,
                                const std::string& templateName,
                                const std::function<FilledPage(const std::string& templateText)>& fill) {
  HtmlExportResult result;
  const std::string templateText = CheckedTemplate(hasRows, dataFolder, reportFolder, templateName, result);
  if (templateText.empty()) return result;
  // Called only once the checks have passed, so fill never gets an empty template.
  const FilledPage page = fill(templateText);
  if (!WriteFileReplacing(page.path, page.text)) {
    result.message = kCannotWrite;
    return result;
  }
  result.ok = true;
  result.pagePath = page.path;
  return result;
}

HtmlExportResult ExportReportHtml(const ShownReport& r) {
  HtmlExportResult result;
  const std::string templateText = CheckedTemplate(!r.rows.empty(), r.dataFolder, r.reportFolder,
                                                   PageTemplateName(r.index), result);
  if (templateText.empty()) return result;
  const std::string path = PageOutputPath(r);
  const bool written = ReplaceFileWith(path, [&](const std::string& work) {
    std::FILE* f = std::fopen(work.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    WriteReportPage(r, templateText, [f, &ok](std::string_view piece) {
      // After the first short write ok stays false and later pieces are skipped. An empty piece,
      // as between two adjacent placeholders, counts as written.
      ok = ok && std::fwrite(piece.data(), 1, piece.size(), f) == piece.size();
    });
    // fflush has to come first: fsync only reaches what has left the stdio buffer. Both come
    // before the work file takes the page's place.
    const bool flushed = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    // fclose stands first so that the file is closed even when an earlier write failed.
    return std::fclose(f) == 0 && ok && flushed;
  });
  if (!written) {
    result.message = kCannotWrite;
    return result;
  }
  result.ok = true;
  result.pagePath = path;
  return result;
}

}  // namespace kovra
