#pragma once
// A report window's list of rows, and the help link's colour the report windows share.
//
// The list is a view over a table's rows as they are kept: a cell becomes a Qt text only when
// the list draws or reads it, and a row costs no item of its own, so a year's list of 770,000
// addresses takes no more memory than its rows and is shown without making an item for each.
#include <QTreeView>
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

class ReportRowsModel;

// Flat, single-row selection, read-only, with grid lines between the cells.
class ReportList : public QTreeView {
 public:
  explicit ReportList(QWidget* parent = nullptr);

  // Sets the columns, captions and widths, as a catalog node or a drill-down gives them; the
  // rows go.
  void SetColumns(const std::vector<ReportColumn>& columns);
  // Sets the captions alone (widths as the header makes them); the rows go.
  void SetCaptions(const std::vector<std::string>& captions);
  // Changes one column's caption; the rows stay.
  void SetCaption(int column, const std::string& caption);
  int ColumnCount() const;
  std::vector<std::string> Captions() const;
  // The rows go; the columns stay.
  void ClearRows();
  // Takes the list back to no rows and no columns.
  void ClearAll();

  // Shows the rows in their order, keeping them alive while shown.
  void ShowRows(std::shared_ptr<const std::vector<ReportRow>> rows);
  void ShowRows(std::vector<ReportRow> rows);
  int RowCount() const;
  // The cell as drawn: the direction marks of a log's text shown; empty past the row's sub-items.
  QString Text(int row, int column) const;
  // The row shown at row: its caption and one sub-item per further column, each as the list shows
  // it but for the direction marks (bytes that are no UTF-8 come back replaced).
  ReportRow Row(int row) const;
  // Every row in the order shown.
  std::vector<ReportRow> Rows() const;

  // The current row, -1 with none; the selected row, none when no row is selected.
  int CurrentRow() const;
  std::optional<ReportRow> SelectedRow() const;
  std::vector<int> SelectedRows() const;
  // Makes the row current and the one selected row (-1: none current, none selected).
  void SetCurrentRow(int row);
  // The row's whole width in the viewport's coordinates.
  QRect RowRect(int row) const;

  // A header click: sorts the rows shown by the column, compared as kind says, in the sense of
  // flip (ListSorting.h), and turns flip for the next click. The rows move in one step: the
  // selected row stays selected, a selected current row current and in view; with no row
  // selected the list shows its top and no row is current. The list signals no change of its
  // selection, nor of a selected current row.
  void SortBy(int column, SortKind kind, int& flip);

 private:
  ReportRowsModel* rows_;
};

// A report window's list: its last column as wide as set, and a click on a header section handed
// to onHeaderClick (Qt's own sorting stays off).
ReportList* NewReportList(QWidget* parent, std::function<void(int column)> onHeaderClick);

// Puts a list's items in another order in one step, as ReportList::SortBy does for its rows:
// sort gets every item in the order shown and leaves them in the order wanted. The IP query
// tab's list, whose items are its own, sorts through it.
void ReorderTopLevelItems(QTreeWidget* list, const std::function<void(QList<QTreeWidgetItem*>& items)>& sort);
// The help link: red and underlined under the mouse, blue and underlined otherwise.
void SetLinkColour(QLabel* link, bool hover);

}  // namespace kovra
