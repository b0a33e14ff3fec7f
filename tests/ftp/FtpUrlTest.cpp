// Reading ftp:// addresses: the authority is split before anything is decoded.
#include "ftp/FtpUrl.h"

#include "ftp/FtpTypes.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(FtpUrlTest, SplitsTheAuthorityFirstThenDecodesEachPart) {
  struct Case {
    const char* url;
    bool hasUser;
    const char *user, *password, *host;
    int port;
    const char* path;
  };
  const Case cases[] = {
      {"ftp://u:p@h:2121/a/b", true, "u", "p", "h", 2121, "/a/b"},
      {"  FTP://Host.cn  ", false, "", "", "Host.cn", 0, ""},
      {"ftp://h/", false, "", "", "h", 0, "/"},
      // The user information runs to the last "@" of the authority.
      {"ftp://u:p@x@h/logs/", true, "u", "p@x", "h", 0, "/logs/"},
      {"ftp://u%40mail:p%3Aw@h/", true, "u@mail", "p:w", "h", 0, "/"},
      // A "@" after the first "/" belongs to the path.
      {"ftp://h/@eaDir/", false, "", "", "h", 0, "/@eaDir/"},
      {"ftp://u:p@h/x/@eaDir/", true, "u", "p", "h", 0, "/x/@eaDir/"},
      // An escaped "/" or "@" never moves a boundary.
      {"ftp://u:a%2Fb@h/c%2Fd", true, "u", "a/b", "h", 0, "/c/d"},
      {"ftp://h/a%0D%0Ab/", false, "", "", "h", 0, "/a\r\nb/"},
      {"ftp://u:@h:1/", true, "u", "", "h", 1, "/"},
      {"ftp://h:65535", false, "", "", "h", 65535, ""},
  };
  for (const Case& c : cases) {
    FtpUrlParts parts;
    ASSERT_EQ(ParseFtpUrl(c.url, parts), FtpFailure::None) << c.url;
    EXPECT_EQ(parts.HasUser, c.hasUser) << c.url;
    EXPECT_EQ(parts.User, c.user) << c.url;
    EXPECT_EQ(parts.Password, c.password) << c.url;
    EXPECT_EQ(parts.Host, c.host) << c.url;
    EXPECT_EQ(parts.Port, c.port) << c.url;
    EXPECT_EQ(parts.Path, c.path) << c.url;
  }
}

TEST(FtpUrlTest, RefusesOtherSchemesUserPartsWithoutColonAndBadPorts) {
  struct Case {
    const char* url;
    FtpFailure refusal;
    const char* text;
  };
  constexpr FtpFailure kScheme = FtpFailure::UnsupportedProtocol, kUser = FtpFailure::BadUrlSyntax,
                       kAddress = FtpFailure::BadUrl;
  const Case cases[] = {
      {"http://h/", kScheme, msgNSProtocol},     {"ftp:/h/", kScheme, msgNSProtocol},
      {"h/logs", kScheme, msgNSProtocol},        {"ftp://u@h/", kUser, msgISytax},
      {"ftp://h:0/", kAddress, msgUEParse},      {"ftp://h:65536/", kAddress, msgUEParse},
      {"ftp://h:x/", kAddress, msgUEParse},      {"ftp://h:-21/", kAddress, msgUEParse},
      {"ftp://h:/", kAddress, msgUEParse},       {"ftp:///logs", kAddress, msgUEParse},
      {"ftp://u:p@/logs", kAddress, msgUEParse},
  };
  for (const Case& c : cases) {
    FtpUrlParts parts;
    const FtpFailure refusal = ParseFtpUrl(c.url, parts);
    EXPECT_EQ(refusal, c.refusal) << c.url;
    EXPECT_EQ(FtpFailureReport{refusal}.Text(), QString::fromLatin1(c.text)) << c.url;
  }
}

}  // namespace
}  // namespace kovra
