#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daystats/BrowserStats.h"
#include "daystats/DayReports.h"
#include "daystats/VisitorDay.h"

namespace kovra {
namespace {

using test::Client;
using test::DayStatsDbTest;
using test::VisitorDay;
using Rows = std::vector<std::vector<std::string>>;

struct AgentCase {
  const char* userAgent;
  const char* browser;
  const char* system;
};

TEST(BrowserAndSystemNames, FromTheUserAgent) {
  const std::vector<AgentCase> cases = {
      // W3C logs write blanks as "+": the browser keeps them, the system turns them back.
      {"Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1;+SV1)", "MSIE+6.0", "Windows NT 5.1"},
      // No ";" after the token: cut at ")", then "+", then the first blank.
      {"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)", "MSIE 7.0", "Windows"},
      {"Mozilla/4.0 (compatible; MSIE 5.5)", "MSIE", "其他"},
      {"Mozilla/4.0 (MSIE+8.0) x", "MSIE", "其他"},
      {"Mozilla/4.0 (compatible) MSIE", "MSIE", "其他"},
      {"Mozilla/4.0 (compatible; msie 6.0; windows nt 5.1)", "Mozilla/4.0 (compatible; msie 6.0; windows nt 5.1)",
       "其他"},  // both tokens are matched in their exact case
      {"Mozilla/5.0+(Windows;+U;+Windows+NT+5.1;+zh-CN;+rv:1.8)+Gecko/20060508+Firefox/1.5.0.4", "Firefox",
       "Windows"},
      {"Mozilla/5.0 (X11; Linux) FIREFOX/3.0", "Firefox", "其他"},
      {"Opera/9.00 (Windows NT 5.1; U; zh-cn)", "Opera", "Windows NT 5.1"},
      {"mozilla/4.0 (compatible; OPERA 8)", "Opera", "其他"},
      {"Googlebot/2.1", "Google搜索爬虫", "其他"},
      {"Mozilla/5.0+(compatible;+Googlebot/2.1;++http://www.google.com/bot.html)", "Google搜索爬虫", "其他"},
      {"msnbot/1.0+(+http://search.msn.com/msnbot.htm)", "MSN搜索爬虫", "其他"},
      {"Baiduspider+(+http://www.baidu.com/search/spider.htm)", "Baidu搜索爬虫", "其他"},
      {"iearthworm/1.0", "Yahoo搜索爬虫", "其他"},
      {"Mozilla/5.0+(compatible;+Yahoo!+Slurp;+http://help.yahoo.com)", "Yahoo搜索爬虫", "其他"},
      // With a blank the signature does not match: counted under the whole text.
      {"Mozilla/5.0 (compatible; Yahoo! Slurp)", "Mozilla/5.0 (compatible; Yahoo! Slurp)", "其他"},
      {"OutfoxBot/0.5", "有道搜索爬虫", "其他"},
      {"iaskspider/2.0", "iAsk搜索爬虫", "其他"},
      {"Sogou+spider", "Sogou搜索爬虫", "其他"},
      {"psbot/0.1", "picsearch搜索爬虫", "其他"},
      {"Mozilla/3.0+(compatible;+Indy+Library)", "indy+library搜索爬虫", "其他"},
      {"ICC-Crawler/2.0", "ICC搜索爬虫", "其他"},
      // The first signature in the table's order decides.
      {"msnbot googlebot", "MSN搜索爬虫", "其他"},
      // An agent with a "MSIE" token, or Firefox or Opera, is never a crawler.
      {"Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.0;+Googlebot)", "MSIE+6.0", "Windows NT 5.0"},
      {"Opera/9 (Windows NT 5.1) baiduspider", "Opera", "Windows"},
      {"未知", "未知", "其他"},
      {"", "未知", "其他"},
      {"Wget/1.10", "Wget/1.10", "其他"},
  };
  for (const AgentCase& c : cases) {
    EXPECT_EQ(BrowserName(c.userAgent), c.browser) << c.userAgent;
    EXPECT_EQ(SystemName(c.userAgent), c.system) << c.userAgent;
  }
}

const char* const kAgentRows = "select USERAGENT, PAGEVIEW from dayuseragent where centerid=7 and riqi='2007/09/07' "
                               "order by USERAGENT";
const char* const kSystemRows = "select USERSYSTEM, PAGEVIEW from dayusersystem where centerid=7 and "
                                "riqi='2007/09/07' order by USERSYSTEM";

// Three visits of two visitors: two with IE 6 on XP, one with Googlebot.
void PlayAgents(RunContext& run, DayStatsSink& day) {
  VisitorDay player(run, day);
  Client ie{"1.1.1.1"};
  Client bot{"2.2.2.2"};
  bot.userAgent = "Googlebot/2.1";
  player.Visit(ie, {test::Hit{"08:00:00", true, "/a.htm", "文章"}});
  player.Visit(ie, {test::Hit{"09:00:00", false, "/b.gif", ""}});
  player.Visit(bot, {test::Hit{"10:00:00", true, "/robots.txt", "未定义网页"}});
  player.EndDay();
}

TEST_F(DayStatsDbTest, BrowserAndSystemRowsCountFinishedVisits) {
  run.overwriteMode = true;
  DayReports day(run);
  day.CreateDayTallies();
  PlayAgents(run, day);
  test::WriteDay(db, day);
  EXPECT_EQ(Query(kAgentRows), (Rows{{"Google搜索爬虫", "1"}, {"MSIE+6.0", "2"}}));
  EXPECT_EQ(Query(kSystemRows), (Rows{{"Windows NT 5.1", "2"}, {"其他", "1"}}));
}

TEST_F(DayStatsDbTest, BrowserNamesDifferingInCaseAreOneRowUnderTheFirstSpelling) {
  run.overwriteMode = true;
  DayReports day(run);
  day.CreateDayTallies();
  VisitorDay player(run, day);
  Client a{"1.1.1.1"}, b{"2.2.2.2"};
  a.userAgent = "Wget/1.10";
  b.userAgent = "WGET/1.10";
  player.Visit(a, {test::Hit{"08:00:00", true, "/a.htm", "文章"}});
  player.Visit(b, {test::Hit{"08:00:00", true, "/a.htm", "文章"}});
  player.EndDay();
  test::WriteDay(db, day);
  EXPECT_EQ(Query(kAgentRows), (Rows{{"Wget/1.10", "2"}}));
}

// The two steps always run; bytes 29 and 30 only stop the counting. Appending keeps the
// stored rows, overwriting leaves none of the uncounted table.
TEST_F(DayStatsDbTest, CountingSwitchedOffStillRewritesTheTables) {
  struct Case {
    bool overwrite;
    Rows agents;
    Rows systems;
  };
  const std::vector<Case> cases = {
      {false, {{"Google搜索爬虫", "1"}, {"MSIE+6.0", "2"}, {"Opera", "4"}}, {{"Windows NT 5.1", "2"}, {"其他", "1"}}},
      {true, {}, {{"Windows NT 5.1", "2"}, {"其他", "1"}}},
  };
  for (const Case& c : cases) {
    db.Exec("delete from dayuseragent; delete from dayusersystem;");
    // A first run with both on, then a second with byte 29 off.
    run.needReport.flags[29] = 1;
    run.overwriteMode = true;
    {
      DayReports day(run);
      day.CreateDayTallies();
      PlayAgents(run, day);
      test::WriteDay(db, day);
    }
    db.Exec("insert into dayuseragent(CENTERID,RIQI,USERAGENT,PAGEVIEW) values (7,'2007/09/07','Opera',4)");
    run.needReport.flags[29] = 0;
    run.overwriteMode = c.overwrite;
    DayReports day(run);
    day.CreateDayTallies();
    PlayAgents(run, day);
    test::WriteDay(db, day);
    EXPECT_EQ(Query(kAgentRows), c.agents) << "overwrite " << c.overwrite;
    if (c.overwrite) {
      EXPECT_EQ(Query(kSystemRows), c.systems);
    } else {
      EXPECT_EQ(Query(kSystemRows), (Rows{{"Windows NT 5.1", "4"}, {"其他", "2"}}));
    }
  }
}

// Visits of one agent text count under one record; a freed tally starts from nothing.
TEST_F(DayStatsDbTest, RepeatedAgentsCountUnderOneRecordUntilTheTallyIsFreed) {
  run.needReport.flags[29] = 1;
  UserAgentFamily family(run);
  IPHISTORY ie, bot;
  ie.userAgent = "Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1)";
  bot.userAgent = "Googlebot/2.1";
  for (IPHISTORY* v : {&ie, &bot, &ie, &ie}) family.CountVisit(*v);
  ASSERT_EQ(family.tally.Size(), 2u);
  EXPECT_EQ(family.tally.Find("MSIE+6.0")->PAGEVIEW, 3);
  EXPECT_EQ(family.tally.Find("Google搜索爬虫")->PAGEVIEW, 1);
  family.FreeTally();
  family.CountVisit(ie);
  ASSERT_EQ(family.tally.Size(), 1u);
  EXPECT_EQ(family.tally.Find("MSIE+6.0")->PAGEVIEW, 1);
}

}  // namespace
}  // namespace kovra
