#include "reports/ReportCells.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kovra {

std::string FormatFixed2(double value) {
  if (!std::isfinite(value)) return "0.00";
  const bool negative = value < 0;
  // The shortest decimal text that reads back as the value, without exponent.
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
  if (written.ec != std::errc()) return "0.00";
  std::string digits(buffer, written.ptr);
  std::size_t point = digits.find('.');
  if (point == std::string::npos) {
    point = digits.size();
    digits += '.';
  }
  digits.append(3, '0');  // at least three decimals to look at
  const bool roundUp = digits[point + 3] >= '5';
  std::string kept = digits.substr(0, point) + digits.substr(point + 1, 2);  // whole digits and two decimals
  if (roundUp) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[static_cast<std::size_t>(i)];
  }
  std::string result = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
  if (result.find_first_not_of("0.") == std::string::npos) return "0.00";
  return negative ? "-" + result : result;
}

std::string PercentCell(double value, double total) {
  if (!(total > 0)) return "";
  return FormatFixed2(value * 100.0 / total);
}

std::string FormatSeconds(double seconds) {
  std::string sign;
  if (seconds < 0) {
    sign = "-";
    seconds = -seconds;
  }
  if (!std::isfinite(seconds) || seconds > 9.0e18) seconds = 0;
  const long long whole = static_cast<long long>(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return sign + text;
}

std::string FormatMB(double bytes) { return FormatFixed2(bytes / 1048576.0); }

}  // namespace kovra
