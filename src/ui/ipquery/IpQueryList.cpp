/*
 * Puts the rows of a result list in a new order by one column. It reads one key per row, sorts row
 * indices by those keys, and rebuilds the item list, which goes back to ReorderTopLevelItems
 * through the lambda's reference parameter.
 */
#include "ui/ipquery/IpQueryList.h"

#include <QTreeWidget>
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "reports/ListSorting.h"
#include "ui/reports/ReportList.h"

namespace kovra {

void SortIpQueryList(QTreeWidget* list, int column, bool descending) {
  ReorderTopLevelItems(list, [column, descending](QList<QTreeWidgetItem*>& items) {
    // Each row's key is read once, not at every comparison.
    const std::size_t count = static_cast<std::size_t>(items.size());
    std::vector<long long> numbers;
    std::vector<std::string> texts;
    if (column == 0) {
      numbers.reserve(count);
      for (const QTreeWidgetItem* item : items) numbers.push_back(ToInt64(item->text(0).toStdString()));
    } else {
      texts.reserve(count);
      for (const QTreeWidgetItem* item : items) texts.push_back(TextSortKey(item->text(column).toStdString()));
    }
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      // Yields -1, 0 or 1 without a subtraction that could overflow: 9 against 10 gives 0 - 1 =
      // -1, so 9 comes first when ascending.
      const int c = column == 0 ? (numbers[a] > numbers[b]) - (numbers[a] < numbers[b]) : texts[a].compare(texts[b]);
      // Equal keys give 0 and fail both tests, so reversing the direction does not reverse ties.
      return descending ? c > 0 : c < 0;
    });
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.append(items[static_cast<qsizetype>(i)]);
    items = std::move(sorted);
  });
}

}  // namespace kovra
