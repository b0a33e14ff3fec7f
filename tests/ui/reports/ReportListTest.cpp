// The report lists' items: they show the rows handed to them after the caller's rows are gone,
// a cell set on an item later changes that cell alone, and re-ordering, copying and reading the
// list back keep each row's texts together.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <memory>
#include <vector>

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

}  // namespace
}  // namespace kovra::test
