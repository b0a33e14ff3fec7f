// The log reader: splitting, field rules, dates and times, caps, chunking and the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/LogReader.h"
#include "engine/LogReaderTestFiles.h"
#include "platform/CivilTime.h"
#include "platform/Text.h"

namespace kovra {
namespace {

using testing::Describe;
using testing::LogFolder;
using testing::ReadRecords;
using Records = std::vector<std::string>;
using namespace std::string_literals;

// Builds the four directive lines that open a W3C log, with "#Fields:" last so that the records
// appended behind it are read with that list. The date matters to a test only when its field list
// has no date column: the reader then takes the day from "#Date:".
std::string W3cHeader(const std::string& fields, const std::string& date = "2007-09-17 00:00:00") {
  return "#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n#Date: " +
         date + "\r\n#Fields: " + fields + "\r\n";
}

// The quotes belong to the value. The reader strips them from a referrer but keeps them in the
// user agent, so the expected records append kAgent as it stands. Its 72 bytes also give the lines
// built by Combined most of their length.
const std::string kAgent = "\"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 2.0.50727)\"";

// A combined-log line long enough (over 128 bytes) to be the one the columns are typed from.
std::string Combined(const std::string& date, const std::string& request,
                     const std::string& referer = "\"http://r/\"") {
  // The date comes in with its opening bracket and without the closing one, because the zone
  // follows after a blank: "[17/Sep/2007:10:00:00" becomes "[17/Sep/2007:10:00:00 +0800]". The
  // expected records show 10:00:00 unchanged, so the zone is not applied to the time.
  return "1.2.3.4 - - " + date + " +0800] " + request + " 200 1234 " + referer + " " + kAgent + "\n";
}
// Put in front of a line under test, so that the columns are typed from a line known to be good
// (161 bytes) and not from an odd one. It yields a record itself, which is why those tests expect
// one record more and look at got[1].
const std::string kFirstCombined = Combined("[17/Sep/2007:10:00:00", "\"GET /first.htm HTTP/1.1\"");

// The comma layout stores its numbers in another order than Describe prints them: the line holds
// taken 15, received 300, sent 2000, status 200, and the record reads 200|2000|300|15. Swapping
// two of these columns would still give plausible numbers, so the four values differ.
TEST(LogReaderTest, IisSampleLine) {
  LogFolder dir;
  std::string path = dir.Write("in070917.log",
                               "1.2.3.4, -, 9/17/2007, 10:00:00, W3SVC1, SRV, 10.0.0.1, 15, 300, "
                               "2000, 200, 0, GET, /index.htm, -,\r\n");
  LogReader reader;
  EXPECT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.FormatKind(), kLogIisComma);
  ASSERT_TRUE(reader.NextRecord());
  // date|time|hour|ip|method|stem|query|status|sent|received|taken|referer|agent|cookie
  EXPECT_EQ(Describe(reader.fields), "2007/09/17|10:00:00|10|1.2.3.4|GET|/index.htm|-|200|2000|300|15|||");
  // A second call must report the end, so the single line is not delivered twice.
  EXPECT_FALSE(reader.NextRecord());
}

// There is no directive here, so the layout comes from the line alone, 157 bytes long and above
// the 128 that typing needs. Received bytes and time taken have no column in such a log and stay
// 0.
TEST(LogReaderTest, CombinedLogTypedFromItsLine) {
  LogFolder dir;
  std::string path = dir.Write("access.log", Combined("[17/Sep/2007:10:00:00", "\"GET /a?b=1 HTTP/1.1\""));
  LogReader reader;
  EXPECT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.FormatKind(), kLogTyped);
  ASSERT_TRUE(reader.NextRecord());
  EXPECT_EQ(Describe(reader.fields), "2007/09/17|10:00:00|10|1.2.3.4|GET|/a|b=1|200|1234|0|0|http://r/|" + kAgent + "|");
}

// One field list with the text that stands in its URI columns. Where the list has cs-method beside
// cs-uri, the value carries both fields, separated by a blank.
struct UriCase {
  std::string fields;
  std::string value;
  // The expected "method|stem|query" part of the record; an empty piece means the reader left that
  // text empty.
  std::string methodStemQuery;
};

TEST(LogReaderTest, W3cUriColumnSplitsIntoStemAndQuery) {
  // The text is split at the '?', which itself is stored in neither part. A scheme and host stay
  // in the stem, a URI without '?' leaves the query empty, and the last two cases show that the
  // method may stand on either side of the URI.
  const UriCase cases[] = {
      {"date time c-ip cs-uri sc-status", "/a.asp?x=1", "|/a.asp|x=1"},
      {"date time c-ip cs-uri sc-status", "http://h/a.asp?x=1", "|http://h/a.asp|x=1"},
      {"date time c-ip cs-uri sc-status", "/a.asp", "|/a.asp|"},
      {"date time c-ip cs-method cs-uri sc-status", "GET /a.asp?x=1", "GET|/a.asp|x=1"},
      {"date time c-ip cs-uri cs-method sc-status", "/a.asp?x=1 POST", "POST|/a.asp|x=1"},
  };
  for (const auto& c : cases) {
    LogFolder dir;
    // The status follows the URI columns, so a split that shifted the fields would show up as a
    // wrong 200 in the record.
    std::string path = dir.Write("ex.log", W3cHeader(c.fields) + "2007-09-17 10:00:00 1.2.3.4 " + c.value + " 200\r\n");
    Records got = ReadRecords(path);
    ASSERT_EQ(got.size(), 1u) << c.fields;
    EXPECT_EQ(got[0], "2007/09/17|10:00:00|10|1.2.3.4|" + c.methodStemQuery + "|200|0|0|0|||") << c.fields << " " << c.value;
  }
}

TEST(LogReaderTest, RequestSplit) {
  // The request is one quoted field holding method, URI and protocol. The protocol and whatever
  // follows it are left out, a lone "-" becomes the stem with no method, and quotes escaped by a
  // backslash neither end the field nor lose their backslash.
  const std::pair<std::string, std::string> cases[] = {
      {"\"GET /a?b=1 HTTP/1.1\"", "GET|/a|b=1"},
      {"\"GET /a\"", "GET|/a|"},
      {"\"-\"", "|-|"},
      {"\"GET http://h/x?y=2 HTTP/1.0\"", "GET|http://h/x|y=2"},
      {"\"POST /cgi-bin/a.php?x=1&y=2 HTTP/1.1\"", "POST|/cgi-bin/a.php|x=1&y=2"},
      {"\"GET /s.asp?key=\\\"kovra\\\" HTTP/1.1\"", "GET|/s.asp|key=\\\"kovra\\\""},
      {"\"/bare?x=1\"", "|/bare|x=1"},                       // no method: the whole text is the URI
      {"\"GET /a?b=1?c HTTP/1.1\"", "GET|/a|b=1?c"},          // the first '?' starts the query
      {"\"GET /a HTTP/1.1 extra\"", "GET|/a|"},
  };
  for (const auto& [request, expected] : cases) {
    LogFolder dir;
    std::string path = dir.Write("access.log", kFirstCombined + Combined("[17/Sep/2007:10:00:00", request));
    Records got = ReadRecords(path);
    ASSERT_EQ(got.size(), 2u) << request;
    // The whole record is compared, not just the request part: a request split in the wrong place
    // would push status, bytes, referrer and agent out of their columns.
    EXPECT_EQ(got[1], "2007/09/17|10:00:00|10|1.2.3.4|" + expected + "|200|1234|0|0|http://r/|" + kAgent + "|") << request;
  }
}

TEST(LogReaderTest, BracketDate) {
  // Each month name occurs at least once, so a wrong entry in the month lookup fails here. The day
  // and the time are padded to two digits while the hour is a plain number: "[7/Sep/2007:09:05:01"
  // gives 2007/09/07, 09:05:01 and hour 9.
  const std::pair<std::string, std::string> cases[] = {
      {"[7/Sep/2007:09:05:01", "2007/09/07|09:05:01|9"},
      {"[17/Sep/2007:10:00:00", "2007/09/17|10:00:00|10"},
      {"[07/Sep/2007:23:59:59", "2007/09/07|23:59:59|23"},
      {"[1/Jan/2026:00:00:00", "2026/01/01|00:00:00|0"},
      {"[31/Dec/2025:12:30:45", "2025/12/31|12:30:45|12"},
      {"[02/Feb/2025:01:00:00", "2025/02/02|01:00:00|1"},
      {"[03/Mar/2025:01:00:00", "2025/03/03|01:00:00|1"},
      {"[04/Apr/2025:01:00:00", "2025/04/04|01:00:00|1"},
      {"[05/May/2025:01:00:00", "2025/05/05|01:00:00|1"},
      {"[06/Jun/2025:01:00:00", "2025/06/06|01:00:00|1"},
      {"[07/Jul/2025:01:00:00", "2025/07/07|01:00:00|1"},
      {"[08/Aug/2025:01:00:00", "2025/08/08|01:00:00|1"},
      {"[09/Sep/2025:01:00:00", "2025/09/09|01:00:00|1"},
      {"[10/Oct/2025:01:00:00", "2025/10/10|01:00:00|1"},
      {"[11/Nov/2025:01:00:00", "2025/11/11|01:00:00|1"},
  };
  for (const auto& [date, expected] : cases) {
    LogFolder dir;
    std::string path = dir.Write("access.log", kFirstCombined + Combined(date, "\"GET /a HTTP/1.1\""));
    Records got = ReadRecords(path);
    ASSERT_EQ(got.size(), 2u) << date;
    // One character more than the expected text is compared, the '|' after the hour. Without it an
    // expected hour of 1 would also accept 12.
    EXPECT_EQ(got[1].substr(0, expected.size() + 1), expected + "|") << date;
  }
}

TEST(LogReaderTest, BracketDatesOfConsecutiveLines) {
  // Each line's own date and time, whatever the lines before it held: a dropped line of
  // another day, a one-digit day, a day beyond tomorrow between two of the same day.
  const std::pair<std::string, std::string> lines[] = {
      {"[17/Sep/2007:10:00:00", "2007/09/17|10:00:00|10"},
      {"[7/Sep/2007:25:00:00", ""},  // no valid time: dropped
      {"[17/Sep/2007:10:00:05", "2007/09/17|10:00:05|10"},
      {"[7/Sep/2007:11:00:00", "2007/09/07|11:00:00|11"},
      {"[7/Sep/2007:11:00:01", "2007/09/07|11:00:01|11"},
      {"[17/Sep/2999:12:00:00", ""},  // beyond tomorrow: rejected
      {"[17/Sep/2999:12:00:01", ""},
      {"[17/Sep/2007:12:00:02", "2007/09/17|12:00:02|12"},
      {"[18/Sep/2007:00:00:00", "2007/09/18|00:00:00|0"},
  };
  std::string log = kFirstCombined;
  Records expected;
  for (const auto& [date, want] : lines) {
    log += Combined(date, "\"GET /a HTTP/1.1\"");
    // Lines with an empty expectation go into the log but not into the list, so the comparison
    // below also proves that they yield no record and do not disturb their neighbours.
    if (!want.empty()) expected.push_back(want);
  }
  LogFolder dir;
  std::string path = dir.Write("access.log", log);
  LogReader reader;
  // The chunk size is spelled out only to reach the third argument: passing a reader in lets the
  // test ask for its counters afterwards.
  Records got = ReadRecords(path, 655350, &reader);
  // The extra one is the record of kFirstCombined.
  ASSERT_EQ(got.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(got[i + 1].substr(0, expected[i].size() + 1), expected[i] + "|") << i;
  // The two counters do not overlap. The two lines of the year 2999 count as rejected dates and
  // not as dropped lines; the line with hour 25 has a valid date but no valid time and counts as a
  // dropped line.
  EXPECT_EQ(reader.RejectedDates(), 2);
  EXPECT_EQ(reader.DroppedLines(), 1);
}

struct TimeCase {
  std::string time;
  std::string expected;  // "time|hour", or empty when the line is skipped
};

TEST(LogReaderTest, TimesAreNormalisedOrTheLineIsSkipped) {
  // Missing seconds become 00, and a twelve-hour time is converted: 1:30 PM is 13:30:00 and 12:00
  // AM is 00:00:00. Hours or minutes out of range, fractions of a second, digits without colons
  // and an empty field are not repaired; the line yields no record.
  const TimeCase cases[] = {
      {"10:00:00", "10:00:00|10"}, {"9:05:01", "09:05:01|9"}, {"10:00", "10:00:00|10"},
      {"1:30 PM", "13:30:00|13"},  {"12:00 AM", "00:00:00|0"},  {"25:10:00", ""},
      {"10:00:00.123", ""},        {"1000", ""},                {"10:61:00", ""},
      {"", ""},                    {"ab:cd:ef", ""},
  };
  for (const auto& c : cases) {
    LogFolder dir;
    std::string path = dir.Write("in070917.log", "1.2.3.4, -, 9/17/2007, " + c.time +
                                                     ", W3SVC1, SRV, 10.0.0.1, 15, 300, 2000, 200, 0, GET, /a.htm, -,\r\n");
    LogReader reader;
    Records got = ReadRecords(path, 655350, &reader);
    if (c.expected.empty()) {
      EXPECT_TRUE(got.empty()) << c.time;
    } else {
      ASSERT_EQ(got.size(), 1u) << c.time;
      // "2007/09/17|" is 11 characters long, so the comparison starts at the time. The extra
      // character is again the '|' that ends the hour.
      EXPECT_EQ(got[0].substr(11, c.expected.size() + 1), c.expected + "|") << c.time;
    }
    EXPECT_EQ(reader.RejectedDates(), 0) << "a bad time is no bad date: " << c.time;
  }
}

TEST(LogReaderTest, LongTextsAreCut) {
  const std::string fields = "date time c-ip cs-uri-stem cs-uri-query cs(Referer) cs(User-Agent)";
  // 300 characters with the slash, beyond the 240 kept for a stem. The query, the referrer and the
  // agent exceed their limits in the same way, so this one line reaches all four.
  const std::string stem = "/" + std::string(299, 'a');
  const std::string query = std::string(300, 'q');
  const std::string referer = "\"" + std::string(300, 'r') + "\"";
  const std::string agent = std::string(3000, 'u');
  LogFolder dir;
  std::string path = dir.Write("ex.log", W3cHeader(fields) + "2007-09-17 10:00:00 1.2.3.4 " + stem + " " +
                                             query + " " + referer + " " + agent + "\r\n");
  LogReader reader;
  reader.Open(path);
  ASSERT_TRUE(reader.NextRecord());
  // Too long a text is shortened and the line still counts as a record. Stem and query keep 240
  // bytes; the agent has a limit of its own, 2047.
  EXPECT_EQ(reader.fields.uriStem, stem.substr(0, 240));
  EXPECT_EQ(reader.fields.uriQuery, query.substr(0, 240));
  EXPECT_EQ(reader.fields.referer, std::string(239, 'r')) << "cut to 240, then the quotes go";
  EXPECT_EQ(reader.fields.userAgent, agent.substr(0, 2047));
}

TEST(LogReaderTest, ChineseTextIsCutWholeCharactersByGbkLength) {
  std::string stem = "/";
  // Each character takes three bytes in UTF-8 but two in GBK, so the stem is 601 bytes in one
  // encoding and 401 in the other. Only a limit measured in GBK gives the length expected below.
  for (int i = 0; i < 200; ++i) stem += "新";
  LogFolder dir;
  std::string path = dir.Write("ex.log", W3cHeader("date time c-ip cs-uri-stem") + "2007-09-17 10:00:00 1.2.3.4 " + stem + "\r\n");
  LogReader reader;
  reader.Open(path);
  ASSERT_TRUE(reader.NextRecord());
  // The limit is 240: 1 + 2 * 119 = 239 fits, and a 120th character would make 241. The odd byte
  // stays unused, because half a character would not be valid text.
  EXPECT_EQ(GbkLength(reader.fields.uriStem), 239u) << "'/' and 119 characters of two GBK bytes";
  EXPECT_TRUE(IsValidUtf8(reader.fields.uriStem));
}

TEST(LogReaderTest, TextLeavesAsUtf8FromUtf8OrGbk) {
  const std::string fields = "date time c-ip cs-uri-stem cs(User-Agent)";
  const std::string utf8 = "浏览器";
  LogFolder dir;
  // The same text stands once in UTF-8 and once in GBK in a single file, and both lines must give
  // the same record. The encoding therefore cannot be settled once for the whole file.
  std::string path = dir.Write("ex.log", W3cHeader(fields) +
                                             "2007-09-17 10:00:00 1.2.3.4 /" + utf8 + ".htm " + utf8 + "\r\n" +
                                             "2007-09-17 10:00:01 1.2.3.4 /" + Utf8ToGbk(utf8) + ".htm " + Utf8ToGbk(utf8) + "\r\n" +
                                             "2007-09-17 10:00:02 1.2.3.4 /plain.htm Mozilla/4.0\r\n");
  Records got = ReadRecords(path);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "2007/09/17|10:00:00|10|1.2.3.4||/浏览器.htm|||0|0|0||浏览器|");
  EXPECT_EQ(got[1], "2007/09/17|10:00:01|10|1.2.3.4||/浏览器.htm|||0|0|0||浏览器|");
  EXPECT_EQ(got[2], "2007/09/17|10:00:02|10|1.2.3.4||/plain.htm|||0|0|0||Mozilla/4.0|");
}

TEST(LogReaderTest, ByteCountsAreSixtyFourBitAndNeverNegative) {
  // A count is taken whole or becomes 0: "12x" does not give 12, and a negative number gives 0.
  // The largest 64-bit value is kept, while one more gives 0 instead of wrapping round or stopping
  // at the maximum. Leading zeros do not count towards the size, and a plus sign is accepted.
  const std::pair<std::string, long long> cases[] = {
      {"2000", 2000},       {"3000000000", 3000000000LL}, {"9223372036854775807", 9223372036854775807LL},
      {"-5", 0},            {"abc", 0},                   {"-", 0},
      {"12x", 0},           {"99999999999999999999", 0},
      {"+42", 42},          {"999999999999999999", 999999999999999999LL},
      {"1234567890123456789", 1234567890123456789LL}, {"00000000000000000012", 12},
      {"9223372036854775808", 0},
  };
  for (const auto& [text, value] : cases) {
    LogFolder dir;
    std::string path = dir.Write("ex.log", W3cHeader("date time c-ip cs-uri-stem sc-bytes cs-bytes time-taken") +
                                               "2007-09-17 10:00:00 1.2.3.4 /a.htm " + text + " " + text + " 15\r\n");
    LogReader reader;
    reader.Open(path);
    // An unreadable count does not cost the record; only the number is 0.
    ASSERT_TRUE(reader.NextRecord()) << text;
    EXPECT_EQ(reader.fields.bytesSent, value) << text;
    EXPECT_EQ(reader.fields.bytesReceived, value) << text;
    // time-taken stands behind both counts, so its 15 shows that an odd count did not shift the
    // columns.
    EXPECT_EQ(reader.fields.timeTaken, 15.0);
  }
}

TEST(LogReaderTest, InvalidDatesAreCountedNotDelivered) {
  const std::string fields = "date time c-ip cs-uri-stem";
  LogFolder dir;
  // Two orders are accepted, year first and month first. "17/09/2007" is read as month 17 and
  // rejected, not turned round into a day-first date. The good lines stand first and last, so
  // reading must go on past five bad ones in a row.
  std::string path = dir.Write("ex.log", W3cHeader(fields) +
                                             "2007-09-17 10:00:00 1.2.3.4 /ok1.htm\r\n"
                                             "2007-13-01 10:00:01 1.2.3.4 /month13.htm\r\n"
                                             "17/09/2007 10:00:02 1.2.3.4 /dayfirst.htm\r\n"
                                             "2007-09-32 10:00:03 1.2.3.4 /day32.htm\r\n"
                                             "yesterday 10:00:04 1.2.3.4 /word.htm\r\n"
                                             "2007-00-10 10:00:05 1.2.3.4 /month0.htm\r\n"
                                             "9/17/2007 10:00:06 1.2.3.4 /ok2.htm\r\n");
  LogReader reader;
  Records got = ReadRecords(path, 655350, &reader);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find("/ok1.htm"), std::string::npos);
  EXPECT_NE(got[1].find("/ok2.htm"), std::string::npos);
  // Five of the seven lines fail on the date; each counts once.
  EXPECT_EQ(reader.RejectedDates(), 5);
}

// "yyyy/mm/dd" of the day that lies the given number of days from today.
std::string DayFromToday(int days) {
  const CivilTime now = CivilTime::Now();
  int y = 0, m = 0, d = 0;
  // Adding the offset to a day number lets month and year ends carry over: one day after 31
  // December comes out as 1 January of the next year.
  CivilFromDays(DaysFromCivil(now.year, now.month, now.day) + days, y, m, d);
  char text[16];
  // Year, month and day are padded and joined by dashes, such as 2007-09-17. The 10 characters and
  // the closing NUL fit the 16 bytes.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// A date later than tomorrow, no day of the calendar, or a year before 1990 is no date: one
// such line would otherwise open a day that every later record comes before.
TEST(LogReaderTest, ImpossibleAndFutureDatesAreRejected) {
  // The pairs stand on both sides of each limit: tomorrow passes and the day after does not, 29
  // February passes in 2024 and not in 2023, 1990-01-01 passes and the day before does not. A year
  // of two digits is no date either.
  const std::pair<std::string, bool> cases[] = {
      {DayFromToday(0), true},    {DayFromToday(1), true},    {DayFromToday(2), false},
      {"2099-12-31", false},      {"9999/12/31", false},      {"2024-04-31", false},
      {"2023-02-29", false},      {"2024-02-29", true},       {"07-09-17", false},
      {"1989-12-31", false},      {"1990-01-01", true},       {"12/31/2099", false},
  };
  for (const auto& [date, accepted] : cases) {
    LogFolder dir;
    std::string path = dir.Write("ex.log", W3cHeader("date time c-ip") + date + " 10:00:00 1.2.3.4\r\n");
    LogReader reader;
    Records got = ReadRecords(path, 655350, &reader);
    EXPECT_EQ(got.size(), accepted ? 1u : 0u) << date;
    // Each file holds a single record line, so the counter is exactly 1 when the date is refused
    // and stays 0 otherwise.
    EXPECT_EQ(reader.RejectedDates(), accepted ? 0 : 1) << date;
  }
}

TEST(LogReaderTest, UnknownMonthNameIsRejected) {
  // Names that share their first letters with a month, and a month in the wrong case.
  for (const char* month : {"Foo", "Jux", "Mab", "Apx", "Sex", "jan", "DEC", "Nob"}) {
    LogFolder dir;
    std::string path = dir.Write(
        "access.log", kFirstCombined + Combined("[17/"s + month + "/2007:10:00:00", "\"GET /a HTTP/1.1\""));
    LogReader reader;
    // The one record is that of kFirstCombined; the line with the unknown month adds only to the
    // rejected dates.
    EXPECT_EQ(ReadRecords(path, 655350, &reader).size(), 1u) << month;
    EXPECT_EQ(reader.RejectedDates(), 1) << month;
  }
}

TEST(LogReaderTest, W3cLinesOfAnotherFieldCountAreSkippedAndCounted) {
  LogFolder dir;
  // The list names five columns. The line with six fields and the one with four are both dropped:
  // neither is a surplus field ignored nor a missing one left empty, since either would leave open
  // which column a value belongs to.
  std::string path = dir.Write("ex.log", W3cHeader("date time c-ip cs-uri-stem sc-status") +
                                             "2007-09-17 10:00:00 1.2.3.4 /a.htm 200\r\n"
                                             "2007-09-17 10:00:01 1.2.3.4 /b.htm 200 extra\r\n"
                                             "\r\n"
                                             "2007-09-17 10:00:02 1.2.3.4 /c.htm\r\n"
                                             "   \n"
                                             "2007-09-17 10:00:03 1.2.3.4 /d.htm 404\r\n");
  LogReader reader;
  Records got = ReadRecords(path, 655350, &reader);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find("/a.htm"), std::string::npos);
  // The empty piece between stem and status is the query, which has no column here.
  EXPECT_NE(got[1].find("/d.htm||404"), std::string::npos);
  EXPECT_EQ(reader.DroppedLines(), 2) << "blank lines are no dropped records";
  EXPECT_EQ(reader.RejectedDates(), 0);
}

// Lines whose fields hold a quote or end in '#' were split wrongly and dropped.
TEST(LogReaderTest, QuotesAndHashesInsideFieldsKeepTheLine) {
  LogFolder dir;
  // A quote opens a quoted field only at the start of a field, and only if a closing one follows.
  // In the /c.htm line the quote is never closed, so it stays part of the text; otherwise it would
  // swallow the status and leave six fields instead of seven. In the last line the blank inside
  // "Mozilla 4.0" does not split.
  std::string path = dir.Write("ex.log", W3cHeader("date time c-ip cs-uri-stem cs-uri-query cs(User-Agent) sc-status") +
                                             "2007-09-17 10:00:00 1.2.3.4 /a.htm - Moz\"illa 200\r\n"
                                             "2007-09-17 10:00:01 1.2.3.4 /b.htm - Mo\"zi\"lla 200\r\n"
                                             "2007-09-17 10:00:02 1.2.3.4 /c.htm - \"Mozilla 200\r\n"
                                             "2007-09-17 10:00:03 1.2.3.4 /d.htm# x# Mozilla 200\r\n"
                                             "2007-09-17 10:00:04 1.2.3.4 /e.htm - \"Mozilla/4.0+(x)\" 200\r\n"
                                             // A quote inside a field opens nothing, also when a
                                             // quoted field with a blank follows.
                                             "2007-09-17 10:00:05 1.2.3.4 /f.htm a\"b \"Mozilla 4.0\" 200\r\n");
  LogReader reader;
  Records got = ReadRecords(path, 655350, &reader);
  const Records expected = {
      "2007/09/17|10:00:00|10|1.2.3.4||/a.htm|-|200|0|0|0||Moz\"illa|",
      "2007/09/17|10:00:01|10|1.2.3.4||/b.htm|-|200|0|0|0||Mo\"zi\"lla|",
      "2007/09/17|10:00:02|10|1.2.3.4||/c.htm|-|200|0|0|0||\"Mozilla|",
      "2007/09/17|10:00:03|10|1.2.3.4||/d.htm#|x#|200|0|0|0||Mozilla|",
      "2007/09/17|10:00:04|10|1.2.3.4||/e.htm|-|200|0|0|0||\"Mozilla/4.0+(x)\"|",
      "2007/09/17|10:00:05|10|1.2.3.4||/f.htm|a\"b|200|0|0|0||\"Mozilla 4.0\"|",
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(reader.DroppedLines(), 0);
}

// Servers that write only "#Fields:" change the columns with it alone.
TEST(LogReaderTest, FieldListAloneSetsTheColumns) {
  // The second list swaps address and stem and adds a status, so reading on with the first list
  // would put values in the wrong columns or drop the line. The third list has no date column, and
  // its line takes the day from the "#Date:" line just above it.
  const std::string log =
      "#Fields: date time c-ip cs-uri-stem\n"
      "2007-09-17 10:00:00 1.1.1.1 /a.htm\n"
      "#Fields: date time cs-uri-stem c-ip sc-status\n"
      "2007-09-17 11:00:00 /b.htm 2.2.2.2 404\n"
      "#Version: 1.0\n"
      "#Date: 2007-09-18 00:00:00\n"
      "#Fields: time c-ip\n"
      "12:00:00 3.3.3.3\n";
  const Records expected = {
      "2007/09/17|10:00:00|10|1.1.1.1||/a.htm|||0|0|0|||",
      "2007/09/17|11:00:00|11|2.2.2.2||/b.htm||404|0|0|0|||",
      "2007/09/18|12:00:00|12|3.3.3.3|||||0|0|0|||",
  };
  LogFolder dir;
  std::string path = dir.Write("access.log", log);
  // Seven bytes are fewer than "#Fields:" has, so every directive is split over several reads and
  // must be put together before it is recognised.
  for (int chunk : {7, 40, 655350}) {
    LogReader reader;
    EXPECT_EQ(ReadRecords(path, chunk, &reader), expected) << "chunk size " << chunk;
    EXPECT_EQ(reader.DroppedLines(), 0) << "chunk size " << chunk;
  }
}

// A NUL or another control character inside a field never reaches a stored text.
TEST(LogReaderTest, ControlCharactersLeaveTheTexts) {
  LogFolder dir;
  const std::string gbkAgent = Utf8ToGbk("浏览器");
  // The s suffix makes the literal a std::string that keeps its NUL. As a plain character array it
  // would end at "Moz", and the rest of the line, its line feed included, would be lost. The tab
  // in the second line belongs to the agent field: it does not separate fields, and it is removed
  // like the other control bytes.
  std::string path = dir.Write("ex.log", W3cHeader("date time c-ip cs-uri-stem cs-uri-query cs(User-Agent) cs(Referer)") +
                                             "2007-09-17 10:00:00 1.2.3.4 /a\x01.htm q\x1f=1 Moz\0illa http://r/\x07\r\n"s +
                                             "2007-09-17 10:00:01 1.2.3.4 /b.htm - \t" + gbkAgent + "\x02 -\r\n");
  Records got = ReadRecords(path);
  ASSERT_EQ(got.size(), 2u);
  // The characters are taken out and the pieces close up: "Moz", NUL, "illa" is stored as Mozilla.
  EXPECT_EQ(got[0], "2007/09/17|10:00:00|10|1.2.3.4||/a.htm|q=1||0|0|0|http://r/|Mozilla|");
  EXPECT_EQ(got[1], "2007/09/17|10:00:01|10|1.2.3.4||/b.htm|-||0|0|0|-|浏览器|");
}

// Referrers of combined lines: the quotes go after the cut to 240, control bytes anywhere in
// the line leave only the field that holds them.
TEST(LogReaderTest, ReferrersLoseTheirQuotesAfterTheCut) {
  struct Case {
    std::string referer;   // as in the log
    std::string expected;  // the stored referrer
    bool crlf;
  };
  // With its two quotes this text is exactly 240 bytes, the longest referrer that loses nothing to
  // the cut.
  const std::string r238(238, 'r');
  // Quotes inside the text go too, not just the outer pair, and a quote followed by a letter does
  // not end the field. A carriage return in the middle of a line does not end the line. In the
  // case of 242 bytes the cut takes the last r's successor and the closing quote: 240 bytes are
  // left, of which the opening quote goes, leaving 239.
  const std::vector<Case> cases = {
      {"\"http://r/a?b=1\"", "http://r/a?b=1", false},
      {"\"http://r/a?b=1\"", "http://r/a?b=1", true},
      {"\"http://r/a\"b\"", "http://r/ab", false},
      {"\"\"", "", false},
      {"-", "-", false},
      {"\"" + r238 + "\"", r238, false},             // 240 bytes with its quotes: nothing cut
      {"\"" + r238 + "rr\"", r238 + "r", false},     // 242: cut to 240, then one quote goes
      {"\"http://r/\tx\"", "http://r/x", false},
      {"\"http://r/\rx\"", "http://r/x", true},
      {"\"http://r/" + Utf8ToGbk("中文") + "\"", "http://r/中文", false},
  };
  std::string log = kFirstCombined;
  for (const Case& c : cases) {
    std::string line = Combined("[17/Sep/2007:10:00:01", "\"GET /x.htm HTTP/1.1\"", c.referer);
    // size() - 1 is the position of the line feed, so the carriage return lands directly before
    // it.
    if (c.crlf) line.insert(line.size() - 1, "\r");
    log += line;
  }
  LogFolder dir;
  const std::string path = dir.Write("access.log", log);
  LogReader reader;
  ASSERT_TRUE(reader.Open(path));
  // Steps over the record of kFirstCombined; from here on, records and cases run in step.
  ASSERT_TRUE(reader.NextRecord());
  for (const Case& c : cases) {
    ASSERT_TRUE(reader.NextRecord()) << c.referer;
    EXPECT_EQ(reader.fields.referer, c.expected) << c.referer;
    // The agent follows the referrer, so an unchanged agent with both its quotes shows that the
    // referrer ended where it should.
    EXPECT_EQ(reader.fields.userAgent, kAgent) << c.referer;
    EXPECT_EQ(reader.fields.uriStem, "/x.htm") << c.referer;
  }
  EXPECT_FALSE(reader.NextRecord());
}

// The field count is right, and still the word adr in the address column, here the last one, costs
// the line its record. The line after it is read as usual.
TEST(LogReaderTest, LastClientAddressAdrDropsTheLine) {
  LogFolder dir;
  std::string path = dir.Write("ex.log", W3cHeader("date time cs-uri-stem c-ip") +
                                             "2007-09-17 10:00:00 /a.htm adr\r\n"
                                             "2007-09-17 10:00:01 /b.htm 1.2.3.4\r\n");
  Records got = ReadRecords(path);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "2007/09/17|10:00:01|10|1.2.3.4||/b.htm|||0|0|0|||");
}

TEST(LogReaderTest, DirectiveLinesAreNeverRecords) {
  LogFolder dir;
  // The remark splits into three fields, as many as the list has columns. The field count alone
  // would let it through, so the '#' at the start of the line must decide.
  std::string path = dir.Write("ex.log", W3cHeader("date time c-ip") +
                                             "2007-09-17 10:00:00 1.2.3.4\r\n"
                                             "#Remark: 10:00:01 x\r\n"
                                             "2007-09-17 10:00:02 1.2.3.5\r\n");
  Records got = ReadRecords(path);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[1].find("1.2.3.5"), std::string::npos);
}

TEST(LogReaderTest, HeaderDateServesLinesWithoutDateColumn) {
  LogFolder dir;
  const std::string fields = "time c-ip cs-method cs-uri-stem sc-status";
  // The second header repeats the same columns and changes only the day, so the day must be taken
  // anew from each header: the records fall on the 17th and the 18th.
  std::string path = dir.Write("ex.log", W3cHeader(fields, "2007-09-17 00:00:00") +
                                             "10:00:00 1.1.1.1 GET /a.htm 200\r\n" +
                                             W3cHeader(fields, "2007-09-18 00:00:00") +
                                             "11:00:00 2.2.2.2 GET /b.htm 200\r\n");
  LogReader reader;
  Records got = ReadRecords(path, 655350, &reader);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "2007/09/17|10:00:00|10|1.1.1.1|GET|/a.htm||200|0|0|0|||");
  EXPECT_EQ(got[1], "2007/09/18|11:00:00|11|2.2.2.2|GET|/b.htm||200|0|0|0|||");
  // The date of the latest header, in the form with slashes that the records use.
  EXPECT_EQ(reader.HeaderDate(), "2007/09/18");
}

// Three layouts in one file: W3C without a date column, W3C with date and referrer but no method,
// and the Netscape layout introduced by its "format=" line. It has 14 lines, ends without a line
// feed and mixes both kinds of line end. Several tests depend on these counts, so a change here
// must be carried into kMixedRecords and ProgressAndCounters.
const std::string kMixedLog =
    W3cHeader("time c-ip cs-method cs-uri-stem sc-status", "2007-09-17 00:00:00") +
    "10:00:00 1.1.1.1 GET /a.htm 200\r\n"
    "10:00:01 1.1.1.2 GET /b.htm 200\r\n" +
    W3cHeader("date time c-ip cs-uri-stem sc-status cs(Referer)", "2007-09-18 00:00:00") +
    "2007-09-18 11:00:00 2.2.2.2 /c.htm 404 http://r/\r\n"
    "format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\" "
    "%Req->srvhdrs.clf-status% %Req->srvhdrs.content-length%\n"
    "3.3.3.3 - - [19/Sep/2007:13:00:00 +0800] \"GET /e.htm HTTP/1.0\" 200 1234\n"
    "3.3.3.4 - - [19/Sep/2007:13:00:01 +0800] \"GET /f.htm HTTP/1.0\" 304 0";

// A column that a layout lacks must come out empty or 0, not with the value of the record before.
// The third record shows it: its method is empty although the two before it had GET.
const Records kMixedRecords = {
    "2007/09/17|10:00:00|10|1.1.1.1|GET|/a.htm||200|0|0|0|||",
    "2007/09/17|10:00:01|10|1.1.1.2|GET|/b.htm||200|0|0|0|||",
    "2007/09/18|11:00:00|11|2.2.2.2||/c.htm||404|0|0|0|http://r/||",
    "2007/09/19|13:00:00|13|3.3.3.3|GET|/e.htm||200|1234|0|0|||",
    "2007/09/19|13:00:01|13|3.3.3.4|GET|/f.htm||304|0|0|0|||",
};

TEST(LogReaderTest, HeadersMidFileSwitchTheLayout) {
  LogFolder dir;
  LogReader reader;
  EXPECT_EQ(ReadRecords(dir.Write("mixed.log", kMixedLog), 655350, &reader), kMixedRecords);
  // The kind reported after the last record is that of the layout that came last in the file, not
  // of the one found at Open.
  EXPECT_EQ(reader.FormatKind(), kLogNetscape);
}

TEST(LogReaderTest, RecordsDoNotDependOnTheChunkSize) {
  LogFolder dir;
  std::string path = dir.Write("mixed.log", kMixedLog);
  // Each size from one byte up to one more than the file is tried, so the first cut falls once
  // behind every byte: inside directives, dates, line ends and the "format=" line. The largest
  // size holds the whole file in a single read that is not full.
  for (int chunk = 1; chunk <= static_cast<int>(kMixedLog.size()) + 1; ++chunk)
    ASSERT_EQ(ReadRecords(path, chunk), kMixedRecords) << "chunk size " << chunk;
}

TEST(LogReaderTest, HeaderAtTheFirstByteOfAChunk) {
  // The length of this part is the offset at which the second header starts, so the chunk sizes
  // below are derived from it. With five bytes less, the first chunk ends within the address and
  // "1.1\r\n" is left for the next one.
  const std::string first = W3cHeader("time c-ip", "2007-09-17 00:00:00") + "10:00:00 1.1.1.1\r\n";
  const std::string second = W3cHeader("date time c-ip cs-uri-stem", "2007-09-18 00:00:00") +
                             "2007-09-18 11:00:00 2.2.2.2 /x.htm\r\n";
  LogFolder dir;
  std::string path = dir.Write("ex.log", first + second);
  // The second "#Software" line begins a chunk; with one byte less it begins one byte
  // after a chunk's end, with fewer than ten bytes of the chunk after the line feed.
  for (int chunk : {int(first.size()), int(first.size()) - 1, int(first.size()) - 5}) {
    Records got = ReadRecords(path, chunk);
    ASSERT_EQ(got.size(), 2u) << chunk;
    // The second header adds the date and stem columns. Had it been missed, this line would have
    // four fields against a list of two and would yield no record.
    EXPECT_EQ(got[1], "2007/09/18|11:00:00|11|2.2.2.2||/x.htm|||0|0|0|||") << chunk;
  }
}

TEST(LogReaderTest, LineLongerThanAChunkIsCarriedWhole) {
  const std::string agent(5000, 'u');
  LogFolder dir;
  // The stem stands behind the long agent, so it can only be right if the line was carried to its
  // end. The cut to 2047 applies to the stored text, not to the line.
  std::string path = dir.Write("ex.log", W3cHeader("date time c-ip cs(User-Agent) cs-uri-stem") +
                                             "2007-09-17 10:00:00 1.2.3.4 " + agent + " /long.htm\r\n"
                                             "2007-09-17 10:00:01 1.2.3.4 short /short.htm\r\n");
  // The first record line has 5040 bytes, so with chunks of 64 it is spread over about 79 reads.
  // The sizes around 1024 move the cuts by single bytes, and the last size holds the whole file.
  for (int chunk : {64, 1000, 1023, 1024, 1025, 655350}) {
    Records got = ReadRecords(path, chunk);
    ASSERT_EQ(got.size(), 2u) << chunk;
    EXPECT_EQ(got[0], "2007/09/17|10:00:00|10|1.2.3.4||/long.htm|||0|0|0||" + agent.substr(0, 2047) + "|") << chunk;
    EXPECT_NE(got[1].find("/short.htm"), std::string::npos) << chunk;
  }
}

TEST(LogReaderTest, FinalLineWithoutLineFeed) {
  const std::string header = W3cHeader("date time c-ip sc-status");
  // The list has four columns. A last line with all four is a record even without its line feed,
  // and a lone carriage return does not become part of the status. The last body has just three
  // fields and fails the field count.
  const std::pair<std::string, size_t> cases[] = {
      {"2007-09-17 10:00:00 1.1.1.1 200\r\n2007-09-17 10:00:01 1.1.1.2 200", 2},    // complete
      {"2007-09-17 10:00:00 1.1.1.1 200\r\n2007-09-17 10:00:01 1.1.1.2 200\r", 2},  // lone CR
      {"2007-09-17 10:00:00 1.1.1.1 200\r\n2007-09-17 10:00:01 1.1.1.2", 1},        // cut short
  };
  for (const auto& [body, count] : cases) {
    LogFolder dir;
    std::string path = dir.Write("ex.log", header + body);
    for (int chunk : {7, 655350}) {
      Records got = ReadRecords(path, chunk);
      ASSERT_EQ(got.size(), count) << body;
      if (count == 2) {
        EXPECT_EQ(got[1], "2007/09/17|10:00:01|10|1.1.1.2||||200|0|0|0|||");
      }
    }
  }
}

TEST(LogReaderTest, FileOfExactlyOneChunk) {
  const std::string text = W3cHeader("date time c-ip") + "2007-09-17 10:00:00 1.1.1.1\r\n2007-09-17 10:00:01 1.1.1.2\r\n";
  LogFolder dir;
  std::string path = dir.Write("ex.log", text);
  LogReader reader;
  // The chunk is as large as the file, so the first read comes back full and cannot tell whether
  // more follows.
  Records got = ReadRecords(path, static_cast<int>(text.size()), &reader);
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(reader.ChunkReads(), 2) << "the second read finds the end";
  EXPECT_EQ(reader.Position(), reader.FileSize());
}

TEST(LogReaderTest, TheFileStaysOpenThroughRotation) {
  std::string text = W3cHeader("date time c-ip");
  // The text comes to more than 700 kB against chunks of 4096 bytes, so by far the greater part is
  // still unread when the file is renamed after the first record.
  for (int i = 0; i < 25000; ++i) text += "2007-09-17 10:00:00 1.1.1." + std::to_string(i % 250) + "\r\n";
  LogFolder dir;
  std::string path = dir.Write("ex.log", text);
  LogReader reader;
  ASSERT_TRUE(reader.Open(path, 4096));
  ASSERT_TRUE(reader.NextRecord());
  // The server rotates its log: the old file moves away and a new one takes the name.
  std::filesystem::rename(path, dir.Path("ex.log.1"));
  dir.Write("ex.log", W3cHeader("date time c-ip") + "2007-09-18 00:00:00 9.9.9.9\r\n");
  // Starts at one for the record read before the rename.
  int records = 1;
  while (reader.NextRecord()) {
    // The new file holds the day after, so a reader that opened the name again would be noticed at
    // once; the total below shows that nothing of the old file was lost either.
    ASSERT_EQ(reader.fields.date, "2007/09/17");
    ++records;
  }
  EXPECT_EQ(records, 25000);
}

TEST(LogReaderTest, FileThatCannotBeOpenedIsReported) {
  LogFolder dir;
  const std::string file = dir.Write("file.log", "x\n");
  // dir.Path("") names the folder itself, which can be opened but not read as a file, and the last
  // case uses a regular file as if it were a folder. Each gives an error code of its own, which
  // the reader must pass on unchanged.
  const std::pair<std::string, int> cases[] = {
      {dir.Path("missing.log"), ENOENT},
      {"", ENOENT},
      {dir.Path(""), EISDIR},
      {file + "/x.log", ENOTDIR},
  };
  for (const auto& [path, error] : cases) {
    LogReader reader;
    EXPECT_FALSE(reader.Open(path)) << path;
    EXPECT_FALSE(reader.IsOpen()) << path;
    EXPECT_EQ(reader.OpenError(), error) << path;
    EXPECT_FALSE(reader.NextRecord()) << path;
  }
  LogReader reader;
  // The content "x" is no log line, yet Open succeeds: opening does not depend on a record being
  // found.
  EXPECT_TRUE(reader.Open(file));
  EXPECT_EQ(reader.OpenError(), 0);
}

// A file without read permission, opened as a user without privileges (root reads every file).
TEST(LogReaderTest, FileWithoutReadPermissionTellsWhy) {
  LogFolder dir;
  const std::string path = dir.Write("secret.log", "x\n");
  // The folder must stay passable for the other user. Otherwise the refusal could come from the
  // folder, and the test would pass without the mode of the file being looked at.
  ASSERT_EQ(::chmod(std::filesystem::path(path).parent_path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // Giving up root cannot be undone, so it happens in a child; the parent keeps its rights for the
  // remaining tests.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, since after setuid the process would no longer be allowed to do
    // it. A run that is not root skips both calls. _exit ends the child without running the exit
    // handlers and output buffers it inherited from the test program.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    LogReader reader;
    const bool refused = !reader.Open(path) && !reader.IsOpen() && reader.OpenError() == EACCES;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this is asked before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no unprivileged user to read as; 1: the reader did not say EACCES";
}

// A fifo, a pipe, a device or a socket is refused at Open with what it is, and Open never
// waits for a writer. Each case opens in a child that is killed after ten seconds: a hang
// fails the case instead of the whole run.
TEST(LogReaderTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
  LogFolder dir;
  const std::string fifo = dir.Path("fifo.log");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int fed[2];
  // The pipe is filled and its write end closed, so there is a line to read and then an end. The
  // refusal must therefore rest on the type of the file and not on a lack of data.
  ASSERT_EQ(::pipe(fed), 0);
  const std::string line = "2007-09-17 10:00:00 1.2.3.4 /p.htm 200\n";
  ASSERT_EQ(::write(fed[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::close(fed[1]);
  const std::string socketPath = dir.Path("s.log");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Leaves room for the closing NUL, and must come before the copy: strcpy does not check the size
  // of sun_path.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // bind creates the socket file at the path. That is enough for the test; nobody needs to listen
  // on it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The type is the one that stat reports in the mode. The path under /proc/self is resolved in
  // the child, which inherits the descriptor under the same number, so the pipe's read end must
  // stay open until the loop is done.
  const std::pair<std::string, unsigned> cases[] = {
      {fifo, S_IFIFO},  // no writer: a blocking open waits for ever
      {"/proc/self/fd/" + std::to_string(fed[0]), S_IFIFO},  // fed: a pipe has no offsets to read at
      {"/dev/zero", S_IFCHR},  // never ends
      {"/dev/null", S_IFCHR},
      {socketPath, S_IFSOCK},
  };
  for (const auto& [path, type] : cases) {
    SCOPED_TRACE(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(10);
      LogReader reader;
      // Leaves with 1 as soon as the file counts as open by either answer; the next exit tells a
      // proper refusal, with the right type and ENODEV, from any other.
      if (reader.Open(path) || reader.IsOpen()) ::_exit(1);
      ::_exit(reader.RefusedType() == type && reader.OpenError() == ENODEV ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // SIGALRM ends the child without an exit code, which is how a waiting Open shows up here.
    ASSERT_TRUE(WIFEXITED(status)) << "Open did not return within ten seconds";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened; 2: refused, but not as that type";
  }
  ::close(fed[0]);
  ::close(sock);
  LogReader reader;
  EXPECT_TRUE(reader.Open(dir.Write("plain.log", line)));
  // No type is reported for a regular file.
  EXPECT_EQ(reader.RefusedType(), 0u);
}

TEST(LogReaderTest, UnreadableLayoutReadsOnAsTypedColumns) {
  LogFolder dir;
  std::string path = dir.Write("ex.log", "#Software: x\r\n#Version: 1.0\r\n10:00:00 1.1.1.1\r\n");
  LogReader reader;
  // False does not by itself mean that there is no file: here the layout could not be read, but
  // the file is open. A caller must ask IsOpen to tell this from a failed open.
  EXPECT_FALSE(reader.Open(path)) << "a W3C header without field list";
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.FormatKind(), kLogTyped);
  // The one line behind the header has no date, and nothing else in the file gives a day, so no
  // record comes out.
  EXPECT_FALSE(reader.NextRecord());
}

TEST(LogReaderTest, HeaderDateBelongsToItsFile) {
  LogFolder dir;
  std::string first = dir.Write("ex1.log", W3cHeader("time c-ip", "2007-09-17 00:00:00") + "10:00:00 1.1.1.1\r\n");
  // The same columns as in the first file but no "#Date:" line. If the day of the first file were
  // still held, this line would become a record of 17 September.
  std::string second = dir.Write("ex2.log", "#Software: x\r\n#Fields: time c-ip\r\n10:00:00 2.2.2.2\r\n");
  LogReader reader;
  EXPECT_EQ(ReadRecords(first, 655350, &reader).size(), 1u);
  EXPECT_TRUE(ReadRecords(second, 655350, &reader).empty()) << "no day for a file without #Date:";
  // A line for which no day is known counts as a rejected date, not as a dropped line.
  EXPECT_EQ(reader.RejectedDates(), 1);
}

TEST(LogReaderTest, EmptyFile) {
  LogFolder dir;
  LogReader reader;
  // The result of Open is not looked at; what counts is that an empty file is open and ends at
  // once without a line being counted.
  reader.Open(dir.Write("empty.log", ""));
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_FALSE(reader.NextRecord());
  EXPECT_EQ(reader.LinesSeen(), 0);
}

TEST(LogReaderTest, ByteOrderMarkIsSkipped) {
  LogFolder dir;
  // The three bytes stand before the first '#'. Left in place, they would keep the first line from
  // starting like a directive.
  std::string path = dir.Write("ex.log", "\xEF\xBB\xBF" + W3cHeader("date time c-ip") + "2007-09-17 10:00:00 1.1.1.1\r\n");
  LogReader reader;
  EXPECT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.FormatKind(), kLogW3c);
  ASSERT_TRUE(reader.NextRecord());
  EXPECT_EQ(reader.fields.clientIp, "1.1.1.1");
}

TEST(LogReaderTest, ProgressAndCounters) {
  LogFolder dir;
  std::string path = dir.Write("mixed.log", kMixedLog);
  LogReader reader;
  // Small chunks make the reader go back to the file many times, so the position is checked at
  // many places and not just at the end.
  reader.Open(path, 64);
  std::int64_t last = 0;
  while (reader.NextRecord()) {
    EXPECT_GE(reader.Position(), last);
    last = reader.Position();
  }
  EXPECT_EQ(reader.Position(), reader.FileSize());
  EXPECT_EQ(reader.FileSize(), static_cast<std::int64_t>(kMixedLog.size()));
  EXPECT_EQ(reader.RecordsRead(), 5);
  // Four header lines and two records, again four header lines and one record, then the "format="
  // line and two records: 6 + 5 + 3 = 14. Directives count as lines but not as records.
  EXPECT_EQ(reader.LinesSeen(), 14);
  EXPECT_EQ(reader.RejectedDates(), 0);
}

TEST(LogReaderTest, ReopenStartsAfresh) {
  LogFolder dir;
  std::string path = dir.Write("mixed.log", kMixedLog);
  LogReader reader;
  // The first pass leaves the reader in the Netscape layout. The second pass finds the same
  // records only if layout, header date and leftover text are all reset.
  EXPECT_EQ(ReadRecords(path, 100, &reader), kMixedRecords);
  reader.Close();
  EXPECT_FALSE(reader.NextRecord()) << "closed";
  EXPECT_EQ(ReadRecords(path, 100, &reader), kMixedRecords);
}

// Writes the bytes over the file at the offset, leaving the rest and its size as they are
// (dd conv=notrunc).
void WriteOver(const std::string& path, std::int64_t offset, const std::string& bytes) {
  // Opened without O_TRUNC, so the size stays and only the bytes written over change.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A failed ASSERT leaves only this function, not the test that called it; the test then goes on
  // with an unchanged file and fails on its own expectations.
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Another program may cut, write over, extend, delete or rename the log while it is read: at
// the end of the file the reader tells a log cut short or written over from one that only
// grew (still being written), or that was read whole through its own descriptor whatever
// became of its name. The log is larger than the blocks the reader keeps, so its first and its
// last block differ.
TEST(LogReaderTest, ALogCutOrWrittenOverWhileReadIsToldFromOneThatGrew) {
  constexpr int kLines = 250;
  auto lines = [](const std::string& ip) {
    std::string out;
    // Minutes run from 10 to 14 and seconds from 10 to 59, so both have two digits without padding
    // and every line has 39 bytes. The cases that replace text in place rely on this.
    for (int i = 0; i < kLines; ++i)
      out += "2007-09-17 10:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50) + " " + ip +
             " /p.htm 200\n";
    return out;
  };
  const std::string header = W3cHeader("date time c-ip cs-uri-stem sc-status");
  const std::string log = header + lines("1.2.3.4");
  // Both addresses have seven characters, so every line starts at the same offset as in the first
  // log. The size cannot give the exchange away, only the content.
  const std::string other = header + lines("5.6.7.8");  // another log of the same length
  // 250 lines of 39 bytes are 9750 bytes without the header, above the 8192 of two blocks. With
  // fewer lines the first and the last block could overlap.
  ASSERT_GT(log.size(), 2 * 4096u);
  // The search starts before the final line feed and so finds the one that ends the line before;
  // the text behind it is the last line with its own line feed.
  const std::string lastLine = log.substr(log.rfind('\n', log.size() - 2) + 1);
  const std::string more = "2007-09-17 11:00:00 1.2.3.4 /q.htm 200\n";
  namespace fs = std::filesystem;
  // One change made to the log, when it is made, and what the reader must say about it afterwards.
  struct Case {
    const char* name;
    bool atEnd;  // the change comes after the last record, else after the third
    std::function<void(const std::string& path, const LogFolder& dir)> change;
    int records;  // -1: fewer than the log holds
    bool cutOrRewritten;
    bool grew;
  };
  // Equal line lengths explain the counts: after a rewrite the reader goes on at its old offset,
  // which is a line start in the new text too, so it still finds 250 records, or 251 with the
  // added line. Growth and rewriting are separate answers, and a log cut and written anew to a
  // greater length gives both. Writing the same bytes again counts as neither.
  const Case cases[] = {
      {"untouched", false, [](const std::string&, const LogFolder&) {}, kLines, false, false},
      {"grown", false, [&](const std::string& path, const LogFolder&) { std::ofstream(path, std::ios::app) << more; },
       kLines + 1, false, true},
      {"grown after the end was read", true,
       [&](const std::string& path, const LogFolder&) { std::ofstream(path, std::ios::app) << more; }, kLines,
       false, true},
      {"written over with the same bytes", false,
       [&](const std::string& path, const LogFolder&) { WriteOver(path, 0, log); }, kLines, false, false},
      {"cut in the middle", false,
       [&](const std::string& path, const LogFolder&) { fs::resize_file(path, log.size() / 2); }, -1, true, false},
      {"cut after the end was read", true,
       [&](const std::string& path, const LogFolder&) { fs::resize_file(path, log.size() - 1); }, kLines, true, false},
      {"written over by another log", false,
       [&](const std::string& path, const LogFolder&) { WriteOver(path, 0, other); }, kLines, true, false},
      {"its last line written over after the end was read", true,
       [&](const std::string& path, const LogFolder&) {
         // Only the last 39 bytes change, with size and first block as before, so it takes a look
         // at the end of the file to notice it.
         WriteOver(path, static_cast<std::int64_t>(log.size() - lastLine.size()), other.substr(other.size() - lastLine.size()));
       },
       kLines, true, false},
      {"cut and written anew, longer", false,
       [&](const std::string& path, const LogFolder&) { std::ofstream(path, std::ios::trunc) << other << more; },
       kLines + 1, true, true},
      {"replaced at its path by another file", false,
       [&](const std::string& path, const LogFolder& dir) { fs::rename(dir.Write("new.log", other + more), path); },
       kLines, false, false},
      {"deleted", false, [](const std::string& path, const LogFolder&) { fs::remove(path); }, kLines, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogFolder dir;
    const std::string path = dir.Write("ex.log", log);
    LogReader reader;
    // With chunks of 64 bytes only a small part of the file has been read after three records, so
    // a change made then meets a reader that still has most of its way to go.
    ASSERT_TRUE(reader.Open(path, 64));
    int records = 0;
    for (; records < 3; ++records) ASSERT_TRUE(reader.NextRecord());
    if (!c.atEnd) c.change(path, dir);
    while (reader.NextRecord()) ++records;
    // Made after NextRecord has reported the end. The answers below must therefore describe the
    // file as it stands when they are asked for.
    if (c.atEnd) c.change(path, dir);
    if (c.records >= 0) {
      EXPECT_EQ(records, c.records);
    } else {
      EXPECT_LT(records, kLines);
    }
    EXPECT_EQ(reader.CutOrRewritten(), c.cutOrRewritten);
    EXPECT_EQ(reader.GrewWhileRead(), c.grew);
    reader.Close();
    // With the file closed there is nothing to compare, and the answer is false also in the cases
    // that gave true just before.
    EXPECT_FALSE(reader.CutOrRewritten()) << "asked after Close";
  }
}

// A log that grows while it is read may end half-way through a line its writer is still
// writing: that last piece is no line (not a record, not a dropped line), whatever field the
// cut falls in. A log at rest whose last line has no line feed keeps that line.
TEST(LogReaderTest, TheUnfinishedLastLineOfAGrowingLogIsNoLine) {
  // Four columns, with the status last. That allows a cut that leaves the field count right.
  const std::string header = W3cHeader("date time c-ip sc-status");
  const std::string first = "2007-09-17 10:00:00 1.1.1.1 200\n";
  const std::string second = "2007-09-17 10:00:01 1.1.1.2 200\n";
  const std::string firstRecord = "2007/09/17|10:00:00|10|1.1.1.1||||200|0|0|0|||";
  const std::string secondRecord = "2007/09/17|10:00:01|10|1.1.1.2||||200|0|0|0|||";
  struct Case {
    const char* name;
    std::string atOpen;    // the file when the reader opens it
    std::string appended;  // written by the log's writer before the reader comes to it
    Records records;
    std::int64_t dropped;
  };
  const Case cases[] = {
      {"at rest, last line without line feed", header + first + "2007-09-17 10:00:01 1.1.1.2 200", "",
       {firstRecord, secondRecord}, 0},
      {"at rest, last line cut short", header + first + "2007-09-17 10:00:01 1.1.1.2", "", {firstRecord}, 1},
      {"grown, cut in its last field", header + first, second + "2007-09-17 10:00:02 1.1.1.3 20",
       {firstRecord, secondRecord}, 0},
      {"grown, cut in the address", header + first, second + "2007-09-17 10:00:02 1.1.", {firstRecord, secondRecord},
       0},
      {"grown, cut in the date", header + first, second + "2007-09-1", {firstRecord, secondRecord}, 0},
      {"grown, whole lines", header + first, second, {firstRecord, secondRecord}, 0},
      {"grown, a line finished and another begun", header + first + "2007-09-17 10:00:01 1.1.1.2",
       " 200\n2007-09-17 10:00:02 1.1.1.3 2", {firstRecord, secondRecord}, 0},
  };
  for (const Case& c : cases) {
    for (int chunk : {7, 655350}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      LogFolder dir;
      const std::string path = dir.Write("ex.log", c.atOpen);
      LogReader reader;
      ASSERT_TRUE(reader.Open(path, chunk));
      // The temporary stream is closed at the end of the statement, so the added bytes are in the
      // file before the first record is asked for.
      std::ofstream(path, std::ios::app | std::ios::binary) << c.appended;
      Records got;
      while (reader.NextRecord()) got.push_back(Describe(reader.fields));
      EXPECT_EQ(got, c.records);
      // The same cut line counts as dropped in a log at rest and as nothing in one that grew,
      // where its rest may still come.
      EXPECT_EQ(reader.DroppedLines(), c.dropped);
      // Any added text counts as growth, even when it ends within a line.
      EXPECT_EQ(reader.GrewWhileRead(), !c.appended.empty());
    }
  }
}

}  // namespace
}  // namespace kovra
