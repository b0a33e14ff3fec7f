#include "reports/ReportCells.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kovra {

std::string FormatFixed2(double value) {
  if (!std::isfinite(value)) return "0.00";
  const bool negative = value < 0;
  // The shortest decimal text that reads back as the value, without exponent; the rounding
  // works on its digits in place (a report formats one or two of these per row).
  char digits[400];
  const auto written = std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed);
  if (written.ec != std::errc()) return "0.00";
  const char* end = written.ptr;
  const char* point = std::find(static_cast<const char*>(digits), end, '.');
  const auto decimal = [&](std::size_t i) { return point + 1 + i < end ? point[1 + i] : '0'; };
  // A '0' in front takes the carry of 9.995 and the like; whole digits, then two decimals.
  char kept[sizeof digits + 3];
  std::size_t n = 0;
  kept[n++] = '0';
  for (const char* d = digits; d < point; ++d) kept[n++] = *d;
  kept[n++] = decimal(0);
  kept[n++] = decimal(1);
  if (decimal(2) >= '5') {
    std::size_t i = n - 1;
    while (kept[i] == '9') kept[i--] = '0';
    ++kept[i];
  }
  const std::size_t first = kept[0] == '0' ? 1 : 0;
  if (std::all_of(kept + first, kept + n, [](char c) { return c == '0'; })) return "0.00";
  std::string result;
  result.reserve(n + 2);
  if (negative) result += '-';
  result.append(kept + first, n - 2 - first);
  result += '.';
  result.append(kept + n - 2, 2);
  return result;
}

std::string SignedFixed2(bool fall, double magnitude) {
  return (fall ? "-" : "") + FormatFixed2(std::fabs(magnitude));
}

std::string PercentCell(double value, double total) {
  if (!(total > 0)) return "";
  return FormatFixed2(value * 100.0 / total);
}

std::string FormatSeconds(double seconds) {
  // A month's list formats one of these per row: the text is built in place, sign and all.
  char text[48];
  char* at = text;
  if (seconds < 0) {
    *at++ = '-';
    seconds = -seconds;
  }
  if (!std::isfinite(seconds) || seconds > 9.0e18) seconds = 0;
  const long long whole = static_cast<long long>(seconds);
  at = std::to_chars(at, text + 24, whole / 3600).ptr;
  const auto twoDigits = [&](long long v) {
    *at++ = ':';
    *at++ = static_cast<char>('0' + v / 10);
    *at++ = static_cast<char>('0' + v % 10);
  };
  twoDigits(whole / 60 % 60);
  twoDigits(whole % 60);
  return std::string(text, at);
}

std::string FormatMB(double bytes) { return FormatFixed2(bytes / 1048576.0); }

}  // namespace kovra
