#pragma once
// The texts of report cells: numbers as plain decimals, ratios, shares and megabytes fixed
// with two decimals and no thousands separator, a share of a total without "%", durations
// as H:MM:SS.
#include <string>

namespace kovra {

// Fixed-point with the digits after the point ("12.50", "-3.00").
std::string FixedText(double value, int digits = 2);
// value * 100 / total with two decimals; "" when the total is not above 0.
std::string PercentCell(double value, double total);
// Seconds as H:MM:SS: "-" first for a negative number, whole hours unpadded, fractions of a
// second dropped (3725 gives "1:02:05", -125 "-0:02:05").
std::string FormatSeconds(double seconds);
// Bytes as megabytes (1048576 bytes) with two decimals.
std::string MegabyteText(double bytes);

}  // namespace kovra
