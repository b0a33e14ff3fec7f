#include <gtest/gtest.h>

#include <string>

#include "daystats/PageStats.h"
#include "daystats/SearchStats.h"

namespace kovra {
namespace {

struct KeywordCase {
  const char* raw;
  const char* stored;
};

class Keywords : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(Keywords, DecodeToTheStoredKeyword) {
  EXPECT_EQ(DecodeSearchKeyword(GetParam().raw), GetParam().stored) << GetParam().raw;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Keywords,
    ::testing::Values(
        KeywordCase{"%e4%b8%ad%e6%96%87", "中文"},              // UTF-8
        KeywordCase{"%E4%B8%AD%E6%96%87", "中文"},              // UTF-8, upper-case escapes
        KeywordCase{"%d6%d0%ce%c4", "中文"},                    // GBK
        KeywordCase{"%B0%A1", "啊"},                            // GBK, upper-case escapes
        KeywordCase{"%c3%a9t%c3%a9", "été"},                    // two-byte UTF-8 between letters
        KeywordCase{"abc%e4%b8%ad", "abc中"},                   // plain text before a run
        KeywordCase{"%d6%d0abc%e6%96%87", "中abc文"},           // each run read on its own
        KeywordCase{"kovra%20%E4%B8%AD%E6%96%87", "kovra+中文"},
        KeywordCase{"ABC%20Def", "abc+def"},                    // escaped blank, lower case
        KeywordCase{"abc+def", "abc+def"},                      // a plus stays a plus
        KeywordCase{"a%2Cb%2cc", "a+b+c"},                      // escaped commas
        KeywordCase{"%22quoted%22", "quoted"},                  // escaped double quotes
        KeywordCase{"it%27s", "its"},
        KeywordCase{"`a`,\"b\",'c'", "abc"},
        KeywordCase{"  %e4%b8%ad  ", "中"},                     // trimmed
        KeywordCase{"100%", "100%"},                            // a lone percent sign stays
        KeywordCase{"50%zz%e4%b8%ad", "50%zz中"},
        KeywordCase{"", ""},
        KeywordCase{"%09", ""},                                 // a control character alone
        KeywordCase{"a%00b%0ac%1f", "abc"}),                    // control characters inside
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct TypeCase {
  const char* url;
  const char* type;
};

class PageTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PageTypes, TypeOfTheUrlsPath) { EXPECT_EQ(PageTypeOf(GetParam().url), GetParam().type) << GetParam().url; }

INSTANTIATE_TEST_SUITE_P(
    Cases, PageTypes,
    ::testing::Values(TypeCase{"http://www.demo.com/", "/"}, TypeCase{"/news/", "/"}, TypeCase{"/index.htm", "HTM"},
                      TypeCase{"/a.asp;x=1", "ASP"}, TypeCase{"/dir.old/page", "/"}, TypeCase{"", "/"},
                      TypeCase{"-", "/"}, TypeCase{"/Report.PDF", "PDF"}, TypeCase{"/a.asp?id=1", "ASP"},
                      // Dots and slashes of a query are not the page's.
                      TypeCase{"/a.asp?v=1.5", "ASP"}, TypeCase{"/a.htm?u=http://x.com/", "HTM"},
                      TypeCase{"/news?f=a.pdf", "/"}, TypeCase{"http://www.demo.com/news", "/"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace kovra
