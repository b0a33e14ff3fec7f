#pragma once
// Sorting a report list by a header click. Each report says per column how its cells compare:
// as numbers, as text, as durations (H:MM:SS) or as hour ranges ("10--11"); the direction
// flips with every sort of the run, whatever column is clicked. Text compares as GBK bytes
// with a-z folded to A-Z.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/ReportTable.h"

namespace kovra {

// A duration orders by its seconds, sign included, an hour range by its first hour; both
// ascend with flip 0, as text does.
enum class SortKind { Text, Number, Duration, HourRange };

// The kind of a column by its letter in kinds ('n' a number, 'd' a duration, 'h' an hour
// range, anything else text); text for a column past the end.
SortKind SortKindOf(const std::string& kinds, int column);
// The kind of the report's column as its catalog node gives it; text for a column the report
// does not have.
SortKind ColumnSortKind(int index, int column);
// A text cell's key: its GBK bytes with a-z folded to A-Z (bytes that are no UTF-8 dropped),
// compared as unsigned bytes (as std::string compares). Every list that sorts text by a header
// click orders by it; the report lists compare it where the cells lie, without making it.
std::string TextSortKey(std::string_view text);
// A report of fixed rows (no sort kinds: 1 and 2) never sorts.
bool IsSortable(int index);

// The order of the rows sorted by the column: positions into rows. With flip 0 numbers come
// largest first, texts, durations and hour ranges ascending; flip 1 reverses all. A cell that
// does not read as its column's kind (an empty percent) comes last in either direction.
// Equal cells keep their order.
std::vector<std::size_t> SortedOrder(const std::vector<ReportRow>& rows, int index, int column, int flip);
// The same for a column whose kind the caller knows (the extension reports' lists).
std::vector<std::size_t> SortedOrderAs(const std::vector<ReportRow>& rows, SortKind kind, int column, int flip);

// The text a list shows for a cell that is no UTF-8: UTF-8 that begins with the characters
// the cell begins with up to its first bad byte (as Qt's text does).
using ShownTextOf = std::function<std::string(std::string_view cell)>;
// The same for the cells of the sorted column alone, one a row. A cell that is no UTF-8 sorts as
// shown gives it, without shown as it is (its text key drops the bytes that are no UTF-8).
std::vector<std::size_t> SortedCellOrder(const std::vector<std::string_view>& cells, SortKind kind, int flip,
                                         const ShownTextOf& shown = {});

// The run's sort state, shared by every report of the window.
struct SortState {
  int sortColumn = 0;
  int sortFlip = 0;
};

}  // namespace kovra
