/*
 * Decodes, compares, cuts and matches names that arrive as bytes of unknown encoding. DisplayName
 * makes the choice between UTF-8 and GB18030, and comparison, folding and wildcard matching build
 * on it, so they agree on what a name says. Equal bytes or plain ASCII take shortcuts that avoid
 * the decoding. The collator is shared by all comparisons of one thread.
 */
#include "ftp/RemoteText.h"

#include <QCollator>
#include <QLocale>
#include <charconv>

#include "platform/Text.h"

namespace kovra {

namespace {

// Length of the GB18030 character that starts at p (at least 1, never past the end).
std::size_t Gb18030Length(std::string_view s, std::size_t p) {
  const unsigned char c = static_cast<unsigned char>(s[p]);
  if (c < 0x81 || c == 0xFF || p + 1 >= s.size()) return 1;
  const unsigned char next = static_cast<unsigned char>(s[p + 1]);
  // A digit as second byte marks a four-byte character. If the text ends inside it, the rest
  // counts as one character, so the caller never steps past the end.
  if (next >= 0x30 && next <= 0x39) return p + 3 < s.size() ? 4 : s.size() - p;
  return 2;
}

const QCollator& LocaleCollator() {
  // Built once per thread, with the default locale at that thread's first comparison; a later
  // change of locale does not reach it.
  static thread_local const QCollator collator = [] {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

QString DisplayName(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  return QString::fromStdString(GbkToUtf8(bytes));
}

QString EscapedName(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  QString text;
  for (const unsigned char c : bytes) {
    // "%" is escaped as well, so the name "%41" becomes "%2541" and cannot be confused with an
    // escaped byte.
    if (c < 0x80 && c != '%') {
      text += QChar(c);
    } else {
      text += QLatin1Char('%');
      text += QLatin1Char(kHex[c >> 4]);
      text += QLatin1Char(kHex[c & 15]);
    }
  }
  return text;
}

bool HasControlCharacter(std::string_view bytes) {
  // Read as unsigned, since with a signed char the bytes from 0x80 up would be negative and count
  // as below 0x20.
  for (unsigned char c : bytes)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

std::string CutText(std::string_view bytes, std::size_t maxBytes) {
  if (bytes.size() <= maxBytes) return std::string(bytes);
  if (IsValidUtf8(bytes)) {
    // bytes[cut] is the first byte left out; while it is a continuation byte, the cut lies inside
    // a character. For 61 C3 A9 and a limit of 2 the cut moves from 2 to 1.
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    return std::string(bytes.substr(0, cut));
  }
  // Walks from the front, because a GB18030 trail byte can look like a lead byte or ASCII, so
  // boundaries cannot be found backwards.
  std::size_t p = 0;
  while (p < bytes.size()) {
    const std::size_t n = Gb18030Length(bytes, p);
    if (p + n > maxBytes) break;
    p += n;
  }
  return std::string(bytes.substr(0, p));
}

int optimizedAnsiCompareText(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? 0 : -1;
  if (b.empty()) return 1;
  if (a == b) return 0;
  return CompareDisplayNames(DisplayName(a), DisplayName(b));
}

int CompareDisplayNames(const QString& a, const QString& b) {
  if (a.isEmpty()) return b.isEmpty() ? 0 : -1;
  if (b.isEmpty()) return 1;
  return Sign(LocaleCollator().compare(a, b));
}

std::string FoldedName(std::string_view bytes) {
  if (IsAscii(bytes)) return ToLower(bytes);
  return DisplayName(bytes).toCaseFolded().toStdString();
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) return EqualsNoCase(a, b);
  return FoldedName(a) == FoldedName(b);
}

bool fnmatch(std::string_view pattern, std::string_view name) {
  // UCS-4 makes a character beyond the 16-bit range one element, so "?" takes it whole.
  const QList<uint> p = DisplayName(pattern).toUcs4();
  const QList<uint> n = DisplayName(name).toUcs4();
  // Greedy walk that returns to the last "*" on a mismatch: the same answers as trying the
  // rest of the pattern at every position after a star, without its exponential worst case.
  qsizetype pi = 0, ni = 0, starP = -1, starN = 0;
  while (ni < n.size()) {
    // The star is tested before the literal match, or a "*" in the name would use it up as an
    // ordinary character.
    if (pi < p.size() && p[pi] == '*') {
      starP = ++pi;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (starP >= 0) {
      // The star takes one more character and matching restarts behind it. For "*ab" and "aab",
      // "b" fails at index 1, the star takes the first "a", and "ab" then matches.
      pi = starP;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

std::optional<std::int64_t> UnformatInteger(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ',') digits += c;
  std::string_view s = digits;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // from_chars accepts a minus sign but no plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Requiring the whole text to be used rejects "12/24", where parsing stops at the slash; a value
  // beyond 64 bits fails through ec.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::string ReplaceInvalidChars(std::string_view text, char c) {
  std::string out(text);
  for (char& ch : out) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '/' || ch == '\\')
      ch = '-';
    else if (ch == '"' || ch == '*' || ch == ':' || ch == '?' || u < 0x20 || u == 0x7F)
      ch = c;
  }
  return out;
}

}  // namespace kovra
