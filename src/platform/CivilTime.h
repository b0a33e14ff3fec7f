#pragma once
// A calendar date and time of day, independent of any process-wide format setting.
#include <string_view>

namespace kovra {

struct CivilTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;

  static CivilTime Now();
  // Parses "yyyy/mm/dd" (also with '-'), optionally followed by " hh:mm:ss"; false when invalid.
  static bool Parse(std::string_view text, CivilTime& out);
  bool operator==(const CivilTime&) const = default;
};

bool IsValidDate(int year, int month, int day);
// Days since 1970-01-01 of a calendar date, and back.
long long DaysFromCivil(int year, int month, int day);
void CivilFromDays(long long days, int& year, int& month, int& day);

}  // namespace kovra
