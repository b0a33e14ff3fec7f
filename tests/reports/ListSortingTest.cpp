// Sorting report lists: column kinds, the flip sequence, GBK order with a-z folded, durations
// and hour ranges by their values, cells that are not numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/ListSorting.h"
#include "reports/ReportCatalog.h"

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
      {kRegionViewsReport, 0, SortKind::Number},     {kRegionViewsReport, 1, SortKind::Text},
      {kRegionViewsReport, 2, SortKind::Number},     {kChannelReport, 4, SortKind::Duration},
      {kViewTimeTrendReport, 1, SortKind::Duration}, {kViewTimeTrendReport, 2, SortKind::Duration},
      {kViewTimeTrendReport, 3, SortKind::Number},   {kViewsTrendReport, 2, SortKind::Number},
      {kHourTrafficReport, 0, SortKind::HourRange},  {kHourViewsReport, 1, SortKind::HourRange},
      {kHourTrafficReport, 4, SortKind::Number},     {kRawRecordReport, 3, SortKind::Text},
      {kPageTimeReport, 3, SortKind::Duration},      {kVisitCountReport, 1, SortKind::Text},
      {kVisitLengthReport, 1, SortKind::Text},       {kVisitLengthReport, 4, SortKind::Duration},
      {kUniqueIpReport, 4, SortKind::Duration},      {99, 0, SortKind::Text},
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

// Durations by their seconds, sign included, and hour ranges by their first hour, ascending
// first like text; a cell that is neither comes last in both directions.
TEST(ListSorting, HourRangesAndDurationsSortByTheirValues) {
  struct Case {
    const char* what;
    int index, column;
    std::vector<std::string> cells, ascending, descending;
  };
  const std::vector<Case> cases = {
      {"hours", kHourTrafficReport, 0, {"2--3", "10--11", "0--1", "9--10", "23--24"},
       {"0--1", "2--3", "9--10", "10--11", "23--24"}, {"23--24", "10--11", "9--10", "2--3", "0--1"}},
      {"stay", kViewTimeTrendReport, 1, {"9:59:59", "6347:49:22", "10:00:00", "0:00:05"},
       {"0:00:05", "9:59:59", "10:00:00", "6347:49:22"}, {"6347:49:22", "10:00:00", "9:59:59", "0:00:05"}},
      {"difference", kViewTimeTrendReport, 2, {"0:02:00", "-0:01:00", "0:00:00", "-10:00:00", "-9:00:00"},
       {"-10:00:00", "-9:00:00", "-0:01:00", "0:00:00", "0:02:00"},
       {"0:02:00", "0:00:00", "-0:01:00", "-9:00:00", "-10:00:00"}},
      {"visit length", kChannelReport, 4, {"1:00:00", "", "0:59:59", "x:00:00"},
       {"0:59:59", "1:00:00", "", "x:00:00"}, {"1:00:00", "0:59:59", "", "x:00:00"}},
      {"hour range that is not one", kHourViewsReport, 1, {"1--2", "上午", "0--1"}, {"0--1", "1--2", "上午"},
       {"1--2", "0--1", "上午"}},
  };
  for (const Case& c : cases) {
    std::vector<ReportRow> rows;
    for (const std::string& cell : c.cells) {
      ReportRow row{"r", std::vector<std::string>(5)};
      (c.column == 0 ? row.caption : row.subItems[static_cast<std::size_t>(c.column - 1)]) = cell;
      rows.push_back(row);
    }
    EXPECT_EQ(Column(rows, SortedOrder(rows, c.index, c.column, 0), c.column), c.ascending) << c.what;
    EXPECT_EQ(Column(rows, SortedOrder(rows, c.index, c.column, 1), c.column), c.descending) << c.what;
  }
}

}  // namespace
}  // namespace kovra
