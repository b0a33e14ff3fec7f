#pragma once
// One worksheet held in memory and written as an .xlsx file with libxlsxwriter. It stands
// where the old program drove a spreadsheet program by automation: the sheet builders call
// the same kind of operations (merge a range, write a cell, read a row's height and write it
// back multiplied, fill a whole row) by 1-based rows and columns, and nothing touches the
// disk until SaveAs. Looks combine as in a spreadsheet: the "Normal" style under a column's
// format, under a row's, under the cell's own. A list's rows are not copied in: the sheet
// reads them from the caller's list (SetList), and SaveAs streams every row top to bottom.
#include <cstddef>
#include <cstdint>
#include <functional>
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

  struct Range {
    int row, firstColumn, lastColumn;
  };
  // The text of a list's cell: column 1 is the item's caption, the others its sub-items.
  using ListText = std::function<const std::string&(std::size_t item, int column)>;

  NormalStyle normal;

  // Merges the columns of one row; the text of the merged row lives in its first cell.
  void Merge(int row, int firstColumn, int lastColumn);
  void SetValue(int row, int column, std::string text);
  // The rows firstRow.. of a list of `items` rows of `columns` cells, below every cell written
  // one by one; the texts are read through `text` when the sheet is read or saved, so the list
  // must outlive the workbook. The cells have no look of their own.
  void SetList(int firstRow, std::size_t items, int columns, ListText text);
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
  bool HasCell(int row, int column) const;
  std::string TextAt(int row, int column) const;
  const std::vector<Range>& Merges() const { return merges_; }
  // The look a cell ends with: normal style, column, row, cell.
  CellLook EffectiveLook(int row, int column) const;
  int RowCount() const;

  // Writes the sheet as an .xlsx file at the path (any existing file is overwritten), a row
  // at a time from the top, so that a long list costs no more memory than its longest row;
  // the library's work files lie in the path's folder, unlinked as soon as they are made.
  // False when the library refuses or the file cannot be written.
  bool SaveAs(const std::string& path) const;

 private:
  struct Cell {
    std::string text;
  };
  struct List {
    int firstRow = 0;
    std::size_t items = 0;
    int columns = 0;
    ListText text;
  };
  // A cell as SaveAs writes it and as its row's height is reckoned from.
  struct RowCell {
    int column = 0;
    const std::string* text = nullptr;
    CellLook look;  // EffectiveLook
    std::optional<CellNumberValue> number;
    std::string shown;  // CellString of a text; "" for a number or an empty cell
  };
  // The row's cells, left to right (the vector is reused from row to row).
  void GatherRow(int row, std::vector<RowCell>& cells) const;
  double NaturalHeight(int row, const std::vector<RowCell>& cells) const;
  double FittedHeight(int row, const std::vector<RowCell>& cells, double natural) const;
  const CellLook* OwnLook(int row, int column) const;
  bool InList(int row) const { return row >= list_.firstRow && std::size_t(row - list_.firstRow) < list_.items; }
  CellLook EffectiveLook(int row, int column, const CellLook* own) const;

  std::map<std::pair<int, int>, Cell> cells_;
  List list_;
  std::map<std::pair<int, int>, CellLook> cellLooks_;
  std::vector<Range> merges_;
  std::map<int, CellLook> rowLooks_, columnLooks_;
  std::map<int, double> rowHeights_, columnWidths_;
};

}  // namespace kovra
