#pragma once
// A list as the user handles it: a click on a column's header section or on a row, the cells of
// a column in the order shown, and whether a row is in view.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "ui/reports/ReportList.h"

namespace kovra::test {

// Clicks the middle of the part of the column's header section that the list shows.
inline void ClickHeader(QTreeView* list, int column) {
  QHeaderView* header = list->header();
  const int left = header->sectionViewportPosition(column);
  const int shown = std::min(header->sectionSize(column), header->viewport()->width() - left);
  ASSERT_GT(shown, 0) << "column " << column << " lies outside the list";
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(left + shown / 2, header->viewport()->height() / 2));
}

// Clicks the middle of the row, which has to be in view.
inline void ClickRow(QTreeWidget* list, QTreeWidgetItem* item, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  const QRect rect = list->visualItemRect(item);
  ASSERT_TRUE(list->viewport()->rect().contains(rect.center())) << "the row lies outside the list's view";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, rect.center());
}

// The whole row lies within the list's visible area.
inline bool RowInView(const QTreeWidget* list, QTreeWidgetItem* item) {
  const QRect rect = list->visualItemRect(item);
  return rect.isValid() && rect.top() >= 0 && rect.bottom() < list->viewport()->height();
}

// The row is the list's current and only selected row, and lies in view.
inline ::testing::AssertionResult KeptRow(const QTreeWidget* list, QTreeWidgetItem* item) {
  if (list->currentItem() != item) return ::testing::AssertionFailure() << "another row is current";
  if (list->selectedItems() != QList<QTreeWidgetItem*>{item})
    return ::testing::AssertionFailure() << list->selectedItems().size() << " rows selected, not the row alone";
  if (!RowInView(list, item))
    return ::testing::AssertionFailure() << "row at " << list->indexOfTopLevelItem(item) << " out of view";
  return ::testing::AssertionSuccess();
}

inline std::vector<std::string> ColumnCells(const QTreeWidget* list, int column) {
  std::vector<std::string> cells;
  for (int i = 0; i < list->topLevelItemCount(); ++i) cells.push_back(list->topLevelItem(i)->text(column).toStdString());
  return cells;
}

// The same on a report window's list, whose rows are numbers in the order shown.
inline void ClickRow(ReportList* list, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  const QRect rect = list->RowRect(row);
  ASSERT_TRUE(list->viewport()->rect().contains(rect.center())) << "the row lies outside the list's view";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, rect.center());
}

inline bool RowInView(const ReportList* list, int row) {
  const QRect rect = list->RowRect(row);
  return rect.isValid() && rect.top() >= 0 && rect.bottom() < list->viewport()->height();
}

inline ::testing::AssertionResult KeptRow(const ReportList* list, int row) {
  if (list->CurrentRow() != row) return ::testing::AssertionFailure() << "row " << list->CurrentRow() << " is current";
  if (list->SelectedRows() != std::vector<int>{row})
    return ::testing::AssertionFailure() << list->SelectedRows().size() << " rows selected, not the row alone";
  if (!RowInView(list, row)) return ::testing::AssertionFailure() << "row at " << row << " out of view";
  return ::testing::AssertionSuccess();
}

inline std::vector<std::string> ColumnCells(const ReportList* list, int column) {
  std::vector<std::string> cells;
  for (int i = 0; i < list->RowCount(); ++i) cells.push_back(list->Text(i, column).toStdString());
  return cells;
}

// Where the row of this caption is shown now; -1 where none is.
inline int RowOfCaption(const ReportList* list, const std::string& caption) {
  for (int i = 0; i < list->RowCount(); ++i)
    if (list->Text(i, 0).toStdString() == caption) return i;
  return -1;
}

// The cells shown against those expected; on a long list a failure names the first row that
// differs instead of printing every cell.
inline ::testing::AssertionResult SameCells(const std::vector<std::string>& shown,
                                            const std::vector<std::string>& expected) {
  if (shown.size() != expected.size())
    return ::testing::AssertionFailure() << shown.size() << " rows shown, " << expected.size() << " expected";
  const auto [at, want] = std::mismatch(shown.begin(), shown.end(), expected.begin());
  if (at == shown.end()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << (at - shown.begin()) << " shows \"" << *at << "\" where \"" << *want
                                       << "\" belongs";
}

}  // namespace kovra::test
