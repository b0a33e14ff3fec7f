#include "export/excel/ExcelSheets.h"

#include <algorithm>
#include <utility>

#include "export/excel/ExcelExport.h"
#include "reports/ReportFiles.h"
#include "reports/extension/ExtensionPage.h"

namespace kovra {

namespace {

enum class SheetBody { List, Fixed };

// A run of fixed rows: one orange section row (a fixed text, or the caption of a list item),
// then the list items first..last as data rows.
struct FixedBlock {
  const char* section;  // nullptr: the caption of sectionItem
  int sectionItem;
  int firstItem, lastItem;
};

struct SheetKind {
  SheetBuilder builder;
  int columns;                      // N
  const char* title;                // nullptr: the window's title
  std::vector<double> widths;       // factor per column from A; 1 keeps the standard width
  std::vector<HAlign> columnAlign;  // per column from A; General leaves it
  bool subjectRow;                  // the extension window's subject above the header
  const char* fileName;
  SheetBody body;
  int fixedItems;  // the list items a fixed body needs
  std::vector<FixedBlock> blocks;
};

constexpr HAlign G = HAlign::General, L = HAlign::Left, R = HAlign::Right;

const std::vector<SheetKind>& SheetKinds() {
  static const std::vector<SheetKind> kinds = {
      {ExportSummaryXls, 5, "《概要分析报表》", {2, 2, 2, 2, 2}, {G, R, R, R, R}, false, "daytotal.xlsx",
       SheetBody::Fixed, 25,
       {{"基本访问", -1, 1, 6}, {"最大访问时段", -1, 8, 11}, {"最大访问地区", -1, 13, 16}, {"技术统计", -1, 18, 24}}},
      {ExportIndicatorXls, 3, "《指标分析报表》", {3, 8, 2}, {G, L, R}, false, "dayzbfx.xlsx", SheetBody::Fixed, 15,
       {{"基本指标", -1, 1, 2}, {nullptr, 3, 4, 7}, {nullptr, 8, 9, 11}, {nullptr, 12, 13, 14}}},
      {ExportListXls4, 4, nullptr, {1.5, 4, 2, 2}, {}, false, "dayexcel4.xlsx", SheetBody::List, 0, {}},
      {ExportListXls5, 5, nullptr, {1, 4, 4, 2, 2}, {}, false, "dayexcel5.xlsx", SheetBody::List, 0, {}},
      {ExportListXls6, 6, nullptr, {1, 4, 4, 4, 2, 2}, {}, false, "dayexcel6.xlsx", SheetBody::List, 0, {}},
      {ExportListXls8, 8, nullptr, {2, 2, 2, 2, 4, 4, 4, 4}, {}, false, "dayexcel8.xlsx", SheetBody::List, 0, {}},
      {ExportExtListXls4, 4, nullptr, {1, 4, 3, 2}, {}, true, "dayexcel41.xlsx", SheetBody::List, 0, {}},
      {ExportExtListXls5, 5, nullptr, {1, 4, 3, 2, 2}, {}, true, "dayexcel51.xlsx", SheetBody::List, 0, {}},
  };
  return kinds;
}

const SheetKind* KindOf(SheetBuilder builder) {
  for (const SheetKind& kind : SheetKinds())
    if (kind.builder == builder) return &kind;
  return nullptr;
}

// A merged frame row across columns 1..n with its text, font "宋体", and its height × 1.5
// taken once the font is set.
void FrameRow(ExcelWorkbook& sheet, int row, int n, const std::string& text, HAlign align, bool bold, double size) {
  sheet.Merge(row, 1, n);
  sheet.SetValue(row, 1, text);
  CellLook look;
  look.align = align;
  look.bold = bold;
  look.size = size;
  look.font = "宋体";
  sheet.SetRangeLook(row, 1, n, look);
  sheet.SetRowHeight(row, sheet.RowHeight(row) * 1.5);
}

// An item that lacks one of the sub-items 0..n-2 the sheet's columns 2..n take.
void CheckSubItems(int n, const ReportRow& item, std::size_t index) {
  if (item.subItems.size() < std::size_t(n - 1))
    throw ExcelError("list item " + std::to_string(index) + " has " + std::to_string(item.subItems.size()) +
                     " sub-items, the sheet needs " + std::to_string(n - 1));
}

// Caption and sub-items 0..n-2 of the item in columns 1..n.
void DataRow(ExcelWorkbook& sheet, int row, int n, const ReportRow& item, std::size_t index) {
  CheckSubItems(n, item, index);
  sheet.SetValue(row, 1, item.caption);
  for (int k = 0; k < n - 1; ++k) sheet.SetValue(row, k + 2, item.subItems[std::size_t(k)]);
}

void SectionRow(ExcelWorkbook& sheet, int row, int n, const std::string& text) {
  sheet.Merge(row, 1, n);
  CellLook left;
  left.align = HAlign::Left;
  sheet.SetRangeLook(row, 1, n, left);
  sheet.SetValue(row, 1, text);
  sheet.RowLook(row).fill = kSectionOrange;
}

void BuildSheet(SheetBuilder builder, const SheetSource& source) {
  const SheetKind& kind = *KindOf(builder);
  const int n = kind.columns;
  if (!excelApp) throw ExcelError("the export's session is not started");
  // F1, F2: a new workbook with one worksheet.
  excelApp->workbooks.push_back(std::make_unique<ExcelWorkbook>());
  excelWorkbook = excelApp->workbooks.back().get();
  ExcelWorkbook& sheet = *excelWorkbook;
  // F3: the "Normal" style.
  sheet.normal = {.wrapText = true, .size = 9, .leftEdge = true, .bottomEdge = true};
  // F4 to F7: title, site, date and the extension window's subject.
  int row = 1;
  FrameRow(sheet, row++, n, kind.title ? kind.title : source.title, HAlign::Centre, true, 16);
  FrameRow(sheet, row++, n, "网站：" + source.siteName, HAlign::Left, false, 10);
  FrameRow(sheet, row++, n, "报表日期：" + source.dateLine, HAlign::Right, false, 10);
  if (kind.subjectRow) FrameRow(sheet, row++, n, source.subject, HAlign::Left, true, 10);
  // F8: widths as multiples of the new sheet's, then the column alignments.
  for (std::size_t c = 0; c < kind.widths.size(); ++c)
    if (kind.widths[c] != 1) sheet.SetColumnWidth(int(c) + 1, sheet.ColumnWidth(int(c) + 1) * kind.widths[c]);
  for (std::size_t c = 0; c < kind.columnAlign.size(); ++c)
    if (kind.columnAlign[c] != HAlign::General) sheet.ColumnLook(int(c) + 1).align = kind.columnAlign[c];
  // F9: the header row; its font size and grey fill cover the whole worksheet row.
  if (source.columns.size() < std::size_t(n))
    throw ExcelError("the list has " + std::to_string(source.columns.size()) + " columns, the sheet needs " +
                     std::to_string(n));
  const int header = row++;
  for (int k = 1; k <= n; ++k) sheet.SetValue(header, k, source.columns[std::size_t(k - 1)]);
  CellLook centred;
  centred.align = HAlign::Centre;
  sheet.SetRangeLook(header, 1, n, centred);
  sheet.SetRowHeight(header, sheet.RowHeight(header) * 1.5);
  sheet.RowLook(header).size = 10;
  sheet.RowLook(header).fill = kHeaderGrey;
  // F10: the body.
  if (kind.body == SheetBody::List) {
    // The list is read where it lies when the sheet is saved: a year's list is not copied.
    const std::vector<ReportRow>& items = source.rows;
    for (std::size_t i = 0; i < items.size(); ++i) CheckSubItems(n, items[i], i);
    sheet.SetList(row, items.size(), n, [&items](std::size_t i, int column) -> const std::string& {
      return column == 1 ? items[i].caption : items[i].subItems[std::size_t(column - 2)];
    });
  } else {
    if (source.rows.size() < std::size_t(kind.fixedItems))
      throw ExcelError("the list has " + std::to_string(source.rows.size()) + " items, the sheet reads " +
                       std::to_string(kind.fixedItems));
    for (const FixedBlock& block : kind.blocks) {
      SectionRow(sheet, row++, n, block.section ? block.section : source.rows[std::size_t(block.sectionItem)].caption);
      for (int i = block.firstItem; i <= block.lastItem; ++i)
        DataRow(sheet, row++, n, source.rows[std::size_t(i)], std::size_t(i));
    }
  }
  // F11, F12: the path in the report folder, written beside it and renamed over it, so a
  // failed save keeps the previous workbook of that name.
  if (source.reportFolder.empty()) throw ExcelError("no report folder");
  const std::string path = source.reportFolder + "/" + kind.fileName;
  if (!ReplaceFileWith(path, [&sheet](const std::string& work) { return sheet.SaveAs(work); }))
    throw ExcelError("cannot write " + path);
  excelFileName = path;
}

}  // namespace

SheetSource SheetSourceOf(const ShownReport& shown) {
  SheetSource source;
  source.title = shown.title;
  source.siteName = shown.siteName;
  source.dateLine = shown.dateLine;
  source.columns = shown.columns;
  source.rows = shown.rows;
  source.reportFolder = shown.reportFolder;
  return source;
}

SheetSource SheetSourceOf(ShownReport&& shown) {
  std::vector<ReportRow> rows = std::move(shown.rows);
  SheetSource source = SheetSourceOf(shown);
  source.rows = std::move(rows);
  return source;
}

SheetSource SheetSourceOf(const ShownExtension& shown, const std::string& reportFolder) {
  SheetSource source;
  source.title = shown.title;
  source.siteName = shown.siteName;
  source.dateLine = shown.dateLine;
  source.subject = shown.subject;
  source.columns = shown.columns;
  source.rows = shown.rows;
  source.reportFolder = reportFolder;
  return source;
}

void ExportSummaryXls(const SheetSource& source) { BuildSheet(ExportSummaryXls, source); }
void ExportIndicatorXls(const SheetSource& source) { BuildSheet(ExportIndicatorXls, source); }
void ExportListXls4(const SheetSource& source) { BuildSheet(ExportListXls4, source); }
void ExportListXls5(const SheetSource& source) { BuildSheet(ExportListXls5, source); }
void ExportListXls6(const SheetSource& source) { BuildSheet(ExportListXls6, source); }
void ExportListXls8(const SheetSource& source) { BuildSheet(ExportListXls8, source); }
void ExportExtListXls4(const SheetSource& source) { BuildSheet(ExportExtListXls4, source); }
void ExportExtListXls5(const SheetSource& source) { BuildSheet(ExportExtListXls5, source); }

std::string SheetFileName(SheetBuilder builder) {
  const SheetKind* kind = KindOf(builder);
  return kind ? kind->fileName : "";
}

int SheetColumnCount(SheetBuilder builder) {
  const SheetKind* kind = KindOf(builder);
  return kind ? kind->columns : 0;
}

}  // namespace kovra
