// Filling the report pages from templates, and the export's files and messages.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reports/HtmlExport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportFiles.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
using Cells = std::vector<std::string>;

// Binary mode keeps "\r\n" as written, so pages can be compared byte for byte. A file that can't
// be opened reads as an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's whole content and makes the folders above it. The stream is a temporary,
// closed at the end of the statement, so the bytes are on file before the next line reads them.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A report with four columns and two rows: the row's own first text fills the first column, its
// three subitems the rest. The blanks around the site name and the markup in the second row are
// there to show what the page keeps and what it escapes.
ShownReport RegionReport(const std::string& home) {
  ShownReport r;
  r.index = kRegionViewsReport;
  r.siteName = " 新闻网 ";
  r.kind = "月";
  r.dateLine = "2007年09月";
  r.title = "《浏览数地区分析》";
  r.jlzs = "2";
  r.columns = {"排行", "地区", "浏览数", "占总浏览数%"};
  r.rows = {{"1", {"北京", "12", "60.00"}}, {"2", {"<script>alert(1)</script>", "8", "40.00"}}};
  r.dataFolder = home + "/";
  r.reportFolder = home + "/Report/新闻网_Report";
  r.chartPath = r.reportFolder + "/dayregion.jpg";
  return r;
}

// The heading is joined from site name, kind, "报表--" and title, blanks kept. The column list
// brings only cells and a newline, so the template supplies the row tags around it, while the data
// list brings whole rows and is filled at both places. The chart gives its file name without the
// folder, and "[Data1]" stays as text.
TEST(HtmlFill, EveryPlaceholderInOnePassWithTextsEscaped) {
  QTemporaryDir dir;
  const ShownReport r = RegionReport(dir.path().toStdString());
  const std::string tmpl =
      "<h1>[报表名称]</h1>[当前日期]|[总记录数]|<tr>[项目列表]</tr>[数据列表]<img src=\"[图例名]\">[数据列表][Data1]";
  const HtmlPage page = FillReportPage(r, tmpl);
  const std::string rows =
      "<tr><td>1</td><td>北京</td><td>12</td><td>60.00</td></tr>\n"
      "<tr><td>2</td><td>&lt;script&gt;alert(1)&lt;/script&gt;</td><td>8</td><td>40.00</td></tr>\n";
  EXPECT_EQ(page.text,
            "<h1> 新闻网 月报表--《浏览数地区分析》</h1>2007年09月|2|<tr><td align=middle height=20>排行</td><td "
            "align=middle height=20>地区</td><td align=middle height=20>浏览数</td><td align=middle "
            "height=20>占总浏览数%</td>\n</tr>" +
                rows + "<img src=\"dayregion.jpg\">" + rows + "[Data1]");
  EXPECT_EQ(page.outputPath, r.reportFolder + "/dayregion.htm");
}

TEST(HtmlFill, AReplacementIsNeverSearchedAgain) {
  // "[x]" becomes "[y]", which must stay so although "[y]" has a replacement of its own.
  EXPECT_EQ(FillTemplate("a[x]b[y]c[xy]", {{"[x]", "[y]"}, {"[y]", "Y"}, {"[xy]", "&"}}), "a[y]bYc&");
  // The closing bracket belongs to the name, so "[data1]" can't match the start of "[data10]". The
  // unclosed "[data1" is copied as it stands: "1", "10" and "[data1" give "110[data1".
  EXPECT_EQ(FillTemplate("[data1][data10][data1", {{"[data1]", "1"}, {"[data10]", "10"}}), "110[data1");
  EXPECT_EQ(FillTemplate("", {{"[x]", "y"}}), "");
  EXPECT_EQ(HtmlEscape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#39;");
}

// The page of every list report heads and fills a cell for each of its list columns; the
// summary, the indicators and the categories have pages of fixed places, and no index outside
// the catalog has a page.
TEST(HtmlFill, ColumnCountsFollowTheReports) {
  // Counts cells by their opening "<td", so attributes in the header cells make no difference.
  const auto cells = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find("<td"); at != std::string::npos; at = text.find("<td", at + 1)) ++n;
    return n;
  };
  for (int i = 0; i < ReportNodeCount(); ++i) {
    const ReportNode& node = *ReportNodeAt(i);
    SCOPED_TRACE(std::to_string(i) + " " + node.text);
    if (node.category || node.page == ReportPage::Summary || node.page == ReportPage::Indicator) {
      EXPECT_EQ(HtmlColumnCount(i), 0);
      continue;
    }
    ShownReport r;
    r.index = i;
    ReportRow row{"1", {}};
    for (const ReportColumn& c : node.columns) {
      r.columns.push_back(c.caption);
      // The first column is filled from the row's own text, so a report of n columns gets n-1
      // subitems.
      if (r.columns.size() > 1) row.subItems.push_back("x");
    }
    r.rows = {row};
    EXPECT_EQ(cells(FillReportPage(r, "[项目列表]").text), node.columns.size());
    EXPECT_EQ(cells(FillReportPage(r, "[数据列表]").text), node.columns.size());
  }
  for (int index : {-1, ReportNodeCount()}) EXPECT_EQ(HtmlColumnCount(index), 0) << index;
}

TEST(HtmlFill, PathStepsOfTheVisitPathReport) {
  struct Case {
    std::string addresses, descriptions, cells;
  };
  // The addresses set the number of steps. With three addresses and two descriptions the last
  // description repeats; with two addresses and three descriptions the last step takes all that is
  // left, "B->C". Texts are split at "->" before they are escaped, since escaping turns the arrow
  // into "-&gt;". Each expected text spans two cells, addresses then descriptions.
  const std::vector<Case> cases = {
      {"/a->/b->/c", "首页->新闻", "步骤1:/a<br>步骤2:/b<br>步骤3:/c</td><td>步骤1:首页<br>步骤2:新闻<br>步骤3:新闻"},
      {" /a ", "首页", "步骤1:/a</td><td>步骤1:首页"},
      {"/a?x=<b>->/c", "A->B->C", "步骤1:/a?x=&lt;b&gt;<br>步骤2:/c</td><td>步骤1:A<br>步骤2:B-&gt;C"},
  };
  for (const Case& c : cases) {
    const std::string rows = DataRows({{"1", {c.addresses, c.descriptions, "3", "7"}}}, 5, true);
    EXPECT_EQ(rows, "<tr><td>1</td><td>" + c.cells + "</td><td>3</td><td>7</td></tr>\n") << c.addresses;
  }
}

// Row 0 has no place here: "[data1]" to "[data4]" are the cells of row 1. The numbering isn't
// simply four to a row, which would put row 8 at 29, where row 9 begins. Row 19 begins at 51, and
// 68 is the last number filled, so "[data69]" stays.
TEST(HtmlFill, SummaryAndIndicatorPagesTakeFixedPositions) {
  ShownReport summary;
  summary.index = kSummaryReport;
  summary.kind = "日";
  summary.siteName = "X";
  summary.title = "《概要分析报表》";
  for (int i = 0; i < 25; ++i)
    summary.rows.push_back({"r" + std::to_string(i), {"c" + std::to_string(i), "p", "d", "%"}});
  summary.rows[19].subItems[0] = "[data7]";  // a page that reads like a placeholder stays as it is
  const std::string page =
      FillReportPage(summary, "[报表名称]|[时间]|[data1]|[data4]|[data29]|[data30]|[data51]|[data68]|[data69]").text;
  EXPECT_EQ(page, "X日报表--《概要分析报表》|日|c1|%|c9|p|[data7]|%|[data69]");

  ShownReport indicator;
  indicator.index = kIndicatorReport;
  // Only the second cell of a row is shown, and some rows are passed over: number 1 is row 1, but
  // 3 is row 4, 10 is row 13 and 11 is row 14.
  for (int i = 0; i < 15; ++i) indicator.rows.push_back({"", {"f", "v" + std::to_string(i)}});
  EXPECT_EQ(FillReportPage(indicator, "[data1] [data3] [data10] [data11] [总记录数]").text, "v1 v4 v13 v14 [总记录数]");
}

// Each test gets its own temporary home with two templates and one companion file, so a test may
// change or delete them without touching the others.
class HtmlExportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    home = dir.path().toStdString();
    Write(fs::path(home) / "reportmodels/dayreport.htm", "<p>[数据列表]</p>");
    Write(fs::path(home) / "reportmodels/daytotal.htm", "<p>[data1]</p>");
    Write(fs::path(home) / "reportmodels/report.css", "body{}");
  }
  QTemporaryDir dir;
  std::string home;
};

TEST_F(HtmlExportFiles, APageIsWrittenBesideItsChartAndCompanionsAreRefreshedOnEveryExport) {
  ShownReport r = RegionReport(home);
  const HtmlExportResult result = ExportReportHtml(r);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.pagePath, r.reportFolder + "/dayregion.htm");
  EXPECT_NE(Slurp(result.pagePath).find("<td>北京</td>"), std::string::npos);
  EXPECT_EQ(Slurp(r.reportFolder + "/report.css"), "body{}");
  EXPECT_FALSE(fs::exists(r.reportFolder + "/dayreport.htm"));  // templates stay where they are
  // A damaged or older copy is replaced by the template's companion.
  Write(r.reportFolder + "/report.css", "damaged");
  ASSERT_TRUE(ExportReportHtml(r).ok);
  EXPECT_EQ(Slurp(r.reportFolder + "/report.css"), "body{}");
  Write(fs::path(home) / "reportmodels/report.css", "body{color:red}");
  ASSERT_TRUE(ExportReportHtml(r).ok);
  EXPECT_EQ(Slurp(r.reportFolder + "/report.css"), "body{color:red}");
  // No work file is left behind beside the pages.
  for (const auto& entry : fs::directory_iterator(fs::u8path(r.reportFolder)))
    EXPECT_NE(entry.path().filename().string().rfind(".kovra-", 0), 0u) << entry.path();
}

// The page is written as it is made: its file holds the bytes of the filled template, the
// rows wherever the template asks for them, a path report's rows as numbered steps.
TEST_F(HtmlExportFiles, TheWrittenPageIsTheFilledTemplateByteForByte) {
  // Holds what a writer working piece by piece could get wrong: a line end of two bytes, a name
  // that only starts like a placeholder, a stray bracket right before a real one, and two
  // placeholders side by side.
  const std::string tmpl = "[报表名称]\r\n[数据列表x]<table>[项目列表][数据列表]</table>[[数据列表][图例名][总记录数]";
  Write(fs::path(home) / "reportmodels/dayreport.htm", tmpl);
  for (const int index : {kRegionViewsReport, kPathReport}) {
    SCOPED_TRACE(index);
    ShownReport r = RegionReport(home);
    r.index = index;
    if (index == kPathReport) {
      r.columns = {"排行", "网页行为路径", "功能行为路径", "步骤数", "发生次数"};
      r.rows = {{"1", {"/a->/b&c", "首页->新闻", "2", "7"}}, {"2", {"/x", "", "1", "3"}}};
    }
    const HtmlExportResult result = ExportReportHtml(r);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(Slurp(result.pagePath), FillReportPage(r, tmpl).text);
    // Equal texts alone would also pass if both ways made the same wrong rows, so one known cell
    // is looked for as well.
    EXPECT_NE(Slurp(result.pagePath).find(index == kPathReport ? "<td>步骤1:/a<br>步骤2:/b&amp;c</td>" : "<td>北京</td>"),
              std::string::npos);
  }
}

// The trend page has the same file name as a template, daytotal.htm. Refreshing the companions
// during a later export must not put that template over the finished page.
TEST_F(HtmlExportFiles, AnExportedTrendPageSurvivesALaterExport) {
  ShownReport trend = RegionReport(home);
  trend.index = kViewsTrendReport;
  trend.chartPath = trend.reportFolder + "/daytotal.jpg";
  ASSERT_TRUE(ExportReportHtml(trend).ok);
  const std::string page = Slurp(trend.reportFolder + "/daytotal.htm");
  ASSERT_TRUE(ExportReportHtml(RegionReport(home)).ok);
  EXPECT_EQ(Slurp(trend.reportFolder + "/daytotal.htm"), page);
}

TEST_F(HtmlExportFiles, FailuresSayWhyAndWriteNothing) {
  ShownReport empty = RegionReport(home);
  empty.rows.clear();
  // The check for rows comes before the report folder is made, so the folder must not exist
  // afterwards.
  EXPECT_EQ(ExportReportHtml(empty).message, "本报表没有分析数据，不能导出Html格式报表。");
  EXPECT_FALSE(fs::exists(empty.reportFolder));

  ShownReport summary = RegionReport(home);
  summary.index = kIndicatorReport;  // no dayzbfx.htm among the templates
  EXPECT_EQ(ExportReportHtml(summary).message, "打开模版文件时发生错误，不能导出Html格式报表。");

  // A folder where the page should go: the write fails, the folder stays, no work file is left.
  ShownReport blocked = RegionReport(home);
  // The inner folder keeps dayregion.htm from being empty, so a plain remove can't clear it out of
  // the page's way.
  fs::create_directories(blocked.reportFolder + "/dayregion.htm/keep");
  const HtmlExportResult failed = ExportReportHtml(blocked);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.message, "创建文件时发生错误，不能导出Html格式报表。");
  EXPECT_TRUE(fs::exists(blocked.reportFolder + "/dayregion.htm/keep"));
  for (const auto& entry : fs::directory_iterator(blocked.reportFolder))
    EXPECT_EQ(entry.path().filename().string().find(".kovra-"), std::string::npos) << entry.path();

  // This case comes last because it deletes the templates the cases above need. A missing template
  // folder has its own message, different from that of one missing template.
  fs::remove_all(fs::path(home) / "reportmodels");
  EXPECT_EQ(ExportReportHtml(RegionReport(home)).message, "报表模版文件损坏，不能导出Html格式报表。");
}

TEST_F(HtmlExportFiles, TemplatesReadWhole) {
  const fs::path file = fs::path(home) / "t.htm";
  // Sizes around the block of 10240 bytes: nothing, exactly one block, one byte more, and two full
  // blocks with a rest of 9520.
  for (std::size_t size : {std::size_t{0}, std::size_t{10240}, std::size_t{10241}, std::size_t{30000}}) {
    const std::string text(size, 'x');
    Write(file, text);
    // Reading must work without write permission. The file is removed after each round, so the
    // next size starts with a new, writable one.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ReadFileText(file.string()), text) << size;
    fs::remove(file);
  }
  // A NUL drops the rest of its block only.
  std::string withNul(10240 + 5, 'a');
  // The first block keeps its 10 bytes before the NUL and loses the other 10229 after it; the
  // second block's 5 bytes follow, 15 in all.
  withNul[10] = '\0';
  Write(file, withNul);
  EXPECT_EQ(ReadFileText(file.string()), std::string(10, 'a') + std::string(5, 'a'));
  // A missing file gives the same empty text as an empty one, so the result alone can't tell them
  // apart.
  EXPECT_EQ(ReadFileText(home + "/missing.htm"), "");
}

}  // namespace
}  // namespace kovra
