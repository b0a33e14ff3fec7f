// The report lists' items: they show the rows handed to them after the caller's rows are gone,
// a cell set on an item later changes that cell alone, and re-ordering, copying and reading the
// list back keep each row's texts together. A header click sorts by each kind of column and
// keeps the selected row selected and in view.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "ui/reports/ListHeader.h"
#include "ui/reports/ReportList.h"

namespace kovra::test {
namespace {

// Rows with as many sub-items as the list has columns, fewer, and none.
std::vector<ReportRow> SampleRows() {
  return {{"1", {"/a.htm", "12", "40.00%"}}, {"2", {"/路径/b.htm", "9"}}, {"3", {}}};
}

std::unique_ptr<QTreeWidget> NewList() {
  auto list = std::make_unique<QTreeWidget>();
  list->setColumnCount(4);
  return list;
}

TEST(ReportListTest, ItemsShowTheRowsAfterTheCallersCopyIsGone) {
  auto list = NewList();
  {
    const std::vector<ReportRow> rows = SampleRows();
    AppendListRows(list.get(), rows);
  }
  EXPECT_EQ(ListRows(list.get()), (std::vector<ReportRow>{{"1", {"/a.htm", "12", "40.00%"}},
                                                          {"2", {"/路径/b.htm", "9", ""}},
                                                          {"3", {"", "", ""}}}));
  EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromUtf8("/路径/b.htm"));
  EXPECT_TRUE(list->topLevelItem(2)->data(1, Qt::DisplayRole).isNull());
}

TEST(ReportListTest, SharedRowsAreShownWithoutACopyAndKeptAlive) {
  auto list = NewList();
  auto rows = std::make_shared<const std::vector<ReportRow>>(SampleRows());
  const std::weak_ptr<const std::vector<ReportRow>> watch = rows;
  AppendSharedListRows(list.get(), std::move(rows));
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(list->topLevelItem(0)->text(3), "40.00%");
  list->clear();
  EXPECT_TRUE(watch.expired()) << "the cleared list still holds its rows";
}

// Whatever role or cell is set, the item's other cells keep the texts of its row.
TEST(ReportListTest, ACellSetLaterChangesThatCellAlone) {
  struct Case {
    const char* name;
    int column;
    int role;
  };
  for (const Case& c : {Case{"caption", 0, Qt::DisplayRole}, Case{"last sub-item", 3, Qt::DisplayRole},
                        Case{"edit role", 2, Qt::EditRole}}) {
    SCOPED_TRACE(c.name);
    auto list = NewList();
    AppendListRows(list.get(), SampleRows());
    QTreeWidgetItem* item = list->topLevelItem(0);
    item->setData(c.column, c.role, QString("x"));
    std::vector<std::string> expected{"1", "/a.htm", "12", "40.00%"};
    expected[static_cast<std::size_t>(c.column)] = "x";
    for (int k = 0; k < 4; ++k) EXPECT_EQ(item->text(k).toStdString(), expected[static_cast<std::size_t>(k)]);
    EXPECT_EQ(RowOfItem(list.get(), list->topLevelItem(1)), (ReportRow{"2", {"/路径/b.htm", "9", ""}}));
  }
}

TEST(ReportListTest, OtherRolesStayTheItemsOwn) {
  auto list = NewList();
  AppendListRows(list.get(), SampleRows());
  QTreeWidgetItem* item = list->topLevelItem(0);
  item->setData(1, Qt::ToolTipRole, QString("tip"));
  EXPECT_EQ(item->data(1, Qt::ToolTipRole).toString(), "tip");
  EXPECT_EQ(item->text(1), "/a.htm");
}

// Reading the rows back gives each cell as the item's text reads it, whatever its bytes.
TEST(ReportListTest, RowsReadBackAsTheItemsTextsReadThem) {
  const std::vector<std::string> texts = {"/plain.htm", "/路径/页.htm", std::string("a\0b", 3), "\xff\xfe/bad",
                                          "\xef\xbb\xbf/bom", "/half\xe8\xb7"};
  auto list = NewList();
  std::vector<ReportRow> rows;
  for (const std::string& t : texts) rows.push_back({t, {t, t}});
  AppendListRows(list.get(), rows);
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    SCOPED_TRACE(i);
    const QTreeWidgetItem* item = list->topLevelItem(i);
    const ReportRow row = RowOfItem(list.get(), item);
    ASSERT_EQ(row.subItems.size(), 3u);
    EXPECT_EQ(row.caption, item->text(0).toStdString());
    for (int c = 1; c < 4; ++c) EXPECT_EQ(row.subItems[static_cast<std::size_t>(c - 1)], item->text(c).toStdString());
  }
  EXPECT_EQ(RowOfItem(list.get(), list->topLevelItem(0)).caption, "/plain.htm");
  EXPECT_EQ(RowOfItem(list.get(), list->topLevelItem(2)).caption, std::string("a\0b", 3));
}

TEST(ReportListTest, ReorderAndCloneKeepEachRowsTexts) {
  auto list = NewList();
  AppendListRows(list.get(), SampleRows());
  list->topLevelItem(2)->setText(1, "own");
  ReorderListRows(list.get(), [](const std::vector<ReportRow>& rows) {
    EXPECT_EQ(rows.size(), 3u);
    return std::vector<std::size_t>{2, 0, 1};
  });
  EXPECT_EQ(ListRows(list.get()), (std::vector<ReportRow>{{"3", {"own", "", ""}},
                                                          {"1", {"/a.htm", "12", "40.00%"}},
                                                          {"2", {"/路径/b.htm", "9", ""}}}));
  std::unique_ptr<QTreeWidgetItem> copy(list->topLevelItem(1)->clone());
  std::unique_ptr<QTreeWidgetItem> ownCopy(list->topLevelItem(0)->clone());
  list->clear();
  EXPECT_EQ(copy->text(1), "/a.htm");
  EXPECT_EQ(copy->text(3), "40.00%");
  EXPECT_EQ(ownCopy->text(0), "3");
  EXPECT_EQ(ownCopy->text(1), "own");
}

// A report list as the windows make it, shown, whose header click sorts its column "值" as kind
// says; the rows' captions name them.
class SortingListTest : public ::testing::Test {
 protected:
  void Make(SortKind kind, const std::vector<std::string>& cells) {
    kind_ = kind;
    list.reset(NewReportList(nullptr, [this](int column) { SortListRows(list.get(), column, kind_, flip); }));
    SetListColumns(list.get(), {{"行", 60}, {"值", 100}});
    std::vector<ReportRow> rows;
    for (std::size_t i = 0; i < cells.size(); ++i) rows.push_back({"r" + std::to_string(i + 1), {cells[i]}});
    AppendListRows(list.get(), rows);
    list->resize(300, 160);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
  }

  std::unique_ptr<QTreeWidget> list;
  int flip = 0;

 private:
  SortKind kind_ = SortKind::Text;
};

// Each kind orders as it always has: equal cells keep their order, a cell that does not read
// as the kind comes last either way, and the next click reverses. The row clicked before stays
// the selected and current row.
TEST_F(SortingListTest, HeaderClicksOrderEachKindAndReverseOnTheNextClick) {
  struct Case {
    const char* name;
    SortKind kind;
    std::vector<std::string> cells;
    std::vector<std::string> first, second;  // the rows' captions after each click
  };
  const std::vector<Case> cases = {
      {"numbers", SortKind::Number, {"3", "10", "", "3", "-2", "7.5"},
       {"r2", "r6", "r1", "r4", "r5", "r3"}, {"r5", "r1", "r4", "r6", "r2", "r3"}},
      {"texts", SortKind::Text, {"b", "A", "a", "北", "B", "a"},
       {"r2", "r3", "r6", "r1", "r5", "r4"}, {"r4", "r1", "r5", "r2", "r3", "r6"}},
      {"durations", SortKind::Duration, {"10:00:00", "9:59:59", "-0:01:00", "x", "0:00:05", "9:59:59"},
       {"r3", "r5", "r2", "r6", "r1", "r4"}, {"r1", "r2", "r6", "r5", "r3", "r4"}},
      {"hour ranges", SortKind::HourRange, {"2--3", "10--11", "0--1", "2--3"},
       {"r3", "r1", "r4", "r2"}, {"r2", "r1", "r4", "r3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.kind, c.cells);
    QTreeWidgetItem* chosen = list->topLevelItem(1);
    ClickRow(list.get(), chosen);
    ClickHeader(list.get(), 1);
    EXPECT_EQ(ColumnCells(list.get(), 0), c.first);
    EXPECT_EQ(flip, 1);
    ClickHeader(list.get(), 1);
    EXPECT_EQ(ColumnCells(list.get(), 0), c.second);
    EXPECT_EQ(list->currentItem(), chosen);
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem*>{chosen});
    const std::optional<ReportRow> selected = SelectedListRow(list.get());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->caption, "r2");
    flip = 0;
  }
}

// A header click reads the clicked cell as the row shows it: a text set on the item after the
// fill, a row without the sub-item (empty), bytes that are no UTF-8.
TEST_F(SortingListTest, TheClickedColumnIsReadAsEachRowShowsIt) {
  Make(SortKind::Number, {"30", "5", "", "7\xff"});
  list->topLevelItem(1)->setText(1, "50");
  ClickHeader(list.get(), 1);
  EXPECT_EQ(ColumnCells(list.get(), 0), (std::vector<std::string>{"r2", "r1", "r3", "r4"}));
  EXPECT_EQ(ColumnCells(list.get(), 1), (std::vector<std::string>{"50", "30", "", "7\xef\xbf\xbd"}));
}

// On a list taller than its view, the row the user picked stays selected and current and is
// brought into view wherever the sort takes it. With no row selected (none clicked, or the
// clicked one deselected with Ctrl) the list shows its top and no row is current, as a list
// rebuilt in the new order would. The list signals a change of its current row only when there
// is one, and none of its selection.
TEST_F(SortingListTest, TheSelectedRowStaysSelectedAndInView) {
  struct Case {
    const char* name;
    int clicked;    // the row clicked before the sort; -1 none
    bool atEnd;     // the user scrolled to the end of the list first
    bool deselect;  // then clicked it again with Ctrl
  };
  const Case cases[] = {
      {"first row, to the end", 0, false, false},
      {"last row, to the top", 299, true, false},
      {"a row clicked and deselected", 2, false, true},
      {"none, scrolled to the end", -1, true, false},
  };
  std::vector<std::string> cells;
  for (int i = 0; i < 300; ++i) cells.push_back(std::to_string(1000 - i));  // the largest first
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(SortKind::Number, cells);
    flip = 1;  // smallest first: the list turns over
    if (c.atEnd) list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTreeWidgetItem* clicked = c.clicked >= 0 ? list->topLevelItem(c.clicked) : nullptr;
    if (clicked) ClickRow(list.get(), clicked);
    if (clicked && c.deselect) ClickRow(list.get(), clicked, Qt::ControlModifier);
    QTreeWidgetItem* selected = clicked && !c.deselect ? clicked : nullptr;
    ASSERT_EQ(list->selectedItems().value(0), selected);
    QTreeWidgetItem* currentBefore = list->currentItem();
    QSignalSpy currentChanges(list.get(), &QTreeWidget::currentItemChanged);
    QSignalSpy selectionChanges(list.get(), &QTreeWidget::itemSelectionChanged);
    ClickHeader(list.get(), 1);
    ASSERT_EQ(list->topLevelItem(0)->text(0).toStdString(), "r300");
    EXPECT_EQ(list->currentItem(), selected);
    EXPECT_EQ(list->selectedItems(), selected ? QList<QTreeWidgetItem*>{selected} : QList<QTreeWidgetItem*>{});
    if (selected)
      EXPECT_TRUE(RowInView(list.get(), selected)) << "row at " << list->indexOfTopLevelItem(selected);
    else
      EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(selectionChanges.count(), 0);
    EXPECT_EQ(currentChanges.count(), list->currentItem() == currentBefore ? 0 : 1);
  }
}

}  // namespace
}  // namespace kovra::test
