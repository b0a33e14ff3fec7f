#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

TEST(Text, TrimViewTakesBlanksAndControlsOffEitherEndOnly) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {"", ""},
      {" ", ""},
      {" \t\r\n", ""},
      {"a", "a"},
      {"/a b/", "/a b/"},     // nothing at either end: the text itself
      {"/a ", "/a"},          // a blank at the end only
      {" /a", "/a"},          // at the start only
      {"\x01/a\x1f", "/a"},  // control characters are trimmed as blanks are
      {"\xe9/a\xe9", "\xe9/a\xe9"},  // bytes above 0x7f are text, not blanks
      {"\t\xe9 ", "\xe9"},
  };
  for (const Case& c : cases) {
    const std::string_view got = TrimView(c.text);
    EXPECT_EQ(got, c.want) << "text: \"" << c.text << '"';
    // A view into the text, never a copy.
    if (!got.empty()) {
      EXPECT_TRUE(got.data() >= c.text.data() && got.data() + got.size() <= c.text.data() + c.text.size());
    }
  }
}

TEST(Text, ToInt64ReadsWholeNumbersAndFallsBackOnAnythingElse) {
  struct Case {
    std::string_view text;
    long long want;
  };
  const Case cases[] = {
      {"200", 200},
      {"0", 0},
      {"007", 7},
      {"+5", 5},
      {"-3", -3},
      {" 42", 42},
      {"42\t", 42},
      {"999999999999999999", 999999999999999999},    // the most digits read at once
      {"9223372036854775807", 9223372036854775807},  // the largest
      {"9223372036854775808", -1},
      {"00000000000000000000042", 42},
      {"12a", -1},
      {"1 2", -1},
      {"-", -1},
      {"", -1},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ToInt64(text, -1), want) << text;
}

TEST(Text, FindNoCaseFindsTheFirstPlaceFromTheStart) {
  struct Case {
    std::string_view hay, needle;
    std::size_t from, want;
  };
  constexpr std::size_t npos = std::string_view::npos;
  const Case cases[] = {
      {"xxLOGINyy", "login", 0, 2},
      {"?ie=UTF-8&wd=a", "utf-8", 0, 4},
      {"u=1&ie=utf8", "=utf8", 0, 6},
      {"uuuUtf-8", "utf-8", 0, 3},       // candidates of both cases before the match
      {"Utf-8 utf-8", "utf-8", 1, 6},    // the search starts at from
      {"Utf-8", "utf-8", 0, 0},          // at the very start
      {"abcUTF-8", "utf-8", 0, 3},       // at the very end
      {"abcUTF-", "utf-8", 0, npos},     // cut short by the end
      {"abc", "abcd", 0, npos},          // needle longer than the text
      {"abc", "c", 3, npos},             // from past the last place
      {"abc", "", 3, 3},
      {"abc", "", 4, npos},
      {"12-34", "-3", 0, 2},             // a first byte with no case
      {"\xE9\xA6\x96\xE9\xA1\xB5", "\xA1", 0, 4},  // bytes past ASCII are matched as they are
      {"", "a", 0, npos},
  };
  for (const Case& c : cases) EXPECT_EQ(FindNoCase(c.hay, c.needle, c.from), c.want) << c.hay << " / " << c.needle;
}

TEST(Text, ExactHashSeesEveryByteAndCase) {
  // Every byte of texts around the eight-byte words counts, the tail's among them, and
  // case too (unlike HashNoCase and EqualsNoCase, which see every byte but not its case).
  for (std::size_t length = 1; length <= 19; ++length) {
    const std::string text(length, 'a');
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = text;
      other[at] = 'A';
      EXPECT_NE(HashBytes(text), HashBytes(other)) << length << " " << at;
      EXPECT_EQ(HashNoCase(text), HashNoCase(other));
      EXPECT_TRUE(EqualsNoCase(text, other)) << length << " " << at;
      other[at] = 'b';
      EXPECT_NE(HashNoCase(text), HashNoCase(other)) << length << " " << at;
      EXPECT_FALSE(EqualsNoCase(text, other)) << length << " " << at;
    }
    EXPECT_EQ(HashBytes(text), HashBytes(std::string(text)));
    EXPECT_NE(HashBytes(text), HashBytes(text + '\0'));  // a zero byte past the end is no padding
  }
}

TEST(Text, WordAtATimeFoldingMatchesByteFolding) {
  // Lengths around the eight-byte words, letters at their edges ('@' 'A' 'Z' '[' '`' 'a' 'z' '{'),
  // bytes past ASCII whose low seven bits look like letters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"A", "a"},
      {"@[`{", "@[`{"},
      {"HTTP://WWW.Site.COM/Index.HTM", "http://www.site.com/index.htm"},
      {"/P?ID=12345678", "/p?id=12345678"},
      {"\xC1\xDA\xE1\xFA", "\xC1\xDA\xE1\xFA"},
      {"北京市ABC", "北京市abc"},
  };
  for (const auto& [upper, lower] : cases) {
    EXPECT_TRUE(EqualsNoCase(upper, lower)) << upper;
    EXPECT_EQ(HashNoCase(upper), HashNoCase(lower)) << upper;
    EXPECT_EQ(ToLower(upper), lower) << upper;
    std::string folded = upper;
    for (std::size_t i = 0; i + 8 <= folded.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, folded.data() + i, 8);
      w = AsciiLower8(w);
      std::memcpy(folded.data() + i, &w, 8);
    }
    for (std::size_t i = folded.size() / 8 * 8; i < folded.size(); ++i) folded[i] = AsciiLower(folded[i]);
    EXPECT_EQ(folded, lower) << upper;
  }
  const std::vector<std::pair<std::string, std::string>> different = {
      {"abc", "abd"}, {"abc", "ab"}, {"12345678a", "12345678b"}, {"@", "`"}, {"[", "{"}, {"\xC1", "\xE1"},
  };
  for (const auto& [a, b] : different) EXPECT_FALSE(EqualsNoCase(a, b)) << a << " " << b;
}

TEST(Text, StrReplaceAll) {
  char buf[16] = "a\"b\"c";
  EXPECT_EQ(StrReplaceAll(buf, std::strlen(buf) + 1, "\"", ""), buf);
  EXPECT_STREQ(buf, "abc");
  char small[4] = "a,b";
  EXPECT_EQ(StrReplaceAll(small, 4, ",", ";;"), nullptr);  // one byte by two does not fit
  char size[32] = "1,234 KB";
  StrReplaceAll(size, 32, "KB", "");
  StrReplaceAll(size, 32, ",", "");
  EXPECT_STREQ(size, "1234 ");
}

// Each character that turns the direction of the text around it becomes a visible mark; its
// neighbours in the same UTF-8 blocks, other texts and broken bytes stay as they are.
TEST(Text, DirectionMarksAreShownAndNothingElseChanges) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"good \xE2\x80\xAE" "evil", "good <U+202E>evil"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "<U+202A><U+202B><U+202C><U+202D>"},
      {"a\xE2\x81\xA6" "b\xE2\x81\xA7" "c\xE2\x81\xA8" "d\xE2\x81\xA9", "a<U+2066>b<U+2067>c<U+2068>d<U+2069>"},
      {"\xE2\x80\x8E" "x\xE2\x80\x8F", "<U+200E>x<U+200F>"},
      {"\xD8\x9C" "1", "<U+061C>1"},
      {"/news/北京.htm?q=a+b", "/news/北京.htm?q=a+b"},
      // U+2010, U+202F, U+2065, U+206A, U+061B, an arabic letter: no marks
      {"\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xD8\x9B\xD8\xA7",
       "\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xD8\x9B\xD8\xA7"},
      {"cut \xE2\x80", "cut \xE2\x80"},
      {"cut \xD8", "cut \xD8"},
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(ShowDirectionMarks(text), shown) << text;
}
