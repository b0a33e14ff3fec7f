#pragma once
// The texts of report cells: numbers as plain decimals, ratios, shares and megabytes fixed
// with two decimals and no thousands separator, a share of a total without "%", durations
// as H:MM:SS. Every percent, ratio and megabyte of a report, page or sheet goes through these.
#include <string>

namespace kovra {

// Two decimals, rounded half away from zero on the number's shortest decimal form, so that
// 1.005 gives "1.01" and 0.125 "0.13" (as the value reads, not as its binary neighbour).
// A value that rounds to zero shows without a sign; NaN and infinities read "0.00".
std::string FormatFixed2(double value);
// The magnitude with two decimals, "-" in front for a fall: a real fall keeps its minus when it
// rounds to 0.00, no fall (an exact zero) has none, so a change reads as the other cells of its
// row read it.
std::string SignedFixed2(bool fall, double magnitude);
// value * 100 / total with two decimals; "" when the total is not above 0.
std::string PercentCell(double value, double total);
// Seconds as H:MM:SS: "-" first for a negative number, whole hours unpadded, fractions of a
// second dropped (3725 gives "1:02:05", -125 "-0:02:05").
std::string FormatSeconds(double seconds);
// Bytes as megabytes (1048576 bytes) with two decimals.
std::string FormatMB(double bytes);

}  // namespace kovra
