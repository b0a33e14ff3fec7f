#pragma once
// The site tree's and the channel tree's nodes own the records they carry.
#include <QSignalBlocker>
#include <QTreeWidget>

namespace kovra {

// Deletes every node, and with it the record it carries, without a selection signal.
inline void ClearTree(QTreeWidget* tree) {
  QSignalBlocker block(tree);
  for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) delete tree->takeTopLevelItem(i);
}

}  // namespace kovra
