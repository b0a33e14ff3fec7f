#include "reports/ReportCells.h"

#include <cmath>
#include <cstdio>

namespace kovra {

std::string FixedText(double value, int digits) {
  if (!std::isfinite(value)) value = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  std::string result = text;
  // A value that rounds to zero shows without a sign.
  if (result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1);
  return result;
}

std::string PercentCell(double value, double total) {
  if (!(total > 0)) return "";
  return FixedText(value * 100.0 / total);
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

std::string MegabyteText(double bytes) { return FixedText(bytes / 1048576.0); }

}  // namespace kovra
