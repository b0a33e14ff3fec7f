/*
 * Converts, validates, measures, searches and parses the program's texts. Conversion between UTF-8
 * and GB18030 runs through one Converter per direction and thread, which the length and cut
 * functions also use for characters of two or three bytes. Case is folded for ASCII letters only,
 * so multi-byte characters are compared byte for byte. The functions keep no state between calls
 * apart from those converters.
 */
#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>

namespace kovra {
namespace {

// iconv descriptors are not thread-safe; one pair per thread.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts; on an invalid or incomplete sequence calls onBad(out, in, left) to skip input.
  template <typename OnBad>
  std::string Run(std::string_view in, OnBad onBad) {
    std::string out;
    // A failed iconv_open shows up only here: every conversion then returns an empty string, just
    // as for empty input.
    if (cd_ == reinterpret_cast<iconv_t>(-1) || in.empty()) return out;
    // The descriptor is reused from call to call, so it is put back to its initial state before
    // new input.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Only a first guess, as the E2BIG branch doubles the buffer when it is too small. A two-byte
    // GBK character usually needs three bytes in UTF-8, and the 16 spare bytes serve very short
    // texts.
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      // iconv has moved src, srcLeft and dstLeft past what it did convert, even when it reports an
      // error. The written length must be taken before any resize, because dst points into the old
      // buffer.
      used = out.size() - dstLeft;
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
      } else {
        // Cut to the bytes really written, so that onBad can append right behind them. onBad must
        // consume at least one byte, otherwise the same error would come back forever.
        out.resize(used);
        onBad(out, src, srcLeft);
        used = out.size();
        out.resize(used + srcLeft * 2 + 16);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t cd_;
};

// The descriptor is opened on a thread's first use and closed when that thread ends; the reference
// must not be handed to another thread.
Converter& GbkDecoder() {
  thread_local Converter c("UTF-8", "GB18030");
  return c;
}
Converter& GbkEncoder() {
  thread_local Converter c("GB18030", "UTF-8");
  return c;
}

// Length of the UTF-8 sequence starting at p (1 for an invalid lead byte).
std::size_t Utf8SeqLen(unsigned char c) {
  if (c < 0x80) return 1;
  // The leading bits give the length: 0xE4 >> 4 is 0xE, so three bytes. The bytes that follow are
  // not looked at, so callers must limit the length to what is left of the text.
  if ((c >> 5) == 0x6) return 2;
  if ((c >> 4) == 0xE) return 3;
  if ((c >> 3) == 0x1E) return 4;
  return 1;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// blanks, and trimming would eat into multi-byte characters.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  return GbkDecoder().Run(gbk, [](std::string& out, char*& src, size_t& left) {
    // One U+FFFD is written for each skipped byte. Only a single byte is skipped, so decoding
    // resumes at the very next one and readable text after a bad byte is kept.
    out += "\xEF\xBF\xBD";
    ++src;
    --left;
  });
}

std::string Utf8ToGbk(std::string_view utf8) {
  return GbkEncoder().Run(utf8, [](std::string&, char*& src, size_t& left) {
    ++src;
    --left;
  });
}

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t n;
    uint32_t cp;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which must take
    // one byte. This is why the later range check needs no case for two bytes.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < n) return false;
    for (std::size_t i = 1; i < n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses values written longer than needed, values above U+10FFFF and surrogates. E0 80 80
    // decodes to 0, below 0x800, and F4 90 80 80 to 0x110000; both fail here although their bytes
    // have the right shape.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    p += n;
  }
  return true;
}

// The choice is made for the whole text: a single invalid byte makes all of it be read as GB18030.
// GBK bytes that happen to form valid UTF-8 are kept unchanged.
std::string ToUtf8Lenient(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return GbkToUtf8(bytes);
}

std::size_t GbkLength(std::string_view utf8) {
  std::size_t total = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    std::size_t n = Utf8SeqLen(c);
    // A sequence cut off at the end of the text is measured with the bytes that are there, which
    // also keeps i from passing the end.
    if (i + n > utf8.size()) n = utf8.size() - i;
    if (n == 1) {
      total += 1;
    } else if (n == 4) {
      total += 4;  // outside the BMP: four bytes in GB18030
    } else {
      total += Utf8ToGbk(utf8.substr(i, n)).size();
    }
    i += n;
  }
  return total;
}

// Stops at the first character that does not fit and tries no narrower one after it, so the result
// is a true prefix. For "a中b" and maxBytes 2, the 'a' takes 1 and the next character would make 3,
// so "a" is returned; maxBytes 3 gives "a中".
std::string GbkCut(std::string_view utf8, std::size_t maxBytes) {
  std::size_t total = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t n = Utf8SeqLen(static_cast<unsigned char>(utf8[i]));
    if (i + n > utf8.size()) n = utf8.size() - i;
    std::size_t w = n == 1 ? 1 : GbkLength(utf8.substr(i, n));
    if (total + w > maxBytes) break;
    total += w;
    i += n;
  }
  return std::string(utf8.substr(0, i));
}

std::string ToLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

std::string ToUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII. Letters are compared in lower
    // case, which puts '_' (0x5F) before them.
    auto x = static_cast<unsigned char>(AsciiLower(a[i]));
    auto y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  // The sizes are compared first because the subtraction is unsigned and would wrap for a needle
  // longer than the text.
  if (hay.size() < needle.size() || from > hay.size() - needle.size()) return std::string_view::npos;
  // Candidates are the places of the needle's first byte in either case, found with memchr;
  // only they are compared in full.
  const char lower = AsciiLower(needle[0]), upper = AsciiUpper(needle[0]);
  const std::string_view rest = needle.substr(1);
  const char* const begin = hay.data();
  const char* const last = begin + (hay.size() - needle.size());  // the last place it can start
  auto next = [last](const char* p, char c) {
    const void* at = std::memchr(p, c, static_cast<std::size_t>(last - p) + 1);
    return at ? static_cast<const char*>(at) : nullptr;
  };
  const char* p = begin + from;
  const char* atLower = next(p, lower);
  const char* atUpper = lower == upper ? nullptr : next(p, upper);
  while (atLower || atUpper) {
    // Takes the nearer of the two candidates, so that the first match is the one returned. In
    // "abBA" with needle "ba", 'b' at 1 fails on its second byte, then 'B' at 2 matches and 2 is
    // returned.
    const char* at = !atUpper || (atLower && atLower < atUpper) ? atLower : atUpper;
    if (EqualsNoCase(std::string_view(at + 1, rest.size()), rest)) return static_cast<std::size_t>(at - begin);
    if (at == last) break;
    // Only the candidate just tried moves on; the other still lies ahead and stays valid, which
    // saves searching the same stretch again.
    if (at == atLower) atLower = next(at + 1, lower);
    if (at == atUpper) atUpper = next(at + 1, upper);
  }
  return std::string_view::npos;
}

std::string_view text_detail::TrimEnds(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string UrlDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// There is one part more than there are separators, empty parts included: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      break;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
  return parts;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    // Steps over the inserted text; otherwise replacing "a" by "aa" would never end.
    p += to.size();
  }
}

long long ToInt64(std::string_view s, long long fallback) {
  // Mostly a few plain digits (a status code, a count): read at once.
  if (!s.empty() && s.size() <= 18) {
    long long v = 0;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
      // Characters below '0' wrap to large unsigned values, so one comparison rejects everything
      // but digits. Eighteen digits stay below the 64-bit limit of about 9.2e18, so this loop
      // needs no overflow check.
      const unsigned digit = static_cast<unsigned char>(s[i]) - unsigned{'0'};
      if (digit > 9) break;
      v = v * 10 + digit;
    }
    if (i == s.size()) return v;
  }
  s = TrimView(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  long long v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up: "12x", an empty text and a number too large for 64 bits all
  // give the fallback.
  if (ec != std::errc() || ptr != s.data() + s.size() || s.empty()) return fallback;
  return v;
}

int ToInt(std::string_view s, int fallback) {
  // A value that fits 64 bits but not 32 also gives the fallback instead of being cut down.
  long long v = ToInt64(s, fallback);
  if (v < INT32_MIN || v > INT32_MAX) return fallback;
  return static_cast<int>(v);
}

bool IsWebAddress(const std::string& address) {
  const std::string text = Trim(address);
  return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
}

char* StrReplaceAll(char* buffer, std::size_t capacity, std::string_view from, std::string_view to) {
  if (from.empty()) return buffer;
  std::size_t len = std::strlen(buffer);
  std::size_t pos = 0;
  while (true) {
    std::string_view text(buffer, len);
    std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) return buffer;
    std::size_t newLen = len - from.size() + to.size();
    // The capacity is checked before each replacement, so nothing is written past the end. On
    // nullptr the buffer is still terminated but keeps the replacements made so far.
    if (newLen + 1 > capacity) return nullptr;
    // Moves the tail together with its NUL (the + 1); the ranges may overlap, hence memmove.
    // Neither from nor to may point into the buffer, whose bytes change here.
    std::memmove(buffer + hit + to.size(), buffer + hit + from.size(), len - hit - from.size() + 1);
    std::memcpy(buffer + hit, to.data(), to.size());
    len = newLen;
    // The replacement never holds the searched text, so searching on after it is the same
    // as starting again at the buffer's start.
    pos = hit + to.size();
  }
}

std::string ShowDirectionMarks(std::string_view text) {
  // The marks are E2 80 8E-8F, E2 80 AA-AE, E2 81 A6-A9 and D8 9C in UTF-8: most texts have no
  // byte E2 or D8 at all and come back as they are.
  const auto isMark = [&](std::size_t i) -> int {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (at(i) == 0xD8) return i + 1 < text.size() && at(i + 1) == 0x9C ? 2 : 0;
    if (i + 2 >= text.size() || at(i) != 0xE2) return 0;
    const unsigned char b = at(i + 1), c = at(i + 2);
    const bool mark = (b == 0x80 && ((c >= 0x8E && c <= 0x8F) || (c >= 0xAA && c <= 0xAE))) ||
                      (b == 0x81 && c >= 0xA6 && c <= 0xA9);
    return mark ? 3 : 0;
  };
  std::string shown;
  std::size_t copied = 0;
  for (std::size_t i = text.find_first_of("\xE2\xD8"); i != std::string_view::npos;
       i = text.find_first_of("\xE2\xD8", i)) {
    const int length = isMark(i);
    if (length == 0) {
      // 0xE2 also begins ordinary characters such as dashes, so the search goes on one byte later
      // and the text stays uncopied for now.
      ++i;
      continue;
    }
    if (shown.empty()) shown.reserve(text.size() + 16);
    shown.append(text, copied, i - copied);
    // Puts the code point together from its bytes. E2 80 AE gives 0x2000 + 0 + 0x2E = U+202E, and
    // E2 81 A6 gives 0x2000 + 0x40 + 0x26 = U+2066. The two-byte mark is a single character, so
    // its value is fixed.
    const unsigned point = length == 2 ? 0x061Cu
                                       : 0x2000u + ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) +
                                             (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
    shown += "<U+";
    for (int shift = 12; shift >= 0; shift -= 4) shown += "0123456789ABCDEF"[(point >> shift) & 0xFu];
    shown += '>';
    i += static_cast<std::size_t>(length);
    copied = i;
  }
  // After a mark, copied is at least 2, so 0 means that none was found.
  if (copied == 0) return std::string(text);
  shown.append(text, copied, std::string_view::npos);
  return shown;
}

}  // namespace kovra
