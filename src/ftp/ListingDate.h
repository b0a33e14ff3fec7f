#pragma once
// Dates of remote files. Every listing form is turned into the library's one date text,
// "yyyy/mm/dd hh:mm" (24-hour), which the file list shows and sorts on; a date that cannot be
// read is "1/1/80 12:00". Exactly midnight is written without its time ("2007/09/01 "), as
// stored listings already hold it. Also the day arithmetic the sorting and the listing cache
// use: day numbers count whole days from 1899-12-30 (day 0).
#include <QDate>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

inline constexpr std::string_view kUnknownListingDate = "1/1/80 12:00";

// The date columns of a listing line joined by single blanks, in any of these forms:
//   Unix    "Feb 5 14:30", "Feb  5 2006" (also "9月 5 14:30")
//   VMS     "5-FEB-2006 14:30:07"
//   numeric "2006-02-05 14:30", "02/05/06 14:30"
// A Unix date with a time but no year lies within the last months: it takes today's year, or
// the previous one when that would put it more than a day in the future. A year date is at
// 12:00. Never fails: anything unreadable gives kUnknownListingDate.
std::string FormatNTime(std::string_view columns, QDate today = QDate::currentDate());

// True when the two columns can begin a Unix listing date: a month abbreviation of three
// or four letters (or "9月") and a day of one or two digits. The listing parser uses it to
// find the date when the size is not in the column the server type says.
bool IsMonthAndDay(std::string_view month, std::string_view day);

// A numeric date (MM-DD-YY, MM-DD-YYYY or YYYY-MM-DD, any one-character separators) and a
// time ("hh:mm", "hh:mm:ss", either followed by AM or PM; "12:xx AM" is just after midnight)
// to the date text; nothing when either cannot be read. A two-digit year is put in the
// century that keeps it no more than a year ahead of today; a four-digit year stays as it is.
std::optional<std::string> FormatNTTime(std::string_view date, std::string_view time,
                                        QDate today = QDate::currentDate());

// Seconds since 1970-01-01 00:00 UTC (an EPLF "m" fact) to the date text, always with its
// time and not moved to local time; kUnknownListingDate when the text is no number.
std::string FormatMTime(std::string_view seconds);

// A key that orders date texts chronologically under a plain byte comparison: digits
// yyyymmddhhmm, or yyyymmdd for a text without a time. "M/D/YY h:mm" texts such as
// kUnknownListingDate are read with years from 70 in the 1900s. Empty when unreadable.
std::string ListingDateValue(std::string_view dateText);

// Days before each month, common year (row 0) and leap year (row 1).
extern const std::uint16_t SumMonthDays[2][12];

// The day number of a date, by integer arithmetic, without validation.
int optimizedEncodeDate(int year, int month, int day);
// The proleptic Gregorian date of a day number; false (outputs untouched)
// outside the years 1 to 9999.
bool optimizedDecodeDate(int dayNumber, std::uint16_t& year, std::uint16_t& month,
                         std::uint16_t& day);

}  // namespace kovra
