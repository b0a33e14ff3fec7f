#include "reports/ListSorting.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "platform/Text.h"

namespace kovra {
namespace {

// Per report, one letter per list column: 'n' compares as a number, 't' as text. Ranks,
// counts, bytes and percentages are numbers; names, addresses, dates, hour ranges and every
// duration written as hours, minutes and seconds are text.
struct ColumnKinds {
  int index;
  const char* kinds;
};
constexpr ColumnKinds kColumnKinds[] = {
    {3, "ntnntn"},  {4, "tttttttt"}, {5, "nttnn"},  {6, "nttnn"},   {8, "ntnn"},   {9, "ntnn"},   {11, "ntnn"},
    {12, "ntnn"},   {14, "ntnn"},    {15, "ntnn"},  {16, "nttnt"},  {18, "tnnn"},  {19, "tnnn"},  {20, "tnnn"},
    {21, "tttn"},   {22, "tnnn"},    {23, "tnnn"},  {25, "nttnn"},  {26, "ntttn"}, {27, "ntnn"},  {29, "nttnn"},
    {30, "nttnn"},  {31, "ntnntn"},  {32, "ntnntn"}, {33, "nttnn"}, {35, "ntnn"},  {36, "ntnn"},  {37, "ntnn"},
    {39, "ntnnt"},  {40, "ntnnt"},   {41, "ntnn"},  {42, "ntnn"},   {44, "ntnnnn"}, {45, "tnnnn"},
};

std::optional<double> NumberOf(const std::string& text) {
  std::string_view t = TrimView(text);
  if (t.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// The GBK bytes of the text with a-z folded, compared as unsigned bytes.
std::string TextKey(const std::string& text) {
  std::string key = Utf8ToGbk(text);
  for (char& c : key) c = AsciiUpper(c);
  return key;
}

const std::string& CellOf(const ReportRow& row, int column) {
  static const std::string empty;
  if (column == 0) return row.caption;
  const auto k = static_cast<std::size_t>(column - 1);
  return k < row.subItems.size() ? row.subItems[k] : empty;
}

}  // namespace

bool IsSortable(int index) { return index != 1 && index != 2; }

SortKind ColumnSortKind(int index, int column) {
  for (const ColumnKinds& c : kColumnKinds) {
    if (c.index != index) continue;
    const std::string_view kinds = c.kinds;
    if (column >= 0 && column < static_cast<int>(kinds.size()) && kinds[static_cast<std::size_t>(column)] == 'n')
      return SortKind::Number;
    return SortKind::Text;
  }
  return SortKind::Text;
}

std::vector<std::size_t> SortedOrder(const std::vector<ReportRow>& rows, int index, int column, int flip) {
  return SortedOrderAs(rows, ColumnSortKind(index, column), column, flip);
}

std::vector<std::size_t> SortedOrderAs(const std::vector<ReportRow>& rows, SortKind kind, int column, int flip) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (kind == SortKind::Number) {
    // Keys made once per sort, not once per comparison.
    std::vector<std::optional<double>> keys;
    keys.reserve(rows.size());
    for (const ReportRow& row : rows) keys.push_back(NumberOf(CellOf(row, column)));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const auto& x = keys[a];
      const auto& y = keys[b];
      if (!x || !y) return x.has_value() && !y.has_value();
      return flip ? *x < *y : *x > *y;
    });
  } else {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const ReportRow& row : rows) keys.push_back(TextKey(CellOf(row, column)));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int c = keys[a].compare(keys[b]) < 0 ? -1 : (keys[a] == keys[b] ? 0 : 1);
      return flip ? c > 0 : c < 0;
    });
  }
  return order;
}

}  // namespace kovra
