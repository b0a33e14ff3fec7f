// ftp:// addresses, remote paths and the texts that come from a server.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "ftp/FtpAddress.h"
#include "ftp/RemoteText.h"
#include "ftp/TempFileName.h"

namespace kovra {
namespace {

struct TextCase {
  std::string in, out;
};

TEST(PrepareURL, DecodesEscapesAndKeepsTheRest) {
  const TextCase cases[] = {
      {"ftp://host/%41", "ftp://host/A"},
      {"100%%", "100%"},
      {"%zz", "zz"},
      {"end%", "end%"},
      {"%4z", "4z"},  // one digit and no second: the "%" goes, the text stays
      {"%4", "4"},
      {"%e4%B8%AD", "\xE4\xB8\xAD"},
      {"ftp://u:p@h/%D6%D0%CE%C4/log", "ftp://u:p@h/\xD6\xD0\xCE\xC4/log"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareURL(c.in), c.out) << c.in;
}

TEST(BuildFTPTopURL, LeavesOutAnonymousUsersAndPort21) {
  struct Case {
    std::string user, password;
    int port;
    std::string url;
  } const cases[] = {
      {"anonymous", "me@x", 21, "ftp://example.com"},
      {"AnonyMous", "me@x", 2121, "ftp://example.com:2121"},
      {"FTP", "", 21, "ftp://example.com"},
      {"", "", 21, "ftp://example.com"},
      {"web", "secret", 21, "ftp://web:secret@example.com"},
      {"web", "secret", 990, "ftp://web:secret@example.com:990"},
      // ":" and "@" inside a login are escaped, so these two logins keep apart.
      {"a:b", "c", 21, "ftp://a%3Ab:c@example.com"},
      {"a", "b:c", 21, "ftp://a:b%3Ac@example.com"},
      {"u", "p@ss/%", 21, "ftp://u:p%40ss%2F%25@example.com"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BuildFTPTopURL("example.com", c.port, c.user, c.password), c.url) << c.user;
}

TEST(BuildFTPTopURL, EscapesReadBackByPrepareURL) {
  const std::string login = "\xD6\xD0 user:@/?#%";
  EXPECT_EQ(PrepareURL(PercentEncode(login)), login);
}

TEST(DOSName2UnixName, DropsTheDriveAndTurnsBackslashes) {
  const TextCase cases[] = {
      {"C:\\logs\\w3svc1", "/logs/w3svc1"},
      {"/C:/logs/w3svc1", "/logs/w3svc1"},
      {"/d:/", "/"},
      {"C:", "/"},
      {"/logs/w3svc1", "/logs/w3svc1"},  // no drive: nothing is cut
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(DOSName2UnixName(c.in), c.out) << c.in;
}

TEST(ReplaceInvalidChars, MakesOneFileName) {
  EXPECT_EQ(ReplaceInvalidChars("a/b\\c", '~'), "a-b-c");
  EXPECT_EQ(ReplaceInvalidChars("h:21 \"x\"*?", '~'), "h~21 ~x~~~");
  EXPECT_EQ(ReplaceInvalidChars("<a>|b", '~'), "<a>|b");
  EXPECT_EQ(ReplaceInvalidChars(std::string("a\0b\nc", 5), '~'), "a~b~c");
}

TEST(optimizedAnsiCompareText, EmptyFirstCaseIgnored) {
  EXPECT_EQ(optimizedAnsiCompareText("", ""), 0);
  EXPECT_EQ(optimizedAnsiCompareText("", "a"), -1);
  EXPECT_EQ(optimizedAnsiCompareText("a", ""), 1);
  EXPECT_EQ(optimizedAnsiCompareText("ReadMe.TXT", "readme.txt"), 0);
  EXPECT_EQ(optimizedAnsiCompareText("abc", "ABD"), -1);
  EXPECT_EQ(optimizedAnsiCompareText("b", "A"), 1);
  // A GBK name and the same name in UTF-8 are the same text.
  EXPECT_EQ(optimizedAnsiCompareText("\xD6\xD0.log", "\xE4\xB8\xAD.LOG"), 0);
}

TEST(SameNameNoCase, FoldsAsciiAndUnicode) {
  EXPECT_TRUE(SameNameNoCase("Index.HTM", "index.htm"));
  EXPECT_FALSE(SameNameNoCase("index.htm", "index.html"));
  EXPECT_TRUE(SameNameNoCase("\xC3\x84rger.txt", "\xC3\xA4RGER.TXT"));  // Ärger / äRGER
  EXPECT_EQ(FoldedName("\xC3\x84rger.TXT"), FoldedName("\xC3\xA4rger.txt"));
}

TEST(fnmatch, WholeNameCaseSensitive) {
  struct Case {
    std::string pattern, name;
    bool match;
  } const cases[] = {
      {"*.log", "ex070901.log", true},
      {"*.log", "EX070901.LOG", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*?x", "ax", true},
      {"*?x", "x", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"ex*.log", "ex.log", true},
      {"ex*01.log", "ex070901.log.gz", false},
      {"*a*b", "aaaab", true},
      {"*a*b", "aaaa", false},
      {"**.log", "x.log", true},
      {"?.log", "\xE4\xB8\xAD.log", true},  // "?" takes one Chinese character
      {"?.log", "\xD6\xD0.log", true},      // also when the name is GBK
      {"\xE4\xB8\xAD*", "\xD6\xD0\xCE\xC4.txt", true},
  };
  for (const auto& c : cases) EXPECT_EQ(fnmatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(fnmatch, ManyStarsOnALongNameAnswerAtOnce) {
  const std::string name(5000, 'a');
  EXPECT_FALSE(fnmatch("*a*a*a*a*a*a*a*a*b", name));
  EXPECT_TRUE(fnmatch("*a*a*a*a*a*a*a*a*", name));
}

TEST(UnformatInteger, ThousandsSeparatorsAndNoNumbers) {
  EXPECT_EQ(UnformatInteger("1,234,567"), 1234567);
  EXPECT_EQ(UnformatInteger(" 42 "), 42);
  EXPECT_EQ(UnformatInteger("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(UnformatInteger("-5"), -5);
  EXPECT_FALSE(UnformatInteger("9223372036854775808"));
  EXPECT_FALSE(UnformatInteger("12/24"));
  EXPECT_FALSE(UnformatInteger(""));
  EXPECT_FALSE(UnformatInteger(","));
  EXPECT_FALSE(UnformatInteger("<DIR>"));
}

TEST(RemoteText, ControlCharactersAndCuts) {
  EXPECT_FALSE(HasControlCharacter("a b.log"));
  EXPECT_TRUE(HasControlCharacter("a\r\nDELE x"));
  EXPECT_TRUE(HasControlCharacter(std::string("a\0b", 3)));
  EXPECT_TRUE(HasControlCharacter("a\x7F"));
  EXPECT_FALSE(HasControlCharacter("\xD6\xD0\xCE\xC4"));
  // Never half a character: UTF-8 and GBK texts cut before the character that does not fit.
  EXPECT_EQ(CutText("ab\xE4\xB8\xAD", 4), "ab");
  EXPECT_EQ(CutText("a\xD6\xD0\xCE\xC4", 4), "a\xD6\xD0");
  EXPECT_EQ(CutText("abc", 3), "abc");
  EXPECT_EQ(DisplayName("\xD6\xD0\xCE\xC4").toStdString(), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(DisplayName("\xE4\xB8\xAD").toStdString(), "\xE4\xB8\xAD");
}

TEST(GetTempFilename, FreshNamesInAPrivateFolder) {
  const std::string folder = TempDirectoryPath();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  const auto perms = std::filesystem::status(folder).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const std::string name = GetTempFilename();
    EXPECT_EQ(name.rfind(folder, 0), 0u);
    EXPECT_EQ(name.find('.', folder.size()), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(name));
    names.insert(name);
  }
  EXPECT_GT(names.size(), 15u);
}

}  // namespace
}  // namespace kovra
