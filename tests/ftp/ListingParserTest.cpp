// LIST lines of every server kind to the fields of one remote file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp/ListingParser.h"

namespace kovra {
namespace {

const QDate kToday(2025, 3, 10);

// "name|size|date|link|attributes|owner|group|D or F", or "-" for a line that is no entry.
std::string Parsed(ListingParser& parser, FtpServerType type, const std::string& line) {
  // A new entry for each line means this helper can't show fields left over from an earlier one;
  // NothingCarriesOverFromTheLineBefore reuses an entry for that.
  ListingEntry e;
  if (!parser.ParseListingLine(type, line, e)) return "-";
  // Joining the fields checks all of them in one comparison, and an empty one shows as two bars
  // with nothing between.
  return e.name + "|" + e.size + "|" + e.date + "|" + e.link + "|" + e.attributes + "|" +
         e.owner + "|" + e.group + "|" + (e.isFolder ? "D" : "F");
}

// The type is what the caller believes the server to be; the expected text is in the form that
// Parsed returns.
struct LineCase {
  std::string what;
  FtpServerType type;
  std::string line;
  std::string parsed;
};

// The server type doesn't settle the form of a line: an EPLF line is read as EPLF under
// ftpstVmsMultinet too. In IIS's fixed columns one blank follows the size, and further blanks
// belong to the name, so three blanks before spaced.log give a name with two. When the columns
// don't fit, the line is split at its blanks and those leading blanks are lost. EPLF puts its i
// fact in the link field, and gives size 0 without an s fact and 1/1/80 12:00 without an m fact.
// The NUL case passes its length, as the text would otherwise end at the NUL.
const LineCase kLines[] = {
    {"Unix file, blanks inside the name", ftpstUNIX,
     "-rw-r--r--   1 owner    group        1234 Feb  5 14:30 access log.txt",
     "access log.txt|1234|2025/02/05 14:30||-rw-r--r--|owner|group|F"},
    {"Unix folder with a year", ftpstDefault, "drwxr-xr-x   2 owner group 4096 Jan  1  2006 logs",
     "logs|4096|2006/01/01 12:00||drwxr-xr-x|owner|group|D"},
    {"link to a folder", ftpstUNIX, "lrwxrwxrwx 1 root root 9 Sep  1  2006 www -> /var/www/",
     "www|9|2006/09/01 12:00|-> /var/www/|lrwxrwxrwx|root|root|D"},
    {"link without extension", ftpstUNIX, "lrwxrwxrwx 1 root root 9 Sep  1  2006 data -> /srv/data",
     "data|9|2006/09/01 12:00|-> /srv/data|lrwxrwxrwx|root|root|D"},
    {"link to a log file", ftpstUNIX,
     "lrwxrwxrwx 1 root root 12 Sep  1  2006 latest.log -> ex070901.log",
     "latest.log|12|2006/09/01 12:00|-> ex070901.log|lrwxrwxrwx|root|root|F"},
    {"link to readme", ftpstUNIX, "lrwxrwxrwx 1 root root 6 Sep  1  2006 info -> README",
     "info|6|2006/09/01 12:00|-> README|lrwxrwxrwx|root|root|F"},
    {"link to a shared library", ftpstUNIX,
     "lrwxrwxrwx 1 root root 6 Sep  1  2006 libc -> /lib/libc.so.6",
     "libc|6|2006/09/01 12:00|-> /lib/libc.so.6|lrwxrwxrwx|root|root|F"},
    {"\"->\" in the name of a plain file", ftpstUNIX,
     "-rw-r--r-- 1 u g 10 Feb  5  2006 a->b.txt", "a->b.txt|10|2006/02/05 12:00||-rw-r--r--|u|g|F"},
    {"link count glued to the attributes", ftpstUNIX,
     "drwxr-xr-x123 owner group 4096 Feb  5  2006 pub",
     "pub|4096|2006/02/05 12:00||drwxr-xr-x123|owner|group|D"},
    {"ACL mark after the attributes", ftpstUNIX,
     "-rw-r--r--+ 1 owner group 1234 Feb  5  2006 acl.log",
     "acl.log|1234|2006/02/05 12:00||-rw-r--r--+|owner|group|F"},
    {"rights in brackets", ftpstDefault, "d [RWCEAFMS] bob 512 Jul 09 13:17 public",
     "public|512|2024/07/09 13:17||d|bob||D"},
    {"Netware", ftpstNetware, "- [R----F--] rhesus             214059       Oct 20 15:27    cx.exe",
     "cx.exe|214059|2024/10/20 15:27||-|rhesus||F"},
    {"NetPresenz folder", ftpstNetPresenz,
     "drwxrwxr-x               folder        2 May 10  1996 network",
     "network|2|1996/05/10 12:00||drwxrwxr-x|||D"},
    {"NetPresenz file", ftpstNetPresenz,
     "-------r--         326  1391972  1392298 Nov 22  1995 MegaPhone.sit",
     "MegaPhone.sit|1392298|1995/11/22 12:00||-------r--|||F"},
    {"NetTerm", ftpstNetTerm, "-rwxrwxrwx 1 1234 Feb  5  2006 netterm.txt",
     "netterm.txt|1234|2006/02/05 12:00||-rwxrwxrwx|||F"},
    {"no group column", ftpstUNIX, "-rw-r--r-- 1 owner 1234 Feb  5  2006 nogroup.log",
     "nogroup.log|1234|2006/02/05 12:00||-rw-r--r--|owner||F"},
    {"Chinese ls, GBK name", ftpstUNIX,
     "-rw-r--r-- 1 ftp ftp 12 9\xE6\x9C\x88  5 14:30 \xD6\xD0\xCE\xC4.log",
     "\xD6\xD0\xCE\xC4.log|12|2024/09/05 14:30||-rw-r--r--|ftp|ftp|F"},
    {"the folder itself", ftpstUNIX, "drwxr-xr-x 2 u g 4096 Feb  5  2006 .",
     ".|4096|2006/02/05 12:00||drwxr-xr-x|u|g|D"},
    {"DOS folder, two-digit year", ftpstMSFTP, "09-01-07  02:30PM       <DIR>          W3SVC1",
     "W3SVC1|0|2007/09/01 14:30|||||D"},
    {"DOS file, four-digit year", ftpstMSFTP,
     "09-01-2007  12:30AM            123456 ex070901.log",
     "ex070901.log|123456|2007/09/01 00:30|||||F"},
    {"DOS name with blanks", ftpstDefault, "09-01-07  02:30PM  1234 my log  file.txt",
     "my log  file.txt|1234|2007/09/01 14:30|||||F"},
    {"DOS with AM/PM apart", ftpstDefault, "09-01-07 02:30 PM 1234 x.log",
     "x.log|1234|2007/09/01 14:30|||||F"},
    {"DOS at midnight", ftpstDefault, "09-01-07 12:00AM 1 y.log", "y.log|1|2007/09/01 |||||F"},
    {"IIS file whose name starts with blanks", ftpstMSFTP,
     "02-05-13  09:47PM                 1337   spaced.log", "  spaced.log|1337|2013/02/05 21:47|||||F"},
    {"IIS folder whose name starts with a blank", ftpstMSFTP, "02-05-13  09:47PM       <DIR>           lead",
     " lead|0|2013/02/05 21:47|||||D"},
    {"IIS folder", ftpstMSFTP, "11-30-99  11:59AM       <DIR>          W3SVC1", "W3SVC1|0|1999/11/30 11:59|||||D"},
    {"IIS file with blanks inside its name", ftpstMSFTP, "02-05-13  09:47PM                    0 a  b.log",
     "a  b.log|0|2013/02/05 21:47|||||F"},
    {"IIS file of twelve digits", ftpstMSFTP, "02-05-13  09:47PM         123456789012 big.log",
     "big.log|123456789012|2013/02/05 21:47|||||F"},
    {"IIS file with a name ending in blanks", ftpstMSFTP, "02-05-13  09:47PM                    7 tail.log  ",
     "tail.log  |7|2013/02/05 21:47|||||F"},
    {"four-digit year, out of IIS's columns: read by its fields", ftpstMSFTP,
     "02-05-2013  09:47PM                 1337   spaced.log", "spaced.log|1337|2013/02/05 21:47|||||F"},
    {"size one column short of IIS's: read by its fields", ftpstMSFTP,
     "02-05-13  09:47PM                1337    spaced.log", "spaced.log|1337|2013/02/05 21:47|||||F"},
    {"DOS date that is none", ftpstDefault, "13-45-07  02:30PM  1234 x.log", "-"},
    {"DOS line without a name", ftpstDefault, "09-01-07  02:30PM  1234", "-"},
    {"VMS file", ftpstVmsMultinet,
     "FILE.TXT;1        1/3        1-JAN-2007 12:00:00  [JOE]  (RWED,RWED,RE,)",
     "FILE.TXT|1/3|2007/01/01 12:00|||||F"},
    {"VMS folder", ftpstVmsUcx, "SUBDIR.DIR;1  1/3  1-JAN-2007 12:00:00 [JOE] (RWED,RWED,RE,)",
     "SUBDIR|1/3|2007/01/01 12:00|||||D"},
    {"VMS name only looking like a folder", ftpstVmsUcx,
     "A.DIRECTORY;1  1/3  1-JAN-2007 12:00:00 [JOE] (RWED,RWED,RE,)",
     "A.DIRECTORY|1/3|2007/01/01 12:00|||||F"},
    {"VMS heading", ftpstVmsMultinet, "Directory USER1:[JOE]", "-"},
    {"VM", ftpstVM, "PROFILE  EXEC     V         80         10          1 1997-06-13 14:20:11 USER01",
     "PROFILE.EXEC|80|1997/06/13 14:20|||||F"},
    {"VM/VPS", ftpstVMVPS, "A1 REPORT 12345 F 80 3 14:20 06/13/97",
     "REPORT|12345|1997/06/13 14:20|||||F"},
    {"VM/VPS totals", ftpstVMVPS, "A1 totals: 12345 F 80 3 14:20 06/13/97", "-"},
    {"EPLF folder", ftpstUNIX, "+i8388621.29609,m824255902,/,\tdev",
     "dev|0|1996/02/13 23:58|8388621.29609||||D"},
    {"EPLF file", ftpstVmsMultinet, "+i8388621.44468,m839956783,r,s10376,\tRFCEPLF",
     "RFCEPLF|10376|1996/08/13 17:19|8388621.44468||||F"},
    {"EPLF name with a comma", ftpstDefault, "+r,s5,\ta,b.txt", "a,b.txt|5|1/1/80 12:00|||||F"},
    {"EPLF without a name", ftpstDefault, "+r,s5,\t", "-"},
    {"total line", ftpstUNIX, "total 123", "-"},
    {"empty line", ftpstUNIX, "", "-"},
    {"device", ftpstUNIX, "crw-rw-rw- 1 root root 1, 3 Feb  5  2006 null", "-"},
    {"Unix line without a name", ftpstUNIX, "drwxr-xr-x 2 u g 4096 Feb  5 14:30", "-"},
    {"CR LF inside a name", ftpstUNIX, "-rw-r--r-- 1 u g 10 Feb  5  2006 evil\r\nDELE x", "-"},
    {"NUL inside a name", ftpstDefault, std::string("09-01-07 02:30PM 1 a\0b", 22), "-"},
    {"control character in a link", ftpstUNIX, "lrwxrwxrwx 1 u g 1 Feb  5  2006 a -> b\rc", "-"},
    {"name too long", ftpstUNIX, "-rw-r--r-- 1 u g 10 Feb  5  2006 " + std::string(1000, 'n'), "-"},
};

// Each line gets its own parser, so a VMS name waiting for its second line can't reach the next
// case.
TEST(ListingParser, OneLineOfEveryForm) {
  for (const LineCase& c : kLines) {
    ListingParser parser(kToday);
    EXPECT_EQ(Parsed(parser, c.type, c.line), c.parsed) << c.what;
  }
}

// Entries whose names cannot be files in a local folder: left out, and counted.
TEST(ListingParser, NamesThatCannotBeFilesAreLeftOutAndCounted) {
  struct Case {
    std::string what;
    FtpServerType type;
    std::string line;
    int leftOut;  // 0: no entry at all, or the folder's own entries that the caller drops
  };
  // The same name may be left out or accepted depending on its kind: a file called .. is counted,
  // while the folder .. is returned as an entry. A total line is neither an entry nor counted.
  const Case cases[] = {
      {"a file named ../evil.log", ftpstUNIX, "-rw-r--r-- 1 u g 5 Feb  5  2006 ../evil.log", 1},
      {"a file in a sub-folder", ftpstUNIX, "-rw-r--r-- 1 u g 5 Feb  5  2006 a/b.log", 1},
      {"an absolute path", ftpstUNIX, "-rw-r--r-- 1 u g 5 Feb  5  2006 /etc/passwd", 1},
      {"a back-slash", ftpstMSFTP, "02-05-13  09:47PM                    5 ..\\win.log", 1},
      {"a folder named ../up", ftpstUNIX, "drwxr-xr-x 2 u g 4096 Feb  5  2006 ../up", 1},
      {"a file named ..", ftpstUNIX, "-rw-r--r-- 1 u g 5 Feb  5  2006 ..", 1},
      {"a file named .", ftpstMSFTP, "02-05-13  09:47PM                    5 .", 1},
      {"a tab in a name", ftpstUNIX, "-rw-r--r-- 1 u g 5 Feb  5  2006 a\tb.log", 1},
      {"CR LF in a name", ftpstUNIX, "-rw-r--r-- 1 u g 10 Feb  5  2006 evil\r\nDELE x", 1},
      {"an EPLF name with a slash", ftpstDefault, "+r,s5,\tup/../x.log", 1},
      {"the folder itself", ftpstUNIX, "drwxr-xr-x 2 u g 4096 Feb  5  2006 .", 0},
      {"the parent folder", ftpstMSFTP, "02-05-13  09:47PM       <DIR>          ..", 0},
      {"a total line", ftpstUNIX, "total 123", 0},
  };
  for (const Case& c : cases) {
    // With a new parser for each case the count can only be that of this one line.
    ListingParser parser(kToday);
    ListingEntry e;
    // The wording of a case is part of the test. A line is expected to be an entry only if its
    // count is 0 and its description starts with "the ", as for the folder itself and its parent;
    // "a total line" has count 0 too but must be refused. Rewording a description can therefore
    // turn the expectation round.
    EXPECT_EQ(parser.ParseListingLine(c.type, c.line, e), c.leftOut == 0 && c.what.starts_with("the ")) << c.what;
    EXPECT_EQ(parser.LeftOut(), c.leftOut) << c.what;
  }
  ListingParser parser(kToday);
  ListingEntry e;
  // The same lines through one parser show that the count adds up over a listing. Ten cases have a
  // count of 1, so the expected sum must change along with the table.
  for (const Case& c : cases) parser.ParseListingLine(c.type, c.line, e);
  EXPECT_EQ(parser.LeftOut(), 10);
  // Reset starts a new listing, and the count starts again from zero with it.
  parser.Reset(kToday);
  EXPECT_EQ(parser.LeftOut(), 0);
}

// A date without a year is placed by the day the listing began, which Reset hands over: a
// new listing may be read as of another day than the last.
TEST(ListingParser, DatesWithoutAYearAreReadAsOfTheListingsDay) {
  const std::string line = "-rw-r--r-- 1 u g 12 Dec 31 23:50 ex.log";
  ListingParser parser(kToday);
  // Seen from March 2025, 31 December is far ahead, so it is taken to be that of 2024.
  EXPECT_EQ(Parsed(parser, ftpstUNIX, line), "ex.log|12|2024/12/31 23:50||-rw-r--r--|u|g|F");
  // Two days into 2026 the same text means the December just past, so the year becomes 2025.
  parser.Reset(QDate(2026, 1, 2));
  EXPECT_EQ(Parsed(parser, ftpstUNIX, line), "ex.log|12|2025/12/31 23:50||-rw-r--r--|u|g|F");
  // When the listing begins on 31 December itself, the date is today's and keeps the current year.
  parser.Reset(QDate(2025, 12, 31));
  EXPECT_EQ(Parsed(parser, ftpstUNIX, line), "ex.log|12|2025/12/31 23:50||-rw-r--r--|u|g|F");
}

// A name passes if it can stand for one file in a local folder. Dots are refused only when they
// are the whole name, so ..log and a..b pass. Both kinds of slash and control characters are
// refused, but bytes above 0x7F pass even where they aren't valid UTF-8, as in the GBK name.
TEST(ListingParser, FileNamesAreThoseThatStayInTheirFolder) {
  for (const char* name : {"ex.log", "..log", "a..b", " lead", "日志.log", "\xC8\xD5\xD6\xBE.log"})
    EXPECT_TRUE(IsFileName(name)) << name;
  for (const char* name : {"", ".", "..", "a/b", "/", "..\\x", "a\x7f", "a\x01b"}) EXPECT_FALSE(IsFileName(name)) << name;
  // A thousand characters is over the length limit, which ParseListingLine applies as well.
  EXPECT_FALSE(IsFileName(std::string(1000, 'n')));
}

// One entry serves for all three lines. The first fills the link, attributes, owner and group and
// marks a folder, so that anything the parser fails to clear would show up in the later results.
TEST(ListingParser, NothingCarriesOverFromTheLineBefore) {
  ListingParser parser(kToday);
  ListingEntry e;
  ASSERT_TRUE(parser.ParseListingLine(ftpstUNIX, "lrwxrwxrwx 1 u g 1 Feb  5  2006 www -> /var/www/", e));
  ASSERT_TRUE(parser.ParseListingLine(ftpstUNIX, "09-01-07  02:30PM  1234 x.log", e));
  // The joined text is empty only if all four fields are.
  EXPECT_EQ(e.link + e.attributes + e.owner + e.group, "");
  // This EPLF line has neither the / fact of a folder nor the r fact of a file, so the folder mark
  // must come out false without being told.
  ASSERT_TRUE(parser.ParseListingLine(ftpstUNIX, "+s5,\tfolderless", e));
  EXPECT_FALSE(e.isFolder);
}

// A long VMS name stands alone on its line, and the size and date follow on the next. The first
// line gives no entry but its name is kept, and the second, which begins with blanks, completes
// it. The version after the semicolon is cut off, and a .DIR ending is removed and makes the entry
// a folder. The semicolon in (RWED;X) must not be taken for the one in a name, or that line would
// count as having a name of its own.
TEST(ListingParser, VmsNameThatFillsItsLineJoinsTheNext) {
  ListingParser parser(kToday);
  const std::string name(60, 'L');
  EXPECT_EQ(Parsed(parser, ftpstVmsMultinet, "Directory USER1:[JOE]"), "-");
  EXPECT_EQ(Parsed(parser, ftpstVmsMultinet, ""), "-");
  EXPECT_EQ(Parsed(parser, ftpstVmsMultinet, name + ".DIR;12"), "-");
  EXPECT_EQ(Parsed(parser, ftpstVmsMultinet,
                   "                  9/12       5-FEB-2006 14:30:07  [JOE]  (RWED,RWED,RE,)"),
            name + "|9/12|2006/02/05 14:30|||||D");
  // A continuation with no name before it is no entry.
  EXPECT_EQ(Parsed(parser, ftpstVmsMultinet, "    1/3  1-JAN-2007 12:00:00 [JOE] (RWED;X)"), "-");
  // A waiting name is not glued to a line that has a name of its own.
  EXPECT_EQ(Parsed(parser, ftpstVmsMultinet, name + ".LOG;1"), "-");
  // This line brings its own name, so the waiting .LOG name isn't put in front of it.
  EXPECT_EQ(Parsed(parser, ftpstVmsMultinet, "B.LOG;1  1/3  1-JAN-2007 12:00:00 [JOE] (RWED)"),
            "B.LOG|1/3|2007/01/01 12:00|||||F");
  // The closing total gives no entry, although it has a slash between numbers just as a size in
  // blocks does.
  EXPECT_EQ(Parsed(parser, ftpstVmsMultinet, "Total of 2 files, 10/15 blocks."), "-");
}

// The waiting name belongs to the parser object, so two listings can be read in turns as long as
// each has its own parser.
TEST(ListingParser, ParsersKeepTheirWaitingNamesApart) {
  ListingParser first(kToday), second(kToday);
  EXPECT_EQ(Parsed(first, ftpstVmsUcx, "FIRST_LONG_NAME.LOG;1"), "-");
  // The second parser has seen no name, so this continuation gives nothing, and the name in the
  // first stays there for its own next line.
  EXPECT_EQ(Parsed(second, ftpstVmsUcx, "   1/3  1-JAN-2007 12:00:00 [JOE] (RWED)"), "-");
  EXPECT_EQ(Parsed(first, ftpstVmsUcx, "   1/3  1-JAN-2007 12:00:00 [JOE] (RWED)"),
            "FIRST_LONG_NAME.LOG|1/3|2007/01/01 12:00|||||F");
  first.Reset(kToday);
  EXPECT_EQ(Parsed(first, ftpstVmsUcx, "X.LOG;1"), "-");
  // Reset drops the name that is waiting, as the end of one listing must not complete a file in
  // the next. The continuation after it therefore finds no name.
  first.Reset(kToday);
  EXPECT_EQ(Parsed(first, ftpstVmsUcx, "   1/3  1-JAN-2007 12:00:00 [JOE] (RWED)"), "-");
}

// Fields count from 0, and a run of blanks counts as one separator. Leading blanks are skipped
// rather than making an empty first field, and an index past the last field gives an empty text,
// so a caller can ask for a column without counting first.
TEST(ExtractField, BlankRunsSeparateFieldsTabsDoNot) {
  EXPECT_EQ(ExtractField("a  b\tc   d", 0), "a");
  EXPECT_EQ(ExtractField("a  b\tc   d", 1), "b\tc");
  EXPECT_EQ(ExtractField("a  b\tc   d", 2), "d");
  EXPECT_EQ(ExtractField("a  b\tc   d", 3), "");
  EXPECT_EQ(ExtractField("  lead", 0), "lead");
}

// Only the last part of the target decides. An extension makes it a file, and so do well-known
// names such as COPYING and README in any case, while /readme/dir is a folder because its last
// part is dir. A slash at the end outweighs a dot, as in site.d/, and a dot at the start is no
// extension, as in .config. With nothing to go by, the answer is folder.
TEST(CheckSymLink, FolderOrFileByTheTarget) {
  struct Case {
    std::string link;
    bool folder;
  } const cases[] = {
      {"-> /var/www", true},      {"-> /var/www/", true},     {"-> ..", true},
      {"-> .config", true},       {"-> site.d/", true},       {"-> a.txt", false},
      {"-> ../x.tar.gz", false},  {"-> COPYING", false},      {"-> /doc/ReadMe", false},
      {"-> /readme/dir", true},   {"->", true},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckSymLink(c.link), c.folder) << c.link;
}

}  // namespace
}  // namespace kovra
