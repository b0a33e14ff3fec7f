/*
 * Turns the flat report catalog into a two-level tree and translates between nodes and catalog
 * positions. Each item stores its position as user data in column 0, and both lookups rely on that
 * number rather than on the item's text or place.
 */
#include "ui/reports/ReportTreeView.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "reports/ReportCatalog.h"

namespace kovra {

void FillReportTree(QTreeWidget* tree) {
  tree->clear();
  tree->setHeaderHidden(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setIndentation(19);
  tree->setCursor(Qt::PointingHandCursor);
  QStyle* style = QApplication::style();
  const QIcon categoryIcon = style->standardIcon(QStyle::SP_DirIcon);
  // A report shows one picture, and another while it is selected.
  QIcon reportIcon = style->standardIcon(QStyle::SP_FileIcon);
  reportIcon.addPixmap(style->standardIcon(QStyle::SP_ArrowRight).pixmap(16), QIcon::Selected);
  QTreeWidgetItem* category = nullptr;
  const auto& catalog = ReportCatalog();
  for (int i = 0; i < static_cast<int>(catalog.size()); ++i) {
    const ReportNode& n = catalog[static_cast<std::size_t>(i)];
    // A report joins the last category seen, so the catalog's order decides the grouping; one
    // listed before any category goes to the top level.
    QTreeWidgetItem* item = n.category || !category ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(category);
    if (n.category) category = item;
    item->setText(0, QString::fromStdString(n.text));
    item->setIcon(0, n.category ? categoryIcon : reportIcon);
    item->setData(0, Qt::UserRole, i);
  }
}

int ReportIndexOf(const QTreeWidgetItem* node) { return node ? node->data(0, Qt::UserRole).toInt() : -1; }

// Walks the whole tree, children included. Stored positions start at 0, so -1 gives null.
QTreeWidgetItem* ReportTreeNode(QTreeWidget* tree, int index) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (ReportIndexOf(*it) == index) return *it;
  return nullptr;
}

}  // namespace kovra
