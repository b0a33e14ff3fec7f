#pragma once
// The IP query tab's result list sorted by a column: "序号" (column 0) by its number, every
// other column as text in the order of the report lists (GBK, ASCII letters folded), so that
// the same names sort alike in every window; equal rows keep their order.
class QTreeWidget;

namespace kovra {

void SortIpQueryList(QTreeWidget* list, int column, bool descending);

}  // namespace kovra
