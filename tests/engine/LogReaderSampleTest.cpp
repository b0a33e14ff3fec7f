// The demonstration logs of site 0: one per format, the same visits written four ways; the
// combined log, a dual-stack server's, also has the visits of its IPv6 and IPv4-mapped clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/LogReader.h"
#include "engine/LogReaderTestFiles.h"

namespace kovra {
namespace {

// Reads the demonstration logs through LogReader and compares what comes out. The table gives each
// file's expected format and number of hits, and ReadSample turns a file into a list of records
// that the tests search or compare. The Netscape log is the reference for the others, once the
// combined log's additional clients are taken out. A change to a sample file usually needs the
// counts here changed with it.
struct Sample {
  const char* name;
  int formatKind;
  int hits;
};
constexpr int kHits = 320;          // of the visits all four logs carry
constexpr int kDualStackHits = 77;  // of the combined log's dual-stack clients
// The combined log is expected to give 320 + 77 = 397 hits, the other three 320 each.
constexpr Sample kSamples[] = {
    {"ex261102.log", kLogW3c, kHits},
    {"ns261102.log", kLogNetscape, kHits},
    {"in261102.log", kLogIisComma, kHits},
    {"access261102.log", kLogTyped, kHits + kDualStackHits},
};
// The combined log's own clients as the reader delivers them: IPv6 addresses in canonical
// form (one is written in capitals) and IPv4-mapped ones as their IPv4 addresses.
const std::vector<std::string> kDualStackClients = {"240e:3a1:4c3:1::5",     "2408:8456:3a10:22::1f",
                                                    "2409:8a1e:6c30:a8e0::3", "2001:da8:8000:6023::2",
                                                    "202.96.128.87",          "61.135.169.125"};

// Matches the delivered text exactly, so it works only while the reader hands out addresses in the
// form of the list above.
bool IsDualStackClient(const LOGFIELDS& f) {
  return std::find(kDualStackClients.begin(), kDualStackClients.end(), f.clientIp) != kDualStackClients.end();
}

std::string SamplePath(const char* name) { return std::string(KOVRA_DATA_SOURCE) + "/sample/" + name; }

// The caller passes the reader in so that it can still ask for the format and the rejected dates
// after the last record. A failed open is noted with EXPECT, because ASSERT cannot be used in a
// function that returns a value.
std::vector<LOGFIELDS> ReadSample(const char* name, LogReader& reader) {
  std::vector<LOGFIELDS> out;
  EXPECT_TRUE(reader.Open(SamplePath(name))) << name;
  while (reader.NextRecord()) out.push_back(reader.fields);
  return out;
}

// What every format writes of a hit.
std::string Core(const LOGFIELDS& f) {
  return f.date + " " + f.time + " " + f.clientIp + " " + f.method + " " + f.uriStem + " " + f.httpStatus +
         " " + std::to_string(f.bytesSent);
}

TEST(LogSampleTest, EachSampleReadsInItsFormat) {
  for (const auto& s : kSamples) {
    LogReader reader;
    std::vector<LOGFIELDS> hits = ReadSample(s.name, reader);
    EXPECT_EQ(reader.FormatKind(), s.formatKind) << s.name;
    EXPECT_EQ(static_cast<int>(hits.size()), s.hits) << s.name;
    EXPECT_EQ(reader.RejectedDates(), 0) << s.name;
    // front() and back() below need at least one hit, so an empty result has to end the test here.
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().date, "2026/11/02") << s.name;
    EXPECT_EQ(hits.back().date, "2026/11/03") << s.name;
    // Comparing as text gives time order because the date runs from year to day and both parts
    // have leading zeros.
    EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(), [](const LOGFIELDS& a, const LOGFIELDS& b) {
      return a.date + a.time < b.date + b.time;
    })) << s.name << ": hits in time order";
  }
}

TEST(LogSampleTest, AllFormatsCarryTheSameHits) {
  LogReader reader;
  std::vector<LOGFIELDS> reference = ReadSample("ns261102.log", reader);
  for (const auto& s : kSamples) {
    std::vector<LOGFIELDS> hits = ReadSample(s.name, reader);
    const auto dualStack = std::count_if(hits.begin(), hits.end(), IsDualStackClient);
    EXPECT_EQ(dualStack, s.formatKind == kLogTyped ? kDualStackHits : 0) << s.name;
    // Once its 77 own hits are gone, the combined log has the 320 left that can be matched one by
    // one.
    std::erase_if(hits, IsDualStackClient);
    // Must stop the test on a difference, as the loop uses one index for both lists.
    ASSERT_EQ(hits.size(), reference.size()) << s.name;
    for (size_t i = 0; i < hits.size(); ++i) {
      ASSERT_EQ(Core(hits[i]), Core(reference[i])) << s.name << " hit " << i;
      // W3C and IIS write "-" for no query; combined and Netscape escape a quote as \".
      std::string query = hits[i].uriQuery == "-" ? "" : hits[i].uriQuery;
      std::string expected = reference[i].uriQuery;
      // The backslashes go from both sides, because the reader leaves the escape in the field and
      // the formats differ in writing it.
      std::erase(query, '\\');
      std::erase(expected, '\\');
      ASSERT_EQ(query, expected) << s.name << " hit " << i;
      // The IIS layout has no referrer column, so there is nothing to compare.
      if (s.formatKind != kLogIisComma) {
        ASSERT_EQ(hits[i].referer, reference[i].referer) << s.name << " hit " << i;
      }
    }
  }
}

// Checks that the combined log still holds at least one example of each thing listed; how many
// there are does not matter.
TEST(LogSampleTest, SamplesShowWhatTheReportsNeed) {
  LogReader reader;
  std::vector<LOGFIELDS> hits = ReadSample("access261102.log", reader);
  auto any = [&](auto pred) { return std::any_of(hits.begin(), hits.end(), pred); };
  for (const std::string& client : kDualStackClients)
    EXPECT_TRUE(any([&](const LOGFIELDS& f) { return f.clientIp == client; })) << client;
  // An IPv6 address can hold the hex digits A to F, and capitals among them would mean that an
  // address was delivered as written.
  EXPECT_FALSE(any([](const LOGFIELDS& f) {
    return std::any_of(f.clientIp.begin(), f.clientIp.end(), [](char c) { return c >= 'A' && c <= 'F'; });
  })) << "addresses leave in lower case";
  auto referrerHas = [&](const char* part) {
    return any([&](const LOGFIELDS& f) { return f.referer.find(part) != std::string::npos; });
  };
  auto agentHas = [&](const char* part) {
    return any([&](const LOGFIELDS& f) { return f.userAgent.find(part) != std::string::npos; });
  };
  auto stemEnds = [&](const char* ext) {
    return any([&](const LOGFIELDS& f) { return f.uriStem.ends_with(ext); });
  };
  for (const char* status : {"200", "304", "404", "500"})
    EXPECT_TRUE(any([&](const LOGFIELDS& f) { return f.httpStatus == status; })) << status;
  // Each extension needs a hit of its own, since the end of the stem is compared: /a.html does not
  // count for .htm, nor /a.jsp for .js.
  for (const char* ext : {".htm", ".html", ".asp", ".aspx", ".php", ".jsp", ".shtml", ".gif", ".jpg", ".png", ".css", ".js"})
    EXPECT_TRUE(stemEnds(ext)) << ext;
  EXPECT_TRUE(any([](const LOGFIELDS& f) { return f.uriStem.starts_with("/news/"); }));
  EXPECT_TRUE(any([](const LOGFIELDS& f) { return f.uriStem.starts_with("/products/download/"); }));
  EXPECT_TRUE(any([](const LOGFIELDS& f) { return f.uriStem == "/index.htm"; }));
  EXPECT_TRUE(agentHas("Baiduspider"));
  EXPECT_TRUE(agentHas("Googlebot"));
  EXPECT_TRUE(referrerHas("wd=%E6%96%B0%E9%97%BB")) << "Baidu, UTF-8 keyword";
  EXPECT_TRUE(referrerHas("wd=%B2%FA%C6%B7")) << "Baidu, GBK keyword";
  EXPECT_TRUE(referrerHas("google.com/search?q="));
  EXPECT_TRUE(referrerHas("sogou.com/web?query=%CD%F8"));
  EXPECT_TRUE(referrerHas("http://www.hao123.com/"));
  EXPECT_TRUE(referrerHas("http://www.kovra-demo.cn/"));
  EXPECT_TRUE(agentHas("\\\"KovraCheck\\\"")) << "the agent with quotes stays one field";
}

// These two formats write the quotes of a query without a backslash, so the quotes must neither
// split the field nor be lost. Two such hits are expected in each file.
TEST(LogSampleTest, LinesWithQuotesInW3cAndIis) {
  for (const char* name : {"ex261102.log", "in261102.log"}) {
    LogReader reader;
    std::vector<LOGFIELDS> hits = ReadSample(name, reader);
    EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](const LOGFIELDS& f) { return f.uriQuery == "key=\"kovra\""; }), 2)
        << name;
  }
}

TEST(LogSampleTest, RecordsDoNotDependOnTheChunkSize) {
  for (const auto& s : kSamples) {
    std::vector<std::string> whole = testing::ReadRecords(SamplePath(s.name));
    // Checked first, so that runs which all lose the same records cannot pass by being equal.
    ASSERT_EQ(static_cast<int>(whole.size()), s.hits) << s.name;
    // Small chunks put many more chunk borders into the file, and a record cut by a border has to
    // come out as it does with the default size.
    for (int chunk : {64, 1000})
      EXPECT_EQ(testing::ReadRecords(SamplePath(s.name), chunk), whole) << s.name << " chunk " << chunk;
  }
}

}  // namespace
}  // namespace kovra
