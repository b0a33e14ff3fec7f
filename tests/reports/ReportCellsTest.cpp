#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/ReportCells.h"

namespace kovra {
namespace {

TEST(ReportCells, FixedAndPercentTexts) {
  EXPECT_EQ(FixedText(12.5), "12.50");
  EXPECT_EQ(FixedText(2.0 / 3.0), "0.67");
  EXPECT_EQ(FixedText(1234567.0), "1234567.00");
  EXPECT_EQ(FixedText(-0.001), "0.00");
  EXPECT_EQ(FixedText(-3), "-3.00");
  EXPECT_EQ(PercentCell(1, 3), "33.33");
  EXPECT_EQ(PercentCell(5, 5), "100.00");
  EXPECT_EQ(PercentCell(5, 0), "");
  EXPECT_EQ(PercentCell(5, -1), "");
  EXPECT_EQ(MegabyteText(1048576.0 * 3 / 2), "1.50");
}

TEST(ReportCells, SecondsAsHoursMinutesSeconds) {
  const std::vector<std::pair<double, std::string>> cases = {
      {3725, "1:02:05"}, {3600, "1:00:00"}, {-125, "-0:02:05"}, {0, "0:00:00"},
      {59.99, "0:00:59"}, {360000, "100:00:00"}, {86399, "23:59:59"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatSeconds(seconds), text) << seconds;
}

}  // namespace
}  // namespace kovra
