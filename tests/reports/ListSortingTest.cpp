// Sorting report lists: column kinds, the flip sequence, GBK order with a-z folded, cells
// that are not numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/ListSorting.h"

namespace kovra {
namespace {

std::vector<std::string> Column(const std::vector<ReportRow>& rows, const std::vector<std::size_t>& order, int column) {
  std::vector<std::string> out;
  for (std::size_t i : order) out.push_back(column == 0 ? rows[i].caption : rows[i].subItems[column - 1]);
  return out;
}

TEST(ListSorting, ColumnKindsFollowWhatTheCellsHold) {
  struct Case {
    int index, column;
    SortKind kind;
  };
  const std::vector<Case> cases = {
      {8, 0, SortKind::Number},  {8, 1, SortKind::Text},   {8, 2, SortKind::Number}, {3, 4, SortKind::Text},
      {21, 2, SortKind::Text},   {21, 3, SortKind::Number}, {18, 2, SortKind::Number}, {45, 0, SortKind::Text},
      {45, 4, SortKind::Number}, {4, 3, SortKind::Text},   {31, 1, SortKind::Text},  {99, 0, SortKind::Text},
  };
  for (const Case& c : cases) EXPECT_EQ(ColumnSortKind(c.index, c.column), c.kind) << c.index << "/" << c.column;
  EXPECT_FALSE(IsSortable(1));
  EXPECT_FALSE(IsSortable(2));
  EXPECT_TRUE(IsSortable(8));
}

TEST(ListSorting, NumbersLargestFirstThenReversedTextsInGbkOrder) {
  const std::vector<ReportRow> rows = {
      {"1", {"北京", "12", "60.00"}}, {"2", {"abc", "8", ""}}, {"3", {"ABD", "30", "10.00"}},
      {"4", {"上海", "-3", "5.00"}}, {"5", {"Abc", "8", "x"}},
  };
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 2, 0), 2), (std::vector<std::string>{"30", "12", "8", "8", "-3"}));
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 2, 1), 2), (std::vector<std::string>{"-3", "8", "8", "12", "30"}));
  // Equal cells keep their order: abc before Abc in both directions of the count.
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 2, 0), 1)[2], "abc");
  // Percents that are not numbers come last either way.
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 3, 0), 3), (std::vector<std::string>{"60.00", "10.00", "5.00", "", "x"}));
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 3, 1), 3), (std::vector<std::string>{"5.00", "10.00", "60.00", "", "x"}));
  // Text: a-z equal to A-Z, then GBK order (北 is B1B1, 上 C9CF).
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 1, 0), 1),
            (std::vector<std::string>{"abc", "Abc", "ABD", "北京", "上海"}));
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 1, 1), 1),
            (std::vector<std::string>{"上海", "北京", "ABD", "abc", "Abc"}));
}

TEST(ListSorting, HourRangesAndDurationsSortAsText) {
  const std::vector<ReportRow> hours = {{"2--3", {"1.00"}}, {"10--11", {"2.00"}}, {"9--10", {"3.00"}}};
  EXPECT_EQ(Column(hours, SortedOrder(hours, 45, 0, 0), 0), (std::vector<std::string>{"10--11", "2--3", "9--10"}));
  const std::vector<ReportRow> stay = {{"d1", {"9:00:00", "-0:01:00", "1"}}, {"d2", {"10:00:00", "0:02:00", "2"}}};
  EXPECT_EQ(Column(stay, SortedOrder(stay, 21, 1, 0), 1), (std::vector<std::string>{"10:00:00", "9:00:00"}));
  EXPECT_EQ(Column(stay, SortedOrder(stay, 21, 2, 0), 2), (std::vector<std::string>{"-0:01:00", "0:02:00"}));
}

}  // namespace
}  // namespace kovra
