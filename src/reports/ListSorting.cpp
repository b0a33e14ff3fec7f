#include "reports/ListSorting.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "platform/Text.h"
#include "reports/ReportCatalog.h"

namespace kovra {
namespace {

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

bool IsSortable(int index) {
  const ReportNode* node = ReportNodeAt(index);
  return !node || node->category || !node->sortKinds.empty();
}

SortKind SortKindOf(const std::string& kinds, int column) {
  return column >= 0 && column < static_cast<int>(kinds.size()) && kinds[static_cast<std::size_t>(column)] == 'n'
             ? SortKind::Number
             : SortKind::Text;
}

SortKind ColumnSortKind(int index, int column) {
  const ReportNode* node = ReportNodeAt(index);
  return node ? SortKindOf(node->sortKinds, column) : SortKind::Text;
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
