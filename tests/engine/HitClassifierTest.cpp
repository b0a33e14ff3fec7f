/*
 * Sends single log records through the hit classification and checks what they leave behind: page
 * URL, referrer parts, status texts, day totals and visitor record. A test sets the site or report
 * flags, calls Hit, then reads the record in hit, the results in ctx and the counter calls
 * recorded in stats. That state builds up within a test, so tables of cases clear stats.calls
 * before a row whose calls they compare. The order of records matters, since a visitor's times,
 * pages and visit end depend on earlier hits. The last tests let a counter throw, and tell an
 * abandoned hit from an ended run.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "HitTestFixture.h"
#include "engine/IpTableWriter.h"

using namespace kovra;
using namespace kovra::test;

namespace {

// What one stem and query must turn into. Column "-7" goes with undefined pages as well as with
// hits that are no page view, so pageFunc is what tells the two apart.
struct UrlCase {
  const char* stem;
  const char* query;
  const char* url;  // the page URL every later counter sees
  bool pageView;
  const char* pageFunc;
  const char* columnId;
  bool home;
};

TEST_F(HitTest, StemBecomesThePageUrl) {
  // The URL is the domain, the lowered stem, then "?" and the query unless that is blank or a
  // dash. Commas and quotes drop out on the way: k='v',"w" becomes k=vw. Where two channels match,
  // the deeper one wins: /news/top/y.htm belongs to column 4, not to 3 of /news/.
  const UrlCase cases[] = {
      {"/", "", "http://www.kovra.test/", true, "首页", "1", true},
      {"/a.htm", "x=1", "http://www.kovra.test/a.htm?x=1", true, "未定义网页", "-7", false},
      {"/a.htm", " - ", "http://www.kovra.test/a.htm", true, "未定义网页", "-7", false},
      // judged without the query, counted with it
      {"/pic.gif", "a=1", "http://www.kovra.test/pic.gif?a=1", false, "不算浏览数网页", "-7", false},
      {"/PIC.HTM", "", "http://www.kovra.test/pic.htm", true, "未定义网页", "-7", false},
      // only ASCII letters are lowered, across the whole length
      {"/Ä首页/ABCDEFGHIJ.Htm", "", "http://www.kovra.test/Ä首页/abcdefghij.htm", true, "未定义网页", "-7", false},
      {"/a.b/x.PNG", "", "http://www.kovra.test/a.b/x.png", false, "不算浏览数网页", "-7", false},
      {"/dir.v2/page", "", "http://www.kovra.test/dir.v2/page", true, "未定义网页", "-7", false},
      {"/noext", "", "http://www.kovra.test/noext", true, "未定义网页", "-7", false},
      {"/a.asp;jsessionid=1", "", "http://www.kovra.test/a.asp;jsessionid=1", true, "未定义网页", "-7", false},
      {"/A,b'c\".Htm", "k='v',\"w\"", "http://www.kovra.test/abc.htm?k=vw", true, "未定义网页", "-7", false},
      {"/news/x.htm", "", "http://www.kovra.test/news/x.htm", true, "新闻页", "3", false},
      {"/news/top/y.htm", "", "http://www.kovra.test/news/top/y.htm", true, "要闻页", "4", false},
      {"/news/p.gif", "", "http://www.kovra.test/news/p.gif", false, "不算浏览数网页", "-7", false},
      {"/about.htm", "", "http://www.kovra.test/about.htm", true, "关于", "2", false},
      {"http://Other.test/X.htm", "", "http://other.test/x.htm", true, "未定义网页", "-7", false},
      // a stem without its leading "/" keeps its first character
      {"index.htm", "", "http://www.kovra.test/index.htm", true, "未定义网页", "-7", false},
      // the root without its "/" is the home page although it is no page view
      {"http://www.kovra.test", "", "http://www.kovra.test", false, "首页", "1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    // The recorder keeps adding to its list, and the comparison below expects the call of this row
    // alone.
    stats.calls.clear();
    LOGFIELDS& h = Hit("1.1.1.1", "10:00:00", c.stem, "200", c.query);
    EXPECT_EQ(h.uriStem, c.url);
    EXPECT_EQ(ctx.pageViewHit, c.pageView);
    EXPECT_EQ(ctx.hitContext.pageFunc, c.pageFunc);
    EXPECT_EQ(ctx.hitContext.columnId, c.columnId);
    EXPECT_EQ(ctx.homePageHit, c.home);
    EXPECT_EQ(ctx.hitContext.SERVICEID, "7");
    EXPECT_EQ(ctx.hitContext.CENTERID, "7");
    std::string expected = std::string(c.pageView ? "PageView " : "OtherHit ") + c.url;
    // Comparing the whole list also proves that the hit was dispatched once, not just that the
    // call is among others.
    EXPECT_EQ(stats.Calls(c.pageView ? "PageView" : "OtherHit"), std::vector<std::string>{expected});
  }
}

TEST_F(HitTest, RootComparedWithoutRegardToCase) {
  // The domain has to be changed before Prepare, which sets the run up again from the site.
  site.Domain1 = "http://WWW.Kovra.test/";
  Prepare();
  Hit("1.1.1.1", "10:00:00", "/");
  // The URL comes out in lower case although the configured domain is not.
  EXPECT_EQ(hit.uriStem, "http://www.kovra.test/");
  EXPECT_TRUE(ctx.homePageHit);
  EXPECT_EQ(ctx.hitContext.pageFunc, "首页");
  EXPECT_EQ(ctx.hitContext.columnId, "1");
  EXPECT_EQ(ctx.dayTotal.HOMEVIEW, 1);
}

// Six records, of which the stems "0" and "" are skipped. The other four are hits, the 404
// included; the page views are "/" and "/a.htm", because the image and the error are none.
TEST_F(HitTest, DayTotalsOfHits) {
  Hit("1.1.1.1", "10:00:00", "/");
  Hit("1.1.1.1", "10:00:01", "/logo.gif");
  Hit("1.1.1.1", "10:00:02", "/a.htm");
  Hit("1.1.1.1", "10:00:03", "/gone.htm", "404");
  Hit("1.1.1.1", "10:00:04", "0");
  Hit("1.1.1.1", "10:00:05", "");
  EXPECT_EQ(ctx.dayTotal.HITS, 4);
  EXPECT_EQ(ctx.dayTotal.PAGEVIEW, 2);
  EXPECT_EQ(ctx.dayTotal.HOMEVIEW, 1);
}

// A stem of "0" or nothing drops the record before it is counted: no hit, no counter call and no
// visitor.
TEST_F(HitTest, SkippedRecordCountsNothing) {
  Hit("1.1.1.1", "10:00:00", "0");
  Hit("1.1.1.1", "10:00:00", "");
  EXPECT_EQ(ctx.dayTotal.HITS, 0);
  EXPECT_TRUE(stats.calls.empty());
  EXPECT_TRUE(ctx.visitors.Empty());
}

// An unknown code gets flag "1", so the hit goes on as a page view instead of taking the error
// path, and its description carries the code itself.
TEST_F(HitTest, StatusNotInTableIsNoError) {
  Hit("1.1.1.1", "10:00:00", "/a.htm", "299");
  EXPECT_EQ(ctx.hitContext.statusFlag, "1");
  EXPECT_EQ(ctx.hitContext.statusDesc, "状态码尚未定义:299");
  EXPECT_EQ(stats.Calls("PageView").size(), 1u);
  EXPECT_EQ(stats.Calls("HttpType"), std::vector<std::string>{"HttpType 299"});
}

// Each hit's status texts are its own, whether its status repeats the hit before's or not,
// also after a status is added to the table between two hits of the same code.
TEST_F(HitTest, StatusTextsFollowEveryHit) {
  struct Case {
    const char* status;
    const char* flag;
    const char* desc;
  };
  // Statuses come in pairs, so the second of a pair repeats the code before it, and the change to
  // the next pair must replace the texts. An empty status counts as an unknown code with nothing
  // after the colon.
  const Case cases[] = {
      {"200", "1", "成功"},  {"200", "1", "成功"},  {"404", "0", "未找到"},         {"404", "0", "未找到"},
      {"299", "1", "状态码尚未定义:299"},  {"299", "1", "状态码尚未定义:299"},  {"", "1", "状态码尚未定义:"},
      {"", "1", "状态码尚未定义:"},  {"304", "1", "未修改"},  {"200", "1", "成功"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Hit("1.1.1.1", "10:00:00", "/a.htm", c.status);
    EXPECT_EQ(ctx.hitContext.statusFlag, c.flag);
    EXPECT_EQ(ctx.hitContext.statusDesc, c.desc);
  }
  // This hit makes 299 the latest status, so the hit after the table's change repeats it. Texts
  // carried over from the hit before would still say that the code is undefined.
  Hit("1.1.1.1", "10:00:00", "/a.htm", "299");
  STATUS added{"299", "新增", "0", ""};
  ctx.siteConfig.statusList.Add(added.code, added);
  Hit("1.1.1.1", "10:00:00", "/a.htm", "299");
  EXPECT_EQ(ctx.hitContext.statusFlag, "0");
  EXPECT_EQ(ctx.hitContext.statusDesc, "新增");
}

// Flag 59 switches the status counter, and a code must also be a number above zero: "0", "-" and
// "" are left out even with the flag on.
TEST_F(HitTest, HttpTypeCountsPositiveCodesOnly) {
  struct Case {
    const char* status;
    bool flag59;
    bool counted;
  };
  // Repeated codes are counted again each time, and the last two rows turn the flag off and on for
  // the same code, so the flag has to be read for every hit.
  const Case cases[] = {{"200", true, true}, {"404", true, true}, {"404", true, true},   {"0", true, false},
                        {"0", true, false},  {"-", true, false},  {"", true, false},     {"200", false, false},
                        {"200", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.flag59 ? " on" : " off"));
    stats.calls.clear();
    ctx.needReport.flags[59] = c.flag59;
    Hit("1.1.1.1", "10:00:00", "/a.htm", c.status);
    EXPECT_EQ(stats.Calls("HttpType").size(), c.counted ? 1u : 0u);
  }
}

// Flag 25 opens the error counters as a whole; 27 adds the one by hour and 28 the one by place.
// With 25 off the other two have no effect, while the status counter runs in every row.
TEST_F(HitTest, ErrorHitsByFlags) {
  struct Case {
    bool f25, f27, f28;
    std::vector<std::string> calls;
  };
  // The 13 in ErrorTime is the hour of 13:00:00. The IP table is empty here, so the address stands
  // for region, province and country.
  const Case cases[] = {
      {true, true, true,
       {"HttpType 404", "Error 404 未找到", "ErrorTime 404 13", "ErrorRegion 404 5.6.7.8/5.6.7.8/5.6.7.8"}},
      {true, true, false, {"HttpType 404", "Error 404 未找到", "ErrorTime 404 13"}},
      {true, false, true, {"HttpType 404", "Error 404 未找到", "ErrorRegion 404 5.6.7.8/5.6.7.8/5.6.7.8"}},
      {false, true, true, {"HttpType 404"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.f25) + std::to_string(c.f27) + std::to_string(c.f28));
    stats.calls.clear();
    ctx.needReport.flags[25] = c.f25;
    ctx.needReport.flags[27] = c.f27;
    ctx.needReport.flags[28] = c.f28;
    // The day's total runs on through the rows, so the growth is checked instead of the value.
    int hits = ctx.dayTotal.HITS;
    Hit("5.6.7.8", "13:00:00", "/gone.htm", "404");
    // The whole list is compared, so the order of the counter calls matters too.
    EXPECT_EQ(stats.calls, c.calls);
    EXPECT_EQ(ctx.dayTotal.HITS, hits + 1);
  }
  EXPECT_EQ(Visitor("5.6.7.8"), nullptr);  // error hits make no visitor
  EXPECT_EQ(ctx.dayTotal.PAGEVIEW, 0);
}

TEST_F(HitTest, ErrorHitLeavesTheVisitAlone) {
  Hit("1.1.1.1", "10:00:00", "/a.htm");
  // The pointer is taken before the error hit and read after it, which shows that the same record
  // was left untouched.
  IPHISTORY* v = Visitor("1.1.1.1");
  ASSERT_NE(v, nullptr);
  Hit("1.1.1.1", "10:10:00", "/gone.htm", "404");
  // The error came ten minutes later, yet the visit's last time stays at 10:00:00 and its page
  // count at 1.
  EXPECT_EQ(v->lastHitTime, TimeOfDay("10:00:00"));
  EXPECT_EQ(v->visitPages, 1);
  EXPECT_EQ(ctx.hitContext.visitor, v);  // the previous hit's visitor stays
  EXPECT_EQ(Column("-7").PAGEVIEW, 1);   // nor is any channel counted
}

// The expected split of one referrer. In these cases a search referrer is also an external one.
struct ReferrerCase {
  const char* referer;
  const char* referSite;
  const char* referPage;
  bool external;
  bool search;
};

TEST_F(HitTest, ReferrerClassification) {
  // The first four rows are placeholders that give no referrer at all. The own host is matched
  // without regard to case, but the texts keep the case they were written in. Commas, quotes and
  // backquotes are removed: x,'y`"z becomes xyz.
  const ReferrerCase cases[] = {
      {"-", "", "", false, false},
      {"", "", "", false, false},
      {"0", "", "", false, false},
      {"/", "", "", false, false},
      {"http://www.kovra.test/a.htm", "http://www.kovra.test/", "http://www.kovra.test/a.htm", false, false},
      {"http://WWW.KOVRA.TEST/x", "http://WWW.KOVRA.TEST/", "http://WWW.KOVRA.TEST/x", false, false},
      // the own host without a path keeps its whole text and counts as outside
      {"http://www.kovra.test", "http://www.kovra.test", "http://www.kovra.test", true, false},
      {"www.other.test/path/p.htm", "www.other.test", "www.other.test/path/p.htm", true, false},
      {"http://www.search.test/s?wd=abc&q=def", "http://www.search.test/", "http://www.search.test/s?wd=abc&q=def",
       true, true},
      {"http://a.test/x,'y`\"z", "http://a.test/", "http://a.test/xyz", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.referer);
    stats.calls.clear();
    Hit("1.1.1.1", "10:00:00", "/a.htm", "200", "", c.referer);
    EXPECT_EQ(ctx.referSite, c.referSite);
    EXPECT_EQ(ctx.referPage, c.referPage);
    EXPECT_EQ(ctx.externalReferrer, c.external);
    EXPECT_EQ(ctx.searchReferrer, c.search);
  }
  // The engine's name and keyword are checked on a hit of their own. The address holds both wd=abc
  // and q=def, and the keyword must come from wd.
  Hit("1.1.1.1", "10:00:00", "/a.htm", "200", "", "http://www.search.test/s?wd=abc&q=def");
  EXPECT_EQ(ctx.searchEngineName, "搜索");
  EXPECT_EQ(ctx.searchKeyword, "abc");
  // Without this stop, back() on an empty list would be undefined behaviour.
  ASSERT_FALSE(stats.seenExternal.empty());
  EXPECT_TRUE(stats.seenExternal.back());  // the dispatcher sees the hit's own results
}

// After a "//" the site runs through the next slash and keeps it: "//h/x" gives "//h/". Without a
// "//" it ends before the first slash, and with no path the text is returned whole.
TEST_F(HitTest, ReferrerSiteParts) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"http://h.test/a/b", "http://h.test/"},
                        {"http://h.test", "http://h.test"},
                        {"h.test/a", "h.test"},
                        {"h.test", "h.test"},
                        {"//h/x", "//h/"}};
  for (const auto& c : cases) EXPECT_EQ(ReferrerSite(c.in), c.out) << c.in;
}

// Quotes and commas go wherever they stand in texts of any length, a backquote only from the
// referrer.
TEST_F(HitTest, QuotesAndCommasGoAnywhere) {
  // The lengths lie on and beside 16 and 32 and just below 48, and the character is tried at every
  // position, so removal that worked in blocks would be checked at the edges of its blocks too.
  for (std::size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char c : {',', '\'', '"', '`'}) {
        std::string text(length, 'a');
        text[at] = c;
        SCOPED_TRACE(text);
        // What is left in stem and query: a backquote stays, the other three characters vanish.
        // With length 1 and a comma nothing is left, so the URL ends in "/" and gets no "?".
        const std::string kept = c == '`' ? text : std::string(length - 1, 'a');
        Hit("1.1.1.1", "10:00:00", "/" + text, "200", text, "http://r.test/" + text);
        EXPECT_EQ(hit.uriQuery, kept);
        // the page is counted with its query
        EXPECT_EQ(hit.uriStem, "http://www.kovra.test/" + kept + (kept.empty() ? "" : "?" + kept));
        // The referrer loses the backquote as well, so one character is missing whichever of the
        // four was put in.
        EXPECT_EQ(hit.referer, "http://r.test/" + std::string(length - 1, 'a'));
      }
    }
    // Now a run of characters to remove, with no other text between them. In stem and query just
    // the backquote survives; in the referrer nothing does after the host.
    const std::string all = std::string(length, ',') + "'\"`";
    Hit("1.1.1.1", "10:00:00", "/x" + all, "200", all, "http://r.test/" + all);
    EXPECT_EQ(hit.uriQuery, "`");
    EXPECT_EQ(hit.uriStem, "http://www.kovra.test/x`?`");
    EXPECT_EQ(hit.referer, "http://r.test/");
  }
}

TEST_F(HitTest, LongTextsAreCut) {
  // 14 characters of host and 300 of path make 314, which is cut to 250.
  std::string longRef = "http://r.test/" + std::string(300, 'a');
  Hit("1.1.1.1", "10:00:00", "/a.htm", "200", "", longRef);
  EXPECT_EQ(hit.referer.size(), 250u);
  // the cut never splits a character: 250 GBK bytes of two-byte characters after 14 ASCII
  std::string cjkRef = "http://r.test/" + [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "中";
    return s;
  }();
  // 14 ASCII bytes and 200 characters of two GBK bytes make 414. The cut keeps 118 characters, 14
  // + 236 = 250, so the limit is measured in GBK bytes and not in the longer UTF-8 text.
  Hit("1.1.1.1", "10:00:00", "/a.htm", "200", "", cjkRef);
  EXPECT_EQ(GbkLength(hit.referer), 250u);
  EXPECT_TRUE(IsValidUtf8(hit.referer));
  // the stem is cut after the query was appended
  Hit("1.1.1.1", "10:00:00", "/" + std::string(200, 'p') + ".htm", "200", std::string(60, 'q'));
  // The domain and its slash take 22 characters, the stem 204 and the "?" one, so 27 of the 60 q's
  // fit into 254. The hit is still a page view, because the stem's extension decides that.
  EXPECT_EQ(hit.uriStem.size(), 254u);
  EXPECT_NE(hit.uriStem.find("htm?qqq"), std::string::npos);
  EXPECT_TRUE(ctx.pageViewHit);
}

// Page views whose functions take turns, also after the visitors and their texts were let
// go: every step of a visit's path is named by its own page's function.
TEST_F(HitTest, PathStepsNamedByTheirOwnFunctions) {
  // Each page with the function its path step must be named by. /f.htm has its own URL as its
  // function.
  const std::vector<PathDesc> pages{
      {"http://www.kovra.test/news/x.htm", "新闻页"},     {"http://www.kovra.test/news/top/y.htm", "要闻页"},
      {"http://www.kovra.test/intl/z.htm", "国际页"},     {"http://www.kovra.test/about.htm", "关于"},
      {"http://www.kovra.test/f.htm", "http://www.kovra.test/f.htm"},
      {"http://www.kovra.test/a.htm", "未定义网页"},      {"http://www.kovra.test/", "首页"}};
  // Sends the pages one second apart within the given hour, so they stay one visit, and returns
  // the path that this visit should have.
  auto visit = [&](const std::vector<std::size_t>& order, const std::string& hour) {
    std::vector<PathDesc> expected;
    int second = 0;
    for (std::size_t i : order) {
      const std::string time = hour + ":00:" + (second < 10 ? "0" : "") + std::to_string(second);
      ++second;
      // The stem starts at the domain's last character, its slash, so the path keeps its leading
      // "/".
      Hit("1.1.1.1", time, pages[i].url.substr(std::string(kDomain).size() - 1));
      expected.push_back(pages[i]);
    }
    return expected;
  };
  // Up through the pages and back again, so neighbouring steps differ in function and every
  // function comes up more than once.
  const std::vector<std::size_t> order{0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, 6, 0};
  const std::vector<PathDesc> first = visit(order, "10");
  Hit("1.1.1.1", "11:00:00", "/b.gif");  // closes the visit
  // Drops the visitors between the two visits; the names in the second path must not rest on texts
  // that went with the first.
  FreeVisitors(ctx);
  const std::vector<std::size_t> again{6, 4, 2, 0, 5, 3, 1, 6, 1};
  const std::vector<PathDesc> second = visit(again, "12");
  Hit("1.1.1.1", "13:00:00", "/b.gif");
  // The visits are indexed below, so the test has to stop here if one is missing. The two image
  // hits must not add visits of their own.
  ASSERT_EQ(stats.visits.size(), 2u);
  for (std::size_t v = 0; v < 2; ++v) {
    const std::vector<PathDesc>& expected = v == 0 ? first : second;
    const std::vector<PathDesc>& got = stats.visits[v].path;
    // The loop reads both paths by index, so unequal lengths have to end the test first.
    ASSERT_EQ(got.size(), expected.size()) << v;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].url, expected[i].url) << v << " " << i;
      EXPECT_EQ(got[i].name, expected[i].name) << v << " " << i;
    }
  }
}

// An empty agent and a dash both become the text for unknown, while other text is kept as it is.
TEST_F(HitTest, UnknownUserAgent) {
  const char* agents[] = {"", "-"};
  for (const char* a : agents) {
    Hit("1.1.1.1", "10:00:00", "/a.htm", "200", "", "-", a);
    EXPECT_EQ(hit.userAgent, "未知");
  }
  // A new address makes a new visitor, whose record shows the agent of its own first hit.
  Hit("1.1.1.2", "10:00:00", "/a.htm", "200", "", "-", "Bot");
  EXPECT_EQ(hit.userAgent, "Bot");
  EXPECT_EQ(Visitor("1.1.1.2")->userAgent, "Bot");
}

// Pages are kept by their lowered URL, so /A.htm and /a.htm share an entry with count 2. The image
// adds none, which leaves two entries for four hits.
TEST_F(HitTest, VisitorPagesByUrl) {
  Hit("1.1.1.1", "10:00:00", "/A.htm");
  Hit("1.1.1.1", "10:00:10", "/a.htm");
  Hit("1.1.1.1", "10:00:20", "/f.htm");
  Hit("1.1.1.1", "10:00:30", "/logo.gif");
  IPHISTORY* v = Visitor("1.1.1.1");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->pageList.Size(), 2u);
  const IPPage a = v->pageList.Find("http://www.kovra.test/a.htm");
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.url, "http://www.kovra.test/a.htm");
  EXPECT_EQ(a.func, "未定义网页");
  const IPPage f = v->pageList.Find("http://www.kovra.test/f.htm");
  EXPECT_EQ(f.count, 1);
  EXPECT_EQ(f.func, "-");  // the page function equals the URL

  // With flag 58 off no pages are listed. The hit comes from a new address, since the first
  // visitor's list is already filled.
  ctx.needReport.flags[58] = 0;
  Hit("1.1.1.2", "10:00:00", "/a.htm");
  EXPECT_TRUE(Visitor("1.1.1.2")->pageList.Empty());
}

TEST_F(HitTest, PlacesNewVisitorsOnce) {
  Hit("10.1.2.3", "10:00:00", "/a.htm");
  IPHISTORY* v = Visitor("10.1.2.3");
  ASSERT_NE(v, nullptr);
  // an empty table places every address at itself
  EXPECT_EQ(v->region, "10.1.2.3");
  EXPECT_EQ(v->province, "10.1.2.3");
  EXPECT_EQ(v->country, "10.1.2.3");
  // Access type and provider do not fall back to the address as the place does, but to the text
  // for "other"; the access type has a colon in front.
  EXPECT_EQ(v->accessType, ":其它");
  EXPECT_EQ(v->isp, "其它");
}

TEST_F(HitTest, PlacesVisitorsAndErrorHitsFromTheTable) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // directory.
  const fs::path dir = fs::temp_directory_path() / ("kovra-hits-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "ip.dbf").string();
  // Builds a table row with both bounds in the program's own address form. The parse results are
  // dereferenced unchecked, so the bounds must be valid addresses.
  auto range = [](const char* from, const char* to, const char* country, const char* province, const char* city,
                  const char* code, const char* isp) {
    return IpRangeRow{FormatIpAddress(*ParseIpAddress(from)), FormatIpAddress(*ParseIpAddress(to)), country, "", "",
                      province, city, code, isp};
  };
  std::string error;
  ASSERT_TRUE(WriteIpDbf(path,
                         {range("1.0.0.0", "1.0.0.255", "中国", "广东", "广州", "2", "电信"),
                          range("2.0.0.0", "2.0.0.255", "美国", "加州", "洛杉矶", "7", "")},
                         DbfDate{}, &error))
      << error;
  // The file is deleted right after loading, so the lookups below must work without opening it
  // again.
  ctx.ipTable.table = LoadIpTable(path);
  fs::remove_all(dir);
  // Both ranges must have been read; with an empty table every address would be placed at itself.
  ASSERT_EQ(ctx.ipTable.table->Count(), 2u);

  struct Case {
    const char* ip;
    const char* region;
    const char* province;
    const char* country;
    const char* isp;
    const char* accessType;
  };
  // In China the city is the region, elsewhere the country is, though the row names a city. Code
  // "2" comes out as ":ADSL" and "7" as the other kind; the blank provider becomes the text for
  // "other". An address outside both ranges stands for its own place.
  const Case cases[] = {
      {"1.0.0.0", "广州", "广东", "中国", "电信", ":ADSL"},  // a range's start is inside it
      {"1.0.0.255", "广州", "广东", "中国", "电信", ":ADSL"},
      {"2.0.0.9", "美国", "加州", "美国", "其它", ":其它"},  // outside China the country is the region
      {"3.0.0.1", "3.0.0.1", "3.0.0.1", "3.0.0.1", "其它", ":其它"},
      {"1.2.3", "1.2.3", "1.2.3", "1.2.3", "其它", ":其它"},  // no address at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ip);
    Hit(c.ip, "10:00:00", "/a.htm");
    IPHISTORY* v = Visitor(c.ip);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->region, c.region);
    EXPECT_EQ(v->province, c.province);
    EXPECT_EQ(v->country, c.country);
    EXPECT_EQ(v->isp, c.isp);
    EXPECT_EQ(v->accessType, c.accessType);
  }
  stats.calls.clear();
  Hit("1.0.0.7", "10:00:00", "/gone.htm", "404");
  Hit("9.9.9.9", "10:00:00", "/gone.htm", "404");
  EXPECT_EQ(stats.Calls("ErrorRegion"),
            (std::vector<std::string>{"ErrorRegion 404 广州/广东/中国", "ErrorRegion 404 9.9.9.9/9.9.9.9/9.9.9.9"}));

  // An error hit of an address that has a visitor is placed as the visitor was; a text with
  // letters finds its visitor without regard to case but is placed as it is written.
  Hit("AbC", "10:00:00", "/a.htm");
  // Clears the two ErrorRegion calls above, which would otherwise lead the next list.
  stats.calls.clear();
  Hit("2.0.0.9", "10:00:01", "/gone.htm", "404");
  Hit("3.0.0.1", "10:00:01", "/gone.htm", "404");
  Hit("abc", "10:00:01", "/gone.htm", "404");
  EXPECT_EQ(stats.Calls("ErrorRegion"),
            (std::vector<std::string>{"ErrorRegion 404 美国/加州/美国", "ErrorRegion 404 3.0.0.1/3.0.0.1/3.0.0.1",
                                      "ErrorRegion 404 abc/abc/abc"}));
}

TEST_F(HitTest, FailingDispatchAbandonsOnlyThatHit) {
  // The hook throws inside the page view's dispatch, after the day's total and the visitor were
  // updated but before the call is recorded.
  stats.beforePageView = [] { throw std::runtime_error("tally broken"); };
  Hit("1.1.1.1", "10:00:00", "/a.htm");
  EXPECT_FALSE(ctx.fatalError);
  EXPECT_EQ(ctx.dayTotal.PAGEVIEW, 1);  // counts made before the failure stay
  stats.beforePageView = nullptr;
  Hit("1.1.1.1", "10:00:05", "/b.htm");
  // One call for two hits, because the first failed before it was recorded. The visitor still has
  // two pages, so the failed hit had already reached its visit.
  EXPECT_EQ(stats.Calls("PageView").size(), 1u);
  EXPECT_EQ(Visitor("1.1.1.1")->visitPages, 2);
}

// Unlike another exception, bad_alloc sets fatalError. The second record must not post the message
// again.
TEST_F(HitTest, MemoryFailureEndsTheRunCleanly) {
  stats.beforePageView = [] { throw std::bad_alloc(); };
  Hit("1.1.1.1", "10:00:00", "/a.htm");
  Hit("1.1.1.1", "10:00:01", "/b.htm");
  EXPECT_TRUE(ctx.fatalError);
  ASSERT_EQ(poster.posts.size(), 1u);  // posted once, as a log line
  EXPECT_EQ(poster.posts[0].first, StatusPoster::RM_LOG);
  EXPECT_EQ(poster.posts[0].second, "系统内存不足");
}

TEST_F(HitTest, MemoryFailureInsideAGuardedStepEndsTheRun) {
  // the visit's end is counted in a handler of its own, which must not swallow memory exhaustion
  class ThrowingVisitEnd : public RecordingDayStats {
   public:
    using RecordingDayStats::RecordingDayStats;
    void DispatchVisitEnd(IPHISTORY&) override { throw std::bad_alloc(); }
  } throwing{ctx};
  // Puts the throwing counter in the place of the recorder; from here on the hits are dispatched
  // to it.
  ctx.dayStats = &throwing;
  Hit("1.1.1.1", "10:00:00", "/a.htm");
  // An hour after the first hit, this one ends the first visit, and that is what calls
  // DispatchVisitEnd.
  Hit("1.1.1.1", "11:00:00", "/b.htm");
  EXPECT_TRUE(ctx.fatalError);
  EXPECT_EQ(poster.posts.size(), 1u);
}

}  // namespace
