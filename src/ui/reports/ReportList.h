#pragma once
// The steps the report windows share on their row lists and their help link: the list's look,
// reading rows back from it, filling it, re-ordering it on a header click, and the link colour.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "reports/ReportTable.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kovra {

// Flat, single-row selection, read-only, with grid lines between the cells.
void StyleReportList(QTreeWidget* list);
// The row an item shows: its first column as the caption, the others as sub-items.
ReportRow RowOfItem(const QTreeWidget* list, const QTreeWidgetItem* item);
// Every row in the order shown.
std::vector<ReportRow> ListRows(const QTreeWidget* list);
// Appends one item per row. The items show the rows as they are kept (shared by every item of
// the call): a cell becomes a Qt text only when the list asks for it, so a list of a hundred
// thousand rows costs an item each, not a text and a variant per cell. A cell set on an item
// later is the item's own from then on.
void AppendSharedListRows(QTreeWidget* list, std::shared_ptr<const std::vector<ReportRow>> rows);
void AppendListRows(QTreeWidget* list, const std::vector<ReportRow>& rows);
// Puts the items in the order given for their rows (indices into the rows as shown now).
void ReorderListRows(QTreeWidget* list,
                     const std::function<std::vector<std::size_t>(const std::vector<ReportRow>&)>& order);
// The help link: red and underlined under the mouse, blue and underlined otherwise.
void SetLinkColour(QLabel* link, bool hover);

}  // namespace kovra
