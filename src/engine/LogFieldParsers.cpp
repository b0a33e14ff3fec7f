/*
 * Cuts and cleans the fields of a web log line: texts, counts, times, dates and the request. The
 * functions keep no state, and malformed input gives zero, false, an empty part or the text
 * unchanged. SplitRequest, CapField and most of SplitBracketDate return views, so the line must
 * outlive their results. Dates from either splitter path take the form YYYY/MM/DD, which IsLogDate
 * then checks against the calendar.
 */
#include "engine/LogFieldParsers.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/CivilTime.h"
#include "platform/Text.h"

namespace kovra {

namespace {

constexpr std::size_t kMaxField = 2047;          // bytes kept of one field
constexpr std::size_t kMaxSplitPart = 200;       // method, stem and query cut from a request

constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 1..12 for an English month name (case-sensitive), 0 for anything else.
int MonthNumber(std::string_view name) {
  // Makes the reads of name[1] and name[2] below valid.
  if (name.size() != 3) return 0;
  // Every line of a combined log names its month: the first two letters pick the one
  // candidate, which must then match whole.
  int m = 0;
  switch (name[0]) {
    case 'J': m = name[1] == 'a' ? 1 : name[2] == 'n' ? 6 : 7; break;
    case 'F': m = 2; break;
    case 'M': m = name[2] == 'r' ? 3 : 5; break;
    case 'A': m = name[1] == 'p' ? 4 : 8; break;
    case 'S': m = 9; break;
    case 'O': m = 10; break;
    case 'N': m = 11; break;
    case 'D': m = 12; break;
    default: return 0;
  }
  // The switch only proposes a month: "Mai" proposes May, fails this comparison and gives 0.
  return name == kMonthNames[m - 1] ? m : 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Collects all bytes with OR, eight at a time, and tests their top bits once at the end. Byte
// order does not matter, and the single bytes of the tail fall under the mask's lowest 0x80.
bool HasHighByte(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::uint64_t acc = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    acc |= w;
  }
  for (; i < n; ++i) acc |= static_cast<unsigned char>(p[i]);
  return (acc & 0x8080808080808080ULL) != 0;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// controls.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

// A number's field may end in a tab or carriage return as well as blanks.
constexpr std::string_view kFieldBlanks = " \t\r";

// Digits only (a leading '+' allowed), at most what 64 bits hold; false otherwise.
bool ParseDigits(std::string_view s, std::int64_t& value) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  std::int64_t v = 0;
  if (s.size() <= 18) {  // 18 digits cannot overflow 64 bits
    for (char c : s) {
      if (!IsDigit(c)) return false;
      v = v * 10 + (c - '0');
    }
    value = v;
    return true;
  }
  // Longer texts may still fit, through leading zeros or as 19 digits, so each step is checked:
  // 9223372036854775807 passes, one more fails. The value is set only on success.
  for (char c : s) {
    if (!IsDigit(c)) return false;
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, c - '0', &v)) return false;
  }
  value = v;
  return true;
}

// One or two digits at s[i]; advances i.
bool ParseTimePart(std::string_view s, std::size_t& i, int& value) {
  std::size_t start = i;
  value = 0;
  while (i < s.size() && IsDigit(s[i]) && i - start < 2) value = value * 10 + (s[i++] - '0');
  // A third digit is refused rather than left for the caller: "123" stops after 12 and fails.
  return i > start && !(i < s.size() && IsDigit(s[i]));
}

bool ParseDatePart(std::string_view s, long& value) {
  // Nine digits fit even a 32-bit long.
  if (s.empty() || s.size() > 9) return false;
  long v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// Digits come out lowest first and are appended in reverse. The width is a minimum: 7 in width 2
// gives "07", while 2024 keeps its four digits. The value must not be negative.
void AppendPadded(std::string& out, long v, int width) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int k = n; k < width; ++k) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

bool HasControl(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(0x1F);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // min(v, 0x1F) == v exactly for the bytes at or below 0x1F
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)) != 0) return true;
  }
#endif
  // Handles the last bytes short of a block, or the whole text where SSE2 is absent.
  for (; i < n; ++i)
    if (IsControl(p[i])) return true;
  return false;
}

// The line's flags spare a scan of each field: a false flag is taken as proof that no field has
// such a byte, so it must be set whenever the line has one. The cap counts plain bytes on the
// ASCII path and GBK bytes on the other.
void AssignText(std::string& out, std::string_view raw, LineBytes line, std::size_t cap) {
  if (!line.high || !HasHighByte(raw)) {
    if (!line.control || !HasControl(raw)) {
      out.assign(raw.data(), std::min(raw.size(), cap));
      return;
    }
    out.clear();
    for (char c : raw) {
      // Dropped controls do not use up the cap, as only kept characters are counted.
      if (out.size() == cap) break;
      if (!IsControl(c)) out.push_back(c);
    }
    return;
  }
  // Controls are removed after the conversion and before the cut, so the length limit applies to
  // the final text.
  std::string utf8 = ToUtf8Lenient(raw);
  if (HasControl(utf8)) std::erase_if(utf8, IsControl);
  if (cap != kNoCap && GbkLength(utf8) > cap) utf8 = GbkCut(utf8, cap);
  out = std::move(utf8);
}

std::string_view CapField(std::string_view f) {
  if (f.size() <= kMaxField) return f;
  // Moves the cut back to the start of a UTF-8 character, at most three steps since a character
  // has at most four bytes. If a three-byte character starts at 2046, the cut moves from 2047 to
  // 2046 and drops it whole.
  std::size_t cut = kMaxField;
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(f[cut]) & 0xC0) == 0x80;
       ++back)
    --cut;
  if ((static_cast<unsigned char>(f[cut]) & 0xC0) == 0x80) cut = kMaxField;  // not UTF-8
  return f.substr(0, cut);
}

// " 512\r" gives 512; "-", an empty field, a negative number or an overflow gives 0.
std::int64_t ParseCount(std::string_view s) {
  std::int64_t v = 0;
  return ParseDigits(TrimBlanks(s, kFieldBlanks), v) ? v : 0;
}

std::int64_t ParseInteger(std::string_view s) {
  s = TrimBlanks(s, kFieldBlanks);
  bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  std::int64_t v = 0;
  if (!ParseDigits(s, v)) return 0;
  return negative ? -v : v;
}

// Writes exactly eight characters, with no terminator. Both out and hour are left alone when the
// result is false.
bool NormalizeTime(std::string_view t, char out[8], int& hour) {
  // The usual "HH:MM:SS" is copied as it stands; other forms take the slower path below.
  if (t.size() == 8 && t[2] == ':' && t[5] == ':' && IsDigit(t[0]) && IsDigit(t[1]) &&
      IsDigit(t[3]) && IsDigit(t[4]) && IsDigit(t[6]) && IsDigit(t[7])) {
    int h = (t[0] - '0') * 10 + (t[1] - '0');
    int m = (t[3] - '0') * 10 + (t[4] - '0');
    int s = (t[6] - '0') * 10 + (t[7] - '0');
    if (h > 23 || m > 59 || s > 59) return false;
    std::memcpy(out, t.data(), 8);
    hour = h;
    return true;
  }
  t = TrimBlanks(t, kFieldBlanks);
  std::size_t i = 0;
  int h = 0, m = 0, s = 0;
  // The order of these tests matters: each moves i or checks it before the next reads t[i].
  if (!ParseTimePart(t, i, h) || i >= t.size() || t[i++] != ':' || !ParseTimePart(t, i, m))
    return false;
  // Seconds may be missing: "9:05" becomes "09:05:00".
  if (i < t.size() && t[i] == ':') {
    ++i;
    if (!ParseTimePart(t, i, s)) return false;
  }
  while (i < t.size() && t[i] == ' ') ++i;
  std::string_view marker = t.substr(i);
  if (!marker.empty()) {
    bool pm = EqualsNoCase(marker, "PM");
    if (!pm && !EqualsNoCase(marker, "AM")) return false;
    if (h > 12) return false;
    // Twelve counts as zero before PM adds its half day, so 12 AM is 0, 12 PM is 12 and 1:05 PM
    // gives "13:05:00".
    if (h == 12) h = 0;
    if (pm) h += 12;
  }
  if (h > 23 || m > 59 || s > 59) return false;
  const int parts[3] = {h, m, s};
  for (int k = 0; k < 3; ++k) {
    out[k * 3] = char('0' + parts[k] / 10);
    out[k * 3 + 1] = char('0' + parts[k] % 10);
    if (k < 2) out[k * 3 + 2] = ':';
  }
  hour = h;
  return true;
}

// The first character, the bracket, is skipped. "[05/Mar/2024:10:11:12" gives "2024/03/05",
// "10:11:12" and timeAt 13. The date points into buf, which must live as long as it does; a text
// under two characters is returned itself.
void SplitBracketDate(std::string_view text, char buf[16], std::string_view& date,
                      std::string_view& time, std::size_t& timeAt) {
  timeAt = 0;
  if (text.size() < 2) {
    date = text;
    time = {};
    return;
  }
  // substr throws when it starts past the end, so a truncated text gets empty parts instead.
  auto part = [&](std::size_t at, std::size_t n) {
    return at < text.size() ? text.substr(at, n) : std::string_view{};
  };
  int day = 0;
  for (std::size_t i = 1; i < text.size() && IsDigit(text[i]) && day < 100; ++i)
    day = day * 10 + (text[i] - '0');
  // The value alone cannot tell "05" from "5", hence the test for a leading zero. A one-digit day
  // moves every later part one place to the left.
  const bool twoDigitDay = day > 9 || text[1] == '0';
  std::string_view year = part(twoDigitDay ? 8 : 7, 4);
  std::string_view month = part(twoDigitDay ? 4 : 3, 3);
  timeAt = twoDigitDay ? 13 : 12;
  time = part(timeAt, 8);
  std::size_t n = 0;
  for (char c : year) buf[n++] = c;
  buf[n++] = '/';
  // An unknown month is written as "00".
  const int monthNo = MonthNumber(month);
  buf[n++] = char('0' + monthNo / 10);
  buf[n++] = char('0' + monthNo % 10);
  buf[n++] = '/';
  if (twoDigitDay) {
    for (char c : part(1, 2)) buf[n++] = c;
  } else {
    buf[n++] = '0';
    buf[n++] = text[1];
  }
  date = std::string_view(buf, n);
}

// "GET /a?b=1 HTTP/1.1" in quotes gives GET, /a and b=1. The results are views into t, each at
// most kMaxSplitPart bytes.
void SplitRequest(std::string_view t, std::string_view& method, std::string_view& stem,
                  std::string_view& query) {
  if (!t.empty() && t.front() == '"') {
    t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && t.back() == '"') t.remove_suffix(1);
  }
  std::string_view uri = t;
  method = {};
  // A request that begins with a full address has no method, so its first blank ends the address
  // instead.
  if (!(StartsWith(t, "http:") || StartsWith(t, "HTTP:"))) {
    // A method is a few letters: a byte loop, not a search of a set per character.
    std::size_t blank = 0;
    while (blank < t.size() && t[blank] != ' ' && t[blank] != '\r') ++blank;
    if (blank < t.size()) {
      method = t.substr(0, std::min(blank, kMaxSplitPart));
      uri = t.substr(blank + 1);
    }
  }
  uri = uri.substr(0, uri.find(' '));
  const std::size_t q = uri.find('?');
  stem = uri.substr(0, std::min(q, kMaxSplitPart));
  // A question mark beyond the stem's limit gives no query, as the stem was already cut before it.
  query = q != std::string_view::npos && q < kMaxSplitPart ? uri.substr(q + 1, kMaxSplitPart)
                                                           : std::string_view{};
}

std::string NormalizeLogDate(std::string_view text) {
  std::string_view parts[3];
  int found = 0;
  std::size_t start = 0;
  // Stops at a third separator, so anything after it is ignored; with only two, the third part
  // runs to the end.
  for (std::size_t i = 0; i < text.size() && found < 3; ++i) {
    if (text[i] != '-' && text[i] != '/') continue;
    parts[found++] = text.substr(start, i - start);
    start = i + 1;
  }
  if (found < 2) return std::string(text);
  if (found == 2) parts[2] = text.substr(start);
  long v[3];
  for (int k = 0; k < 3; ++k)
    if (!ParseDatePart(parts[k], v[k])) return std::string(text);
  long year = v[0], month = v[1], day = v[2];
  // A last part above 31 cannot be a day, so the order is read as month, day, year: "3/15/2024"
  // becomes "2024/03/15".
  if (v[2] > 31) {
    month = v[0];
    day = v[1];
    year = v[2];
  }
  std::string out;
  out.reserve(16);
  AppendPadded(out, year, 4);
  out.push_back('/');
  AppendPadded(out, month, 2);
  out.push_back('/');
  AppendPadded(out, day, 2);
  if (out.size() > 10) out.resize(10);
  return out;
}

// The length and digit tests come first, so the fixed positions can be read and converted without
// further checks.
bool IsLogDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '/' || t[7] != '/') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!IsDigit(t[i])) return false;
  const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
  const int month = (t[5] - '0') * 10 + (t[6] - '0');
  const int day = (t[8] - '0') * 10 + (t[9] - '0');
  return year >= kFirstLogYear && IsValidDate(year, month, day);
}

}  // namespace kovra
