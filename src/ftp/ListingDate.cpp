/*
 * Reads the date columns of FTP listings into one date text and converts between dates and day
 * numbers. FormatNTime splits the columns into words and tries ReadUnixDate, ReadVmsDate and
 * FormatNTTime in that order; the first that succeeds supplies the Moment that DateText prints.
 * FormatMTime instead turns seconds into a day number and decodes it, while ListingDateValue reads
 * a finished text back into a sortable key. Nothing is kept between calls: readers that depend on
 * the present day get it as the argument today.
 */
#include "ftp/ListingDate.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/Text.h"

namespace kovra {

const std::uint16_t SumMonthDays[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

namespace {

constexpr int kDayOf1970 = 25569;          // day number of 1970-01-01
constexpr int kDaysBeforeYearOne = 693593;  // 0001-01-01 is day -693593

// The character 月 ("month") and 日 ("day") in UTF-8 and in GBK, as Chinese ls prints them.
constexpr std::string_view kMonthUtf8 = "\xE6\x9C\x88", kMonthGbk = "\xD4\xC2";
constexpr std::string_view kDayUtf8 = "\xE6\x97\xA5", kDayGbk = "\xC8\xD5";

// The time defaults to 00:00, so a date read without a time looks like midnight and DateText can
// print it as a bare date.
struct Moment {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return d <= kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects digits only. from_chars leaves v at 0 when the text is empty or too large for an int.
int Number(std::string_view digits) {
  int v = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return v;
}

std::string_view DropSuffix(std::string_view s, std::string_view a, std::string_view b) {
  if (s.ends_with(a)) return s.substr(0, s.size() - a.size());
  if (s.ends_with(b)) return s.substr(0, s.size() - b.size());
  return s;
}

// The month of an abbreviation, by the letters that tell the English (and German) names
// apart, case ignored; "9月" gives 9. 0 when the token is no month.
int MonthOf(std::string_view token) {
  const std::string_view numeric = DropSuffix(token, kMonthUtf8, kMonthGbk);
  if (numeric.size() != token.size()) {
    if (numeric.size() > 2 || !AllDigits(numeric)) return 0;
    const int m = Number(numeric);
    return m >= 1 && m <= 12 ? m : 0;
  }
  if (token.size() < 3) return 0;
  for (char c : token)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
  // Three letters decide, not a full spelling: "Mrz" gives 3 through its second letter, "Mai"
  // gives 5, and a word such as "Documents" gives 12. IsMonthAndDay therefore limits the length as
  // well.
  const char a = AsciiLower(token[0]), b = AsciiLower(token[1]), c = AsciiLower(token[2]);
  switch (a) {
    case 'j': return b == 'a' ? 1 : c == 'n' ? 6 : 7;
    case 'f': return 2;
    case 'm': return (c == 'r' || b == 'r') ? 3 : 5;
    case 'a': return b == 'p' ? 4 : 8;
    case 's': return 9;
    case 'o': return 10;
    case 'n': return 11;
    case 'd': return 12;
    default: return 0;
  }
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// With today in 2006, 07 becomes 2007, while 08 would be 2008, more than a year ahead, and becomes
// 1908.
int WindowedYear(int twoDigits, QDate today) {
  const int year = today.year() / 100 * 100 + twoDigits;
  return year > today.year() + 1 ? year - 100 : year;
}

// "h:mm", "hh:mm" or either with ":ss", optionally followed (with or without blanks) by AM
// or PM in any case.
bool ReadClock(std::string_view text, int& hour, int& minute) {
  text = TrimView(text);
  int half = 0;  // 1 AM, 2 PM
  if (text.size() >= 2) {
    const char a = AsciiLower(text[text.size() - 2]), m = AsciiLower(text.back());
    if (m == 'm' && (a == 'a' || a == 'p')) {
      half = a == 'a' ? 1 : 2;
      text = TrimView(text.substr(0, text.size() - 2));
    }
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
  const std::string_view h = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  // Seconds are checked to be two digits and then dropped, since the date text has none.
  if (rest.size() == 5 && rest[2] == ':' && AllDigits(rest.substr(3))) rest = rest.substr(0, 2);
  if (!AllDigits(h) || rest.size() != 2 || !AllDigits(rest)) return false;
  hour = Number(h);
  minute = Number(rest);
  if (minute > 59) return false;
  if (half == 0) return hour <= 23;
  if (hour < 1 || hour > 12) return false;
  // The hour 12 must become 0 before PM adds its 12: "12:15 AM" gives 0:15, "12:15 PM" gives 12:15
  // and "2:30 PM" gives 14:30.
  if (hour == 12) hour = 0;
  if (half == 2) hour += 12;
  return true;
}

// Three groups of digits with one separator character between them.
bool ReadNumericDate(std::string_view text, QDate today, int& y, int& m, int& d) {
  std::string_view groups[3];
  std::size_t i = 0;
  for (int g = 0; g < 3; ++g) {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    groups[g] = text.substr(start, i - start);
    // At most four digits a group, so Number cannot overflow here.
    if (groups[g].empty() || groups[g].size() > 4) return false;
    if (g < 2) {
      if (i >= text.size() || text[i] == ' ') return false;
      ++i;
    }
  }
  if (i != text.size()) return false;
  // The length of the first group decides the order: four digits mean year, month, day; otherwise
  // it is month, day, year, so "02/05/06" is February 5.
  if (groups[0].size() == 4) {
    y = Number(groups[0]);
    m = Number(groups[1]);
    d = Number(groups[2]);
  } else {
    m = Number(groups[0]);
    d = Number(groups[1]);
    if (groups[2].size() == 2)
      y = WindowedYear(Number(groups[2]), today);
    else if (groups[2].size() == 4)
      y = Number(groups[2]);
    else
      return false;
  }
  return ValidDate(y, m, d);
}

std::string DateText(const Moment& t, bool dropMidnight) {
  char buf[64];
  if (dropMidnight && t.hour == 0 && t.minute == 0)
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d ", t.year, t.month, t.day);
  else
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
  return buf;
}

// "Feb 5 14:30" / "Feb 5 2006".
bool ReadUnixDate(const std::vector<std::string_view>& w, QDate today, Moment& t) {
  if (w.size() < 3) return false;
  t.month = MonthOf(w[0]);
  const std::string_view day = DropSuffix(w[1], kDayUtf8, kDayGbk);
  if (t.month == 0 || day.size() > 2 || !AllDigits(day)) return false;
  t.day = Number(day);
  if (w[2].find(':') == std::string_view::npos) {
    if (w[2].size() == 4 && AllDigits(w[2]))
      t.year = Number(w[2]);
    else if (w[2].size() == 2 && AllDigits(w[2]))
      t.year = WindowedYear(Number(w[2]), today);
    else
      return false;
    // Noon, unlike midnight, is not dropped by DateText, so these dates keep a time in the text.
    t.hour = 12;
    t.minute = 0;
    return ValidDate(t.year, t.month, t.day);
  }
  if (!ReadClock(w[2], t.hour, t.minute)) return false;
  t.year = today.year();
  const QDate tomorrow = today.addDays(1);
  // The one day of grace allows for servers whose clock or time zone is ahead. With today
  // 2006-02-05, "Feb 6" stays in 2006 and "Feb 7" goes to 2005. "Feb 29" read in 2005 is invalid
  // there and falls back to 2004, hence the second check below.
  if (!ValidDate(t.year, t.month, t.day) || QDate(t.year, t.month, t.day) > tomorrow) --t.year;
  return ValidDate(t.year, t.month, t.day);
}

// "5-FEB-2006" with an optional time.
bool ReadVmsDate(const std::vector<std::string_view>& w, QDate today, Moment& t) {
  // Needs at least one word in w. A numeric "02-05-06" also has two dashes, but MonthOf("05") is
  // 0, so it is refused here and left to FormatNTTime.
  const std::size_t a = w[0].find('-'), b = w[0].rfind('-');
  if (a == std::string_view::npos || a == b) return false;
  const std::string_view day = w[0].substr(0, a), month = w[0].substr(a + 1, b - a - 1),
                         year = w[0].substr(b + 1);
  if (day.size() > 2 || !AllDigits(day) || !AllDigits(year)) return false;
  t.day = Number(day);
  t.month = MonthOf(month);
  if (year.size() == 4)
    t.year = Number(year);
  else if (year.size() == 2)
    t.year = WindowedYear(Number(year), today);
  else
    return false;
  if (t.month == 0 || !ValidDate(t.year, t.month, t.day)) return false;
  return w.size() < 2 || ReadClock(w[1], t.hour, t.minute);
}

}  // namespace

bool IsMonthAndDay(std::string_view month, std::string_view day) {
  const bool numeric = DropSuffix(month, kMonthUtf8, kMonthGbk).size() != month.size();
  // The limit is in bytes and concerns letters only: "10月" already takes five bytes in UTF-8.
  if (!numeric && month.size() > 4) return false;
  day = DropSuffix(day, kDayUtf8, kDayGbk);
  return MonthOf(month) != 0 && !day.empty() && day.size() <= 2 && AllDigits(day);
}

std::string FormatNTime(std::string_view columns, QDate today) {
  const std::vector<std::string_view> w = Words(columns);
  if (w.empty()) return std::string(kUnknownListingDate);
  Moment t;
  // Both readers may share t: a first word that passes MonthOf holds no dash, so whenever the VMS
  // form matches, the Unix attempt has left the time untouched.
  if (ReadUnixDate(w, today, t) || ReadVmsDate(w, today, t)) return DateText(t, true);
  if (auto text = FormatNTTime(w[0], w.size() > 1 ? w[1] : std::string_view(), today))
    return *text;
  return std::string(kUnknownListingDate);
}

std::optional<std::string> FormatNTTime(std::string_view date, std::string_view time,
                                        QDate today) {
  Moment t;
  if (!ReadNumericDate(TrimView(date), today, t.year, t.month, t.day)) return std::nullopt;
  if (!TrimView(time).empty() && !ReadClock(time, t.hour, t.minute)) return std::nullopt;
  return DateText(t, true);
}

std::string FormatMTime(std::string_view seconds) {
  seconds = TrimView(seconds);
  long long s = 0;
  const auto [end, ec] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), s);
  // The whole text must be one number: trailing characters or a value beyond long long give the
  // unknown date.
  if (seconds.empty() || ec != std::errc() || end != seconds.data() + seconds.size())
    return std::string(kUnknownListingDate);
  long long days = s / 86400, rest = s % 86400;
  // Division rounds toward zero, so times before 1970 need moving to the day before: -1 gives day
  // 0 and rest -1, corrected to day -1 and 86399, which is 1969/12/31 23:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Years 1 to 9999 only; beyond that the text has no four-digit year.
  if (days + kDayOf1970 < -kDaysBeforeYearOne || days + kDayOf1970 > 2958465)
    return std::string(kUnknownListingDate);
  // The range check above makes the cast to int lossless and means the decoding cannot fail.
  std::uint16_t y = 0, m = 0, d = 0;
  optimizedDecodeDate(static_cast<int>(days + kDayOf1970), y, m, d);
  Moment t{y, m, d, static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60)};
  return DateText(t, false);
}

std::string ListingDateValue(std::string_view dateText) {
  const std::size_t blank = dateText.find(' ');
  const std::string_view date = dateText.substr(0, blank);
  const std::string_view time =
      blank == std::string_view::npos ? std::string_view() : TrimView(dateText.substr(blank));
  std::string_view g[3];
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The third group runs to the end of the date, so a further slash ends up in it and fails the
    // digit test.
    const std::size_t slash = i < 2 ? date.find('/', start) : date.size();
    if (slash == std::string_view::npos) return {};
    g[i] = date.substr(start, slash - start);
    if (!AllDigits(g[i])) return {};
    start = slash + 1;
  }
  int y, m, d;
  if (g[0].size() == 4) {
    y = Number(g[0]);
    m = Number(g[1]);
    d = Number(g[2]);
  } else if (g[2].size() == 2) {
    m = Number(g[0]);
    d = Number(g[1]);
    // "1/1/80 12:00" becomes 1980 and the key "198001011200"; 69 would become 2069.
    y = Number(g[2]) + (Number(g[2]) >= 70 ? 1900 : 2000);
  } else {
    return {};
  }
  // Keeps each part within its fixed width, without which byte order would no longer be date
  // order. The calendar itself is not checked.
  if (m > 99 || d > 99 || y > 9999) return {};
  char buf[64];
  int hour = 0, minute = 0;
  // A bare date is a prefix of the longer keys of its day and sorts before them, which suits
  // midnight: "20070901" comes before "200709010001".
  if (time.empty()) {
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  } else {
    if (!ReadClock(time, hour, minute)) return {};
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d", y, m, d, hour, minute);
  }
  return buf;
}

// Counts as if all months had 31 days and all years 365, then corrects for short months and leap
// days. For 1970-01-01, n is 719050 + 31 + 1 - 693990 = 25092, q is 492 and t is 19, giving 25092
// + 492 - 19 + 4 = 25569.
int optimizedEncodeDate(int year, int month, int day) {
  int n = 365 * year + 31 * month + day - 693990;
  int q;
  if (month >= 3) {
    // The days by which the earlier months fall short of 31 each: 2 + 21 / 16 = 3 for March, 2 +
    // 84 / 16 = 7 for December.
    n = n - 2 - 7 * month / 16;
    q = year / 4;
  } else {
    // In January and February the year's own leap day is still to come, so just the years before
    // it count.
    q = (year - 1) / 4;
  }
  // Multiplying by 5243 and dividing by 2^17 equals q / 25 for years up to 9999, so t counts the
  // century years. Their leap days are taken off, and every fourth is put back by t / 4.
  const int t = 5243 * q / (1 << 17);
  return n + q - t + t / 4;
}

bool optimizedDecodeDate(int dayNumber, std::uint16_t& year, std::uint16_t& month,
                         std::uint16_t& day) {
  long long n = static_cast<long long>(dayNumber) + kDaysBeforeYearOne;
  if (n < 0) return false;
  int y = 1;
  y += static_cast<int>(n / 146097) * 400;
  n %= 146097;
  long long c = n / 36524;
  // The fourth century of a 400-year cycle is one day longer. Its last day, n = 146096, divides to
  // 4 but still belongs to century 3.
  if (c == 4) c = 3;
  y += static_cast<int>(c) * 100;
  n -= c * 36524;
  y += static_cast<int>(n / 1461) * 4;
  n %= 1461;
  long long k = n / 365;
  // Likewise December 31 of a leap year: n = 1460 divides to 4 but lies in the fourth year, k = 3.
  if (k == 4) k = 3;
  y += static_cast<int>(k);
  n -= k * 365;
  if (y > 9999) return false;
  const std::uint16_t* sums = SumMonthDays[IsLeap(y) ? 1 : 0];
  // n is now the zero-based day of the year. For n = 59 a common year gives March 1 (59 - 59 + 1),
  // a leap year February 29 (59 - 31 + 1). The search stops at January at the latest, whose sum is
  // 0.
  int m = 12;
  while (sums[m - 1] > n) --m;
  year = static_cast<std::uint16_t>(y);
  month = static_cast<std::uint16_t>(m);
  day = static_cast<std::uint16_t>(n - sums[m - 1] + 1);
  return true;
}

}  // namespace kovra
