#include "export/excel/ExcelWorkbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <tuple>

#include "platform/Text.h"

namespace kovra {

namespace {

// The height a spreadsheet gives a row whose largest font has the size: the standard
// 15 points up to 11-point text, in proportion above.
double NaturalRowHeight(double fontSize) { return std::max(15.0, fontSize * 1.3125); }

// A character's width in the units of a column's width (the width of a digit of the 11-point
// default font), at 11 points: a column and its text grow alike with the font a spreadsheet
// program substitutes. Each class is taken at the wider of Calibri and DejaVu Sans; any other
// ASCII letter or sign counts as a capital or a lower-case letter, anything else (Chinese) two.
struct CharacterClass {
  std::string_view characters;
  double units;
};
constexpr CharacterClass kCharacterClasses[] = {
    {" !'.,:;`ijlI", 0.65},
    {"()[]{}\"frt/-", 0.8},
    {"w%&=", 1.5},
    {"mMW@", 1.8},
};

// The width of each ASCII character, looked up once: a year's list fits millions of them.
struct AsciiUnits {
  double units[128];
  constexpr AsciiUnits() : units() {
    for (int c = 0; c < 128; ++c) {
      units[c] = c >= 'A' && c <= 'Z' ? 1.3 : 1.05;
      for (const CharacterClass& k : kCharacterClasses)
        if (k.characters.find(char(c)) != std::string_view::npos) {
          units[c] = k.units;
          break;
        }
    }
  }
};
constexpr AsciiUnits kAsciiUnits;

double CharacterUnits(unsigned char c) { return c >= 0x80 ? 2.0 : kAsciiUnits.units[c]; }

// Where a line may end: after a blank or "-", and on either side of a character outside ASCII.
bool BreaksAfter(unsigned char c) { return c == ' ' || c == '-' || c >= 0x80; }

// The lines a text takes when wrapped into lines of `lineUnits` (CharacterUnits): whole pieces
// between break places while they fit, a piece longer than a line cut at any character.
int WrappedLines(const std::string& utf8, double lineUnits) {
  // Most cells fit their line whole: one line, without the pieces below. The margin keeps
  // a text whose width comes near the line's to the count below, whatever its sums round to.
  double total = 0;
  bool fits = true;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;
    total += CharacterUnits(c);
    if (c == '\n' || total > lineUnits - 1e-6) {
      fits = false;
      break;
    }
  }
  if (fits) return 1;
  // Pieces between break places, each character counted by its first byte.
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  auto next = [&](std::size_t k) {
    for (++k; k < size && (bytes[k] & 0xC0) == 0x80;) ++k;
    return k;
  };
  int lines = 1;
  double used = 0;
  for (std::size_t i = size && (bytes[0] & 0xC0) == 0x80 ? next(0) : 0; i < size;) {
    if (bytes[i] == '\n') {
      ++lines;
      used = 0;
      i = next(i);
      continue;
    }
    std::size_t end = i;
    double piece = 0;
    while (end < size && bytes[end] != '\n') {
      if (end > i && bytes[end] >= 0x80) break;
      const unsigned char c = bytes[end];
      piece += CharacterUnits(c);
      end = next(end);
      if (BreaksAfter(c)) break;
    }
    if (used + piece <= lineUnits) {
      used += piece;
    } else if (piece <= lineUnits) {
      ++lines;
      used = piece;
    } else {
      for (std::size_t k = i; k < end; k = next(k)) {
        const double units = CharacterUnits(bytes[k]);
        if (used > 0 && used + units > lineUnits) {
          ++lines;
          used = 0;
        }
        used += units;
      }
    }
    i = end;
  }
  return lines;
}

// Points a wrapped line of the size takes, with room for the tall line gap of Chinese fonts,
// and the cell's margins above and below.
constexpr double kLineSpacing = 1.45;
constexpr double kCellMargins = 3;
template <typename T>
void Take(std::optional<T>& field, const std::optional<T>& over) {
  if (over) field = over;
}

uint8_t LxwAlign(HAlign align) {
  switch (align) {
    case HAlign::Left: return LXW_ALIGN_LEFT;
    case HAlign::Centre: return LXW_ALIGN_CENTER;
    case HAlign::Right: return LXW_ALIGN_RIGHT;
    case HAlign::General: break;
  }
  return LXW_ALIGN_NONE;
}

// Formats of one file, one per distinct look and number format.
class FormatCache {
 public:
  FormatCache(lxw_workbook* book, const NormalStyle& normal) : book_(book), normal_(normal) {}

  lxw_format* Get(const CellLook& look, int decimals = -1) {
    // A list asks for the same few looks row after row: those are found without a key.
    for (const Recent& r : recent_)
      if (r.decimals == decimals && r.look == look) return r.format;
    lxw_format* f = Find(look, decimals);
    if (recent_.size() < 16) recent_.push_back({look, decimals, f});
    return f;
  }

 private:
  lxw_format* Find(const CellLook& look, int decimals) {
    Key key{look.align ? int(*look.align) : -1, look.bold.value_or(false), look.size.value_or(normal_.size),
            look.font.value_or(""), look.fill ? long(*look.fill) : -1L, decimals};
    if (auto it = formats_.find(key); it != formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(book_);
    if (normal_.wrapText) format_set_text_wrap(f);
    if (normal_.leftEdge) {
      format_set_left(f, LXW_BORDER_THIN);
      format_set_left_color(f, LXW_COLOR_BLACK);
    }
    if (normal_.bottomEdge) format_set_bottom(f, LXW_BORDER_THIN);
    format_set_font_size(f, look.size.value_or(normal_.size));
    if (look.font) format_set_font_name(f, look.font->c_str());
    if (look.bold.value_or(false)) format_set_bold(f);
    if (look.align && *look.align != HAlign::General) format_set_align(f, LxwAlign(*look.align));
    if (look.fill) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, *look.fill);
    }
    if (decimals == 0) format_set_num_format(f, "0");
    if (decimals > 0) format_set_num_format(f, ("0." + std::string(decimals, '0')).c_str());
    formats_.emplace(std::move(key), f);
    return f;
  }

  using Key = std::tuple<int, bool, double, std::string, long, int>;
  struct Recent {
    CellLook look;
    int decimals;
    lxw_format* format;
  };
  lxw_workbook* book_;
  const NormalStyle& normal_;
  std::map<Key, lxw_format*> formats_;
  std::vector<Recent> recent_;
};

}  // namespace

CellLook CellLook::Under(const CellLook& over) const {
  CellLook result = *this;
  Take(result.align, over.align);
  Take(result.bold, over.bold);
  Take(result.size, over.size);
  Take(result.font, over.font);
  Take(result.fill, over.fill);
  return result;
}

std::optional<CellNumberValue> CellNumber(std::string_view text) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  const std::size_t point = digits.find('.');
  const std::string_view whole = digits.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  auto allDigits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!allDigits(whole) || (point != std::string_view::npos && !allDigits(fraction))) return std::nullopt;
  if (whole.size() > 1 && whole.front() == '0') return std::nullopt;  // "007" is a code, not seven
  if (whole.size() + fraction.size() > 15) return std::nullopt;      // beyond a double's exact digits
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (negative && value == 0) return std::nullopt;  // "-0" would show as "0"
  return CellNumberValue{value, int(fraction.size())};
}

std::string CellString(std::string_view text) {
  std::string utf8 = IsValidUtf8(text) ? std::string(text) : ToUtf8Lenient(text);
  // Every direction mark begins with the byte E2 or D8; most texts have neither.
  if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return c == '\xE2' || c == '\xD8'; }))
    utf8 = ShowDirectionMarks(utf8);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (++characters > kCellCharacters) {
      utf8.resize(i);
      break;
    }
  }
  return utf8;
}

void ExcelWorkbook::Merge(int row, int firstColumn, int lastColumn) {
  merges_.push_back({row, firstColumn, lastColumn});
}

void ExcelWorkbook::SetValue(int row, int column, std::string text) { cells_[{row, column}].text = std::move(text); }

void ExcelWorkbook::SetList(int firstRow, std::size_t items, int columns, ListText text) {
  list_ = {firstRow, items, columns, std::move(text)};
}

CellLook& ExcelWorkbook::LookOf(int row, int column) {
  cells_[{row, column}];
  return cellLooks_[{row, column}];
}

void ExcelWorkbook::SetRangeLook(int row, int firstColumn, int lastColumn, const CellLook& patch) {
  for (int c = firstColumn; c <= lastColumn; ++c) {
    CellLook& look = LookOf(row, c);
    look = look.Under(patch);
  }
}

CellLook& ExcelWorkbook::RowLook(int row) { return rowLooks_[row]; }
CellLook& ExcelWorkbook::ColumnLook(int column) { return columnLooks_[column]; }

void ExcelWorkbook::GatherRow(int row, std::vector<RowCell>& cells) const {
  std::size_t n = 0;
  auto add = [&](int column, const std::string& text, const CellLook* own) {
    if (n == cells.size()) cells.emplace_back();
    RowCell& cell = cells[n++];
    cell.column = column;
    cell.text = &text;
    cell.look = EffectiveLook(row, column, own);
    cell.number = text.empty() ? std::nullopt : CellNumber(text);
    if (text.empty() || cell.number)
      cell.shown.clear();
    else
      cell.shown = CellString(text);
  };
  if (InList(row)) {
    const std::size_t item = std::size_t(row - list_.firstRow);
    for (int c = 1; c <= list_.columns; ++c) add(c, list_.text(item, c), nullptr);
  } else {
    for (auto it = cells_.lower_bound({row, 0}); it != cells_.end() && it->first.first == row; ++it)
      add(it->first.second, it->second.text, OwnLook(row, it->first.second));
  }
  cells.resize(n);
}

const CellLook* ExcelWorkbook::OwnLook(int row, int column) const {
  auto it = cellLooks_.find({row, column});
  return it == cellLooks_.end() ? nullptr : &it->second;
}

double ExcelWorkbook::NaturalHeight(int row, const std::vector<RowCell>& cells) const {
  if (auto it = rowHeights_.find(row); it != rowHeights_.end()) return it->second;
  double size = normal.size;
  if (auto it = rowLooks_.find(row); it != rowLooks_.end() && it->second.size) size = *it->second.size;
  for (const RowCell& cell : cells) size = std::max(size, cell.look.size.value_or(normal.size));
  return NaturalRowHeight(size);
}

double ExcelWorkbook::FittedHeight(int row, const std::vector<RowCell>& cells, double natural) const {
  if (rowHeights_.count(row) || !normal.wrapText) return natural;
  double fitted = natural;
  for (const RowCell& cell : cells) {
    if (cell.shown.empty()) continue;  // nothing to wrap, or a number, which is never wrapped
    int lastColumn = cell.column;
    bool covered = false;
    for (const Range& m : merges_) {
      if (m.row != row || cell.column < m.firstColumn || cell.column > m.lastColumn) continue;
      covered = cell.column != m.firstColumn;
      lastColumn = m.lastColumn;
    }
    if (covered) continue;
    double width = 0;
    for (int c = cell.column; c <= lastColumn; ++c) width += ColumnWidth(c);
    const double size = cell.look.size.value_or(normal.size);
    const int lines = WrappedLines(cell.shown, width * 11 / size);
    if (lines > 1) fitted = std::max(fitted, lines * size * kLineSpacing + kCellMargins);
  }
  return fitted;
}

double ExcelWorkbook::RowHeight(int row) const {
  std::vector<RowCell> cells;
  GatherRow(row, cells);
  return NaturalHeight(row, cells);
}

void ExcelWorkbook::SetRowHeight(int row, double height) { rowHeights_[row] = height; }

double ExcelWorkbook::FittedRowHeight(int row) const {
  std::vector<RowCell> cells;
  GatherRow(row, cells);
  return FittedHeight(row, cells, NaturalHeight(row, cells));
}

double ExcelWorkbook::ColumnWidth(int column) const {
  auto it = columnWidths_.find(column);
  return it == columnWidths_.end() ? kStandardWidth : it->second;
}

void ExcelWorkbook::SetColumnWidth(int column, double width) { columnWidths_[column] = width; }

bool ExcelWorkbook::HasCell(int row, int column) const {
  if (InList(row)) return column >= 1 && column <= list_.columns;
  return cells_.count({row, column}) > 0;
}

std::string ExcelWorkbook::TextAt(int row, int column) const {
  if (InList(row)) return column >= 1 && column <= list_.columns ? list_.text(std::size_t(row - list_.firstRow), column) : "";
  auto it = cells_.find({row, column});
  return it == cells_.end() ? std::string() : it->second.text;
}

CellLook ExcelWorkbook::EffectiveLook(int row, int column) const {
  return EffectiveLook(row, column, InList(row) ? nullptr : OwnLook(row, column));
}

CellLook ExcelWorkbook::EffectiveLook(int row, int column, const CellLook* own) const {
  CellLook look;
  if (auto it = columnLooks_.find(column); it != columnLooks_.end()) look = look.Under(it->second);
  if (auto it = rowLooks_.find(row); it != rowLooks_.end()) look = look.Under(it->second);
  if (own) look = look.Under(*own);
  return look;
}

int ExcelWorkbook::RowCount() const {
  int rows = list_.items ? list_.firstRow + int(list_.items) - 1 : 0;
  for (const auto& [at, cell] : cells_) rows = std::max(rows, at.first);
  for (const auto& [row, look] : rowLooks_) rows = std::max(rows, row);
  return rows;
}

bool ExcelWorkbook::SaveAs(const std::string& path) const {
  // Constant memory: each row goes to a work file once the next begins, strings written in
  // place; a row can no longer change once a later one was started, so rows go top to bottom.
  const std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = folder.data();
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  if (!book) return false;
  // workbook_close frees the book whatever happens; anything that failed before it is
  // remembered and the file counts as not written.
  bool ok = true;
  auto check = [&ok](lxw_error error) { ok = ok && error == LXW_NO_ERROR; };
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  ok = sheet != nullptr;
  // The rows' work file in large blocks: a year's list is a hundred megabytes of XML, and a
  // system call each 4 KiB costs a tenth of the time on a virtual machine.
  std::vector<char> rowBuffer(ok && sheet->optimize_tmpfile ? std::size_t(1) << 20 : 0);
  if (!rowBuffer.empty()) std::setvbuf(sheet->optimize_tmpfile, rowBuffer.data(), _IOFBF, rowBuffer.size());
  if (ok) {
    FormatCache formats(book, normal);
    int lastColumn = 0;
    for (const auto& [column, width] : columnWidths_) lastColumn = std::max(lastColumn, column);
    for (const auto& [column, look] : columnLooks_) lastColumn = std::max(lastColumn, column);
    for (int c = 1; c <= lastColumn; ++c) {
      auto look = columnLooks_.find(c);
      check(worksheet_set_column(sheet, lxw_col_t(c - 1), lxw_col_t(c - 1), ColumnWidth(c),
                                 look == columnLooks_.end() ? nullptr : formats.Get(look->second)));
    }
    // The rows written one by one, then the list's, each once and in order.
    std::set<int> rows;
    for (const auto& [at, cell] : cells_) rows.insert(at.first);
    for (const auto& [row, look] : rowLooks_) rows.insert(row);
    for (const auto& [row, height] : rowHeights_) rows.insert(row);
    for (const Range& m : merges_) rows.insert(m.row);
    std::vector<RowCell> cells;
    auto writeRow = [&](int r) {
      GatherRow(r, cells);
      // A row set or styled gets its height; another only when its wrapped texts need more.
      const double natural = NaturalHeight(r, cells);
      const double fitted = FittedHeight(r, cells, natural);
      auto look = rowLooks_.find(r);
      if (rowHeights_.count(r) || look != rowLooks_.end() || fitted != natural)
        check(worksheet_set_row(sheet, lxw_row_t(r - 1), fitted,
                                look == rowLooks_.end() ? nullptr : formats.Get(look->second)));
      for (const Range& m : merges_)
        if (m.row == r)
          check(worksheet_merge_range(sheet, lxw_row_t(r - 1), lxw_col_t(m.firstColumn - 1), lxw_row_t(r - 1),
                                      lxw_col_t(m.lastColumn - 1), "", formats.Get(EffectiveLook(r, m.firstColumn))));
      for (const RowCell& cell : cells) {
        // The covered cells of a merged range hold nothing of their own.
        if (std::any_of(merges_.begin(), merges_.end(), [&](const Range& m) {
              return m.row == r && cell.column > m.firstColumn && cell.column <= m.lastColumn;
            }))
          continue;
        const lxw_row_t row = lxw_row_t(r - 1);
        const lxw_col_t col = lxw_col_t(cell.column - 1);
        if (cell.text->empty())
          check(worksheet_write_blank(sheet, row, col, formats.Get(cell.look)));
        else if (cell.number)
          check(worksheet_write_number(sheet, row, col, cell.number->value, formats.Get(cell.look, cell.number->decimals)));
        else
          check(worksheet_write_string(sheet, row, col, cell.shown.c_str(), formats.Get(cell.look)));
      }
    };
    auto row = rows.begin();
    for (; row != rows.end() && *row < list_.firstRow; ++row) writeRow(*row);
    for (std::size_t i = 0; i < list_.items; ++i) writeRow(list_.firstRow + int(i));
    for (; row != rows.end(); ++row)
      if (!InList(*row)) writeRow(*row);
  }
  const lxw_error closed = workbook_close(book);
  return ok && closed == LXW_NO_ERROR;
}

}  // namespace kovra
