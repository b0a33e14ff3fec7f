#pragma once
// Day and time texts in which every date is stored and compared ("yyyy/mm/dd"), whatever the
// process's locale.
#include <string>

#include "platform/CivilTime.h"

namespace kovra {

// Decimal digits of the number with '0' in front up to the width.
std::string ZeroPad(long long number, int width);
std::string DateText(const CivilTime& day);
std::string DateTimeText(const CivilTime& value, bool withTime);

}  // namespace kovra
