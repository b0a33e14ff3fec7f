#pragma once
// One worksheet held in memory and written as an .xlsx file with libxlsxwriter. It stands
// where the old program drove a spreadsheet program by automation: the sheet builders call
// the same kind of operations (merge a range, write a cell, read a row's height and write it
// back multiplied, fill a whole row) by 1-based rows and columns, and nothing touches the
// disk until SaveAs. Looks combine as in a spreadsheet: the "Normal" style under a column's
// format, under a row's, under the cell's own.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra {

// Horizontal alignment by the spreadsheet's numbers: 2 left, 3 centred, 4 right.
enum class HAlign : int { General = 0, Left = 2, Centre = 3, Right = 4 };

// Colours as red, green and blue bytes (0xRRGGBB).
inline constexpr std::uint32_t kHeaderGrey = 0xC0C0C0;
inline constexpr std::uint32_t kSectionOrange = 0xFFC000;

// Formatting a cell, row or column sets; an unset field leaves what lies beneath.
struct CellLook {
  std::optional<HAlign> align;
  std::optional<bool> bold;
  std::optional<double> size;
  std::optional<std::string> font;
  std::optional<std::uint32_t> fill;

  // This look with the set fields of `over` on top.
  CellLook Under(const CellLook& over) const;
  bool operator==(const CellLook&) const = default;
};

// The workbook's "Normal" style: what every written cell starts from.
struct NormalStyle {
  bool wrapText = false;
  double size = 11;
  bool leftEdge = false;    // thin black line on the left
  bool bottomEdge = false;  // thin line at the bottom
};

// A list text that goes into a cell as a number: a plain decimal ("12", "-3", "0.50") with no
// leading zero and at most 15 digits, so that its value and the text shown agree. Times,
// addresses, texts with "%" or ":" and "007" stay texts.
struct CellNumberValue {
  double value = 0;
  int decimals = 0;  // digits after the point, kept by the cell's number format
};
std::optional<CellNumberValue> CellNumber(std::string_view text);

// A text as a cell can hold it: bytes that are not UTF-8 read as GB18030, the direction marks of
// a log's text shown, and cut after the 32767 characters a cell takes, so that one long address
// does not cost the whole workbook.
inline constexpr std::size_t kCellCharacters = 32767;
std::string CellString(std::string_view text);

class ExcelWorkbook {
 public:
  static constexpr double kStandardWidth = 8.43;  // a new sheet's column width

  // A cell's text; its own look, when it has one, is kept beside (most cells of a list have none).
  struct Cell {
    std::string text;
  };
  struct Range {
    int row, firstColumn, lastColumn;
  };

  NormalStyle normal;

  // Merges the columns of one row; the text of the merged row lives in its first cell.
  void Merge(int row, int firstColumn, int lastColumn);
  void SetValue(int row, int column, std::string text);
  // The cell's own look, created on first use.
  CellLook& LookOf(int row, int column);
  // Every cell of the range gets the fields of the patch.
  void SetRangeLook(int row, int firstColumn, int lastColumn, const CellLook& patch);
  // The look of the whole worksheet row or column, also beyond the written cells.
  CellLook& RowLook(int row);
  CellLook& ColumnLook(int column);

  // Heights in points: a row not set has the height its largest font gives it.
  double RowHeight(int row) const;
  void SetRowHeight(int row, double height);
  // The height SaveAs writes: a height set, else, with wrapped text, room for the lines the
  // row's longest text needs in its column (or merged columns) at its font size; a row whose
  // texts fit on one line keeps RowHeight.
  double FittedRowHeight(int row) const;
  // Widths in characters: a column not set has the standard width.
  double ColumnWidth(int column) const;
  void SetColumnWidth(int column, double width);

  // What was written, for the checks of the tests and for SaveAs.
  const Cell* CellAt(int row, int column) const;
  std::string TextAt(int row, int column) const;
  const std::vector<Range>& Merges() const { return merges_; }
  // The look a cell ends with: normal style, column, row, cell.
  CellLook EffectiveLook(int row, int column) const;
  int RowCount() const;

  // Writes the sheet as an .xlsx file at the path (any existing file is overwritten);
  // false when the library refuses or the file cannot be written.
  bool SaveAs(const std::string& path) const;

 private:
  CellLook EffectiveLook(int row, int column, const Cell* cell) const;

  std::map<std::pair<int, int>, Cell> cells_;
  std::map<std::pair<int, int>, CellLook> cellLooks_;
  std::vector<Range> merges_;
  std::map<int, CellLook> rowLooks_, columnLooks_;
  std::map<int, double> rowHeights_, columnWidths_;
};

}  // namespace kovra
