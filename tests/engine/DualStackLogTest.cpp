// A dual-stack server's log through the whole analysis, in each format: IPv4, IPv4-mapped
// and IPv6 clients are counted as visitors by their canonical address and placed by the
// shipped IP table, IPv6 ones as "not found".
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "daystats/DayReports.h"
#include "engine/AnalysisRun.h"
#include "platform/Database.h"
#include "RunHome.h"

using namespace kovra;

namespace {

// The clients in log order: four addresses, then the third one written twice more in other
// spellings of the same address.
const char* const kClients[] = {"202.96.128.86", "::ffff:202.96.128.87", "2001:db8::2", "240e:3a1:4c3:1::5",
                                "2001:DB8::2", "2001:0db8:0:0:0:0:0:2"};

// One log format as a pair of function pointers: the header goes in once, then a line for each
// client. The second is appended to a literal "10:00:0", so it must stay a single digit; the six
// clients use 1 to 6.
struct FormatCase {
  const char* what;
  const char* fileName;
  std::string (*header)();
  std::string (*line)(const std::string& client, int second);
};

std::string NoHeader() { return {}; }

// With second 1 the time reads 10:00:01. The line ends in a bare \n, unlike the W3C and IIS lines,
// which end in \r\n.
std::string CombinedLine(const std::string& client, int second) {
  return client + " - - [02/Nov/2026:10:00:0" + std::to_string(second) +
         " +0800] \"GET /index.htm HTTP/1.1\" 200 1234 \"-\" \"Mozilla/5.0\"\n";
}

// The #Fields directive names the columns, so its order has to match what W3cLine writes: the
// client is the third field, after date and time.
std::string W3cHeader() {
  return "#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n#Date: 2026-11-02 00:00:00\r\n"
         "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes\r\n";
}
std::string W3cLine(const std::string& client, int second) {
  return "2026-11-02 10:00:0" + std::to_string(second) + " " + client + " GET /index.htm - 200 1234\r\n";
}

// The format line puts the client address first, and NetscapeLine has to keep to the same order.
std::string NetscapeHeader() {
  return "format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\" "
         "%Req->srvhdrs.clf-status% %Req->srvhdrs.content-length%\n";
}
std::string NetscapeLine(const std::string& client, int second) {
  return client + " - - [02/Nov/2026:10:00:0" + std::to_string(second) + " +0800] \"GET /index.htm HTTP/1.1\" 200 1234\n";
}

std::string IisLine(const std::string& client, int second) {
  return client + ", -, 11/2/2026, 10:00:0" + std::to_string(second) +
         ", W3SVC1, SRV, 10.0.0.1, 15, 300, 1234, 200, 0, GET, /index.htm, -,\r\n";
}

// The combined lines are shorter than 128 bytes, so the columns are typed from the second
// line: the IPv4-mapped one.
const FormatCase kFormats[] = {
    {"Combined", "access.log", NoHeader, CombinedLine},
    {"W3c", "ex261102.log", W3cHeader, W3cLine},
    {"Netscape", "access", NetscapeHeader, NetscapeLine},
    {"IisComma", "in261102.log", NoHeader, IisLine},
};

// GoogleTest finds this by argument-dependent lookup and prints the format's name instead of the
// struct's raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what << " log"; }

class NoPoster : public StatusPoster {
 public:
  void PostStatusText(int, const std::string&) override {}
};

class DualStackLogTest : public RunHomeTest, public ::testing::WithParamInterface<FormatCase> {
 protected:
  // Writes the log and analyses it with the given number of shares. A failed ASSERT leaves this
  // method alone, and the test body goes on to its own checks.
  void Analyse(int shares) {
    const FormatCase& f = GetParam();
    std::string text = f.header();
    int second = 1;
    for (const char* client : kClients) text += f.line(client, second++);
    const std::string path = (home_ / f.fileName).string();
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before the analysis opens it. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    NoPoster poster;
    RunServices services;
    services.db = &db_;
    services.poster = &poster;
    services.makeDayStats = [](RunContext& run) { return std::make_unique<DayReports>(run); };
    services.paths = paths_;
    services.countingShares = shares;
    ASSERT_TRUE(AnalyzeLogFile(path, site_, std::move(services)).analysed);
  }

  std::vector<std::string> IpRows() {
    std::vector<std::string> rows;
    // Sorting by IP as text gives a fixed order to compare: "2001:" comes before "202." because 0
    // is less than 2 at the third character, and "240e:" is last.
    Statement q = db_.Prepare("select IP,REGION,PROVINCE,COUNTRY,PAGEVIEW from dayip where CENTERID=0 and RIQI=? order by IP");
    q.Bind(1, std::string("2026/11/02"));
    while (q.Step()) rows.push_back(q.Text(0) + "|" + q.Text(1) + "|" + q.Text(2) + "|" + q.Text(3) + "|" + q.Text(4));
    return rows;
  }
};

TEST_P(DualStackLogTest, EveryClientIsAVisitorOfItsOwnPlace) {
  for (int shares : {1, 3}) {
    // Both rounds share one database, so the tables are emptied first; otherwise the second round
    // would meet the first one's log record and counts.
    db_.Exec("delete from reportlog; delete from log_file; delete from daytotal; delete from dayip;");
    Analyse(shares);
    EXPECT_EQ(db_.ScalarInt("select HITS from daytotal where CENTERID=0", -1), 6) << shares;
    // Six hits make four visitors, because the three spellings of 2001:db8::2 fold into one, which
    // then has three page views.
    EXPECT_EQ(db_.ScalarInt("select VISITOR from daytotal where CENTERID=0", -1), 4) << shares;
    EXPECT_EQ(IpRows(), (std::vector<std::string>{
                            "2001:db8::2|2001:db8::2|2001:db8::2|2001:db8::2|3",
                            "202.96.128.86|广州市|广东省|中国|1",
                            "202.96.128.87|广州市|广东省|中国|1",
                            "240e:3a1:4c3:1::5|240e:3a1:4c3:1::5|240e:3a1:4c3:1::5|240e:3a1:4c3:1::5|1",
                        }))
        << shares << " shares";
  }
}

// The name becomes part of the test's name, where GoogleTest allows no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Formats, DualStackLogTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
