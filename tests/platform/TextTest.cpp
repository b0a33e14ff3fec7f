#include <gtest/gtest.h>

#include "platform/Text.h"

using namespace kovra;

TEST(Text, GbkRoundTrip) {
  const std::string utf8 = "首页 Home 网站分析";
  std::string gbk = Utf8ToGbk(utf8);
  EXPECT_EQ(gbk.size(), 2u * 6 + 6);  // six CJK characters, six ASCII bytes
  EXPECT_FALSE(IsValidUtf8(gbk));
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
  EXPECT_EQ(ToUtf8Lenient(gbk), utf8);
  EXPECT_EQ(ToUtf8Lenient(utf8), utf8);
}

TEST(Text, GbkLengthAndCut) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string cut;
    std::size_t length;
  };
  const Case cases[] = {
      {"abc", 2, "ab", 3},
      {"中文", 3, "中", 4},  // never splits a character
      {"中文", 4, "中文", 4},
      {"a中b", 2, "a", 4},
      {"", 5, "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GbkLength(c.text), c.length) << c.text;
    EXPECT_EQ(GbkCut(c.text, c.max), c.cut) << c.text;
  }
}

TEST(Text, Utf8Validation) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xE4\xB8\xAD"));
  EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));          // cut short
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_EQ(GbkToUtf8("\x81"), "\xEF\xBF\xBD");  // a lone lead byte becomes U+FFFD
}

TEST(Text, UrlDecode) {
  const std::pair<std::string, std::string> cases[] = {
      {"a+b", "a b"},
      {"%E4%B8%AD", "\xE4\xB8\xAD"},
      {"%d6%d0", "\xD6\xD0"},
      {"100%", "100%"},
      {"%zz%4", "%zz%4"},
      {"%41%42", "AB"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UrlDecode(in), out) << in;
}

TEST(Text, CaseAndTrim) {
  EXPECT_TRUE(EqualsNoCase("HTTP://Abc/", "http://abc/"));
  EXPECT_FALSE(EqualsNoCase("abc", "abd"));
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_EQ(CompareNoCase("首页", "首页"), 0);
  EXPECT_EQ(FindNoCase("xxLOGINyy", "login"), 2u);
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(ToInt64(" 42 "), 42);
  EXPECT_EQ(ToInt64("4x2", -1), -1);
  EXPECT_EQ(ToInt("99999999999", 7), 7);
  EXPECT_EQ(Split("a,,b", ',').size(), 3u);
}
