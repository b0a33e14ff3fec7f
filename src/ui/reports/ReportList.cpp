#include "ui/reports/ReportList.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/Text.h"
#include "ui/QtText.h"

namespace kovra {

namespace {

// An item that reads its texts from its row in the list's shared rows until one is set on it.
class SharedRowItem : public QTreeWidgetItem {
 public:
  SharedRowItem(std::shared_ptr<const std::vector<ReportRow>> rows, std::size_t index)
      : QTreeWidgetItem(QTreeWidgetItem::Type), rows_(std::move(rows)), index_(index) {}

  // What is drawn shows the direction marks of a log's texts; the row itself keeps them.
  QVariant data(int column, int role) const override {
    if (!rows_ || (role != Qt::DisplayRole && role != Qt::EditRole)) return QTreeWidgetItem::data(column, role);
    const ReportRow& row = (*rows_)[index_];
    if (column == 0) return Q(ShowDirectionMarks(row.caption));
    if (column > 0 && static_cast<std::size_t>(column) <= row.subItems.size())
      return Q(ShowDirectionMarks(row.subItems[static_cast<std::size_t>(column - 1)]));
    return QVariant();
  }

  void setData(int column, int role, const QVariant& value) override {
    if (rows_ && (role == Qt::DisplayRole || role == Qt::EditRole)) {
      // The item takes its texts over before one of them changes.
      const auto rows = std::move(rows_);
      const ReportRow& row = (*rows)[index_];
      QTreeWidgetItem::setData(0, Qt::DisplayRole, Q(row.caption));
      for (std::size_t k = 0; k < row.subItems.size(); ++k)
        QTreeWidgetItem::setData(static_cast<int>(k + 1), Qt::DisplayRole, Q(row.subItems[k]));
    }
    QTreeWidgetItem::setData(column, role, value);
  }

  QTreeWidgetItem* clone() const override { return new SharedRowItem(*this); }

  // The row the item shows; nullptr once it holds texts of its own.
  const ReportRow* Row() const { return rows_ ? &(*rows_)[index_] : nullptr; }

 private:
  std::shared_ptr<const std::vector<ReportRow>> rows_;
  std::size_t index_;
};

// The row's text in the column (0 the caption); nullptr past its sub-items.
const std::string* CellOfRow(const ReportRow& row, int column) {
  if (column == 0) return &row.caption;
  if (column > 0 && static_cast<std::size_t>(column) <= row.subItems.size())
    return &row.subItems[static_cast<std::size_t>(column - 1)];
  return nullptr;
}

// A cell as the item's text() reads back, but for the direction marks it shows: an ASCII text as
// it is, any other through Qt's text (bytes that are no UTF-8 come back replaced, as they are shown).
std::string ShownText(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return S(Q(text));
  return text;
}

}  // namespace

void StyleReportList(QTreeWidget* list) {
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Grid lines between the cells, as the report lists have always shown them. Styling the items
  // hands their whole drawing to the style sheet, so the selected row needs its colours here too.
  list->setStyleSheet(
      "QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
      "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
}

QTreeWidget* NewReportList(QWidget* parent, std::function<void(int column)> onHeaderClick) {
  auto* list = new QTreeWidget(parent);
  StyleReportList(list);
  list->setColumnCount(0);
  list->header()->setStretchLastSection(false);
  // Qt's own sorting stays off (the header click sorts); turning it off also makes the
  // sections unclickable, so they are made clickable after it.
  list->setSortingEnabled(false);
  list->header()->setSectionsClickable(true);
  QObject::connect(list->header(), &QHeaderView::sectionClicked, list, std::move(onHeaderClick));
  return list;
}

void SetListColumns(QTreeWidget* list, const std::vector<ReportColumn>& columns) {
  list->clear();
  list->setColumnCount(static_cast<int>(columns.size()));
  QStringList captions;
  for (const ReportColumn& c : columns) captions << Q(c.caption);
  list->setHeaderLabels(captions);
  for (std::size_t c = 0; c < columns.size(); ++c) list->setColumnWidth(static_cast<int>(c), columns[c].width);
}

void ClearReportList(QTreeWidget* list) {
  list->clear();
  list->setColumnCount(0);
  list->setHeaderLabels({});
}

std::vector<std::string> ListColumns(const QTreeWidget* list) {
  std::vector<std::string> columns;
  const QTreeWidgetItem* header = list->headerItem();
  for (int c = 0; c < list->columnCount(); ++c) columns.push_back(S(header->text(c)));
  return columns;
}

std::optional<ReportRow> SelectedListRow(const QTreeWidget* list) {
  const QTreeWidgetItem* item = list->currentItem();
  if (!item || !item->isSelected()) return std::nullopt;
  return RowOfItem(list, item);
}

ReportRow RowOfItem(const QTreeWidget* list, const QTreeWidgetItem* item) {
  // A row read from the shared rows needs no round trip through Qt's texts (the exports and a
  // header click read every row of the list).
  if (const auto* shared = dynamic_cast<const SharedRowItem*>(item); shared && shared->Row()) {
    const ReportRow& from = *shared->Row();
    ReportRow row{ShownText(from.caption), {}};
    for (std::size_t c = 1; c < static_cast<std::size_t>(list->columnCount()); ++c)
      row.subItems.push_back(c <= from.subItems.size() ? ShownText(from.subItems[c - 1]) : std::string());
    return row;
  }
  ReportRow row{S(item->text(0)), {}};
  for (int c = 1; c < list->columnCount(); ++c) row.subItems.push_back(S(item->text(c)));
  return row;
}

std::vector<ReportRow> ListRows(const QTreeWidget* list) {
  std::vector<ReportRow> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(RowOfItem(list, list->topLevelItem(i)));
  return rows;
}

void AppendSharedListRows(QTreeWidget* list, std::shared_ptr<const std::vector<ReportRow>> rows) {
  if (!rows) return;
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows->size()));
  for (std::size_t i = 0; i < rows->size(); ++i) items.append(new SharedRowItem(rows, i));
  list->addTopLevelItems(items);
}

void AppendListRows(QTreeWidget* list, const std::vector<ReportRow>& rows) {
  AppendSharedListRows(list, std::make_shared<const std::vector<ReportRow>>(rows));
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

void ReorderListRows(QTreeWidget* list,
                     const std::function<std::vector<std::size_t>(const std::vector<ReportRow>&)>& order) {
  ReorderTopLevelItems(list, [&](QList<QTreeWidgetItem*>& items) {
    std::vector<ReportRow> rows;
    rows.reserve(static_cast<std::size_t>(items.size()));
    for (const QTreeWidgetItem* item : items) rows.push_back(RowOfItem(list, item));
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order(rows)) sorted.append(items[static_cast<qsizetype>(i)]);
    items = std::move(sorted);
  });
}

void SortListRows(QTreeWidget* list, int column, SortKind kind, int& flip) {
  ReorderTopLevelItems(list, [&](QList<QTreeWidgetItem*>& items) {
    // Only the clicked column is read, and a shared row's cell where it lies: a copy of every
    // row's texts doubled the memory of a year's list.
    std::vector<std::string_view> cells(static_cast<std::size_t>(items.size()));
    std::vector<std::string> own(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const QTreeWidgetItem* item = items[static_cast<qsizetype>(i)];
      const auto* shared = dynamic_cast<const SharedRowItem*>(item);
      const std::string* cell = shared && shared->Row() ? CellOfRow(*shared->Row(), column) : nullptr;
      if (cell && IsValidUtf8(*cell)) {
        cells[i] = *cell;
      } else if (cell) {
        own[i] = ShownText(*cell);
        cells[i] = own[i];
      } else if (!shared || !shared->Row()) {
        own[i] = S(item->text(column));
        cells[i] = own[i];
      }
    }
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : SortedCellOrder(cells, kind, flip)) sorted.append(items[static_cast<qsizetype>(i)]);
    items = std::move(sorted);
  });
  flip = 1 - flip;
}

void SetLinkColour(QLabel* link, bool hover) {
  link->setStyleSheet(hover ? "color: #ff0000; text-decoration: underline;"
                            : "color: #0000ff; text-decoration: underline;");
}

}  // namespace kovra
