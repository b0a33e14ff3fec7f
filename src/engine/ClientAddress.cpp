/*
 * Rewrites IPv6 client addresses so that different spellings of one address become the same text.
 * CanonicalizeClientAddress parses the text into eight 16-bit groups and a zone, then writes it
 * back as dotted IPv4 if it is IPv4-mapped and as shortened lower-case IPv6 otherwise. Text that
 * doesn't parse is tried as IPv4 with a port, which is cut off, and anything else stays unchanged.
 * The parsers set their output only on success.
 */
#include "engine/ClientAddress.h"

#include <cstring>

namespace kovra {

namespace {

// Zones are interface names or numbers; a longer "zone" is no address.
constexpr std::size_t kMaxZone = 64;
// Eight groups of four digits and seven colons, '%' and the longest zone.
constexpr std::size_t kMaxText = 39 + 1 + kMaxZone;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The unreserved characters of a URI: what interface names and numbers are made of.
bool IsZoneChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

// "a.b.c.d", each part one to three digits up to 255.
bool ParseDottedIpv4(std::string_view s, std::uint32_t& value) {
  std::uint32_t v = 0;
  std::size_t i = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= s.size() || s[i] != '.') return false;
      ++i;
    }
    // At most three digits are read per part, so in "1.2.3.1234" the 4 is left over and the final
    // length test rejects the text. Leading zeros are read as decimal: "010" is 10.
    const std::size_t start = i;
    unsigned n = 0;
    while (i < s.size() && IsDigit(s[i]) && i - start < 3) n = n * 10 + unsigned(s[i++] - '0');
    if (i == start || n > 255) return false;
    v = (v << 8) | n;
  }
  if (i != s.size()) return false;
  value = v;
  return true;
}

// The groups of an address without brackets or zone.
bool ParseGroups(std::string_view s, std::uint16_t (&groups)[8]) {
  // Groups before "::" collect in head and those after it in tail, since the length of the gap is
  // known only at the end.
  std::uint16_t head[8];
  std::uint16_t tail[8];
  int heads = 0;
  int tails = 0;
  bool compressed = false;
  const std::size_t n = s.size();
  std::size_t i = 0;
  if (n < 2) return false;
  // Refusing a ninth group also keeps the writes inside both arrays.
  auto push = [&](std::uint16_t g) {
    if (heads + tails >= 8) return false;
    (compressed ? tail[tails++] : head[heads++]) = g;
    return true;
  };
  if (s[0] == ':') {
    if (s[1] != ':') return false;
    compressed = true;
    i = 2;
  }
  while (i < n) {
    std::size_t j = i;
    while (j < n && HexValue(s[j]) >= 0) ++j;
    // The digits scanned so far belong to the first IPv4 part, so parsing restarts at i. It takes
    // all the remaining text, so the dotted form can only come last.
    if (j < n && s[j] == '.') {
      // The last 32 bits as dotted IPv4.
      std::uint32_t v4 = 0;
      if (!ParseDottedIpv4(s.substr(i), v4) || !push(std::uint16_t(v4 >> 16)) || !push(std::uint16_t(v4 & 0xFFFF)))
        return false;
      i = n;
      break;
    }
    if (j == i || j - i > 4) return false;
    unsigned g = 0;
    for (std::size_t k = i; k < j; ++k) g = g * 16 + unsigned(HexValue(s[k]));
    if (!push(std::uint16_t(g))) return false;
    i = j;
    if (i == n) break;
    if (s[i] != ':') return false;
    ++i;
    if (i < n && s[i] == ':') {
      if (compressed) return false;  // "::" only once
      compressed = true;
      ++i;
    } else if (i == n) {
      return false;  // a single trailing colon
    }
  }
  // A "::" must stand for at least one group, leaving at most seven written ones; without it there
  // must be exactly eight.
  if (compressed ? heads + tails > 7 : heads != 8) return false;
  for (int k = 0; k < 8; ++k) groups[k] = 0;
  for (int k = 0; k < heads; ++k) groups[k] = head[k];
  // The tail is aligned to the right: in "2001:db8::1" the single tail group lands in groups[7].
  for (int k = 0; k < tails; ++k) groups[8 - tails + k] = tail[k];
  return true;
}

// Writes the RFC 5952 text with its zone; returns its length (at most kMaxText).
std::size_t WriteIpv6(const Ipv6Address& a, char* out) {
  int bestStart = -1;
  int bestLength = 1;  // a single zero group is written, not compressed
  for (int k = 0; k < 8;) {
    if (a.groups[k] != 0) {
      ++k;
      continue;
    }
    int e = k;
    while (e < 8 && a.groups[e] == 0) ++e;
    // The strict comparison keeps the first of several equally long zero runs.
    if (e - k > bestLength) {
      bestStart = k;
      bestLength = e - k;
    }
    k = e;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t n = 0;
  for (int k = 0; k < 8; ++k) {
    if (k == bestStart) {
      // The group before the run has already written its own colon, so one more completes "::".
      // Only a run at the start needs both.
      out[n++] = ':';
      if (k == 0) out[n++] = ':';
      // The loop's own ++k then steps past the last zero group of the run.
      k += bestLength - 1;
      continue;
    }
    const unsigned g = a.groups[k];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = (g >> shift) & 0xF;
      // Leading zeros are dropped, so 0x0db8 becomes "db8", but the last digit is always written
      // and a zero group gives "0".
      if (d != 0 || started || shift == 0) {
        out[n++] = kHex[d];
        started = true;
      }
    }
    if (k < 7) out[n++] = ':';
  }
  if (!a.zone.empty()) {
    out[n++] = '%';
    std::memcpy(out + n, a.zone.data(), a.zone.size());
    n += a.zone.size();
  }
  return n;
}

std::size_t WriteIpv4(std::uint32_t v, char* out) {
  std::size_t n = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned part = (v >> shift) & 0xFF;
    if (part >= 100) out[n++] = char('0' + part / 100);
    // The test looks at the whole part, so the middle 0 of 105 is written.
    if (part >= 10) out[n++] = char('0' + part / 10 % 10);
    out[n++] = char('0' + part % 10);
    if (shift > 0) out[n++] = '.';
  }
  return n;
}

std::uint32_t LowIpv4(const Ipv6Address& a) { return (std::uint32_t(a.groups[6]) << 16) | a.groups[7]; }

// "a.b.c.d:port": the length of the address part, or 0 when the text is not of that form.
std::size_t Ipv4BeforePort(std::string_view s) {
  const std::size_t colon = s.find(':');
  // The port needs one to five digits; its value isn't checked. IPv6 text fails the digit test
  // below at its second colon.
  if (colon == std::string_view::npos || colon + 1 == s.size() || s.size() - colon - 1 > 5) return 0;
  for (std::size_t k = colon + 1; k < s.size(); ++k)
    if (!IsDigit(s[k])) return 0;
  std::uint32_t ignored = 0;
  return ParseDottedIpv4(s.substr(0, colon), ignored) ? colon : 0;
}

}  // namespace

bool ParseIpv6Address(std::string_view text, Ipv6Address& address) {
  std::string_view inner = text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    inner = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      // A port after the brackets.
      if (rest.size() < 2 || rest.size() > 6 || rest[0] != ':') return false;
      for (char c : rest.substr(1))
        if (!IsDigit(c)) return false;
    }
  }
  std::string_view zone;
  const std::size_t percent = inner.find('%');
  if (percent != std::string_view::npos) {
    zone = inner.substr(percent + 1);
    inner = inner.substr(0, percent);
    if (zone.empty() || zone.size() > kMaxZone) return false;
    for (char c : zone)
      if (!IsZoneChar(c)) return false;
  }
  Ipv6Address parsed;
  if (!ParseGroups(inner, parsed.groups)) return false;
  parsed.zone = zone;
  address = parsed;
  return true;
}

bool IsIpv4Mapped(const Ipv6Address& a) {
  for (int k = 0; k < 5; ++k)
    if (a.groups[k] != 0) return false;
  return a.groups[5] == 0xFFFF;
}

std::string MappedIpv4Text(const Ipv6Address& address) {
  char buf[16];
  return std::string(buf, WriteIpv4(LowIpv4(address), buf));
}

// The zone must not exceed kMaxZone characters, which ParseIpv6Address ensures, because the buffer
// is sized for exactly that.
std::string FormatIpv6Address(const Ipv6Address& address) {
  char buf[kMaxText];
  return std::string(buf, WriteIpv6(address, buf));
}

void CanonicalizeClientAddress(std::string& address) {
  // Text without a colon, such as plain IPv4, leaves here unparsed and unchanged.
  if (std::memchr(address.data(), ':', address.size()) == nullptr) return;
  Ipv6Address v6;
  if (ParseIpv6Address(address, v6)) {
    char buf[kMaxText];
    // A mapped address loses its zone here, because WriteIpv4 writes only the 32 address bits.
    const std::size_t n = IsIpv4Mapped(v6) ? WriteIpv4(LowIpv4(v6), buf) : WriteIpv6(v6, buf);
    address.assign(buf, n);  // the zone is copied into buf before the text changes
    return;
  }
  if (const std::size_t length = Ipv4BeforePort(address)) address.resize(length);
}

}  // namespace kovra
