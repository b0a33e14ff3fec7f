#pragma once
// Text at the edges: the program is UTF-8 inside; GBK/GB18030 only where bytes come
// from outside (ip.dbf, percent-encoded keywords, GBK files). Case folding is ASCII only,
// as the keyed lists compare Latin letters without regard to case and leave CJK alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// GB18030 (a superset of GBK) bytes to UTF-8. Undecodable bytes become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
// UTF-8 to GB18030 bytes. Invalid UTF-8 sequences are dropped.
std::string Utf8ToGbk(std::string_view utf8);
bool IsValidUtf8(std::string_view bytes);
// Bytes from outside: kept when they are valid UTF-8, else read as GB18030.
std::string ToUtf8Lenient(std::string_view bytes);
// Length of the text in GBK bytes (ASCII 1, CJK 2; characters outside GBK count as GB18030 gives them).
std::size_t GbkLength(std::string_view utf8);
// The longest prefix of the text whose GBK length is at most maxBytes; never splits a character.
std::string GbkCut(std::string_view utf8, std::size_t maxBytes);

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

// The high bit of each of the eight bytes that lies from first to last (ASCII letters).
inline std::uint64_t AsciiLetters8(std::uint64_t w, char first, char last) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t low7 = w & (0x7F * kOnes);
  const std::uint64_t atLeastFirst = low7 + static_cast<std::uint64_t>(0x80 - first) * kOnes;  // high bit: byte >= first
  const std::uint64_t pastLast = low7 + static_cast<std::uint64_t>(0x7F - last) * kOnes;      // high bit: byte > last
  return (atLeastFirst ^ pastLast) & ~w & (0x80 * kOnes);
}
// Eight bytes at once with ASCII 'A'..'Z' lowered and every other byte as it is.
inline std::uint64_t AsciiLower8(std::uint64_t w) { return w | (AsciiLetters8(w, 'A', 'Z') >> 2); }
// Eight bytes at once with ASCII 'a'..'z' raised and every other byte as it is.
inline std::uint64_t AsciiUpper8(std::uint64_t w) { return w & ~(AsciiLetters8(w, 'a', 'z') >> 2); }

namespace text_detail {
inline std::uint64_t LoadWord(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
// The last n (< 8) bytes from p as one word; the missing bytes are zero. Two or three loads
// that overlap where n is not a power of two: every text hashed or compared ends in one.
inline std::uint64_t LoadTail(const char* p, std::size_t n) {
  if (n >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    return std::uint64_t{low} | (std::uint64_t{high} << (8 * (n - 4)));
  }
  if (n == 0) return 0;
  auto byte = [p](std::size_t k) { return std::uint64_t(static_cast<unsigned char>(p[k])); };
  return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}
}  // namespace text_detail

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    const std::uint64_t x = text_detail::LoadWord(a.data() + i);
    const std::uint64_t y = text_detail::LoadWord(b.data() + i);
    if (x != y && AsciiLower8(x) != AsciiLower8(y)) return false;
  }
  if (i == a.size()) return true;
  const std::uint64_t x = text_detail::LoadTail(a.data() + i, a.size() - i);
  const std::uint64_t y = text_detail::LoadTail(b.data() + i, a.size() - i);
  return x == y || AsciiLower8(x) == AsciiLower8(y);
}

namespace text_detail {
// Hashes the text eight bytes at a time, each word passed through `word` first.
template <typename Word>
inline std::size_t HashWords(std::string_view s, Word&& word) {
  constexpr std::uint64_t kMul = 0xff51afd7ed558ccdull;
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ s.size();
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    h = (h ^ word(LoadWord(s.data() + i))) * kMul;
    h ^= h >> 32;
  }
  if (i < s.size()) {
    h = (h ^ word(LoadTail(s.data() + i, s.size() - i))) * kMul;
    h ^= h >> 32;
  }
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}
}  // namespace text_detail

// A hash of the exact bytes: for the run's hot tables of texts, where std::hash costs more
// than the lookup.
inline std::size_t HashBytes(std::string_view s) {
  return text_detail::HashWords(s, [](std::uint64_t w) { return w; });
}

// The same as a hasher for unordered containers keyed by texts (transparent).
struct BytesHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return HashBytes(s); }
};

// A hash of the text that ignores ASCII case: texts that are EqualsNoCase hash alike.
inline std::size_t HashNoCase(std::string_view s) {
  return text_detail::HashWords(s, [](std::uint64_t w) { return AsciiLower8(w); });
}
// A text with its HashNoCase, worked out once where one text is looked up in several tables.
struct HashedText {
  explicit HashedText(std::string_view t) : text(t), hash(HashNoCase(t)) {}
  HashedText(std::string_view t, std::size_t h) : text(t), hash(h) {}
  operator std::string_view() const { return text; }
  std::string_view text;
  std::size_t hash;
};
// <0, 0, >0 like strcmp, ignoring ASCII case.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
// Every byte below 0x80.
inline bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0);

namespace text_detail {
std::string_view TrimEnds(std::string_view s);
}
// Blanks and control characters (<= ' ') off both ends, as the old Trim did. Most texts
// have none: two bytes tell so without a call.
inline std::string_view TrimView(std::string_view s) {
  if (!s.empty() && static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ')
    return s;
  return text_detail::TrimEnds(s);
}
std::string Trim(std::string_view s);
// The given bytes (blanks unless told) off both ends, and nothing else.
inline std::string_view TrimBlanks(std::string_view s, std::string_view blanks = " ") {
  while (!s.empty() && blanks.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && blanks.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// Percent-decoding of a URL component: "%xx" becomes the byte, '+' becomes a blank,
// a '%' not followed by two hex digits stays as it is. The result is raw bytes.
std::string UrlDecode(std::string_view s);

std::vector<std::string> Split(std::string_view s, char sep);
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);
// Replaces every occurrence in the NUL-terminated buffer, in place. Returns the buffer, or
// nullptr when a replacement would not fit the capacity (bytes including the NUL).
char* StrReplaceAll(char* buffer, std::size_t capacity, std::string_view from, std::string_view to);
// Integer parse of a whole (trimmed) text; fallback when it is not a number.
long long ToInt64(std::string_view s, long long fallback = 0);
int ToInt(std::string_view s, int fallback = 0);

// The text as a report shows it: each character that turns the direction of the text around it
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) written as "<U+202E>", so that
// a page, referrer or keyword from a log cannot be made to read as another. What is stored keeps
// them; only what is shown (lists, labels, titles, boxes, pages, charts, workbooks) has the mark.
std::string ShowDirectionMarks(std::string_view text);

// True for a trimmed text that begins with "http://" or "https://" (any letter case): the
// only addresses from logs and reports that are handed to the desktop's opener.
bool IsWebAddress(const std::string& address);

}  // namespace kovra
