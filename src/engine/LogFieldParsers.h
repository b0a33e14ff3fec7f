#pragma once
// The readers of one field of a log line: texts made UTF-8 and capped, counts, times, dates
// and requests. The log reader cuts a line and hands each field to one of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovra {

inline constexpr std::size_t kMaxText = 240;            // stem, query and referrer, in GBK bytes
inline constexpr std::size_t kNoCap = std::string::npos;

// A byte below 0x20 (a NUL, a tab, any control character) in the text.
bool HasControl(std::string_view s);

// What the bytes of a line may hold: bytes >= 0x80 (high) and bytes below 0x20 (control).
// A field of a line without them needs no look for them.
struct LineBytes {
  bool high;
  bool control;
};

// The text as UTF-8 without control characters, at most cap bytes as GBK counts them. A
// field of plain ASCII text without control characters is copied as it is.
void AssignText(std::string& out, std::string_view raw, LineBytes line, std::size_t cap = kNoCap);
// The first 2047 bytes of a field, not splitting a UTF-8 character at the cut.
std::string_view CapField(std::string_view f);
// A byte count: a whole non-negative number, else 0.
std::int64_t ParseCount(std::string_view s);
// A whole number with an optional sign, else 0.
std::int64_t ParseInteger(std::string_view s);
// "h:m[:s]" with an optional AM/PM marker to "hh:mm:ss" and the hour; false when it is no
// valid time of day.
bool NormalizeTime(std::string_view t, char out[8], int& hour);
// "[17/Sep/2007:10:00:00" or "[7/Sep/2007:09:05:01": the date "yyyy/mm/dd" into buf and the
// eight time characters. An unknown month name gives month 00, which no day accepts.
// timeAt receives where the time was taken from (0 for a text too short to hold a date).
// The date and timeAt depend on the first 12 bytes of the text only.
void SplitBracketDate(std::string_view text, char buf[16], std::string_view& date,
                      std::string_view& time, std::size_t& timeAt);
// A request "GET /a?b=1 HTTP/1.1" (quoted or not), a full URL, or a bare URI: the method
// (empty for a URL or a bare URI) and the stem and query of its URI.
void SplitRequest(std::string_view t, std::string_view& method, std::string_view& stem,
                  std::string_view& query);

// The date text in "yyyy/mm/dd" form: the text split at '-' and '/' into three integers,
// year/month/day when the third is at most 31, else month/day/year. A text that does not
// split into three integers comes back unchanged.
std::string NormalizeLogDate(std::string_view text);
// Years before this are no dates of a web log (a two-digit year reads as year 7, not 2007).
inline constexpr int kFirstLogYear = 1990;
// "yyyy/mm/dd" that names a day of the calendar from kFirstLogYear on: a date the analysis
// can take as a day.
bool IsLogDate(std::string_view text);

}  // namespace kovra
