#pragma once
#include <string_view>

namespace kovra {

// A time of day as the visits keep it: milliseconds since midnight, or one of these.
inline constexpr int kNoTimeOfDay = -1;   // none (an empty text)
inline constexpr int kBadTimeOfDay = -2;  // a text that is no time of day

// Milliseconds since midnight of a "hh:mm:ss" text (also "h:m:s" and "hh:mm"); false when the
// text is no time of day.
bool ParseTimeOfDay(std::string_view text, int& milliseconds);
// The same as a visit keeps it: kNoTimeOfDay for an empty text, kBadTimeOfDay for a text
// that is no time of day.
int TimeOfDay(std::string_view text);
// Whole seconds between two times of day, by absolute distance; throws
// std::invalid_argument when either is no time of day.
long long WholeSecondsBetween(int a, int b);

}  // namespace kovra
