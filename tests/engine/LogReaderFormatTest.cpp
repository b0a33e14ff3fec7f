// Log format detection, the column tests and the line splitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/LogFormat.h"
#include "engine/LogReader.h"

namespace kovra {
namespace {

// "kind sep count | date time ip agent method stem query status taken referer recv sent cookie"
std::string Columns(const LogLayout& l) {
  // The separator stands in quotes so that a blank stays visible. Column numbers start at 1, and 0
  // means that the layout has no such column.
  std::string out = std::to_string(l.formatKind) + " '" + l.separator + "' " + std::to_string(l.columnCount) + " |";
  for (int c : {l.colDate, l.colTime, l.colClientIp, l.colUserAgent, l.colMethod, l.colUriStem, l.colUriQuery,
                l.colStatus, l.colTimeTaken, l.colReferer, l.colBytesReceived, l.colBytesSent, l.colCookie})
    out += " " + std::to_string(c);
  return out;
}

// One detection: the start of a log and its path go in, and the layout comes back as the text of
// Columns(). Block and path are separate because either can decide the format; no file is opened
// for the path.
struct DetectCase {
  std::string what;
  std::string path;
  std::string block;
  std::string columns;
  // True unless a case says otherwise, so only a case whose detection fails has to name it.
  bool ok = true;
};

// The field list has no date, so the first number of the expected columns is 0 and the day can
// come only from the #Date line.
const std::string kW3c =
    "#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n"
    "#Date: 2007-09-17 00:00:00\r\n#Fields: time c-ip cs-method cs-uri-stem sc-status\r\n"
    "10:00:00 1.2.3.4 GET /a.htm 200\r\n10:00:01 1.2.3.4 GET /b.htm 200\r\n";
// The bracketed date counts as two columns, because a logged date has a blank before its zone. The
// client is 1, the date 4, its zone 5, the request 6, the status 7 and the length 8.
const std::string kNetscapeFormat =
    "format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\" "
    "%Req->srvhdrs.clf-status% %Req->srvhdrs.content-length%";
// Splits at blanks into eight fields: the date is field 4, +0800] field 5, and the quoted request
// stays whole as field 6. Method, stem and query therefore all share column 6.
const std::string kCommonLine = "1.2.3.4 - - [17/Sep/2007:10:00:00 +0800] \"GET /a?b=1 HTTP/1.1\" 200 1234";
// Fifteen fields, each closed by a comma, the last one too. The site field W3SVC1 with its comma
// is what marks the line as IIS.
const std::string kIisLine = "1.2.3.4, -, 9/17/2007, 10:00:00, W3SVC1, SRV, 10.0.0.1, 15, 300, 2000, 200, 0, GET, /index.htm, -,\r\n";
// This layout is fixed and not counted from the lines: the same text is expected for an empty
// block with a matching file name and for a line that ends after six fields.
const std::string kIisColumns = "3 ',' 15 | 3 4 1 0 13 14 15 11 8 0 9 10 0";

// The kinds seen here are 0 for W3C, 1 for Netscape, 3 for IIS and 4 for a layout typed from the
// content of a line. A typed layout may name columns beyond its count: the common log has 8
// columns and still gets referrer 9, agent 10 and cookie 11, so a reader of the layout must not
// take a column number as proof that the field exists.
TEST(LogFormatTest, DetectsEachFormat) {
  const DetectCase cases[] = {
      {"W3C with #Date and no date column", "/logs/ex070917.log", kW3c, "0 ' ' 5 | 0 1 2 0 3 4 0 5 0 0 0 0 0"},
      {"W3C: the count of the lines wins over the names", "/logs/ex.log",
       "#Software: x\n#Fields: date time c-ip\n2007-09-17 10:00:00 1.1.1.1 extra\n2007-09-17 10:00:00 1.1.1.1 extra\n"
       "2007-09-17 10:00:00 1.1.1.1\n",
       "0 ' ' 4 | 1 2 3 0 0 0 0 0 0 0 0 0 0"},
      {"W3C: every known name", "/logs/ex.log",
       "#Software: x\n#Fields: date time s-sitename c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes "
       "cs-bytes time-taken cs(User-Agent) cs(Cookie) cs(Referer)\n",
       "0 ' ' 14 | 1 2 4 12 5 6 7 8 11 14 10 9 13"},
      {"W3C: no field list", "/logs/ex.log", "#Software: x\n#Version: 1.0\n", "0 ' ' 0 | 0 0 0 0 0 0 0 0 0 0 0 0 0", false},
      {"Netscape", "/logs/access", kNetscapeFormat + "\n" + kCommonLine + "\n" + kCommonLine + "\n",
       "1 ' ' 8 | 4 4 1 0 6 6 6 7 0 0 0 8 0"},
      {"Netscape without lines", "/logs/access", kNetscapeFormat + "\n", "1 ' ' 8 | 4 4 1 0 6 6 6 7 0 0 0 8 0"},
      {"Netscape with quoted referrer and agent", "/logs/access",
       kNetscapeFormat + " \"%Req->headers.referer%\" \"%Req->headers.user-agent%\"\n",
       "1 ' ' 10 | 4 4 1 10 6 6 6 7 0 9 0 8 0"},
      {"Netscape format=[%", "/logs/access", "format=[%SYSDATE%] %Ses->client.ip% \"%Req->reqpb.clf-request%\"\n",
       "1 ' ' 4 | 1 1 3 0 4 4 4 0 0 0 0 0 0"},
      {"IIS by file name", "/logs/in070917.log", "whatever\n", kIisColumns},
      {"IIS by file name with backslashes", "C:\\logs\\in261102.log", "", kIisColumns},
      {"IIS by its site field", "/logs/x.log", kIisLine, kIisColumns},
      {"IIS site field of three digits", "/logs/x.log", "1.2.3.4, -, 9/17/2007, 10:00:00, W3SVC283, SRV,\n", kIisColumns},
      {"content comes before the file name", "/logs/in070917.log", kW3c, "0 ' ' 5 | 0 1 2 0 3 4 0 5 0 0 0 0 0"},
      {"In with a capital is no IIS name", "/logs/In070917.log", "x\n", "4 ' ' 1 | 0 0 0 0 0 0 0 0 0 0 0 0 11"},
      {"in with five digits is no IIS name", "/logs/in07091.log", "x\n", "4 ' ' 1 | 0 0 0 0 0 0 0 0 0 0 0 0 11"},
      {"W3SVC without comma is no IIS line", "/logs/x.log", "x\n2007-09-17 10:00:00 W3SVC1 1.2.3.4\n",
       "4 ' ' 4 | 1 2 4 0 0 0 0 0 0 0 0 0 11"},
      {"combined log typed from its second line", "/logs/access.log",
       "short first line\n" + kCommonLine + " \"http://r/\" \"Mozilla/4.0\"\n",
       "4 ' ' 10 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
      {"combined log typed from a long first line", "/logs/access.log",
       kCommonLine + " \"http://r/\" \"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)\"\n",
       "4 ' ' 10 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
      {"common log: referrer and agent columns beyond the line", "/logs/access.log", "x\n" + kCommonLine + "\n",
       "4 ' ' 8 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
      {"column 9 that is no referrer", "/logs/access.log", "x\n" + kCommonLine + " abc \"Mozilla/4.0\"\n",
       "4 ' ' 10 | 4 4 1 0 6 6 6 7 0 10 0 8 11"},
      {"a byte count that looks like a status", "/logs/access.log",
       "x\n1.2.3.4 - - [17/Sep/2007:10:00:00 +0800] \"GET / HTTP/1.1\" 200 206 \"-\" \"Mozilla/4.0\"\n",
       "4 ' ' 10 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
      {"a PUT request", "/logs/access.log", "x\n1.2.3.4 - - [17/Sep/2007:10:00:00 +0800] \"PUT /a HTTP/1.1\" 201 0\n",
       "4 ' ' 8 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
      {"https referrer", "/logs/access.log", "x\n" + kCommonLine + " \"https://r/\" \"Mozilla/4.0\"\n",
       "4 ' ' 10 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
      {"combined log of an IPv6 client", "/logs/access.log",
       "x\n2001:db8::2 - - [17/Sep/2007:10:00:00 +0800] \"GET / HTTP/1.1\" 200 206 \"-\" \"Mozilla/4.0\"\n",
       "4 ' ' 10 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
      {"an IPv4-mapped client", "/logs/access.log",
       "x\n::ffff:202.96.128.87 - - [17/Sep/2007:10:00:00 +0800] \"GET / HTTP/1.1\" 200 206\n",
       "4 ' ' 8 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
      {"an IPv6 client in brackets with a port", "/logs/access.log",
       "x\n[2001:DB8::2]:443 - - [17/Sep/2007:10:00:00 +0800] \"GET / HTTP/1.1\" 200 206\n",
       "4 ' ' 8 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
      {"an IPv6 client with a zone after a dash date and colon time", "/logs/x.log",
       "x\n2007-09-17 10:00:00 fe80::1%eth0 /a.htm 200 1234\n", "4 ' ' 6 | 1 2 3 0 0 0 0 5 0 0 0 6 11"},
      {"dash date and colon time", "/logs/x.log", "x\n2007-09-17 10:00:00 1.2.3.4 /a.htm 200 1234\n",
       "4 ' ' 6 | 1 2 3 0 0 0 0 5 0 0 0 6 11"},
      {"empty lines and a short CR LF line before the typed one", "/logs/x.log",
       "x\n\n\r\n\nshort line\r\n2007-09-17 10:00:00 1.2.3.4\r\n", "4 ' ' 3 | 1 2 3 0 0 0 0 0 0 0 0 0 11"},
  };
  for (const auto& c : cases) {
    // A new layout for each case, so that no column of the case before can make this one pass.
    LogLayout layout;
    std::string headerDate;
    EXPECT_EQ(DetectLogLayout(c.block, c.path, layout, headerDate), c.ok) << c.what;
    // Compared after a failed detection too: a W3C header without a field list must leave every
    // column at 0.
    EXPECT_EQ(Columns(layout), c.columns) << c.what;
  }
}

// The #Fields line alone makes a log W3C, wherever it stands among the other # lines. A # line of
// another kind does not: the remark is passed over as a short first line and the second line is
// typed.
TEST(LogFormatTest, FieldListWithoutSoftwareLineIsW3c) {
  const DetectCase cases[] = {
      {"a field list alone", "/logs/access.log", "#Fields: date time c-ip cs-uri-stem\n2007-09-17 10:00:00 1.1.1.1 /a\n",
       "0 ' ' 4 | 1 2 3 0 0 4 0 0 0 0 0 0 0"},
      {"version and date before it", "/logs/access.log",
       "#Version: 1.0\r\n#Date: 2007-09-18 00:00:00\r\n#Fields: time c-ip\r\n10:00:00 1.1.1.1\r\n",
       "0 ' ' 2 | 0 1 2 0 0 0 0 0 0 0 0 0 0"},
      {"a remark without field list is no header", "/logs/access.log", "#Remark: x\n" + kCommonLine + "\n",
       "4 ' ' 8 | 4 4 1 10 6 6 6 7 0 9 0 8 11"},
  };
  for (const auto& c : cases) {
    LogLayout layout;
    std::string headerDate;
    EXPECT_TRUE(DetectLogLayout(c.block, c.path, layout, headerDate)) << c.what;
    EXPECT_EQ(Columns(layout), c.columns) << c.what;
  }
}

// The site field starts 33 bytes into the IIS line. After 2000 filler bytes and a line end, W3SVC1
// and its comma take bytes 2034 to 2040 counted from 0, just inside the limit; after 2100 they
// start at 2134, and the log falls back to the typed kind.
TEST(LogFormatTest, IisSiteFieldCountsOnlyInTheFirst2048Bytes) {
  LogLayout layout;
  std::string headerDate;
  DetectLogLayout(std::string(2100, 'x') + "\n" + kIisLine, "/logs/x.log", layout, headerDate);
  EXPECT_EQ(layout.formatKind, kLogTyped);
  // The layout of the first call is used again, so detection also has to replace a kind that is
  // already set.
  DetectLogLayout(std::string(2000, 'x') + "\n" + kIisLine, "/logs/x.log", layout, headerDate);
  EXPECT_EQ(layout.formatKind, kLogIisComma);
}

TEST(LogFormatTest, TooManyColumnsIsNoLayout) {
  // The short first line is passed over, which leaves the long line as the one to be typed.
  std::string line = "x\n";
  for (int i = 0; i < 130; ++i) line += "f ";
  // The last field has no blank after it, which makes 131 fields. The test shows that so many are
  // refused, not where the limit lies.
  line += "f\n";
  LogLayout layout;
  std::string headerDate;
  EXPECT_FALSE(DetectLogLayout(line, "/logs/x.log", layout, headerDate));
}

TEST(LogFormatTest, HeaderDate) {
  const std::pair<std::string, std::string> cases[] = {
      {"#Date: 2007-09-17 00:00:00", "2007/09/17"},
      {"#Date: 2007-09-17", "2007/09/17"},
      {"#Date:2026-11-02 10:00:00", "2026/11/02"},
      {"#Date: ", "kept"},
  };
  for (const auto& [line, expected] : cases) {
    LogLayout layout;
    // The preset shows the difference between a date that was read and one left alone: a #Date
    // line without a value must not clear what the caller already has.
    std::string headerDate = "kept";
    DetectLogLayout("#Software: x\r\n" + line + "\r\n#Fields: time c-ip\r\n", "/logs/ex.log", layout, headerDate);
    EXPECT_EQ(headerDate, expected) << line;
  }
}

TEST(LogFormatTest, ColumnTests) {
  EXPECT_TRUE(IsKnownStatus("200"));
  EXPECT_TRUE(IsKnownStatus("415"));
  // The number at the start of the text decides: 404abc counts as 404, while 2000 below is refused
  // although its first three digits are 200.
  EXPECT_TRUE(IsKnownStatus("404abc"));
  for (const char* s : {"307", "416", "417", "2000", "", "abc", "-"}) EXPECT_FALSE(IsKnownStatus(s)) << s;
  // No closing bracket is expected, since the splitter ends this field at the blank before the
  // zone.
  EXPECT_TRUE(IsBracketDateTime("[17/Sep/2007:10:00:00"));
  EXPECT_FALSE(IsBracketDateTime("[17/Sep/2007:10:00"));
  // Three colons are not enough: this text lacks the opening bracket and has a third slash.
  EXPECT_FALSE(IsBracketDateTime("17/Sep/2007/10:00:00:00"));
  EXPECT_TRUE(IsDashDate("2007-09-17"));
  EXPECT_TRUE(IsDashDate("07-09-17"));
  // A year of two digits passes, but month and day without their leading zeros do not; IsColonTime
  // is looser and takes 1:0:0.
  EXPECT_FALSE(IsDashDate("7-9-17"));
  EXPECT_FALSE(IsDashDate("2007-09-17x"));
  EXPECT_TRUE(IsColonTime("10:00:00"));
  EXPECT_TRUE(IsColonTime("1:0:0"));
  EXPECT_FALSE(IsColonTime("10:00"));
  EXPECT_FALSE(IsColonTime("10:00:00.1"));
  EXPECT_TRUE(IsIisLogFileName("in261102.log"));
  // Six digits after "in" are enough; further digits and a missing extension do no harm.
  EXPECT_TRUE(IsIisLogFileName("/a/b/in26110299"));
  // Only the last part of the path is looked at, so a folder named "in" does not count.
  EXPECT_FALSE(IsIisLogFileName("/a/in/ex261102.log"));
  EXPECT_FALSE(IsIisLogFileName("inx61102.log"));
}

TEST(LogFormatTest, SplitLogLine) {
  // The expected fields are joined by '|', which no test line contains, so the number of bars plus
  // one is the number of fields. An empty line thus counts as one empty field.
  struct SplitCase {
    std::string line;
    char separator;
    std::string fields;
  };
  const SplitCase cases[] = {
      {"a b c", ' ', "a|b|c"},
      {"a  b", ' ', "a |b"},                       // a blank before a blank stays in the field
      {"\"x y\" z", ' ', "\"x y\"|z"},             // blanks inside quotes
      {"a b \r", ' ', "a|b \r"},                   // a blank before the line end ends nothing
      {"1.2.3.4, -, x,", ',', "1.2.3.4| -| x,"},   // the IIS line: a comma before the line end
      {"a,,b", ',', "a,|b"},
      {"\"a \\\" b\" c", ' ', "\"a \\\" b\"|c"},  // an escaped quote inside quotes
      {"\"\" x", ' ', "\"\"|x"},                   // an empty quoted field
      {"a, \"b, c\", d", ',', "a| \"b, c\"| d"},   // a quoted field after the blank of a comma
      // '#' is a byte like any other after the line's start.
      {"# a", ' ', "#|a"},
      {"/a.htm# x", ' ', "/a.htm#|x"},
      // A quote inside a field, or one that nothing closes, is part of its field.
      {"Moz\"illa x", ' ', "Moz\"illa|x"},
      {"Mo\"zi\"lla x", ' ', "Mo\"zi\"lla|x"},
      {"\"Mozilla x", ' ', "\"Mozilla|x"},
      {"\"open quote a b", ' ', "\"open|quote|a|b"},
      {"\"a \"b c", ' ', "\"a|\"b|c"},
      {"a\" \"b", ' ', "a\"|\"b"},
      {"", ' ', ""},
  };
  for (const auto& c : cases) {
    // The string must outlive the call, since the splitter gets a view into it that stops before
    // the line end.
    std::string text = c.line + "\n";
    std::string got;
    int n = SplitLogLine(std::string_view(text).substr(0, c.line.size()), c.separator,
                         [&](int no, std::string_view f, bool last) {
                           got += (no > 1 ? "|" : "") + std::string(f);
                           // Fields are numbered from 1, and only the one whose number equals the
                           // expected count may be flagged as last.
                           EXPECT_EQ(last, no == 1 + static_cast<int>(std::count(c.fields.begin(), c.fields.end(), '|')));
                         });
    EXPECT_EQ(got, c.fields) << c.line;
    // The return value has to agree with the number of fields, not only the callbacks.
    EXPECT_EQ(n, 1 + std::count(c.fields.begin(), c.fields.end(), '|')) << c.line;
  }
}

}  // namespace
}  // namespace kovra
