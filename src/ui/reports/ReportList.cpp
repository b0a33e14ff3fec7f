#include "ui/reports/ReportList.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace kovra {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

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

ReportRow RowOfItem(const QTreeWidget* list, const QTreeWidgetItem* item) {
  ReportRow row{S(item->text(0)), {}};
  for (int c = 1; c < list->columnCount(); ++c) row.subItems.push_back(S(item->text(c)));
  return row;
}

std::vector<ReportRow> ListRows(const QTreeWidget* list) {
  std::vector<ReportRow> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(RowOfItem(list, list->topLevelItem(i)));
  return rows;
}

void AppendListRows(QTreeWidget* list, const std::vector<ReportRow>& rows) {
  QList<QTreeWidgetItem*> items;
  for (const ReportRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, Q(row.caption));
    for (std::size_t k = 0; k < row.subItems.size(); ++k) item->setText(static_cast<int>(k + 1), Q(row.subItems[k]));
    items.append(item);
  }
  list->addTopLevelItems(items);
}

void ReorderListRows(QTreeWidget* list,
                     const std::function<std::vector<std::size_t>(const std::vector<ReportRow>&)>& order) {
  std::vector<ReportRow> rows;
  QList<QTreeWidgetItem*> items;
  while (list->topLevelItemCount() > 0) {
    QTreeWidgetItem* item = list->takeTopLevelItem(0);
    rows.push_back(RowOfItem(list, item));
    items.append(item);
  }
  QList<QTreeWidgetItem*> sorted;
  for (std::size_t i : order(rows)) sorted.append(items[static_cast<int>(i)]);
  list->addTopLevelItems(sorted);
}

void SetLinkColour(QLabel* link, bool hover) {
  link->setStyleSheet(hover ? "color: #ff0000; text-decoration: underline;"
                            : "color: #0000ff; text-decoration: underline;");
}

}  // namespace kovra
