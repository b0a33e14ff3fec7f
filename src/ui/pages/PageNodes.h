#pragma once
// The nodes of the channel-and-page tree. A channel node owns its WebColumn with the
// channel's pages; a page node points to one of those pages. Deleting a node frees what its
// TreeNode owns.
#include <QTreeWidgetItem>

#include "engine/SiteRecords.h"

namespace kovra {

inline constexpr const char* kHomeChannelName = "首页";

class PageTreeItem : public QTreeWidgetItem {
 public:
  explicit PageTreeItem(short kind) : QTreeWidgetItem(UserType + kind), node(kind) {}
  TreeNode node;
};

// TreeNode::kChannel, TreeNode::kPage, or 0 for no node of this tree.
inline short NodeKind(const QTreeWidgetItem* item) {
  if (!item) return 0;
  if (item->type() == QTreeWidgetItem::UserType + TreeNode::kChannel) return TreeNode::kChannel;
  if (item->type() == QTreeWidgetItem::UserType + TreeNode::kPage) return TreeNode::kPage;
  return 0;
}
inline WebColumn* ColumnOf(const QTreeWidgetItem* item) {
  return NodeKind(item) == TreeNode::kChannel
             ? static_cast<WebColumn*>(static_cast<const PageTreeItem*>(item)->node.data)
             : nullptr;
}
inline WebPage* PageOf(const QTreeWidgetItem* item) {
  return NodeKind(item) == TreeNode::kPage ? static_cast<WebPage*>(static_cast<const PageTreeItem*>(item)->node.data)
                                           : nullptr;
}
// The home channel is known by its name alone.
inline bool IsHomeChannel(const QTreeWidgetItem* item) {
  const WebColumn* column = ColumnOf(item);
  return column && column->NAME == kHomeChannelName;
}

}  // namespace kovra
