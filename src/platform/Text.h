#pragma once
// Text at the edges: the program is UTF-8 inside; GBK/GB18030 only where bytes come
// from outside (ip.dbf, percent-encoded keywords, GBK files). Case folding is ASCII only,
// as the keyed lists compare Latin letters without regard to case and leave CJK alone.
#include <cstddef>
#include <cstdint>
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
bool EqualsNoCase(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, ignoring ASCII case.
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0);

// Blanks and control characters (<= ' ') off both ends, as the old Trim did.
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);

// Percent-decoding of a URL component: "%xx" becomes the byte, '+' becomes a blank,
// a '%' not followed by two hex digits stays as it is. The result is raw bytes.
std::string UrlDecode(std::string_view s);

std::vector<std::string> Split(std::string_view s, char sep);
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);
// Integer parse of a whole (trimmed) text; fallback when it is not a number.
long long ToInt64(std::string_view s, long long fallback = 0);
int ToInt(std::string_view s, int fallback = 0);

}  // namespace kovra
