// Client address texts: which texts are IPv6 addresses, and the one text each address gets.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "engine/ClientAddress.h"

namespace kovra {
namespace {

struct CanonicalCase {
  const char* what;
  const char* text;
  const char* canonical;  // what the reader delivers
  bool ipv6;              // ParseIpv6Address accepts the text
};

const CanonicalCase kCanonicalCases[] = {
    {"plain IPv4 stays as written", "202.96.128.86", "202.96.128.86", false},
    {"IPv4 with a port loses the port", "202.96.128.86:51234", "202.96.128.86", false},
    {"IPv4-mapped is the IPv4 address", "::ffff:202.96.128.87", "202.96.128.87", true},
    {"IPv4-mapped in capitals", "::FFFF:202.96.128.87", "202.96.128.87", true},
    {"IPv4-mapped written in hex", "::ffff:ca60:8057", "202.96.128.87", true},
    {"IPv4-mapped spelt out in full", "0:0:0:0:0:ffff:202.96.128.87", "202.96.128.87", true},
    {"IPv4-mapped in brackets with a port", "[::ffff:202.96.128.87]:443", "202.96.128.87", true},
    {"canonical IPv6 stays", "2001:db8::2", "2001:db8::2", true},
    {"letter case folds", "2001:DB8::2", "2001:db8::2", true},
    {"leading zeros and zero groups compress", "2001:0DB8:0000:0000:0000:0000:0000:0002", "2001:db8::2", true},
    {"a zero run written partly", "2001:db8:0::2", "2001:db8::2", true},
    {"one zero group is not compressed", "2001:db8::1:1:1:1:1", "2001:db8:0:1:1:1:1:1", true},
    {"the longest zero run compresses", "2001:0:0:1:0:0:0:1", "2001:0:0:1::1", true},
    {"the first of equal runs compresses", "2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1", true},
    {"a Chinese provider's address", "240e:3a1:4c3:1::5", "240e:3a1:4c3:1::5", true},
    {"brackets go", "[2001:db8::2]", "2001:db8::2", true},
    {"brackets and port go", "[2001:DB8::2]:8080", "2001:db8::2", true},
    {"a zone stays", "fe80::1%eth0", "fe80::1%eth0", true},
    {"a zone in brackets with a port", "[FE80::0001%eth0]:80", "fe80::1%eth0", true},
    {"loopback", "::1", "::1", true},
    {"unspecified", "::", "::", true},
    {"trailing run", "2001:db8::", "2001:db8::", true},
    {"IPv4-compatible is plain IPv6", "::1.2.3.4", "::102:304", true},
    {"time of day", "10:00:00", "10:00:00", false},
    {"seven groups and no double colon", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7", false},
    {"nine groups", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:8:9", false},
    {"eight groups and a double colon", "1:2:3:4::5:6:7:8", "1:2:3:4::5:6:7:8", false},
    {"a double colon twice", "1::2::3", "1::2::3", false},
    {"a group of five digits", "12345::1", "12345::1", false},
    {"a single leading colon", ":1::2", ":1::2", false},
    {"a single trailing colon", "1::2:", "1::2:", false},
    {"no hex digit", "g::1", "g::1", false},
    {"an unclosed bracket", "[2001:db8::2", "[2001:db8::2", false},
    {"text after the bracket", "[2001:db8::2]x", "[2001:db8::2]x", false},
    {"a port of six digits", "[2001:db8::2]:123456", "[2001:db8::2]:123456", false},
    {"an empty zone", "fe80::1%", "fe80::1%", false},
    {"a zone with a blank", "fe80::1%a b", "fe80::1%a b", false},
    {"mapped IPv4 part above 255", "::ffff:256.1.1.1", "::ffff:256.1.1.1", false},
    {"mapped IPv4 part missing", "::ffff:1.2.3", "::ffff:1.2.3", false},
    {"an IPv4 part before the end", "::1.2.3.4:5", "::1.2.3.4:5", false},
    {"IPv4 with a port of letters", "1.2.3.4:http", "1.2.3.4:http", false},
    {"a MAC address", "00:1a:2b:3c:4d:5e", "00:1a:2b:3c:4d:5e", false},
    {"a dash", "-", "-", false},
    {"empty", "", "", false},
};

void PrintTo(const CanonicalCase& c, std::ostream* os) { *os << c.what << ": " << c.text; }

class CanonicalClientAddressTest : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalClientAddressTest, GivesOneTextPerAddress) {
  const CanonicalCase& c = GetParam();
  std::string text = c.text;
  CanonicalizeClientAddress(text);
  EXPECT_EQ(text, c.canonical);
  EXPECT_EQ(IsIpv6Address(c.text), c.ipv6);
  if (c.ipv6) {
    // The canonical text reads back as the same address and is its own canonical form.
    Ipv6Address first, again;
    ASSERT_TRUE(ParseIpv6Address(c.text, first));
    const std::string formatted = FormatIpv6Address(first);
    ASSERT_TRUE(ParseIpv6Address(formatted, again)) << formatted;
    EXPECT_EQ(FormatIpv6Address(again), formatted);
    std::string twice = text;
    CanonicalizeClientAddress(twice);
    EXPECT_EQ(twice, text);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, CanonicalClientAddressTest, ::testing::ValuesIn(kCanonicalCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             else if (*p == ' ') name += '_';
                           return name;
                         });

TEST(ClientAddress, MappedAddressesAndTheirIpv4) {
  Ipv6Address a;
  ASSERT_TRUE(ParseIpv6Address("::ffff:10.0.0.1", a));
  EXPECT_TRUE(IsIpv4Mapped(a));
  EXPECT_EQ(MappedIpv4Text(a), "10.0.0.1");
  ASSERT_TRUE(ParseIpv6Address("::fffe:10.0.0.1", a));
  EXPECT_FALSE(IsIpv4Mapped(a));
  ASSERT_TRUE(ParseIpv6Address("64:ff9b::10.0.0.1", a));
  EXPECT_FALSE(IsIpv4Mapped(a)) << "a translated address is an IPv6 client";
  ASSERT_TRUE(ParseIpv6Address("1::ffff:10.0.0.1", a));
  EXPECT_FALSE(IsIpv4Mapped(a));
}

}  // namespace
}  // namespace kovra
