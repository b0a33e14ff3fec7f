#pragma once
// A tree view of the report catalog (ReportCatalog.h): the main window's query tree and the
// report window's tree are both filled here, so a node's ReportIndex is the same in both.
class QTreeWidget;
class QTreeWidgetItem;

namespace kovra {

// Fills the tree with the catalog's nodes, each carrying its ReportIndex: categories at the top
// level, their reports under them; read-only, hand pointer, 19 pixels of indent.
void FillReportTree(QTreeWidget* tree);
// The ReportIndex of a node of such a tree; -1 for none.
int ReportIndexOf(const QTreeWidgetItem* node);
// The node of the index; null when there is none.
QTreeWidgetItem* ReportTreeNode(QTreeWidget* tree, int index);

}  // namespace kovra
