// The report lists: they show the rows handed to them after the caller's rows are gone, keep
// their columns' widths when the rows change, and read each row back as it is shown. A header
// click sorts by each kind of column and keeps the selected row selected and in view.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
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

std::unique_ptr<ReportList> NewList() {
  std::unique_ptr<ReportList> list(NewReportList(nullptr, [](int) {}));
  list->SetColumns({{"序号", 40}, {"网页", 200}, {"浏览数", 60}, {"比例", 70}});
  return list;
}

TEST(ReportListTest, RowsAreShownAfterTheCallersCopyIsGone) {
  auto list = NewList();
  {
    const std::vector<ReportRow> rows = SampleRows();
    list->ShowRows(rows);
  }
  EXPECT_EQ(list->Rows(), (std::vector<ReportRow>{{"1", {"/a.htm", "12", "40.00%"}},
                                                  {"2", {"/路径/b.htm", "9", ""}},
                                                  {"3", {"", "", ""}}}));
  EXPECT_EQ(list->Text(1, 1), QString::fromUtf8("/路径/b.htm"));
  EXPECT_TRUE(list->model()->index(2, 1).data(Qt::DisplayRole).isNull());
}

TEST(ReportListTest, SharedRowsAreShownWithoutACopyAndKeptAlive) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "rows and columns cleared" : "rows cleared");
    auto list = NewList();
    auto rows = std::make_shared<const std::vector<ReportRow>>(SampleRows());
    const std::weak_ptr<const std::vector<ReportRow>> watch = rows;
    list->ShowRows(std::move(rows));
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(list->Text(0, 3), "40.00%");
    if (all)
      list->ClearAll();
    else
      list->ClearRows();
    EXPECT_TRUE(watch.expired()) << "the cleared list still holds its rows";
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(list->ColumnCount(), all ? 0 : 4);
  }
}

// New rows, or none, leave the columns as they were set; a caption changed later changes that
// caption alone.
TEST(ReportListTest, ColumnsKeepTheirWidthsAndCaptionsAsRowsChange) {
  auto list = NewList();
  list->ShowRows(SampleRows());
  list->ClearRows();
  list->ShowRows(SampleRows());
  list->SetCaption(2, "2007/09/07");
  list->SetCaption(9, "none");
  EXPECT_EQ(list->Captions(), (std::vector<std::string>{"序号", "网页", "2007/09/07", "比例"}));
  EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString(), "2007/09/07");
  for (const auto& [column, width] : {std::pair{0, 40}, {1, 200}, {2, 60}, {3, 70}})
    EXPECT_EQ(list->columnWidth(column), width) << "column " << column;
  EXPECT_EQ(list->RowCount(), 3);
}

// Reading the rows back gives each cell as the list's text reads it, whatever its bytes.
TEST(ReportListTest, RowsReadBackAsTheListShowsThem) {
  const std::vector<std::string> texts = {"/plain.htm", "/路径/页.htm", std::string("a\0b", 3), "\xff\xfe/bad",
                                          "\xef\xbb\xbf/bom", "/half\xe8\xb7"};
  auto list = NewList();
  std::vector<ReportRow> rows;
  for (const std::string& t : texts) rows.push_back({t, {t, t}});
  list->ShowRows(rows);
  for (int i = 0; i < list->RowCount(); ++i) {
    SCOPED_TRACE(i);
    const ReportRow row = list->Row(i);
    ASSERT_EQ(row.subItems.size(), 3u);
    EXPECT_EQ(row.caption, list->Text(i, 0).toStdString());
    for (int c = 1; c < 4; ++c) EXPECT_EQ(row.subItems[static_cast<std::size_t>(c - 1)], list->Text(i, c).toStdString());
  }
  EXPECT_EQ(list->Row(0).caption, "/plain.htm");
  EXPECT_EQ(list->Row(2).caption, std::string("a\0b", 3));
}

// A report list as the windows make it, shown, whose header click sorts its column "值" as kind
// says; the rows' captions name them.
class SortingListTest : public ::testing::Test {
 protected:
  void Make(SortKind kind, const std::vector<std::string>& cells) {
    std::vector<ReportRow> rows;
    for (std::size_t i = 0; i < cells.size(); ++i) rows.push_back({"r" + std::to_string(i + 1), {cells[i]}});
    Make(kind, std::move(rows));
  }

  void Make(SortKind kind, std::vector<ReportRow> rows) {
    kind_ = kind;
    list.reset(NewReportList(nullptr, [this](int column) { list->SortBy(column, kind_, flip); }));
    list->SetColumns({{"行", 60}, {"值", 100}});
    list->ShowRows(std::move(rows));
    list->resize(300, 160);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
  }

  std::unique_ptr<ReportList> list;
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
    ClickRow(list.get(), 1);
    ClickHeader(list.get(), 1);
    EXPECT_EQ(ColumnCells(list.get(), 0), c.first);
    EXPECT_EQ(flip, 1);
    ClickHeader(list.get(), 1);
    EXPECT_EQ(ColumnCells(list.get(), 0), c.second);
    EXPECT_TRUE(KeptRow(list.get(), RowOfCaption(list.get(), "r2")));
    const std::optional<ReportRow> selected = list->SelectedRow();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->caption, "r2");
    flip = 0;
  }
}

// A header click reads the clicked cell as the row shows it: a row without the sub-item (empty),
// bytes that are no UTF-8, a byte order mark that the list does not show.
TEST_F(SortingListTest, TheClickedColumnIsReadAsEachRowShowsIt) {
  Make(SortKind::Number, std::vector<ReportRow>{{"r1", {"5"}}, {"r2", {"30"}}, {"r3", {}}, {"r4", {"7\xff"}},
                                                {"r5", {"40"}}, {"r6", {"\xef\xbb\xbf" "12"}}});
  ClickHeader(list.get(), 1);
  EXPECT_EQ(ColumnCells(list.get(), 0), (std::vector<std::string>{"r5", "r2", "r6", "r1", "r3", "r4"}));
  EXPECT_EQ(ColumnCells(list.get(), 1), (std::vector<std::string>{"40", "30", "12", "5", "", "7\xef\xbf\xbd"}));
}

// Every click orders the texts shown at that moment: the same column twice turns the order over
// (equal texts keep the order they were shown in), and after another report's rows, as many as
// before, a click orders the new texts, not the old ones. Texts share their first eight bytes and
// more; one is no UTF-8 and sorts as shown, its bad byte a replacement character.
TEST_F(SortingListTest, EachClickOrdersTheTextsShownThen) {
  Make(SortKind::Text, std::vector<std::string>{"/index.htm->/b.htm", "/INDEX.HTM->/a.htm", "/index.htm->",
                                                "/新闻/页面\xff", "/新闻/页面", "/INDEX.htm->"});
  ClickHeader(list.get(), 1);
  EXPECT_EQ(ColumnCells(list.get(), 0), (std::vector<std::string>{"r3", "r6", "r2", "r1", "r5", "r4"}));
  ClickHeader(list.get(), 1);
  EXPECT_EQ(ColumnCells(list.get(), 0), (std::vector<std::string>{"r4", "r5", "r1", "r2", "r3", "r6"}));
  list->ShowRows(std::vector<ReportRow>{{"s1", {"/新闻/页面"}}, {"s2", {"/index.htm->"}}, {"s3", {"/新闻/页面\xff"}},
                                        {"s4", {"/index.htm->/b.htm"}}, {"s5", {"/INDEX.HTM->/a.htm"}},
                                        {"s6", {"/Index.htm->"}}});
  ClickHeader(list.get(), 1);
  EXPECT_EQ(ColumnCells(list.get(), 0), (std::vector<std::string>{"s2", "s6", "s5", "s4", "s1", "s3"}));
  ClickHeader(list.get(), 0);
  EXPECT_EQ(ColumnCells(list.get(), 0), (std::vector<std::string>{"s6", "s5", "s4", "s3", "s2", "s1"}));
  EXPECT_EQ(ColumnCells(list.get(), 1), (std::vector<std::string>{"/Index.htm->", "/INDEX.HTM->/a.htm",
                                                                  "/index.htm->/b.htm", "/新闻/页面\xef\xbf\xbd",
                                                                  "/index.htm->", "/新闻/页面"}));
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
    if (c.clicked >= 0) ClickRow(list.get(), c.clicked);
    if (c.clicked >= 0 && c.deselect) ClickRow(list.get(), c.clicked, Qt::ControlModifier);
    const bool selected = c.clicked >= 0 && !c.deselect;
    ASSERT_EQ(list->SelectedRows(), selected ? std::vector<int>{c.clicked} : std::vector<int>{});
    const std::string caption = "r" + std::to_string(c.clicked + 1);
    const bool currentBefore = list->CurrentRow() >= 0;
    QSignalSpy currentChanges(list->selectionModel(), &QItemSelectionModel::currentChanged);
    QSignalSpy selectionChanges(list->selectionModel(), &QItemSelectionModel::selectionChanged);
    ClickHeader(list.get(), 1);
    ASSERT_EQ(list->Text(0, 0).toStdString(), "r300");
    if (selected) {
      EXPECT_TRUE(KeptRow(list.get(), RowOfCaption(list.get(), caption)));
    } else {
      EXPECT_EQ(list->CurrentRow(), -1);
      EXPECT_TRUE(list->SelectedRows().empty());
      EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    }
    EXPECT_EQ(selectionChanges.count(), 0);
    EXPECT_EQ(currentChanges.count(), currentBefore && !selected ? 1 : 0);
  }
}

}  // namespace
}  // namespace kovra::test
