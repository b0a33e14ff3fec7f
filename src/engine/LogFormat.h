#pragma once
// Log format detection: from the file name and one block of the file, how its lines split
// into fields and which column holds which field. Also the line splitter itself, shared by
// the detection (to count fields) and the reader (to cut fields), so both always agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovra {

enum LogFormatKind : int {
  kLogW3c = 0,       // W3C extended: "#Software", "#Date:", "#Fields:" headers
  kLogNetscape = 1,  // first line "format=%..." names the columns
  kLogIisComma = 3,  // IIS comma-separated, fixed 15 columns
  kLogTyped = 4,     // other blank-separated logs, columns typed from one line
};

// How the lines of a log split: the separator, the fields of a complete line (W3C, Netscape,
// IIS; for typed columns the fields of the typed line) and the 1-based column of each field
// the reader fills, 0 when the layout has none. Columns may coincide (a request column holds
// method, stem and query; a bracketed date column holds date and time).
struct LogLayout {
  int formatKind = kLogTyped;
  char separator = ' ';
  int columnCount = 0;
  int colDate = 0;
  int colTime = 0;
  int colClientIp = 0;
  int colUserAgent = 0;
  int colMethod = 0;
  int colUriStem = 0;
  int colUriQuery = 0;
  int colStatus = 0;
  int colTimeTaken = 0;
  int colReferer = 0;
  int colBytesReceived = 0;
  int colBytesSent = 0;
  int colCookie = 0;
};

// Bytes of the file the detection looks at, from a line start.
constexpr std::size_t kDetectBlockSize = 4096;

// Decides the layout from a block read at a line start of the file (at most 4096 bytes; a
// shorter block is the end of the file) and the file's path. Content headers come first
// (W3C: "#Software", or directive lines that hold a "#Fields:" line, as servers that write
// only "#Fields:" do; Netscape: "format=%" / "format=[%"), then the IIS file name, then an
// IIS site field "W3SVC<digits>," in the first 2048 bytes, else the columns are typed from a
// line. A W3C "#Date:" line sets headerDate. Returns false when no usable layout was found.
bool DetectLogLayout(std::string_view block, std::string_view path, LogLayout& layout,
                     std::string& headerDate);

// A line that starts a new layout: "#Software", "#Fields:", "format=%" or "format=[%".
bool IsHeaderLine(std::string_view line);
// A W3C "#Date:" line: its date, normalised, into headerDate; nothing when it holds none.
void ReadHeaderDate(std::string_view line, std::string& headerDate);

// "in" followed by six digits at the start of the path's file name: the IIS comma format.
bool IsIisLogFileName(std::string_view path);
// The text's leading integer is one of the HTTP status codes the typing knows.
bool IsKnownStatus(std::string_view text);
// Exactly two '/' and exactly three ':' ("[17/Sep/2007:10:00:00").
bool IsBracketDateTime(std::string_view text);
// 8 to 10 characters with at least two '-'.
bool IsDashDate(std::string_view text);
// 5 to 8 characters with at least two ':'.
bool IsColonTime(std::string_view text);

namespace detail {

// Bytes that stop the scan of a line: the separator, the quote and the line feed.
struct StopTable {
  bool stop[256] = {};
  constexpr explicit StopTable(char sep) {
    stop[static_cast<unsigned char>(sep)] = true;
    stop[static_cast<unsigned char>('"')] = true;
    stop[static_cast<unsigned char>('\n')] = true;
  }
};
inline constexpr StopTable kBlankStops(' ');
inline constexpr StopTable kCommaStops(',');

// Index of the first byte at or after i that is a line feed, a double quote or (unless
// quotesOnly) the separator. s[limit] is a line feed; nothing after it is read. Every byte
// looked at that is >= 0x80 sets the top bit of `high`.
template <bool quotesOnly>
inline std::size_t NextStop(const unsigned char* s, std::size_t i, std::size_t limit,
                            unsigned char sep, const bool* stop, unsigned& high) {
#if defined(__SSE2__)
  const __m128i seps = _mm_set1_epi8(static_cast<char>(quotesOnly ? '"' : sep));
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i feeds = _mm_set1_epi8('\n');
  while (i + 16 <= limit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    high |= _mm_movemask_epi8(v) != 0 ? 0x80u : 0u;
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, seps), _mm_cmpeq_epi8(v, quotes)),
                                     _mm_cmpeq_epi8(v, feeds));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  for (;; ++i) {
    const unsigned char c = s[i];
    high |= c;
    if (quotesOnly ? (c == '"' || c == '\n') : stop[c]) return i;
  }
}

// The closing quote of a quoted field whose opening quote lies before i: the first quote at
// or after i that no backslash escapes and that ends the field (the separator, a carriage
// return or the line's end follows it). `limit` as for NextStop; returns limit when there is
// none.
inline std::size_t ClosingQuote(const unsigned char* s, std::size_t i, std::size_t limit,
                                unsigned char sep, const bool* stop, unsigned& high) {
  for (;; ++i) {
    i = NextStop<true>(s, i, limit, sep, stop, high);
    if (s[i] == '\n') return limit;
    const unsigned char next = s[i + 1];
    if (s[i - 1] != '\\' && (next == sep || next == '\r' || next == '\n')) return i;
  }
}

}  // namespace detail

// Splits the line that starts at s and ends at the first line feed at or before s[limit]
// (which must be a line feed) into fields, and calls onField(fieldNo, text, isLast) for each,
// numbering from 1. Returns the number of fields; `length` receives the line's length without
// its line feed (it may end with the carriage return of CR LF), highBytes a non-zero value
// when the line holds a byte >= 0x80.
// A separator ends a field unless it is followed by another separator, a carriage return or
// a line feed, or lies inside a quoted field; such a separator stays in the field. A field
// is quoted when its first byte after any blanks is a double quote and a closing quote
// follows (one that ends the field, not escaped by a backslash as a combined log escapes
// quotes inside a request); the quotes stay in the field. Any other quote is an ordinary byte
// of its field, and so is '#'.
template <class OnField>
inline int SplitLogLine(const char* text, std::size_t limit, char separator, OnField&& onField,
                        std::size_t& length, unsigned& highBytes) {
  if (separator != ',') separator = ' ';
  const bool* stop = separator == ',' ? detail::kCommaStops.stop : detail::kBlankStops.stop;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const auto sep = static_cast<unsigned char>(separator);
  unsigned high = 0;
  std::size_t i = 0;
  std::size_t start = 0;
  int fieldNo = 1;
  // Set once a search for a closing quote reached the line's end: no later quote can close.
  bool noCloser = false;
  for (;;) {
    i = detail::NextStop<false>(s, i, limit, sep, stop, high);
    const unsigned char c = s[i];
    if (c == '\n') break;
    if (c == '"') {
      std::size_t first = start;
      while (first < i && s[first] == ' ') ++first;
      if (first == i && !noCloser) {
        const std::size_t close = detail::ClosingQuote(s, i + 1, limit, sep, stop, high);
        if (close == limit)
          noCloser = true;
        else
          i = close;  // the quoted part holds no field end
      }
    } else {  // the separator
      const unsigned char next = s[i + 1];
      if (next != sep && next != '\r' && next != '\n') {
        onField(fieldNo, std::string_view(text + start, i - start), false);
        ++fieldNo;
        start = i + 1;
      }
    }
    ++i;
  }
  onField(fieldNo, std::string_view(text + start, i - start), true);
  length = i;
  highBytes = high & 0x80u;
  return fieldNo;
}

// The same for one line without line feeds; the byte after it must be readable and be '\n'.
template <class OnField>
inline int SplitLogLine(std::string_view line, char separator, OnField&& onField) {
  std::size_t length = 0;
  unsigned high = 0;
  return SplitLogLine(line.data(), line.size(), separator, onField, length, high);
}

}  // namespace kovra
