#pragma once
// Client addresses as servers write them: dotted IPv4, IPv6 in any of its spellings (in
// brackets, with a zone, with a port) and IPv4-mapped IPv6 from dual-stack servers. Every
// address has one canonical text: the log reader delivers it, so visitors, the counting
// shares and the day tables all see one text per client.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovra {

struct Ipv6Address {
  std::uint16_t groups[8] = {};
  std::string_view zone;  // the text after '%', a view into the parsed text; empty when none
};

// The IPv6 address the text spells: bare ("2001:db8::2"), with a zone ("fe80::1%eth0"), or
// in brackets ("[2001:db8::2]"), which may be followed by a port ("[2001:db8::2]:443"). The
// last 32 bits may be written as dotted IPv4 ("::ffff:202.96.128.87"). False for anything
// else, also for IPv4 addresses and times of day.
bool ParseIpv6Address(std::string_view text, Ipv6Address& address);
inline bool IsIpv6Address(std::string_view text) {
  Ipv6Address ignored;
  return ParseIpv6Address(text, ignored);
}

// ::ffff:a.b.c.d: the IPv4 client a.b.c.d as a dual-stack server writes it.
bool IsIpv4Mapped(const Ipv6Address& address);
// The IPv4 address in the last 32 bits, "a.b.c.d".
std::string MappedIpv4Text(const Ipv6Address& address);

// RFC 5952 text: lower-case groups without leading zeros, the longest run of two or more
// zero groups (the first of equal runs) written "::", then '%' and the zone when there is one.
std::string FormatIpv6Address(const Ipv6Address& address);

// Turns the client address into its canonical text, in place: an IPv6 address into the form
// above, without brackets or port; an IPv4-mapped address into its dotted IPv4 address; a
// dotted IPv4 address with a port ("1.2.3.4:80") into the address. Any other text stays as
// it is. A text without ':' is not looked at further, so a plain IPv4 address costs one scan
// and never an allocation.
void CanonicalizeClientAddress(std::string& address);

}  // namespace kovra
