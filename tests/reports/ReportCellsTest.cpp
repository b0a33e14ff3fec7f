/*
 * Fixes the text that numbers take in report cells: two decimals, percentages, megabytes, signed
 * changes and durations. Rounding follows the decimal form, so 1.005 becomes 1.01 although the
 * nearest double lies slightly below it. A percentage of a total that is zero or negative is an
 * empty cell rather than a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reports/ReportCells.h"

namespace kovra {
namespace {

TEST(ReportCells, TwoDecimalsRoundHalfAwayFromZeroOnTheDecimalForm) {
  const std::vector<std::pair<double, std::string>> cases = {
      {12.5, "12.50"},       {2.0 / 3.0, "0.67"}, {1234567.0, "1234567.00"}, {-0.001, "0.00"},
      {-3, "-3.00"},         {1.005, "1.01"},     {0.125, "0.13"},           {-1.005, "-1.01"},
      {9.995, "10.00"},      {99.999, "100.00"},  {0.0049, "0.00"},          {0.005, "0.01"},
      {1e20, "100000000000000000000.00"},         {2.675, "2.68"},           {33.3349, "33.33"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatFixed2(value), text) << value;
  // NaN is shown as zero, so a failed calculation puts no nan text into a cell.
  EXPECT_EQ(FormatFixed2(std::nan("")), "0.00");
  EXPECT_EQ(PercentCell(1, 3), "33.33");
  EXPECT_EQ(PercentCell(5, 5), "100.00");
  EXPECT_EQ(PercentCell(5, 0), "");
  EXPECT_EQ(PercentCell(5, -1), "");
  // A megabyte is 1048576 bytes, so 1572864 bytes give 1.50.
  EXPECT_EQ(FormatMB(1048576.0 * 3 / 2), "1.50");
}

// A change's sign follows the fall, not the rounding: a fall too small to show keeps its minus,
// and no fall has one whatever the magnitude's own sign.
TEST(ReportCells, SignedTwoDecimalsCarryTheMinusOfAFallOnly) {
  struct Case {
    bool fall;
    double magnitude;
    const char* text;
  };
  const Case cases[] = {
      {true, -25, "-25.00"}, {true, 25, "-25.00"},   {true, -0.0001, "-0.00"}, {true, 0, "-0.00"},
      {false, 0, "0.00"},    {false, -0.0, "0.00"},  {false, 0.004, "0.00"},   {false, 33.335, "33.34"},
  };
  for (const Case& c : cases) EXPECT_EQ(SignedFixed2(c.fall, c.magnitude), c.text) << c.fall << " " << c.magnitude;
}

// Fractions of a second are cut off, not rounded: 59.99 stays 0:00:59. Hours do not wrap into
// days, so 360000 seconds are 100:00:00. The minus follows the value before the cut, which is why
// -0.5 gives -0:00:00 but -0.0 has no sign.
TEST(ReportCells, SecondsAsHoursMinutesSeconds) {
  const std::vector<std::pair<double, std::string>> cases = {
      {3725, "1:02:05"}, {3600, "1:00:00"}, {-125, "-0:02:05"}, {0, "0:00:00"},
      {59.99, "0:00:59"}, {360000, "100:00:00"}, {86399, "23:59:59"}, {-61, "-0:01:01"},
      {-0.5, "-0:00:00"}, {-0.0, "0:00:00"}, {3599.9, "0:59:59"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatSeconds(seconds), text) << seconds;
}

}  // namespace
}  // namespace kovra
