#pragma once
// The steps the report windows share on their row lists and their help link: making the list,
// its columns, reading rows back from it, filling it, sorting it on a header click, and the
// link colour.
#include <QtContainerFwd>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/ListSorting.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportTable.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kovra {

// Flat, single-row selection, read-only, with grid lines between the cells.
void StyleReportList(QTreeWidget* list);
// A report window's list: styled, without columns, its last column as wide as set, and a click
// on a header section handed to onHeaderClick (Qt's own sorting stays off).
QTreeWidget* NewReportList(QWidget* parent, std::function<void(int column)> onHeaderClick);
// Sets the list's columns, captions and widths, as a catalog node or a drill-down gives them;
// the rows go.
void SetListColumns(QTreeWidget* list, const std::vector<ReportColumn>& columns);
// Takes the list back to no rows and no columns.
void ClearReportList(QTreeWidget* list);
// The header's captions.
std::vector<std::string> ListColumns(const QTreeWidget* list);
// The selected row; none when no row is selected.
std::optional<ReportRow> SelectedListRow(const QTreeWidget* list);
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
// Puts a list's rows in another order in one step: sort gets every item in the order shown and
// leaves them in the order wanted. The selected rows stay selected, the selected current row
// current and in view; with no row selected the list shows its top and no row is current. The
// list signals no change of its selection, nor of a selected current row. The IP query tab's
// list sorts through it too.
void ReorderTopLevelItems(QTreeWidget* list, const std::function<void(QList<QTreeWidgetItem*>& items)>& sort);
// Puts the items in the order given for their rows (indices into the rows as shown now).
void ReorderListRows(QTreeWidget* list,
                     const std::function<std::vector<std::size_t>(const std::vector<ReportRow>&)>& order);
// A header click: sorts the rows shown by the column, compared as kind says, in the sense of
// flip (ListSorting.h), and turns flip for the next click.
void SortListRows(QTreeWidget* list, int column, SortKind kind, int& flip);
// The help link: red and underlined under the mouse, blue and underlined otherwise.
void SetLinkColour(QLabel* link, bool hover);

}  // namespace kovra
