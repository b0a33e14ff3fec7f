#pragma once
// A report list as the user handles it: a click on a column's header section, and the cells of
// a column in the order shown.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace kovra::test {

// Clicks the middle of the part of the column's header section that the list shows.
inline void ClickHeader(QTreeWidget* list, int column) {
  QHeaderView* header = list->header();
  const int left = header->sectionViewportPosition(column);
  const int shown = std::min(header->sectionSize(column), header->viewport()->width() - left);
  ASSERT_GT(shown, 0) << "column " << column << " lies outside the list";
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(left + shown / 2, header->viewport()->height() / 2));
}

inline std::vector<std::string> ColumnCells(const QTreeWidget* list, int column) {
  std::vector<std::string> cells;
  for (int i = 0; i < list->topLevelItemCount(); ++i) cells.push_back(list->topLevelItem(i)->text(column).toStdString());
  return cells;
}

}  // namespace kovra::test
