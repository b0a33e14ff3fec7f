#include "ui/reports/ReportList.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/Text.h"
#include "ui/QtText.h"

namespace kovra {

namespace {

// The row's text in the column (0 the caption); nullptr past its sub-items.
const std::string* CellOfRow(const ReportRow& row, int column) {
  if (column == 0) return &row.caption;
  if (column > 0 && static_cast<std::size_t>(column) <= row.subItems.size())
    return &row.subItems[static_cast<std::size_t>(column - 1)];
  return nullptr;
}

// Whether the text begins with a byte order mark, which Qt's text drops.
bool StartsWithMark(std::string_view text) { return text.substr(0, 3) == "\xef\xbb\xbf"; }

// Whether Qt shows the cell's bytes as they are: UTF-8 that does not begin with a byte order mark.
bool ShownAsItIs(std::string_view text) { return IsValidUtf8(text) && !StartsWithMark(text); }

// A cell as the list's text reads back, but for the direction marks it shows (bytes that are no
// UTF-8 come back replaced, as they are shown).
std::string ShownText(const std::string& text) { return ShownAsItIs(text) ? text : S(Q(text)); }

}  // namespace

// The shown rows of a list: the table's rows where they lie, in the order of the last sort.
class ReportRowsModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
  }

  // What is drawn shows the direction marks of a log's texts; the row itself keeps them.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    const std::string* cell = CellOfRow(RowAt(index.row()), index.column());
    return cell ? QVariant(QShown(*cell)) : QVariant();
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        static_cast<std::size_t>(section) >= captions_.size())
      return QVariant();
    return captions_[static_cast<std::size_t>(section)];
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
  }

  const ReportRow& RowAt(int row) const {
    const auto at = static_cast<std::size_t>(row);
    return (*rows_)[order_.empty() ? at : order_[at]];
  }

  const std::vector<QString>& Captions() const { return captions_; }

  // New captions: the rows go. A header of as many columns keeps its widths.
  void SetCaptions(std::vector<QString> captions) {
    if (captions.size() == captions_.size()) {
      SetRows(nullptr);
      captions_ = std::move(captions);
      if (!captions_.empty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(captions_.size()) - 1);
      return;
    }
    beginResetModel();
    rows_.reset();
    order_.clear();
    captions_ = std::move(captions);
    endResetModel();
  }

  void SetCaption(int column, QString caption) {
    captions_[static_cast<std::size_t>(column)] = std::move(caption);
    emit headerDataChanged(Qt::Horizontal, column, column);
  }

  // The rows leave and come as rows, not as a reset, so the header keeps its columns' widths.
  void SetRows(std::shared_ptr<const std::vector<ReportRow>> rows) {
    if (const int shown = rowCount(); shown > 0) {
      beginRemoveRows(QModelIndex(), 0, shown - 1);
      rows_.reset();
      order_.clear();
      endRemoveRows();
    }
    if (!rows || rows->empty()) return;
    beginInsertRows(QModelIndex(), 0, static_cast<int>(rows->size()) - 1);
    rows_ = std::move(rows);
    endInsertRows();
  }

  // order: the shown rows' indices in their new order. Selections and the current row move with
  // their rows.
  void Permute(const std::vector<std::size_t>& order) {
    const std::size_t count = static_cast<std::size_t>(rowCount());
    if (order.size() != count) return;
    std::vector<int> newRow(count, -1);
    for (std::size_t k = 0; k < count; ++k) {
      if (order[k] >= count || newRow[order[k]] >= 0) return;  // not an order of these rows
      newRow[order[k]] = static_cast<int>(k);
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<std::size_t> source(count);
    for (std::size_t k = 0; k < count; ++k) source[k] = order_.empty() ? order[k] : order_[order[k]];
    order_ = std::move(source);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
      to.append(index.isValid() ? createIndex(newRow[static_cast<std::size_t>(index.row())], index.column())
                                : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }

 private:
  std::vector<QString> captions_;
  std::shared_ptr<const std::vector<ReportRow>> rows_;
  std::vector<std::size_t> order_;  // empty: the rows' own order
};

ReportList::ReportList(QWidget* parent) : QTreeView(parent), rows_(new ReportRowsModel(this)) {
  setModel(rows_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Grid lines between the cells, as the report lists have always shown them. Styling the items
  // hands their whole drawing to the style sheet, so the selected row needs its colours here too.
  setStyleSheet(
      "QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
      "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
}

void ReportList::SetColumns(const std::vector<ReportColumn>& columns) {
  std::vector<std::string> captions;
  for (const ReportColumn& c : columns) captions.push_back(c.caption);
  SetCaptions(captions);
  for (std::size_t c = 0; c < columns.size(); ++c) setColumnWidth(static_cast<int>(c), columns[c].width);
}

void ReportList::SetCaptions(const std::vector<std::string>& captions) {
  std::vector<QString> texts;
  texts.reserve(captions.size());
  for (const std::string& c : captions) texts.push_back(Q(c));
  rows_->SetCaptions(std::move(texts));
}

void ReportList::SetCaption(int column, const std::string& caption) {
  if (column >= 0 && column < ColumnCount()) rows_->SetCaption(column, Q(caption));
}

int ReportList::ColumnCount() const { return rows_->columnCount(); }

std::vector<std::string> ReportList::Captions() const {
  std::vector<std::string> captions;
  for (const QString& c : rows_->Captions()) captions.push_back(S(c));
  return captions;
}

void ReportList::ClearRows() { rows_->SetRows(nullptr); }

void ReportList::ClearAll() { rows_->SetCaptions({}); }

void ReportList::ShowRows(std::shared_ptr<const std::vector<ReportRow>> rows) { rows_->SetRows(std::move(rows)); }

void ReportList::ShowRows(std::vector<ReportRow> rows) {
  rows_->SetRows(std::make_shared<const std::vector<ReportRow>>(std::move(rows)));
}

int ReportList::RowCount() const { return rows_->rowCount(); }

QString ReportList::Text(int row, int column) const { return rows_->index(row, column).data().toString(); }

ReportRow ReportList::Row(int row) const {
  // Read from the row as kept: the exports and a header click read every row of the list, and
  // need no round trip through Qt's texts.
  const ReportRow& from = rows_->RowAt(row);
  ReportRow shown{ShownText(from.caption), {}};
  for (std::size_t c = 1; c < static_cast<std::size_t>(ColumnCount()); ++c)
    shown.subItems.push_back(c <= from.subItems.size() ? ShownText(from.subItems[c - 1]) : std::string());
  return shown;
}

std::vector<ReportRow> ReportList::Rows() const {
  std::vector<ReportRow> rows;
  rows.reserve(static_cast<std::size_t>(RowCount()));
  for (int i = 0; i < RowCount(); ++i) rows.push_back(Row(i));
  return rows;
}

int ReportList::CurrentRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

std::optional<ReportRow> ReportList::SelectedRow() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || !selectionModel()->isSelected(current)) return std::nullopt;
  return Row(current.row());
}

std::vector<int> ReportList::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void ReportList::SetCurrentRow(int row) { setCurrentIndex(row >= 0 ? rows_->index(row, 0) : QModelIndex()); }

QRect ReportList::RowRect(int row) const {
  QRect rect;
  for (int c = 0; c < ColumnCount(); ++c) rect |= visualRect(rows_->index(row, c));
  return rect;
}

void ReportList::SortBy(int column, SortKind kind, int& flip) {
  // Only the clicked column is read, where its cells lie. A cell is sorted as shown: one that
  // starts with a byte order mark is read as shown here, one that is no UTF-8 by the sort itself,
  // when it comes to a bad byte (which spares checking every cell in full).
  const std::size_t count = static_cast<std::size_t>(RowCount());
  std::vector<std::string_view> cells(count);
  std::deque<std::string> own;  // the shown texts of cells that start with a mark; they never move
  for (std::size_t i = 0; i < count; ++i) {
    const std::string* cell = CellOfRow(rows_->RowAt(static_cast<int>(i)), column);
    if (cell && StartsWithMark(*cell)) {
      cells[i] = own.emplace_back(ShownText(*cell));
    } else if (cell) {
      cells[i] = *cell;
    }
  }
  const std::vector<std::size_t> order =
      SortedCellOrder(cells, kind, flip, [](std::string_view cell) { return ShownText(std::string(cell)); });
  // A current row nobody selected (the one a list takes with the focus) is let go, and the list
  // shows its top, as when no row is current.
  if (const QModelIndex current = currentIndex(); current.isValid() && !selectionModel()->isSelected(current))
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  rows_->Permute(order);
  const QModelIndex current = currentIndex();
  const QModelIndexList selected = selectionModel()->selectedRows();
  if (current.isValid())
    scrollTo(current);
  else if (!selected.isEmpty())
    scrollTo(selected.front());
  else
    scrollToTop();
  flip = 1 - flip;
}

ReportList* NewReportList(QWidget* parent, std::function<void(int column)> onHeaderClick) {
  auto* list = new ReportList(parent);
  list->header()->setStretchLastSection(false);
  // Qt's own sorting stays off (the header click sorts); turning it off also makes the
  // sections unclickable, so they are made clickable after it.
  list->setSortingEnabled(false);
  list->header()->setSectionsClickable(true);
  QObject::connect(list->header(), &QHeaderView::sectionClicked, list, std::move(onHeaderClick));
  return list;
}

void ReorderTopLevelItems(QTreeWidget* list, const std::function<void(QList<QTreeWidgetItem*>& items)>& sort) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  // A current row nobody selected (the one a list takes with the focus) is let go, and the list
  // shows its top, as when no row is current.
  QTreeWidgetItem* current = list->currentItem();
  if (current && !current->isSelected()) {
    list->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    current = nullptr;
  }
  {
    // All rows leave in one removal and come back in one insertion: taken one at a time they cost
    // the square of the rows, and the current row moved, and the view scrolled, at every removal.
    const QSignalBlocker quiet(list);
    QList<QTreeWidgetItem*> items = list->invisibleRootItem()->takeChildren();
    const QList<QTreeWidgetItem*> shown = items;
    sort(items);
    if (items.size() != shown.size()) items = shown;  // a sort that lost or added rows changes nothing
    list->addTopLevelItems(items);
    if (current) list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
  }
  if (QTreeWidgetItem* shownRow = current ? current : selected.value(0))
    list->scrollToItem(shownRow);
  else
    list->scrollToTop();
}

void SetLinkColour(QLabel* link, bool hover) {
  link->setStyleSheet(hover ? "color: #ff0000; text-decoration: underline;"
                            : "color: #0000ff; text-decoration: underline;");
}

}  // namespace kovra
