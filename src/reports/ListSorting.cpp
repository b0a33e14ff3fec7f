#include "reports/ListSorting.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Text.h"
#include "reports/ReportCatalog.h"

namespace kovra {
namespace {

std::optional<double> NumberOf(std::string_view t) {
  if (t.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// Reads the unsigned decimal at the front of t and moves past it; false when t starts with
// anything else.
bool TakeDigits(std::string_view& t, long long& value) {
  if (t.empty() || t.front() < '0' || t.front() > '9') return false;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc()) return false;
  t.remove_prefix(static_cast<std::size_t>(end - t.data()));
  return true;
}

bool TakeText(std::string_view& t, std::string_view lead) {
  if (t.substr(0, lead.size()) != lead) return false;
  t.remove_prefix(lead.size());
  return true;
}

// "-H:MM:SS" or "H:MM:SS" as signed seconds.
std::optional<double> SecondsOf(std::string_view t) {
  const bool negative = TakeText(t, "-");
  long long h = 0, m = 0, s = 0;
  if (!TakeDigits(t, h) || !TakeText(t, ":") || !TakeDigits(t, m) || !TakeText(t, ":") || !TakeDigits(t, s) ||
      !t.empty())
    return std::nullopt;
  const double seconds = static_cast<double>(h) * 3600.0 + static_cast<double>(m) * 60.0 + static_cast<double>(s);
  return negative ? -seconds : seconds;
}

// "10--11" as its first hour.
std::optional<double> FirstHourOf(std::string_view t) {
  long long from = 0, to = 0;
  if (!TakeDigits(t, from) || !TakeText(t, "--") || !TakeDigits(t, to) || !t.empty()) return std::nullopt;
  return static_cast<double>(from);
}

std::optional<double> ValueOf(SortKind kind, std::string_view cell) {
  const std::string_view t = TrimView(cell);
  switch (kind) {
    case SortKind::Duration: return SecondsOf(t);
    case SortKind::HourRange: return FirstHourOf(t);
    default: return NumberOf(t);
  }
}

const std::string& CellOf(const ReportRow& row, int column) {
  static const std::string empty;
  if (column == 0) return row.caption;
  const auto k = static_cast<std::size_t>(column - 1);
  return k < row.subItems.size() ? row.subItems[k] : empty;
}

}  // namespace

std::string TextSortKey(std::string_view text) {
  std::string key = Utf8ToGbk(text);
  for (char& c : key) c = AsciiUpper(c);
  return key;
}

bool IsSortable(int index) {
  const ReportNode* node = ReportNodeAt(index);
  return !node || node->category || !node->sortKinds.empty();
}

SortKind SortKindOf(const std::string& kinds, int column) {
  if (column < 0 || column >= static_cast<int>(kinds.size())) return SortKind::Text;
  switch (kinds[static_cast<std::size_t>(column)]) {
    case 'n': return SortKind::Number;
    case 'd': return SortKind::Duration;
    case 'h': return SortKind::HourRange;
    default: return SortKind::Text;
  }
}

SortKind ColumnSortKind(int index, int column) {
  const ReportNode* node = ReportNodeAt(index);
  return node ? SortKindOf(node->sortKinds, column) : SortKind::Text;
}

std::vector<std::size_t> SortedOrder(const std::vector<ReportRow>& rows, int index, int column, int flip) {
  return SortedOrderAs(rows, ColumnSortKind(index, column), column, flip);
}

std::vector<std::size_t> SortedOrderAs(const std::vector<ReportRow>& rows, SortKind kind, int column, int flip) {
  std::vector<std::string_view> cells;
  cells.reserve(rows.size());
  for (const ReportRow& row : rows) cells.push_back(CellOf(row, column));
  return SortedCellOrder(cells, kind, flip);
}

std::vector<std::size_t> SortedCellOrder(const std::vector<std::string_view>& cells, SortKind kind, int flip) {
  std::vector<std::size_t> order(cells.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (kind != SortKind::Text) {
    // Keys made once per sort, not once per comparison.
    std::vector<std::optional<double>> keys;
    keys.reserve(cells.size());
    for (const std::string_view cell : cells) keys.push_back(ValueOf(kind, cell));
    const bool largestFirst = (kind == SortKind::Number) == (flip == 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const auto& x = keys[a];
      const auto& y = keys[b];
      if (!x || !y) return x.has_value() && !y.has_value();
      return largestFirst ? *x > *y : *x < *y;
    });
  } else {
    std::vector<std::string> keys;
    keys.reserve(cells.size());
    for (const std::string_view cell : cells) keys.push_back(TextSortKey(cell));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int c = keys[a].compare(keys[b]) < 0 ? -1 : (keys[a] == keys[b] ? 0 : 1);
      return flip ? c > 0 : c < 0;
    });
  }
  return order;
}

}  // namespace kovra
