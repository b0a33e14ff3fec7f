/*
 * Fills a two-level tree widget from the flat kReportTree table and maps between nodes and table
 * positions. The position stored in each item links the two.
 */
#include "ui/main/ReportTree.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace kovra {

void FillReportTree(QTreeWidget* tree) {
  tree->clear();
  const QIcon categoryIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon reportIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  QTreeWidgetItem* category = nullptr;
  for (int i = 0; i < static_cast<int>(kReportTree.size()); ++i) {
    const ReportTreeNode& n = kReportTree[static_cast<std::size_t>(i)];
    // A report goes under the latest category seen, so table order alone decides the nesting:
    // entry 7 is a category and entries 8 and 9 become its children.
    QTreeWidgetItem* item = n.category || !category ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(category);
    if (n.category) category = item;
    item->setText(0, QString::fromUtf8(n.name));
    item->setIcon(0, n.category ? categoryIcon : reportIcon);
    item->setData(0, Qt::UserRole, i);
  }
}

int ReportIndexOf(const QTreeWidgetItem* node) { return node ? node->data(0, Qt::UserRole).toInt() : -1; }

// Walks all nodes, children included, comparing stored indexes.
QTreeWidgetItem* ReportNode(QTreeWidget* tree, int index) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (ReportIndexOf(*it) == index) return *it;
  return nullptr;
}

}  // namespace kovra
