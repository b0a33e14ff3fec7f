// The Excel export without a window: which text becomes a number, which report gets which
// sheet, the sheets as built (frame, list order, fixed rows) and the export sequence's
// outcomes and files. The files themselves are read back by check_sheets.py.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "export/excel/ExcelExport.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- Texts that become numbers -------------------------------------------------------------

struct NumberCase {
  const char* description;
  const char* text;
  bool number;
  double value;
  int decimals;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << '[' << c.text << "] " << (c.number ? "is a number" : "stays a text");
}

class CellNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CellNumberTest, PlainDecimalsOnly) {
  const NumberCase& c = GetParam();
  const auto got = CellNumber(c.text);
  ASSERT_EQ(got.has_value(), c.number) << c.text;
  if (got) {
    EXPECT_DOUBLE_EQ(got->value, c.value);
    EXPECT_EQ(got->decimals, c.decimals);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CellNumberTest,
    ::testing::Values(NumberCase{"a whole number", "120", true, 120, 0},
                      NumberCase{"zero", "0", true, 0, 0},
                      NumberCase{"a negative whole number", "-3", true, -3, 0},
                      NumberCase{"two decimals", "45.50", true, 45.5, 2},
                      NumberCase{"a fraction below one", "0.07", true, 0.07, 2},
                      NumberCase{"a negative with decimals", "-3.50", true, -3.5, 2},
                      NumberCase{"fifteen digits", "123456789012345", true, 123456789012345.0, 0},
                      // Stay texts: codes with leading zeros, times, shares with a sign, addresses,
                      // what a double cannot hold exactly, and a minus zero.
                      NumberCase{"a code with leading zeros", "007", false, 0, 0},
                      NumberCase{"leading zeros before the point", "00.5", false, 0, 0},
                      NumberCase{"a time", "1:02:05", false, 0, 0},
                      NumberCase{"a share with its sign", "12%", false, 0, 0},
                      NumberCase{"an address", "202.96.128.86", false, 0, 0},
                      NumberCase{"sixteen digits", "1234567890123456", false, 0, 0},
                      NumberCase{"an empty text", "", false, 0, 0},
                      NumberCase{"a lone minus", "-", false, 0, 0},
                      NumberCase{"no digit before the point", ".5", false, 0, 0},
                      NumberCase{"no digit after the point", "5.", false, 0, 0},
                      NumberCase{"an exponent", "1e5", false, 0, 0},
                      NumberCase{"a leading blank", " 12", false, 0, 0},
                      NumberCase{"a plus sign", "+12", false, 0, 0},
                      NumberCase{"minus zero", "-0", false, 0, 0},
                      NumberCase{"minus zero with decimals", "-0.00", false, 0, 0},
                      NumberCase{"a range", "10-11", false, 0, 0}),
    [](const auto& info) { return test::CaseName(info.param.description); });

TEST(CellString, LongTextsAreCutAtACharacterAndForeignBytesRead) {
  EXPECT_EQ(CellString("北京"), "北京");
  EXPECT_EQ(CellString("\xB1\xB1\xBE\xA9"), "北京");  // GBK bytes from a log
  EXPECT_EQ(CellString("good \xE2\x80\xAE" "evil"), "good <U+202E>evil");  // would read "good live"
  std::string many;
  for (std::size_t i = 0; i < kCellCharacters + 5; ++i) many += "京";
  const std::string cut = CellString("a" + many);
  EXPECT_EQ(cut.size(), 1 + (kCellCharacters - 1) * 3);
  EXPECT_EQ(CellString(cut), cut);
}

TEST(WorkbookSave, AWorkbookWithAnOverlongAndAForeignTextIsWritten) {
  QTemporaryDir dir;
  ExcelWorkbook book;
  book.SetValue(1, 1, std::string(40000, 'x'));
  book.SetValue(2, 1, "\xB1\xB1\xBE\xA9");
  const std::string path = dir.path().toStdString() + "/long.xlsx";
  EXPECT_TRUE(book.SaveAs(path));
  EXPECT_GT(fs::file_size(path), 0u);
  EXPECT_FALSE(book.SaveAs(dir.path().toStdString() + "/missing/long.xlsx"));
}

// --- Which sheet a report gets --------------------------------------------------------------

// --- Rows as high as their wrapped texts ---------------------------------------------------

// A row whose wrapped text needs several lines is given room for them (at least the 10.5 points
// a 9-point line takes); a row of one line, a number, a text that fits its merged columns and a
// row whose height was set keep their height. Column A is four standard widths, B to D one.
TEST(RowHeight, ARowGrowsWithTheLinesItsWrappedTextsNeed) {
  std::string chinese, thirty, url = "http://www.search.example.com/search?q=";
  for (int i = 0; i < 40; ++i) chinese += "京";
  for (int i = 0; i < 30; ++i) thirty += "京";
  for (int i = 0; i < 12; ++i) url += "%E5%8C%97";  // 120 characters in all
  struct Case {
    const char* name;
    int column, lastColumn;  // lastColumn > column: merged
    std::string text;
    double atLeast, atMost;
    bool setHeight = false;
  };
  const double one = 15;
  const Case cases[] = {
      {"a short address", 1, 1, "/index.htm", one, one},
      {"a short Chinese text", 2, 2, "北京", one, one},
      {"a number wider than its column", 2, 2, "123456789012345", one, one},
      {"a long search address", 1, 1, url, 3 * 10.5, 6 * 15},
      {"forty Chinese characters in a narrow column", 2, 2, chinese, 7 * 10.5, 14 * 15},
      {"thirty Chinese characters in column A", 1, 1, thirty, 2 * 10.5, 4 * 15},
      {"the same across the merged columns A to D", 1, 4, thirty, one, one},
      {"explicit line ends", 1, 1, "a\nb\nc", 3 * 10.5, 3 * 15},
      {"a height set stays", 1, 1, chinese + chinese, 22.5, 22.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExcelWorkbook sheet;
    sheet.normal = {.wrapText = true, .size = 9, .leftEdge = true, .bottomEdge = true};
    sheet.SetColumnWidth(1, ExcelWorkbook::kStandardWidth * 4);
    if (c.lastColumn > c.column) sheet.Merge(2, c.column, c.lastColumn);
    sheet.SetValue(2, c.column, c.text);
    sheet.SetValue(2, c.column == 1 ? 2 : 1, "1");
    if (c.setHeight) sheet.SetRowHeight(2, 22.5);
    const double height = sheet.FittedRowHeight(2);
    EXPECT_GE(height, c.atLeast);
    EXPECT_LE(height, c.atMost);
    EXPECT_EQ(sheet.FittedRowHeight(1), one);  // nothing in the row above
  }
  // Without wrapping a text stays on one line.
  ExcelWorkbook plain;
  plain.SetValue(1, 1, chinese);
  EXPECT_EQ(plain.FittedRowHeight(1), one);
}

// The sheet of each kind a catalog row can name: its builder and the file it writes. Which
// report gets which kind is the row's; the choice of the windows follows it for every row.
TEST(SheetChoice, EveryReportOfTheTreeAndOfTheExtensionWindow) {
  struct KindCase {
    ReportSheet kind;
    SheetBuilder builder;
    const char* file;
  };
  const std::vector<KindCase> kinds = {
      {ReportSheet::Summary, ExportSummaryXls, "daytotal.xlsx"},
      {ReportSheet::Indicator, ExportIndicatorXls, "dayzbfx.xlsx"},
      {ReportSheet::List4, ExportListXls4, "dayexcel4.xlsx"},
      {ReportSheet::List5, ExportListXls5, "dayexcel5.xlsx"},
      {ReportSheet::List6, ExportListXls6, "dayexcel6.xlsx"},
      {ReportSheet::List8, ExportListXls8, "dayexcel8.xlsx"},
      {ReportSheet::ExtensionList4, ExportExtListXls4, "dayexcel41.xlsx"},
      {ReportSheet::ExtensionList5, ExportExtListXls5, "dayexcel51.xlsx"},
      {ReportSheet::None, nullptr, ""},
  };
  for (const KindCase& k : kinds) {
    EXPECT_EQ(SheetBuilderOf(k.kind), k.builder) << k.file;
    if (!k.builder) continue;
    EXPECT_EQ(SheetFileName(k.builder), k.file);
  }
  for (int i = 0; i < ReportNodeCount(); ++i) {
    const ReportNode& n = *ReportNodeAt(i);
    EXPECT_EQ(ReportSheetBuilder(i), SheetBuilderOf(n.sheet)) << "report " << i;
    EXPECT_EQ(ExtensionSheetBuilder(i), SheetBuilderOf(n.drillSheet)) << "extension of " << i;
  }
  for (int index : {-1, ReportNodeCount(), 100}) {
    EXPECT_EQ(ReportSheetBuilder(index), nullptr) << index;
    EXPECT_EQ(ExtensionSheetBuilder(index), nullptr) << index;
  }
}

// The sheet a report's node names writes exactly the report's list columns, and that of its
// extension reports exactly theirs.
TEST(SheetChoice, EverySheetFitsTheListOfItsReport) {
  for (int i = 0; i < ReportNodeCount(); ++i) {
    const ReportNode& n = *ReportNodeAt(i);
    if (n.category) continue;
    ASSERT_NE(ReportSheetBuilder(i), nullptr) << i << " " << n.text;
    EXPECT_EQ(SheetColumnCount(ReportSheetBuilder(i)), static_cast<int>(n.columns.size())) << i << " " << n.text;
    for (const ReportDrill& d : n.drills) {
      if (d.pathView) continue;
      ASSERT_NE(ExtensionSheetBuilder(i), nullptr) << i << " " << d.dimension;
      EXPECT_EQ(SheetColumnCount(ExtensionSheetBuilder(i)), static_cast<int>(d.columns.size())) << i << " " << d.dimension;
    }
  }
}

// --- The sheets as built --------------------------------------------------------------------

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path().toStdString() + "/Report/demo_Report";
    fs::create_directories(folder);
    excelFileName.clear();
  }
  void TearDown() override { QuitExcel(); }

  SheetSource Source(std::vector<std::string> columns, std::vector<ReportRow> rows) const {
    SheetSource s;
    s.title = "《地区浏览数分析》";
    s.siteName = " demo ";
    s.dateLine = "2026年11月";
    s.subject = "网页：/index.htm";
    s.columns = std::move(columns);
    s.rows = std::move(rows);
    s.reportFolder = folder;
    return s;
  }

  // Builds the sheet inside a session and returns it (valid until TearDown, as the source it
  // reads its list from).
  const ExcelWorkbook& Build(SheetBuilder builder, SheetSource source) {
    StartExcel();
    built = std::move(source);
    builder(*built);
    return *excelWorkbook;
  }

  static bool Merged(const ExcelWorkbook& book, int row, int last) {
    for (const auto& m : book.Merges())
      if (m.row == row && m.firstColumn == 1 && m.lastColumn == last) return true;
    return false;
  }

  QTemporaryDir dir;
  std::string folder;
  std::optional<SheetSource> built;
};

struct ListSheetCase {
  const char* name;
  SheetBuilder builder;
  int n;
  std::vector<double> widths;
  bool subject;
  std::string file;
};

void PrintTo(const ListSheetCase& c, std::ostream* os) { *os << c.name << " sheet into " << c.file; }

class ListSheetTest : public SheetTest, public ::testing::WithParamInterface<ListSheetCase> {};

TEST_P(ListSheetTest, FrameHeaderAndItemsInTheShownOrder) {
  const ListSheetCase& c = GetParam();
  // One column and one sub-item more than the sheet takes; rows as a re-sorted list shows them.
  std::vector<std::string> columns;
  for (int k = 0; k <= c.n; ++k) columns.push_back("列" + std::to_string(k));
  std::vector<ReportRow> rows;
  for (int rank : {3, 1, 2}) {
    ReportRow row{std::to_string(rank), {}};
    for (int k = 1; k <= c.n; ++k) row.subItems.push_back("r" + std::to_string(rank) + "c" + std::to_string(k));
    rows.push_back(row);
  }
  const ExcelWorkbook& book = Build(c.builder, Source(columns, rows));

  EXPECT_EQ(book.TextAt(1, 1), "《地区浏览数分析》");
  EXPECT_EQ(book.TextAt(2, 1), "网站： demo ");  // the name as shown, blanks kept
  EXPECT_EQ(book.TextAt(3, 1), "报表日期：2026年11月");
  const int header = c.subject ? 5 : 4;
  if (c.subject) {
    EXPECT_EQ(book.TextAt(4, 1), "网页：/index.htm");
    EXPECT_TRUE(book.EffectiveLook(4, 1).bold.value_or(false));
  }
  for (int r = 1; r < header; ++r) EXPECT_TRUE(Merged(book, r, c.n)) << "row " << r;
  for (int k = 1; k <= c.n; ++k) EXPECT_EQ(book.TextAt(header, k), "列" + std::to_string(k - 1));
  EXPECT_EQ(book.EffectiveLook(header, 1).fill, kHeaderGrey);
  EXPECT_EQ(book.EffectiveLook(header, 40).fill, kHeaderGrey);  // the whole worksheet row
  int r = header + 1;
  for (int rank : {3, 1, 2}) {
    EXPECT_EQ(book.TextAt(r, 1), std::to_string(rank));
    EXPECT_EQ(book.TextAt(r, c.n), "r" + std::to_string(rank) + "c" + std::to_string(c.n - 1));
    EXPECT_FALSE(book.HasCell(r, c.n + 1)) << "a column beyond the sheet's";
    ++r;
  }
  EXPECT_EQ(book.RowCount(), header + 3);
  for (int k = 1; k <= c.n; ++k)
    EXPECT_DOUBLE_EQ(book.ColumnWidth(k), ExcelWorkbook::kStandardWidth * c.widths[std::size_t(k - 1)]) << k;
  EXPECT_EQ(excelFileName, folder + "/" + c.file);
  EXPECT_TRUE(fs::exists(excelFileName));
  EXPECT_EQ(SheetFileName(c.builder), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Members, ListSheetTest,
    ::testing::Values(ListSheetCase{"four", ExportListXls4, 4, {1.5, 4, 2, 2}, false, "dayexcel4.xlsx"},
                      ListSheetCase{"five", ExportListXls5, 5, {1, 4, 4, 2, 2}, false, "dayexcel5.xlsx"},
                      ListSheetCase{"six", ExportListXls6, 6, {1, 4, 4, 4, 2, 2}, false, "dayexcel6.xlsx"},
                      ListSheetCase{"raw records", ExportListXls8, 8, {2, 2, 2, 2, 4, 4, 4, 4}, false,
                                    "dayexcel8.xlsx"},
                      ListSheetCase{"extension four", ExportExtListXls4, 4, {1, 4, 3, 2}, true, "dayexcel41.xlsx"},
                      ListSheetCase{"extension five", ExportExtListXls5, 5, {1, 4, 3, 2, 2}, true,
                                    "dayexcel51.xlsx"}),
    [](const auto& info) { return test::CaseName(info.param.name); });

std::vector<ReportRow> NumberedItems(int count, int subItems) {
  std::vector<ReportRow> rows;
  for (int i = 0; i < count; ++i) {
    ReportRow row{"item" + std::to_string(i), {}};
    for (int k = 0; k < subItems; ++k) row.subItems.push_back("v" + std::to_string(i) + "." + std::to_string(k));
    rows.push_back(row);
  }
  return rows;
}

TEST_F(SheetTest, SummaryTakesFixedItemsUnderFixedOrangeSections) {
  const ExcelWorkbook& book =
      Build(ExportSummaryXls, Source({"统计项目", "本日数据", "前日数据", "变化量", "变化率%"}, NumberedItems(25, 4)));
  EXPECT_EQ(book.TextAt(1, 1), "《概要分析报表》");
  EXPECT_EQ(book.TextAt(4, 2), "本日数据");
  EXPECT_EQ(book.RowCount(), 29);
  const std::vector<std::pair<int, const char*>> sections = {{5, "基本访问"}, {12, "最大访问时段"}, {17, "最大访问地区"}, {22, "技术统计"}};
  for (const auto& [row, text] : sections) {
    EXPECT_EQ(book.TextAt(row, 1), text);
    EXPECT_TRUE(Merged(book, row, 5)) << row;
    EXPECT_EQ(book.EffectiveLook(row, 20).fill, kSectionOrange) << row;
    EXPECT_EQ(book.EffectiveLook(row, 1).align, HAlign::Left) << row;
  }
  // Row to list item: 6..11 take 1..6, 13..16 take 8..11, 18..21 take 13..16, 23..29 take 18..24.
  const std::vector<std::pair<int, int>> map = {{6, 1}, {11, 6}, {13, 8}, {16, 11}, {18, 13}, {21, 16}, {23, 18}, {29, 24}};
  for (const auto& [row, item] : map) {
    EXPECT_EQ(book.TextAt(row, 1), "item" + std::to_string(item)) << row;
    EXPECT_EQ(book.TextAt(row, 2), "v" + std::to_string(item) + ".0") << row;
    EXPECT_EQ(book.TextAt(row, 5), "v" + std::to_string(item) + ".3") << row;
  }
  for (int r = 1; r <= 29; ++r)
    for (int item : {0, 7, 12, 17}) EXPECT_NE(book.TextAt(r, 1), "item" + std::to_string(item));
  EXPECT_EQ(book.EffectiveLook(6, 1).align, std::nullopt);
  for (int c = 2; c <= 5; ++c) EXPECT_EQ(book.EffectiveLook(6, c).align, HAlign::Right);
  EXPECT_EQ(book.EffectiveLook(4, 2).align, HAlign::Centre);  // the header over the column's alignment
  for (int c = 1; c <= 5; ++c) EXPECT_DOUBLE_EQ(book.ColumnWidth(c), 2 * ExcelWorkbook::kStandardWidth);
  EXPECT_EQ(excelFileName, folder + "/daytotal.xlsx");
}

TEST_F(SheetTest, IndicatorSectionsAfterTheFirstTakeTheListsCaptions) {
  std::vector<ReportRow> rows = NumberedItems(15, 2);
  rows[0].caption = "其它";
  rows[3].caption = "重度用户（改）";
  const ExcelWorkbook& book = Build(ExportIndicatorXls, Source({"统计项目", "统计说明", "统计数据"}, rows));
  EXPECT_EQ(book.TextAt(1, 1), "《指标分析报表》");
  EXPECT_EQ(book.RowCount(), 19);
  const std::vector<std::pair<int, std::string>> sections = {{5, "基本指标"}, {8, "重度用户（改）"}, {13, "item8"}, {17, "item12"}};
  for (const auto& [row, text] : sections) {
    EXPECT_EQ(book.TextAt(row, 1), text);
    EXPECT_EQ(book.TextAt(row, 2), "") << "a section item's sub-items stay out";
    EXPECT_EQ(book.EffectiveLook(row, 3).fill, kSectionOrange);
  }
  const std::vector<std::pair<int, int>> map = {{6, 1}, {7, 2}, {9, 4}, {12, 7}, {14, 9}, {16, 11}, {18, 13}, {19, 14}};
  for (const auto& [row, item] : map) {
    EXPECT_EQ(book.TextAt(row, 1), "item" + std::to_string(item));
    EXPECT_EQ(book.TextAt(row, 3), "v" + std::to_string(item) + ".1");
  }
  EXPECT_EQ(book.EffectiveLook(6, 2).align, HAlign::Left);
  EXPECT_EQ(book.EffectiveLook(6, 3).align, HAlign::Right);
  EXPECT_DOUBLE_EQ(book.ColumnWidth(2), 8 * ExcelWorkbook::kStandardWidth);
  EXPECT_EQ(excelFileName, folder + "/dayzbfx.xlsx");
}

TEST_F(SheetTest, ABuilderOutsideASessionRaises) {
  QuitExcel();
  EXPECT_THROW(ExportListXls4(Source({"a", "b", "c", "d"}, NumberedItems(1, 3))), ExcelError);
}

// --- The export sequence: outcomes and files ------------------------------------------------

struct FailureCase {
  const char* name;
  SheetBuilder builder;
  std::function<void(SheetSource&)> change;
  const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ExportSequenceTest : public SheetTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  SheetSource FourColumns() const { return Source({"排行", "地区", "浏览数", "占总浏览数%"}, NumberedItems(2, 3)); }
};

TEST_P(ExportSequenceTest, RefusesOrFailsWithoutOpeningOrReplacingAnything) {
  const FailureCase& c = GetParam();
  // An earlier export of every file this case could write.
  const SheetSource earlier = FourColumns();
  ASSERT_EQ(RunExcelExport(earlier, ExportListXls4).openPath, folder + "/dayexcel4.xlsx");
  const std::string before = Slurp(folder + "/dayexcel4.xlsx");
  SheetSource source = FourColumns();
  c.change(source);
  const ExcelExportOutcome outcome = RunExcelExport(source, c.builder);
  EXPECT_EQ(outcome.message, c.message);
  EXPECT_EQ(outcome.openPath, "");
  EXPECT_EQ(excelFileName, "");
  EXPECT_EQ(Slurp(folder + "/dayexcel4.xlsx"), before);
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_TRUE(entry.path().filename() == "dayexcel4.xlsx") << "left behind: " << entry.path();
  EXPECT_EQ(excelApp, nullptr) << "the session ends whatever happened";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ExportSequenceTest,
    ::testing::Values(
        FailureCase{"an empty list", ExportListXls4, [](SheetSource& s) { s.rows.clear(); }, kExcelNoData},
        FailureCase{"no sheet for the report", nullptr, [](SheetSource&) {}, kExcelNoData},
        FailureCase{"an item without its last sub-item", ExportListXls4,
                    [](SheetSource& s) { s.rows[1].subItems.pop_back(); }, kExcelFailed},
        FailureCase{"a list with fewer columns than the sheet", ExportListXls4,
                    [](SheetSource& s) { s.columns.pop_back(); }, kExcelFailed},
        FailureCase{"a summary of 24 items", ExportSummaryXls,
                    [](SheetSource& s) {
                      s.columns = {"a", "b", "c", "d", "e"};
                      s.rows = NumberedItems(24, 4);
                    },
                    kExcelFailed},
        FailureCase{"an indicator item without its value", ExportIndicatorXls,
                    [](SheetSource& s) {
                      s.rows = NumberedItems(15, 2);
                      s.rows[14].subItems.pop_back();
                    },
                    kExcelFailed},
        FailureCase{"a report folder that does not exist", ExportListXls4,
                    [](SheetSource& s) { s.reportFolder += "/missing"; }, kExcelFailed}),
    [](const auto& info) { return test::CaseName(info.param.name); });

TEST_F(SheetTest, ASecondExportReplacesTheFirst) {
  SheetSource first = Source({"排行", "地区", "浏览数", "占总浏览数%"}, NumberedItems(1, 3));
  ASSERT_EQ(RunExcelExport(first, ExportListXls4).openPath, folder + "/dayexcel4.xlsx");
  const std::string one = Slurp(folder + "/dayexcel4.xlsx");
  SheetSource second = first;
  second.rows = NumberedItems(3, 3);
  const ExcelExportOutcome outcome = RunExcelExport(second, ExportListXls4);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(outcome.openPath, folder + "/dayexcel4.xlsx");
  const std::string two = Slurp(folder + "/dayexcel4.xlsx");
  EXPECT_NE(one, two);
  EXPECT_EQ(two.substr(0, 2), "PK");  // an .xlsx is a zip package

}

}  // namespace
}  // namespace kovra
