// Listing dates to the library's date text, their sort key, and the day arithmetic.
#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <string>
#include <vector>

#include "ftp/ListingDate.h"

namespace kovra {
namespace {

// A fixed day keeps the expected years the same whenever the tests run. 10 March makes Mar 11
// tomorrow and Mar 12 the first day too far ahead, and 2025 has no 29 February.
const QDate kToday(2025, 3, 10);

// The expected texts follow a few rules. A listed year without a time gives 12:00, a time of 00:00
// leaves the date with one trailing blank and no time, and seconds are dropped. Columns that make
// no date or time give 1/1/80 12:00 instead of an error, so a caller can't tell that text from a
// real date of 1980.
TEST(FormatNTime, ListingColumnsToDateText) {
  struct Case {
    std::string columns, date;
  } const cases[] = {
      {"Feb 5 14:30", "2025/02/05 14:30"},
      {"Feb 5 2006", "2006/02/05 12:00"},
      {"Feb 5 1998", "1998/02/05 12:00"},  // a four-digit year stays as listed
      {"Feb 5 12:30", "2025/02/05 12:30"},
      {"Feb 5 00:30", "2025/02/05 00:30"},
      {"Feb 5 00:00", "2025/02/05 "},
      {"Feb 5 9:05", "2025/02/05 09:05"},
      {"Jul 15 08:00:59", "2024/07/15 08:00"},
      // Without a year the date lies in the past months: tomorrow is still this year (a server
      // a time zone ahead), later days are last year, and so is a 29th of February.
      {"Mar 11 09:00", "2025/03/11 09:00"},
      {"Mar 12 09:00", "2024/03/12 09:00"},
      {"Dec 30 14:30", "2024/12/30 14:30"},
      {"Feb 29 10:00", "2024/02/29 10:00"},
      {"JAN 5 2006", "2006/01/05 12:00"},
      {"Jun 5 2006", "2006/06/05 12:00"},
      {"Jul 5 2006", "2006/07/05 12:00"},
      {"Mrz 5 2006", "2006/03/05 12:00"},
      {"Mai 5 2006", "2006/05/05 12:00"},
      {"Okt 5 2006", "2006/10/05 12:00"},
      {"Dez 5 2006", "2006/12/05 12:00"},
      {"9\xE6\x9C\x88 5 14:30", "2024/09/05 14:30"},  // Chinese ls, UTF-8
      {"2\xD4\xC2 5 2006", "2006/02/05 12:00"},       // and GBK
      {"5-FEB-2006 14:30:07", "2006/02/05 14:30"},     // VMS
      {"5-FEB-2006", "2006/02/05 "},
      {"2006-02-05 14:30:11", "2006/02/05 14:30"},     // VM
      {"02/05/06 14:30", "2006/02/05 14:30"},
      {"Xyz 5 14:30", "1/1/80 12:00"},
      {"Feb 31 2006", "1/1/80 12:00"},
      {"Feb 5 25:00", "1/1/80 12:00"},
      {"Feb 5 9:5", "1/1/80 12:00"},
      {"Feb 5", "1/1/80 12:00"},
      {"31-FOO-2006 10:00", "1/1/80 12:00"},
      {"", "1/1/80 12:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNTime(c.columns, kToday), c.date) << c.columns;
}

// The call leaves out the day, so the default has to be the current one. Yesterday is still in the
// past if midnight passes during the test, and on 1 January the expected year comes from yesterday
// itself.
TEST(FormatNTime, TimeWithoutYearIsThisYearByDefault) {
  const QDate today = QDate::currentDate();
  const QDate yesterday = today.addDays(-1);
  // The C locale gives English month names whatever the language of the machine.
  const std::string columns = QLocale::c().toString(yesterday, "MMM d").toStdString() + " 10:15";
  EXPECT_EQ(FormatNTime(columns), yesterday.toString("yyyy/MM/dd").toStdString() + " 10:15");
}

// Unlike FormatNTime, a date or time that can't be read gives nullopt here, which a caller can
// tell from a date. Hours with AM or PM must lie in 1 to 12, so 13:00PM and 00:10AM fail while
// 14:00 alone is a 24-hour time.
TEST(FormatNTTime, DosDatesAndTimes) {
  struct Case {
    std::string date, time;
    std::optional<std::string> text;
  } const cases[] = {
      {"09-01-07", "02:30PM", "2007/09/01 14:30"},
      {"09-01-07", "12:30AM", "2007/09/01 00:30"},  // just after midnight
      {"09-01-07", "12:30PM", "2007/09/01 12:30"},
      {"09-01-07", "12:00AM", "2007/09/01 "},
      {"09-01-2007", "11:59pm", "2007/09/01 23:59"},
      {"09-01-2007", "11:59 PM", "2007/09/01 23:59"},
      {"09-01-07", "14:00", "2007/09/01 14:00"},
      {"01-01-99", "01:00AM", "1999/01/01 01:00"},  // not a century ahead
      {"01-01-26", "01:00AM", "2026/01/01 01:00"},
      {"2007-09-01", "08:00", "2007/09/01 08:00"},
      {"13-01-07", "01:00AM", std::nullopt},
      {"02-30-07", "01:00AM", std::nullopt},
      {"09-01-07", "13:00PM", std::nullopt},
      {"09-01-07", "00:10AM", std::nullopt},
      {"09-01-07", "1230PM", std::nullopt},
      {"0901-07", "01:00AM", std::nullopt},
      {"09-01-107", "01:00AM", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNTTime(c.date, c.time, kToday), c.text) << c.date << " " << c.time;
}

// 4102448461 is above 2147483647, the largest signed 32-bit number, and 3661 seconds after the
// start of 2100, hence 01:01 with the last second dropped. Negative counts reach back before 1970.
TEST(FormatMTime, UnixSecondsInUtc) {
  EXPECT_EQ(FormatMTime("0"), "1970/01/01 00:00");
  EXPECT_EQ(FormatMTime("824255902"), "1996/02/13 23:58");
  EXPECT_EQ(FormatMTime("4102448461"), "2100/01/01 01:01");  // past 32 bits
  EXPECT_EQ(FormatMTime("-86400"), "1969/12/31 00:00");
  EXPECT_EQ(FormatMTime("12x"), "1/1/80 12:00");
  EXPECT_EQ(FormatMTime(""), "1/1/80 12:00");
  EXPECT_EQ(FormatMTime("999999999999999999"), "1/1/80 12:00");
}

// The key is the date's digits, padded and with the year first, so comparing keys as text orders
// them by time: 3/4/05 1:02 becomes 200503040102. A midnight date has no time digits, and its
// shorter key 20070901 sorts before 200709010030.
TEST(ListingDateValue, OrdersDateTextsByTime) {
  EXPECT_EQ(ListingDateValue("1/1/80 12:00"), "198001011200");
  EXPECT_EQ(ListingDateValue("3/4/05 1:02"), "200503040102");
  EXPECT_EQ(ListingDateValue("2007/09/01 14:30"), "200709011430");
  EXPECT_EQ(ListingDateValue("2007/09/01 "), "20070901");
  EXPECT_EQ(ListingDateValue("yesterday"), "");
  const std::vector<std::string> chronological = {
      "1/1/80 12:00", "1998/02/05 12:00", "2006/12/31 23:59", "2007/09/01 ",
      "2007/09/01 00:30", "2007/09/01 12:00", "2007/10/01 09:00"};
  for (std::size_t i = 1; i < chronological.size(); ++i)
    EXPECT_LT(ListingDateValue(chronological[i - 1]), ListingDateValue(chronological[i]))
        << chronological[i];
}

// Day numbers count from 30 December 1899 as day 0, so earlier dates are negative. Each expected
// number is the Julian day less that base.
TEST(DayNumbers, EncodeAndDecodeAgreeWithQDateForEveryDayOfYears1To9999) {
  const qint64 base = QDate(1899, 12, 30).toJulianDay();
  const qint64 first = QDate(1, 1, 1).toJulianDay(), last = QDate(9999, 12, 31).toJulianDay();
  int wrong = 0;
  // The loop gives up after five wrong days, as one error in the arithmetic could otherwise report
  // millions.
  for (qint64 jd = first; jd <= last && wrong < 5; ++jd) {
    int y, m, d;
    QDate::fromJulianDay(jd).getDate(&y, &m, &d);
    const int n = static_cast<int>(jd - base);
    std::uint16_t dy = 0, dm = 0, dd = 0;
    const bool decoded = optimizedDecodeDate(n, dy, dm, dd);
    if (optimizedEncodeDate(y, m, d) != n || !decoded || dy != y || dm != m || dd != d) {
      ++wrong;
      ADD_FAILURE() << y << "-" << m << "-" << d << " is day " << n << ", encoded "
                    << optimizedEncodeDate(y, m, d) << ", decoded " << dy << "-" << dm << "-" << dd;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(DayNumbers, OutsideTheYears1To9999NothingIsDecoded) {
  std::uint16_t y = 7, m = 7, d = 7;
  EXPECT_FALSE(optimizedDecodeDate(optimizedEncodeDate(1, 1, 1) - 1, y, m, d));
  EXPECT_FALSE(optimizedDecodeDate(optimizedEncodeDate(9999, 12, 31) + 1, y, m, d));
  // The sevens put in before the two failed calls are expected back, as a failed decode leaves its
  // outputs alone.
  EXPECT_EQ(y + m + d, 21);
  EXPECT_EQ(optimizedEncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(optimizedEncodeDate(1970, 1, 1), 25569);
}

}  // namespace
}  // namespace kovra
