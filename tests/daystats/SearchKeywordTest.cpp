#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "CaseName.h"
#include "daystats/PageStats.h"
#include "daystats/SearchStats.h"

namespace kovra {
namespace {

struct KeywordCase {
  const char* name;
  const char* raw;
  const char* referrer;
  const char* stored;
};

void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.raw << " in " << c.referrer; }

class Keywords : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(Keywords, DecodeToTheStoredKeyword) {
  const KeywordCase& c = GetParam();
  EXPECT_EQ(DecodeSearchKeyword(c.raw, c.referrer), c.stored) << c.raw << " in " << c.referrer;
}

constexpr const char* kPlain = "http://www.baidu.com/s?wd=";

INSTANTIATE_TEST_SUITE_P(
    Cases, Keywords,
    ::testing::Values(
        KeywordCase{"Utf8RunStartingWithE", "%e4%b8%ad%e6%96%87", kPlain, "中文"},
        KeywordCase{"Utf8UpperCaseEscapes", "%E4%B8%AD%E6%96%87", kPlain, "中文"},
        KeywordCase{"Utf8Yoga", "%e7%91%9c%e4%bc%bd", kPlain, "瑜伽"},
        KeywordCase{"Gbk", "%d6%d0%ce%c4", kPlain, "中文"},
        KeywordCase{"GbkUpperCaseEscapes", "%B0%A1", kPlain, "啊"},
        // Bytes that are also valid UTF-8 are GBK unless the referrer names utf-8.
        KeywordCase{"GbkThatIsAlsoUtf8", "%c2%b7", kPlain, "路"},
        KeywordCase{"TwoByteUtf8WithoutUtf8Referrer", "%c3%a9", kPlain, "茅"},
        KeywordCase{"TwoByteUtf8InUtf8Referrer", "%c3%a9t%c3%a9", "http://www.baidu.com/s?ie=utf-8&wd=", "été"},
        KeywordCase{"Utf8ReferrerUpperCase", "%c2%b7", "http://x.com/s?ie=UTF-8&q=", "·"},
        KeywordCase{"Utf8ReferrerWithoutDash", "%c2%b7", "http://x.com/s?ie=utf8&q=", "·"},
        KeywordCase{"Utf8ReferrerWithoutDashUpperCase", "%c2%b7", "http://x.com/s?IE=UTF8&q=", "·"},
        // Starts with "%e" but is GBK (瑜伽): not valid UTF-8, so read as GBK.
        KeywordCase{"GbkStartingWithE", "%e8%a4%d9%a4", kPlain, "瑜伽"},
        KeywordCase{"GbkInUtf8Referrer", "%d6%d0%ce%c4", "http://x.com/s?ie=utf-8&q=", "中文"},
        KeywordCase{"PlainTextBeforeARun", "abc%e4%b8%ad", kPlain, "abc中"},
        // A run starting with "%e" turns the rest of the keyword to UTF-8.
        KeywordCase{"GbkRunThenUtf8Run", "%d6%d0abc%e6%96%87", kPlain, "中abc文"},
        KeywordCase{"Utf8RunThenTwoByteUtf8Run", "%e4%b8%ad+%c3%a9", kPlain, "中+é"},
        // UTF-8 is decided by a run's first non-ASCII byte, not by escaped quotes or brackets
        // before it; such a run is read as UTF-8 whole, its ASCII bytes as themselves.
        KeywordCase{"QuotedPhraseUtf8", "%22%E5%BC%95%E5%8F%B7%22+%E6%B5%8B%E8%AF%95", "http://www.google.com/search?q=",
                    "引号+测试"},
        KeywordCase{"BracketedUtf8", "%5B%E6%95%B0%E6%8D%AE%5D", kPlain, "[数据]"},
        KeywordCase{"ParenthesisedUtf8", "%28%e4%b8%ad%e6%96%87%29", kPlain, "(中文)"},
        KeywordCase{"AngleBracketUtf8", "%3c%e4%b8%ad%3e", kPlain, "<中>"},
        KeywordCase{"BracketedGbk", "%5b%d6%d0%ce%c4%5d", kPlain, "[中文]"},
        KeywordCase{"QuotedGbkStartingWithE", "%22%e8%a4%d9%a4%22", kPlain, "瑜伽"},
        KeywordCase{"AsciiRunThenUtf8Run", "%5b%5d+%e4%b8%ad", kPlain, "[]+中"},
        KeywordCase{"EscapedBlanksAndWords", "kovra%20%E4%B8%AD%E6%96%87", kPlain, "kovra+中文"},
        KeywordCase{"EscapedBlankLowerCase", "ABC%20Def", kPlain, "abc+def"},
        KeywordCase{"PlusStays", "abc+def", kPlain, "abc+def"},
        KeywordCase{"EscapedCommas", "a%2Cb%2cc", kPlain, "a+b+c"},
        KeywordCase{"EscapedDoubleQuotes", "%22quoted%22", kPlain, "quoted"},
        KeywordCase{"EscapedQuote", "it%27s", kPlain, "its"},
        KeywordCase{"QuotesBackquotesCommas", "`a`,\"b\",'c'", kPlain, "abc"},
        KeywordCase{"Trimmed", "  %e4%b8%ad  ", kPlain, "中"},
        KeywordCase{"LonePercentAfterText", "100%", kPlain, "100%"},
        KeywordCase{"PercentWithoutHexDigits", "50%zz%e4%b8%ad", kPlain, "50%zz中"},
        KeywordCase{"Empty", "", kPlain, ""},
        KeywordCase{"ControlCharacterAlone", "%09", kPlain, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A referrer cut at 240 bytes can end a keyword anywhere in an escape or in the escapes of
// one character: the characters before stay readable and the cut one is left out.
struct CutCase {
  const char* name;
  const char* escapes;    // one character, escaped
  const char* character;  // the character
  const char* referrer;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.escapes << " in " << c.referrer; }

class CutKeywords : public ::testing::TestWithParam<CutCase> {};

std::string Repeated(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

TEST_P(CutKeywords, LoseOnlyTheCharacterCutShort) {
  const CutCase& c = GetParam();
  const std::string escapes(c.escapes);
  const std::string twenty = Repeated(escapes, 20);
  ASSERT_EQ(DecodeSearchKeyword(twenty + escapes, c.referrer), Repeated(c.character, 21));
  for (std::size_t cut = 1; cut < escapes.size(); ++cut)
    EXPECT_EQ(DecodeSearchKeyword(twenty + escapes.substr(0, cut), c.referrer), Repeated(c.character, 20))
        << "cut after " << escapes.substr(0, cut);
  // After plain text an escape cut short is left out as well.
  EXPECT_EQ(DecodeSearchKeyword("kovra" + escapes.substr(0, 2), c.referrer), "kovra");
}

INSTANTIATE_TEST_SUITE_P(Cases, CutKeywords,
                         ::testing::Values(CutCase{"Utf8", "%e4%b8%ad", "中", kPlain},
                                           CutCase{"Gbk", "%d6%d0", "中", kPlain},
                                           CutCase{"TwoByteUtf8", "%c3%a9", "é", "http://x.com/s?ie=utf-8&q="},
                                           CutCase{"Gb18030FourBytes", "%81%30%89%38", "ß", kPlain}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypeCase {
  const char* description;
  const char* url;
  const char* type;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << '"' << c.url << "\" -> " << c.type; }

class PageTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PageTypes, TypeOfTheUrlsPath) { EXPECT_EQ(PageTypeOf(GetParam().url), GetParam().type) << GetParam().url; }

INSTANTIATE_TEST_SUITE_P(
    Cases, PageTypes,
    ::testing::Values(TypeCase{"site root", "http://www.demo.com/", "/"},
                      TypeCase{"folder", "/news/", "/"},
                      TypeCase{"htm page", "/index.htm", "HTM"},
                      TypeCase{"parameter after a semicolon", "/a.asp;x=1", "ASP"},
                      TypeCase{"dot in a folder name", "/dir.old/page", "/"},
                      TypeCase{"empty url", "", "/"},
                      TypeCase{"dash url", "-", "/"},
                      TypeCase{"upper case extension", "/Report.PDF", "PDF"},
                      TypeCase{"query after the page", "/a.asp?id=1", "ASP"},
                      // Dots and slashes of a query are not the page's.
                      TypeCase{"dot in the query", "/a.asp?v=1.5", "ASP"},
                      TypeCase{"slashes in the query", "/a.htm?u=http://x.com/", "HTM"},
                      TypeCase{"extension only in the query", "/news?f=a.pdf", "/"},
                      TypeCase{"full url without an extension", "http://www.demo.com/news", "/"}),
    [](const auto& info) { return test::CaseName(info.param.description); });

}  // namespace
}  // namespace kovra
