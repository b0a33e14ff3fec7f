/*
 * Formats civil times as slash-separated text whose zero-padded fields make plain string order
 * match time order for years 0 to 9999.
 */
#include "engine/DateText.h"

#include <string>

namespace kovra {

std::string ZeroPad(long long number, int width) {
  std::string digits = std::to_string(number);
  // A number already as wide as the width stays whole: 7 at width 2 gives "07", 123 stays "123".
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string DateTimeText(const CivilTime& v, bool withTime) {
  std::string s = ZeroPad(v.year, 4) + '/' + ZeroPad(v.month, 2) + '/' + ZeroPad(v.day, 2);
  if (withTime) s += ' ' + ZeroPad(v.hour, 2) + ':' + ZeroPad(v.minute, 2) + ':' + ZeroPad(v.second, 2);
  return s;
}

std::string DateText(const CivilTime& day) { return DateTimeText(day, false); }

}  // namespace kovra
