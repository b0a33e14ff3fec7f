#include <gtest/gtest.h>

#include "engine/DateText.h"

using namespace kovra;

TEST(DateText, DatesAndPadding) {
  EXPECT_EQ(DateText(CivilTime{2007, 2, 1}), "2007/02/01");
  EXPECT_EQ(DateTimeText(CivilTime{2007, 2, 1, 9, 5, 3}, true), "2007/02/01 09:05:03");
  EXPECT_EQ(DateTimeText(CivilTime{2007, 12, 31, 23, 59, 59}, false), "2007/12/31");
  EXPECT_EQ(ZeroPad(7, 2), "07");
  EXPECT_EQ(ZeroPad(123, 2), "123");
  EXPECT_EQ(ZeroPad(-5, 3), "0-5");
}
