// Client addresses through the reader: a log whose lines carry IPv6 clients keeps its address
// column wherever those lines stand, and every address leaves in its canonical text.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/LogReader.h"
#include "engine/LogReaderTestFiles.h"

namespace kovra {
namespace {

// A combined line of the client; with the long agent the line is longer than 128 bytes, so
// a first line of that kind is the one the columns are typed from (a shorter first line is
// passed over and the second one typed).
std::string Line(const std::string& client, bool longLine) {
  const std::string agent = longLine ? "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0" : "curl/8.0";
  return client + " - - [02/Nov/2026:10:00:00 +0800] \"GET /a.htm?x=1 HTTP/1.1\" 200 1234 \"-\" \"" + agent + "\"\n";
}

struct SampleCase {
  const char* what;
  bool longLines;
  std::vector<std::string> clients;  // as written
  std::vector<std::string> read;     // as delivered
};

const SampleCase kSamples[] = {
    {"IPv6 first line, typed", true, {"2001:db8::2", "202.96.128.86", "61.135.169.121"},
     {"2001:db8::2", "202.96.128.86", "61.135.169.121"}},
    {"IPv6 first line, passed over", false, {"2001:db8::2", "202.96.128.86", "61.135.169.121"},
     {"2001:db8::2", "202.96.128.86", "61.135.169.121"}},
    {"IPv6 middle line, typed", false, {"202.96.128.86", "240e:3a1:4c3:1::5", "61.135.169.121"},
     {"202.96.128.86", "240e:3a1:4c3:1::5", "61.135.169.121"}},
    {"IPv6 middle line, not typed", true, {"202.96.128.86", "240e:3a1:4c3:1::5", "61.135.169.121"},
     {"202.96.128.86", "240e:3a1:4c3:1::5", "61.135.169.121"}},
    {"IPv6 last line", false, {"202.96.128.86", "61.135.169.121", "2001:DB8::2"},
     {"202.96.128.86", "61.135.169.121", "2001:db8::2"}},
    {"every line IPv6", false, {"2001:db8::2", "240e:3a1:4c3:1::5", "::1"}, {"2001:db8::2", "240e:3a1:4c3:1::5", "::1"}},
    {"the dual-stack log", false, {"202.96.128.86", "::ffff:202.96.128.87", "2001:db8::2", "240e:3a1:4c3:1::5"},
     {"202.96.128.86", "202.96.128.87", "2001:db8::2", "240e:3a1:4c3:1::5"}},
    {"every spelling typed from brackets", false,
     {"202.96.128.86", "[2001:db8::2]:51234", "[2001:DB8:0::2]", "fe80::1%eth0", "::FFFF:ca60:8057", "202.96.128.86:8080"},
     {"202.96.128.86", "2001:db8::2", "2001:db8::2", "fe80::1%eth0", "202.96.128.87", "202.96.128.86"}},
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.what; }

class LogReaderAddressTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(LogReaderAddressTest, KeepsTheAddressColumnAndDeliversCanonicalAddresses) {
  const SampleCase& c = GetParam();
  std::string text;
  for (const std::string& client : c.clients) text += Line(client, c.longLines);
  testing::LogFolder folder;
  const std::string path = folder.Write("access.log", text);
  LogReader reader;
  ASSERT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.Layout().colClientIp, 1);
  EXPECT_EQ(reader.Layout().colStatus, 7);
  std::vector<std::string> read;
  while (reader.NextRecord()) {
    read.push_back(reader.fields.clientIp);
    EXPECT_EQ(reader.fields.uriStem, "/a.htm");
    EXPECT_EQ(reader.fields.httpStatus, "200");
  }
  EXPECT_EQ(read, c.read);
}

INSTANTIATE_TEST_SUITE_P(Samples, LogReaderAddressTest, ::testing::ValuesIn(kSamples), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p)))
      name += *p;
    else if (*p == ' ')
      name += '_';
  return name;
});

}  // namespace
}  // namespace kovra
