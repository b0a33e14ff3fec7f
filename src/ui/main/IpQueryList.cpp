/*
 * Sorts the rows of a tree list in place by one column, by taking them out, ordering the pointers
 * and putting them back.
 */
#include "ui/main/IpQueryList.h"

#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "platform/Text.h"

namespace kovra {

void SortIpQueryList(QTreeWidget* list, int column, bool descending) {
  std::vector<QTreeWidgetItem*> items;
  items.reserve(static_cast<std::size_t>(list->topLevelItemCount()));
  while (list->topLevelItemCount() > 0) items.push_back(list->takeTopLevelItem(0));
  // Column 0 compares as numbers, so "9" comes before "10"; other columns compare as text without
  // case. Descending flips the test instead of reversing the result, so equal rows keep their
  // order both ways.
  std::stable_sort(items.begin(), items.end(), [column, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    long long c = column == 0 ? ToInt64(a->text(0).toStdString()) - ToInt64(b->text(0).toStdString())
                              : CompareNoCase(a->text(column).toStdString(), b->text(column).toStdString());
    return descending ? c > 0 : c < 0;
  });
  QList<QTreeWidgetItem*> sorted(items.begin(), items.end());
  list->addTopLevelItems(sorted);
}

}  // namespace kovra
