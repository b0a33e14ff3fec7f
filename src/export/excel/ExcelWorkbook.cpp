#include "export/excel/ExcelWorkbook.h"

#include <xlsxwriter.h>

#include <algorithm>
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
  // The characters as (first byte, width), an explicit line end with the width -1.
  std::vector<std::pair<unsigned char, double>> characters;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // inside a character
    characters.push_back({c, c == '\n' ? -1.0 : CharacterUnits(c)});
  }
  int lines = 1;
  double used = 0;
  for (std::size_t i = 0; i < characters.size();) {
    if (characters[i].second < 0) {
      ++lines;
      used = 0;
      ++i;
      continue;
    }
    std::size_t end = i;
    double piece = 0;
    while (end < characters.size() && characters[end].second >= 0) {
      if (end > i && characters[end].first >= 0x80) break;
      piece += characters[end].second;
      if (BreaksAfter(characters[end++].first)) break;
    }
    if (used + piece <= lineUnits) {
      used += piece;
    } else if (piece <= lineUnits) {
      ++lines;
      used = piece;
    } else {
      for (std::size_t k = i; k < end; ++k) {
        if (used > 0 && used + characters[k].second > lineUnits) {
          ++lines;
          used = 0;
        }
        used += characters[k].second;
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

 private:
  using Key = std::tuple<int, bool, double, std::string, long, int>;
  lxw_workbook* book_;
  const NormalStyle& normal_;
  std::map<Key, lxw_format*> formats_;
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
  const std::string plain(text);
  const double value = std::strtod(plain.c_str(), nullptr);
  if (negative && value == 0) return std::nullopt;  // "-0" would show as "0"
  return CellNumberValue{value, int(fraction.size())};
}

std::string CellString(std::string_view text) {
  std::string utf8 = ShowDirectionMarks(IsValidUtf8(text) ? std::string(text) : ToUtf8Lenient(text));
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

double ExcelWorkbook::RowHeight(int row) const {
  if (auto it = rowHeights_.find(row); it != rowHeights_.end()) return it->second;
  double size = normal.size;
  if (auto it = rowLooks_.find(row); it != rowLooks_.end() && it->second.size) size = *it->second.size;
  for (auto it = cells_.lower_bound({row, 0}); it != cells_.end() && it->first.first == row; ++it)
    size = std::max(size, EffectiveLook(row, it->first.second).size.value_or(normal.size));
  return NaturalRowHeight(size);
}

void ExcelWorkbook::SetRowHeight(int row, double height) { rowHeights_[row] = height; }

double ExcelWorkbook::FittedRowHeight(int row) const {
  const double natural = RowHeight(row);
  if (rowHeights_.count(row) || !normal.wrapText) return natural;
  double fitted = natural;
  for (auto it = cells_.lower_bound({row, 0}); it != cells_.end() && it->first.first == row; ++it) {
    const int column = it->first.second;
    const std::string& text = it->second.text;
    if (text.empty() || CellNumber(text)) continue;  // a number is never wrapped
    int lastColumn = column;
    bool covered = false;
    for (const Range& m : merges_) {
      if (m.row != row || column < m.firstColumn || column > m.lastColumn) continue;
      covered = column != m.firstColumn;
      lastColumn = m.lastColumn;
    }
    if (covered) continue;
    double width = 0;
    for (int c = column; c <= lastColumn; ++c) width += ColumnWidth(c);
    const double size = EffectiveLook(row, column).size.value_or(normal.size);
    const int lines = WrappedLines(CellString(text), width * 11 / size);
    if (lines > 1) fitted = std::max(fitted, lines * size * kLineSpacing + kCellMargins);
  }
  return fitted;
}

double ExcelWorkbook::ColumnWidth(int column) const {
  auto it = columnWidths_.find(column);
  return it == columnWidths_.end() ? kStandardWidth : it->second;
}

void ExcelWorkbook::SetColumnWidth(int column, double width) { columnWidths_[column] = width; }

const ExcelWorkbook::Cell* ExcelWorkbook::CellAt(int row, int column) const {
  auto it = cells_.find({row, column});
  return it == cells_.end() ? nullptr : &it->second;
}

std::string ExcelWorkbook::TextAt(int row, int column) const {
  const Cell* cell = CellAt(row, column);
  return cell ? cell->text : std::string();
}

CellLook ExcelWorkbook::EffectiveLook(int row, int column) const { return EffectiveLook(row, column, CellAt(row, column)); }

CellLook ExcelWorkbook::EffectiveLook(int row, int column, const Cell* cell) const {
  CellLook look;
  if (auto it = columnLooks_.find(column); it != columnLooks_.end()) look = look.Under(it->second);
  if (auto it = rowLooks_.find(row); it != rowLooks_.end()) look = look.Under(it->second);
  if (cell)
    if (auto it = cellLooks_.find({row, column}); it != cellLooks_.end()) look = look.Under(it->second);
  return look;
}

int ExcelWorkbook::RowCount() const {
  int rows = 0;
  for (const auto& [at, cell] : cells_) rows = std::max(rows, at.first);
  for (const auto& [row, look] : rowLooks_) rows = std::max(rows, row);
  return rows;
}

bool ExcelWorkbook::SaveAs(const std::string& path) const {
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) return false;
  // workbook_close frees the book whatever happens; anything that failed before it is
  // remembered and the file counts as not written.
  bool ok = true;
  auto check = [&ok](lxw_error error) { ok = ok && error == LXW_NO_ERROR; };
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  ok = sheet != nullptr;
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
    // Each row's height is fitted once: the rows set or styled, and the rows whose wrapped
    // texts need more than the natural height.
    std::map<int, double> heights;
    for (const auto& [row, height] : rowHeights_) heights.emplace(row, FittedRowHeight(row));
    for (const auto& [row, look] : rowLooks_)
      if (!heights.count(row)) heights.emplace(row, FittedRowHeight(row));
    for (auto it = cells_.begin(); it != cells_.end(); it = cells_.lower_bound({it->first.first + 1, 0})) {
      const int row = it->first.first;
      if (heights.count(row)) continue;
      const double fitted = FittedRowHeight(row);
      if (fitted != RowHeight(row)) heights.emplace(row, fitted);
    }
    for (const auto& [r, height] : heights) {
      auto look = rowLooks_.find(r);
      check(worksheet_set_row(sheet, lxw_row_t(r - 1), height,
                              look == rowLooks_.end() ? nullptr : formats.Get(look->second)));
    }
    auto write = [&](int r, int c, const Cell& cell) {
      const CellLook look = EffectiveLook(r, c, &cell);
      if (cell.text.empty()) return check(worksheet_write_blank(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), formats.Get(look)));
      if (const auto number = CellNumber(cell.text))
        return check(worksheet_write_number(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), number->value,
                                            formats.Get(look, number->decimals)));
      check(worksheet_write_string(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), CellString(cell.text).c_str(),
                                   formats.Get(look)));
    };
    for (const Range& m : merges_) {
      check(worksheet_merge_range(sheet, lxw_row_t(m.row - 1), lxw_col_t(m.firstColumn - 1), lxw_row_t(m.row - 1),
                                  lxw_col_t(m.lastColumn - 1), "", formats.Get(EffectiveLook(m.row, m.firstColumn))));
    }
    // The covered cells of a merged range hold nothing of their own.
    std::set<std::pair<int, int>> covered;
    for (const Range& m : merges_)
      for (int c = m.firstColumn + 1; c <= m.lastColumn; ++c) covered.insert({m.row, c});
    for (const auto& [at, cell] : cells_)
      if (!covered.count(at)) write(at.first, at.second, cell);
  }
  const lxw_error closed = workbook_close(book);
  return ok && closed == LXW_NO_ERROR;
}

}  // namespace kovra
