// The extension report's HTML page: a golden fill of every placeholder, escaping before "->"
// becomes a line break, the column count per parent, and the export's files and refusals.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "reports/ReportFiles.h"
#include "reports/extension/ExtensionPage.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

// Sample report shared by the tests below. Its site name, subject and one cell hold characters
// that need escaping. The paths are plain strings: nothing is created on disk, and chartSaved is
// just a flag, with no picture behind it.
ShownExtension ChannelHours(const std::string& home) {
  ShownExtension r;
  r.parentIndex = 39;
  r.siteName = "演示<站>";
  r.kind = "日";
  r.dateLine = "2007/09/01";
  r.subject = "接入方式：A&B->C";
  r.title = "《接入方式时段分析》";
  r.jlzs = "2";
  r.columns = {"排行", "时段", "浏览数", "用户数", "访问时长"};
  r.rows = {{"1", {"0--1", "2", "2", "2:04:10"}}, {"2", {"<b>->x", "1", "1", "1:02:05"}}};
  r.dataFolder = home + "/";
  r.reportFolder = home + "/Report/演示<站>_Report";
  r.chartPath = r.reportFolder + "/dayjrfstime.jpg";
  r.chartSaved = true;
  return r;
}

TEST(ExtensionPage, GoldenFillOfEveryPlaceholder) {
  // The template names the row list twice and ends with an unknown placeholder: the list must be
  // filled both times, the unknown one left as it stands. Header and rows bring their own line
  // ends, so the template has none after them.
  const std::string page = FillExtensionPage(
      ChannelHours("/home"),
      "T:[报表名称]\nD:[当前日期]\nS:[扩展内容]\nN:[总记录数]\nH:[项目列表]R:[数据列表]F:[图例名]\nP:[图表]\n"
      "again:[数据列表][其它]");
  // The arrow in the subject is only escaped, while the arrow in the second row's cell becomes a
  // break. If the break went in before the escaping, its own angle brackets would be escaped too.
  EXPECT_EQ(page,
            "T:演示&lt;站&gt;日报表--《接入方式时段分析》\n"
            "D:2007/09/01\n"
            "S:接入方式：A&amp;B-&gt;C\n"
            "N:2\n"
            "H:<td align=middle height=20>排行</td><td align=middle height=20>时段</td><td align=middle "
            "height=20>浏览数</td><td align=middle height=20>用户数</td><td align=middle height=20>访问时长</td>\n"
            "R:<tr><td>1</td><td>0--1</td><td>2</td><td>2</td><td>2:04:10</td></tr>\n"
            "<tr><td>2</td><td>&lt;b&gt;<BR>x</td><td>1</td><td>1</td><td>1:02:05</td></tr>\n"
            "F:dayjrfstime.jpg\n"
            "P:<img src=\"dayjrfstime.jpg\" width=\"510\" height=\"180\" alt=\"图表\">\n"
            "again:<tr><td>1</td><td>0--1</td><td>2</td><td>2</td><td>2:04:10</td></tr>\n"
            "<tr><td>2</td><td>&lt;b&gt;<BR>x</td><td>1</td><td>1</td><td>1:02:05</td></tr>\n"
            "[其它]");
}

TEST(ExtensionPage, ValuesThatLookLikePlaceholdersStay) {
  ShownExtension r = ChannelHours("/home");
  // Cells and subject carry placeholder text themselves. A fill that ran over its own output again
  // would replace them, so the expected page shows them unchanged.
  r.rows = {{"1", {"[图例名]", "[数据列表]", "1", "0:00:01"}}};
  r.subject = "[总记录数]";
  const std::string page = FillExtensionPage(r, "[扩展内容]|[数据列表]");
  EXPECT_EQ(page, "[总记录数]|<tr><td>1</td><td>[图例名]</td><td>[数据列表]</td><td>1</td><td>0:00:01</td></tr>\n");
}

TEST(ExtensionPage, FourOrFiveColumnsByParent) {
  ShownExtension r = ChannelHours("/home");
  r.parentIndex = 25;  // a page by hours: four columns, whatever the list holds
  EXPECT_EQ(FillExtensionPage(r, "[数据列表]"),
            "<tr><td>1</td><td>0--1</td><td>2</td><td>2</td></tr>\n"
            "<tr><td>2</td><td>&lt;b&gt;<BR>x</td><td>1</td><td>1</td></tr>\n");
  // The header is cut to the same four columns as the rows; otherwise the fifth title would stand
  // over nothing.
  EXPECT_EQ(FillExtensionPage(r, "[项目列表]"),
            "<td align=middle height=20>排行</td><td align=middle height=20>时段</td><td align=middle "
            "height=20>浏览数</td><td align=middle height=20>用户数</td>\n");
}

TEST(ExtensionPage, WithoutAPictureThePageShowsNone) {
  ShownExtension r = ChannelHours("/home");
  // chartPath stays set, so it is the flag that empties both picture placeholders, while the page
  // name still comes from the path.
  r.chartSaved = false;
  EXPECT_EQ(FillExtensionPage(r, "<div>[图表]</div>[图例名]"), "<div></div>");
  // The page keeps its name beside the member's chart file.
  EXPECT_EQ(ExtensionPagePath(r), r.reportFolder + "/dayjrfstime.htm");
}

class ExtensionPageFiles : public ::testing::Test {
 protected:
  // Each test gets its own home with a small template and a style sheet. The ASSERT matters: after
  // a fatal failure here gtest skips the test body, which would otherwise work on an unusable
  // folder.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    home = dir.path().toStdString();
    fs::create_directories(fs::path(home) / "reportmodels");
    Write(fs::path(home) / "reportmodels" / "daykzreport.htm", "<h1>[报表名称]</h1>[图表]<table>[数据列表]</table>");
    Write(fs::path(home) / "reportmodels" / "report.css", "body{}");
  }
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // call returns.
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

  QTemporaryDir dir;
  std::string home;
};

TEST_F(ExtensionPageFiles, WritesThePageBesideTheChartInAMissingFolder) {
  // The shipped template is installed read-only; it still reads.
  fs::permissions(fs::path(home) / "reportmodels" / "daykzreport.htm", fs::perms::owner_read);
  const ShownExtension r = ChannelHours(home);
  // Precondition of the test: neither Report nor the site's folder below it exists yet, so the
  // export has to create both levels.
  ASSERT_FALSE(fs::exists(fs::u8path(r.reportFolder)));
  const HtmlExportResult result = ExportExtensionHtml(r);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.pagePath, r.reportFolder + "/dayjrfstime.htm");
  const std::string page = ReadFileText(result.pagePath);
  EXPECT_NE(page.find("<h1>演示&lt;站&gt;日报表--《接入方式时段分析》</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find("<img src=\"dayjrfstime.jpg\""), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;<BR>x"), std::string::npos);
  EXPECT_TRUE(fs::exists(fs::u8path(r.reportFolder) / "report.css"));
  // The template itself is not copied beside the pages.
  EXPECT_FALSE(fs::exists(fs::u8path(r.reportFolder) / "daykzreport.htm"));
}

TEST_F(ExtensionPageFiles, RefusalsWriteNothing) {
  ShownExtension empty = ChannelHours(home);
  // The check for rows comes before any folder is made, which the missing report folder proves.
  empty.rows.clear();
  EXPECT_EQ(ExportExtensionHtml(empty).message, "本报表没有分析数据，不能导出Html格式报表。");
  EXPECT_FALSE(fs::exists(fs::u8path(empty.reportFolder)));

  ShownExtension blocked = ChannelHours(home);
  // A directory that already has the page's name keeps the file from being opened for writing.
  fs::create_directories(fs::u8path(blocked.reportFolder) / "dayjrfstime.htm");
  EXPECT_EQ(ExportExtensionHtml(blocked).message, "创建文件时发生错误，不能导出Html格式报表。");

  // The blocking directory from the previous step is still there, so getting the template's
  // message shows that the template is read before the page is created. An empty template and a
  // missing one give different messages.
  Write(fs::path(home) / "reportmodels" / "daykzreport.htm", "");
  EXPECT_EQ(ExportExtensionHtml(ChannelHours(home)).message, "打开模版文件时发生错误，不能导出Html格式报表。");
  fs::remove_all(fs::path(home) / "reportmodels");
  EXPECT_EQ(ExportExtensionHtml(ChannelHours(home)).message, "报表模版文件损坏，不能导出Html格式报表。");
}

TEST_F(ExtensionPageFiles, ShippedTemplateHoldsEveryPlaceholder) {
  const std::string text = ReadFileText(KOVRA_DATA_SOURCE "/reportmodels/daykzreport.htm");
  for (const char* p : {"[报表名称]", "[当前日期]", "[扩展内容]", "[总记录数]", "[项目列表]", "[数据列表]", "[图表]"})
    EXPECT_NE(text.find(p), std::string::npos) << p;
  const std::string page = FillExtensionPage(ChannelHours(home), text);
  EXPECT_EQ(page.find("[报表名称]"), std::string::npos);
  // The shortened text matches both picture placeholders, since they begin alike.
  EXPECT_EQ(page.find("[图"), std::string::npos);
}

}  // namespace
}  // namespace kovra
