/*
 * Reads the local clock, parses and checks dates, and converts between dates and day numbers.
 * Parsing takes a date only if it passes the same calendar check that callers can use. The two day
 * conversions are inverses and check nothing, so they need a real date.
 */
#include "platform/CivilTime.h"

#include <ctime>

#include "platform/Text.h"

namespace kovra {

CivilTime CivilTime::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool IsValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int dim = kDays[month - 1];
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && leap) dim = 29;
  return day <= dim;
}

bool CivilTime::Parse(std::string_view text, CivilTime& out) {
  text = TrimView(text);
  // The fixed positions read below, up to index 9, rely on this length.
  if (text.size() < 10) return false;
  auto sep = text[4];
  if ((sep != '/' && sep != '-') || text[7] != sep) return false;
  // The fallback -1 lies outside the accepted ranges, so a failed number fails the check.
  int y = ToInt(text.substr(0, 4), -1), m = ToInt(text.substr(5, 2), -1), d = ToInt(text.substr(8, 2), -1);
  if (!IsValidDate(y, m, d)) return false;
  CivilTime t{y, m, d, 0, 0, 0};
  std::string_view rest = TrimView(text.substr(10));
  if (!rest.empty()) {
    // A time is complete or refused: "10:20" fails for want of seconds.
    if (rest.size() != 8 || rest[2] != ':' || rest[5] != ':') return false;
    t.hour = ToInt(rest.substr(0, 2), -1);
    t.minute = ToInt(rest.substr(3, 2), -1);
    t.second = ToInt(rest.substr(6, 2), -1);
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
      return false;
  }
  // Written only once everything has passed, so a refused text leaves the caller's value
  // untouched.
  out = t;
  return true;
}

// Howard Hinnant's civil-day algorithms.
long long DaysFromCivil(int y, int m, int d) {
  // Years start in March here, which puts the leap day last: 1970-01-01 counts as year 1969, day
  // 306.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes leap days out before dividing: for the era's last day, 146096, this gives 145999 / 365 =
  // 399, where plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

}  // namespace kovra
