#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/ReportSwitches.h"
#include "engine/SiteSettings.h"
#include "platform/Database.h"

using namespace kovra;

namespace {
class SiteSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(":memory:", true);
    db_.Exec(
        "create table webservice(SERVICEID integer, CENTERID integer, DocviewExt text);"
        "create table status(code text, STATUSDESC text, flag text, cs text);"
        "create table SearchEngines(LOGNAME text, contactor text, PWD text);"
        "create table PageAttr(PAGEID integer primary key autoincrement, PAGE text, FUNCTIONALITY text,"
        " COLUMNID integer, SERVICEID integer);"
        "create table reportnames(CENTERID integer, REPORTID text, FLAG integer, DAYS integer);");
    db_.Exec("insert into webservice values (5, 5, ' htm  ASP ')");
    site_.SERVICEID = site_.CENTERID = "5";
    site_.HomePage = " /index.htm ";
  }
  void AddPage(const char* page, const char* func, int column) {
    db_.Run("insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values (?,?,?,5)", page, func, column);
  }
  Database db_;
  WebService site_;
};
// A referrer with the engine and keyword it should give (empty texts for none).
struct SearchCase {
  const char* referrer;
  bool found;
  const char* engine;
  const char* keyword;
};

void ExpectSearches(const LogCFG& cfg, std::span<const SearchCase> cases) {
  for (const auto& c : cases) {
    std::string engine, keyword;
    EXPECT_EQ(cfg.MatchSearchEngine(c.referrer, engine, keyword), c.found) << c.referrer;
    EXPECT_EQ(engine, c.engine) << c.referrer;
    EXPECT_EQ(keyword, c.keyword) << c.referrer;
  }
}
}  // namespace

TEST_F(SiteSettingsTest, PageRulesByMarks) {
  AddPage("/index.htm", "首页", 1);
  AddPage("/news/*", "新闻", 2);
  AddPage("*.asp", "动态页", 3);
  AddPage("*login*", "登录", 4);
  AddPage("/Index2.htm", "大写", 5);
  auto loaded = std::make_unique<LogCFG>();
  loaded->LoadConfig(db_, site_);
  EXPECT_EQ(site_.HomePage, "/index.htm");
  // Copies match on their own, also once the settings they were copied from are gone.
  LogCFG copied(*loaded);
  LogCFG assigned;
  assigned = *loaded;
  struct Case {
    const char* url;
    bool matched;
    const char* column;
    const char* func;
  };
  const Case cases[] = {
      {"/index.htm", true, "1", "首页"},
      {" /index.htm ", true, "1", "首页"},
      {"/news/a.htm", true, "2", "新闻"},
      {"/x.asp", true, "3", "动态页"},
      {".asp", false, "-5", ""},  // an ends-with rule needs a longer URL
      {"/user/login.htm", true, "4", "登录"},
      {"/news/login.asp", true, "4", "登录"},  // the higher channel id wins
      {"/Index2.htm", false, "-5", ""},        // patterns are lower-cased, URLs are not
      {"/index2.htm", true, "5", "大写"},
      {"/other.htm", false, "-5", ""},
  };
  auto check = [&](const LogCFG& cfg, const char* which) {
    for (const auto& c : cases) {
      std::string column = "?", func = "?";
      EXPECT_EQ(cfg.MatchPage(c.url, column, func), c.matched) << which << " " << c.url;
      EXPECT_EQ(column, c.column) << which << " " << c.url;
      EXPECT_EQ(func, c.func) << which << " " << c.url;
    }
  };
  check(*loaded, "loaded");
  loaded.reset();
  check(copied, "copied");
  check(assigned, "assigned");
}

TEST_F(SiteSettingsTest, LoneAndDoubleStars) {
  AddPage("**", "never", 9);
  AddPage("*", "all", 8);
  LogCFG cfg;
  cfg.LoadConfig(db_, site_);
  std::string column, func;
  EXPECT_TRUE(cfg.MatchPage("/a", column, func));
  EXPECT_EQ(func, "all");
  EXPECT_FALSE(cfg.MatchPage("", column, func));
}

TEST_F(SiteSettingsTest, EqualityRuleBehindAnEarlierPatternStillLoses) {
  AddPage("/a.htm", "exact", 1);
  AddPage("/a*", "prefix", 2);
  LogCFG cfg;
  cfg.LoadConfig(db_, site_);
  std::string column, func;
  cfg.MatchPage("/a.htm", column, func);
  EXPECT_EQ(func, "prefix");
}

TEST_F(SiteSettingsTest, SearchEnginesAndKeywords) {
  db_.Exec("insert into SearchEngines values ('百度','baidu.','wd,word')");
  db_.Exec("insert into SearchEngines values ('X','x.com','q,w')");
  db_.Exec("insert into SearchEngines values ('Empty','e.com','')");
  LogCFG cfg;
  cfg.LoadConfig(db_, site_);
  const SearchCase cases[] = {
      {"http://www.baidu.com/s?wd=%E4%B8%AD&ie=utf-8", true, "百度", "%E4%B8%AD"},
      {"http://www.baidu.com/s?ie=gbk&word=abc", true, "百度", "abc"},
      {"http://x.com/?w=abc&q=def", true, "X", "abc"},  // the later parameter name is tried first
      {"http://x.com/?z=1", false, "X", ""},             // engine known, no keyword
      {"http://e.com/?=kw", true, "Empty", "kw"},
      {"http://other.com/?q=1", false, "", ""},
  };
  ExpectSearches(cfg, cases);
}

// The shipped engine list, whose fragments overlap ("so.com" lies inside "soso.com") and
// share first letters.
TEST_F(SiteSettingsTest, SearchEnginesInTheirOrderOfPrecedence) {
  db_.Exec(
      "insert into SearchEngines values ('百度','baidu.','wd,word'), ('谷歌','google.','q'),"
      " ('搜狗','sogou.','query'), ('360搜索','so.com','q'), ('必应','bing.com','q'),"
      " ('有道','youdao.com','q'), ('搜搜','soso.com','w'), ('雅虎','yahoo.','p'), ('神马','sm.cn','q')");
  LogCFG cfg;
  cfg.LoadConfig(db_, site_);
  const SearchCase cases[] = {
      {"http://www.google.com.hk/search?q=%E6%B5%81%E9%87%8F&hl=zh", true, "谷歌", "%E6%B5%81%E9%87%8F"},
      {"http://www.google.com:8080/search?q=a+b", true, "谷歌", "a+b"},  // a port
      {"http://www.GOOGLE.com/search?q=x", false, "", ""},                // fragments are case-sensitive
      {"http://www.google.com/search?Q=x", false, "谷歌", ""},            // so are parameter names
      {"http://news.baidu.com/ns?word=%D6%D0%CE%C4", true, "百度", "%D6%D0%CE%C4"},  // GBK bytes
      {"http://www.baidu.com/s?wd=&ie=utf-8", true, "百度", ""},          // an empty keyword
      {"http://www.baidu.com/s?wd", false, "百度", ""},
      {"http://www.baidu.com/", false, "百度", ""},                       // no query at all
      {"  http://www.sogou.com/web?query=kw  ", true, "搜狗", "kw"},      // trimmed
      {"http://www.soso.com/q?w=kw", true, "搜搜", "kw"},                 // 360's fragment occurs too
      {"http://www.soso.com/q?q=kw&w=other", true, "360搜索", "kw"},      // and comes first
      {"http://www.so.com/s?q=kw", true, "360搜索", "kw"},
      {"http://m.sm.cn/s?q=kw", true, "神马", "kw"},
      {"http://cn.bing.com/search?form=x&q=kw", true, "必应", "kw"},
      {"http://partner.cn/go?u=www.yahoo.com&p=kw", true, "雅虎", "kw"},  // a fragment in the query
      {"http://www.yahoo.com/?q=kw", false, "雅虎", ""},
      // "?q=" is looked for before "&q=", wherever it stands in the query.
      {"http://www.google.com/url?sa=t&q=&u=youdao.com?q=kw", true, "谷歌", "kw"},
      {"http://www.youdao.com/search?x=1", false, "有道", ""},
      {"http://www.partner.cn/links.htm", false, "", ""},
      {"", false, "", ""},
      {"google", false, "", ""},  // shorter than the fragment
      {"google.", false, "谷歌", ""},
  };
  ExpectSearches(cfg, cases);
  // Results of a previous referrer are only overwritten by a later match.
  std::string engine = "old", keyword = "old";
  EXPECT_FALSE(cfg.MatchSearchEngine("http://www.partner.cn/?q=1", engine, keyword));
  EXPECT_EQ(engine, "old");
  EXPECT_EQ(keyword, "old");
}

TEST_F(SiteSettingsTest, EmptyFragmentAndManyEngines) {
  // An empty fragment occurs in every referrer; more distinct fragments than are indexed at
  // once are still tried in their order.
  db_.Exec("insert into SearchEngines values ('Any','','k')");
  for (int i = 0; i < 80; ++i) {
    db_.Run("insert into SearchEngines values (?,?,'q')", "E" + std::to_string(i), "e" + std::to_string(i) + ".");
  }
  LogCFG cfg;
  cfg.LoadConfig(db_, site_);
  LogCFG few;
  db_.Exec("delete from SearchEngines where contactor <> ''");
  few.LoadConfig(db_, site_);
  const SearchCase many[] = {
      {"http://x.cn/?k=1", true, "Any", "1"},  // "" sorts first
      {"http://e17.cn/?q=2", true, "E17", "2"},
      {"http://e7.cn/?q=3&k=4", true, "Any", "4"},
      {"http://e79.cn/", false, "E79", ""},
      {"http://x.cn/", false, "Any", ""},
  };
  ExpectSearches(cfg, many);
  const SearchCase one[] = {
      {"http://x.cn/?a=1&k=kw", true, "Any", "kw"},
      {"", false, "Any", ""},
  };
  ExpectSearches(few, one);
}

// Parameter names of every length, the longest beyond any short buffer, and keywords long
// and short: each engine's keyword is found after "?" or "&" and its name and "=".
TEST_F(SiteSettingsTest, SearchParametersOfEveryLength) {
  const std::string longName(70, 'n');
  db_.Run("insert into SearchEngines values ('长', 'long.test', ?)", longName + ",x");
  db_.Exec("insert into SearchEngines values ('短', 'short.test', 'k')");
  LogCFG cfg;
  cfg.LoadConfig(db_, site_);
  const std::string longKeyword(40, 'w');
  const std::string longFirst = "http://long.test/s?" + longName + "=" + longKeyword;
  const std::string both = "http://long.test/s?" + longName + "=a&x=b";
  const std::string longLater = "http://long.test/s?a=1&" + longName + "=kw";
  const std::string longCut = "http://long.test/s?" + longName.substr(1) + "=kw";
  const std::string shortLong = "http://short.test/?k=" + longKeyword;
  const SearchCase cases[] = {
      {longFirst.c_str(), true, "长", longKeyword.c_str()},
      {both.c_str(), true, "长", "b"},  // the later parameter of an engine is tried first
      {longLater.c_str(), true, "长", "kw"},
      {longCut.c_str(), false, "长", ""},  // a shorter name is another parameter
      {"http://long.test/s?a=1&x=3", true, "长", "3"},
      {"http://short.test/?k=", true, "短", ""},
      {shortLong.c_str(), true, "短", longKeyword.c_str()},
      {"http://short.test/?kk=1&k=2", true, "短", "2"},
  };
  ExpectSearches(cfg, cases);
}

TEST_F(SiteSettingsTest, StatusAndExtensions) {
  db_.Exec("insert into status values (' 404 ', '未找到', '0', '')");
  db_.Exec("insert into status values ('404', 'second', '1', '')");
  db_.Exec("insert into status values ('200', '成功', '1', '')");
  LogCFG cfg;
  cfg.LoadConfig(db_, site_);
  ASSERT_NE(cfg.FindStatus("404"), nullptr);
  EXPECT_EQ(cfg.FindStatus("404")->STATUSDESC, "未找到");
  EXPECT_EQ(cfg.FindStatus("404")->flag, "0");
  EXPECT_EQ(cfg.FindStatus("999"), nullptr);
  EXPECT_TRUE(cfg.IsPageViewExt("htm"));
  EXPECT_TRUE(cfg.IsPageViewExt("HTM"));
  EXPECT_TRUE(cfg.IsPageViewExt("asp"));
  EXPECT_TRUE(cfg.IsPageViewExt(""));  // two adjacent blanks give an empty extension
  EXPECT_EQ(cfg.pageViewExts.Size(), 3u);
}

// Extensions of every length around the eight bytes that are looked up as one word, in any
// case, with the empty one and one of Chinese characters; a copy of the settings and
// extensions added without loading answer alike.
TEST_F(SiteSettingsTest, PageViewExtensionsOfEveryLength) {
  db_.Exec("update webservice set DocviewExt='htm ASPX  abcdefgh abcdefghi 页面 x'");
  LogCFG loaded;
  loaded.LoadConfig(db_, site_);
  const LogCFG copied(loaded);
  struct Case {
    std::string_view ext;
    bool pageView;
  };
  const Case cases[] = {
      {"htm", true},         {"HTM", true},        {"hTm", true},         {"ht", false},
      {"htmx", false},       {"aspx", true},       {"AsPx", true},        {"asp", false},
      {"abcdefgh", true},    {"ABCDEFGH", true},   {"abcdefg", false},    {"abcdefgi", false},
      {"abcdefghi", true},   {"ABCDEFGHI", true},  {"abcdefghj", false},  {"abcdefghij", false},
      {"", true},            {"页面", true},       {"頁面", false},       {"x", true},
      {"X", true},           {"y", false},         {std::string_view("htm\0", 4), false},
      {std::string_view("x\0", 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ext));
    EXPECT_EQ(loaded.IsPageViewExt(c.ext), c.pageView);
    EXPECT_EQ(copied.IsPageViewExt(c.ext), c.pageView);
  }
  LogCFG added;
  added.pageViewExts.Add("php", true);
  EXPECT_TRUE(added.IsPageViewExt("PHP"));
  EXPECT_FALSE(added.IsPageViewExt("htm"));
  loaded.pageViewExts.Add("php", true);
  EXPECT_TRUE(loaded.IsPageViewExt("php"));
}

TEST_F(SiteSettingsTest, ReportSwitches) {
  NeedReport fresh;
  for (int f : {0, 1, 25, 30, 43, 65}) EXPECT_TRUE(fresh.On(f)) << f;
  for (int f : {31, 42}) EXPECT_FALSE(fresh.On(f)) << f;
  EXPECT_EQ(fresh.days[0], 40);
  EXPECT_EQ(fresh.days[25], 0);

  db_.Exec(
      "insert into reportnames values (5,' 26 ',0,1);"
      "insert into reportnames values (5,'44',0,7);"
      "insert into reportnames values (5,'27',0,1);"
      "insert into reportnames values (5,'43',0,9);"
      "insert into reportnames values (5,'55',0,1);"
      "insert into reportnames values (5,'01',1,12);"
      "insert into reportnames values (5,'01',0,13);"
      "insert into reportnames values (6,'02',0,1);"
      "insert into reportnames values (5,'99',0,1);");
  NeedReport r;
  LoadNeedReport(r, db_, 5);
  EXPECT_FALSE(r.On(25));  // errors off
  EXPECT_FALSE(r.On(26));  // "44" sets flag 26
  EXPECT_EQ(r.days[29], 7);
  EXPECT_FALSE(r.On(27));  // "27" sets flag 27
  EXPECT_FALSE(r.On(43));
  EXPECT_EQ(r.days[28], 9);
  EXPECT_FALSE(r.On(52));  // "55" is the access-type flag
  EXPECT_FALSE(r.On(0));   // the later row wins
  EXPECT_EQ(r.days[0], 13);
  EXPECT_TRUE(r.On(1));  // another site's row
}
