// The date normalisation and the dates a log may name.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/LogFieldParsers.h"

namespace kovra {
namespace {

// Table-driven checks of two date helpers: one rewrites a date field as year/month/day, the other
// decides whether such a text is a calendar day a log may name. The rewriting does not judge its
// result, so 17/09/2007 becomes 2007/17/09, a text with a month of 17.
TEST(LogFormatTest, NormalizeLogDate) {
  // The result stops at ten characters: 12345-1-1 pads to 12345/01/01 and comes out as 12345/01/0.
  const std::pair<std::string, std::string> cases[] = {
      {"2007-09-17", "2007/09/17"}, {"9/17/2007", "2007/09/17"},   {"2007/09/17", "2007/09/17"},
      {"17/09/2007", "2007/17/09"}, {"07-09-17", "0007/09/17"},    {"2007-9-5", "2007/09/05"},
      {"abc", "abc"},               {"2007/09", "2007/09"},        {"2007-09-17-x", "2007/09/17"},
      {"", ""},                     {"2007--17", "2007--17"},      {"2007-09-1x", "2007-09-1x"},
      {"11/2/2026", "2026/11/02"},  {"12345-1-1", "12345/01/0"},  {"2007-09-17 ", "2007-09-17 "},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeLogDate(in), out) << in;
}

TEST(LogFormatTest, IsLogDate) {
  for (const char* ok : {"2007/09/17", "2026/01/01", "2026/12/31", "2024/02/29", "2000/02/29", "1990/01/01",
                         "9999/12/31"})
    EXPECT_TRUE(IsLogDate(ok)) << ok;
  // 1900 divides by 100 but not by 400, so it has no 29 February.
  for (const char* bad : {"2007/13/01", "2007/00/10", "2007/09/00", "2007/09/32", "2007-09-17", "2007/9/17", "",
                          "abcd/ef/gh",
                          // No day of the calendar, or a year no web log has.
                          "2024/04/31", "2023/02/29", "1900/02/29", "2026/06/31", "1989/12/31", "0007/09/17"})
    EXPECT_FALSE(IsLogDate(bad)) << bad;
}

}  // namespace
}  // namespace kovra
