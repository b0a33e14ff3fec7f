/*
 * Checks the report of visitor addresses, with the pages each one viewed and the time it spent,
 * mostly through what ends up in dayip and dayippage. The fixture plays one fixed day through the
 * visitor player and writes it, either over the stored rows or added to them. Runs within a test
 * share the database but not the tallies, so a later run meets an earlier one only through its
 * rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daystats/DayReports.h"
#include "daystats/IpStats.h"
#include "daystats/VisitorDay.h"

namespace kovra {
namespace {

using test::Client;
using test::Hit;
using test::Pages;
using test::VisitorDay;
using Rows = std::vector<std::vector<std::string>>;

const char* const kIpRows = "select IP, REGION, PROVINCE, COUNTRY, PAGEVIEW, VIEWTIME from dayip "
                            "where centerid=7 and riqi='2007/09/07' order by IP";
const char* const kIpPageRows = "select IP, PAGE, PAGEFUNC, PAGEVIEW from dayippage "
                                "where centerid=7 and riqi='2007/09/07' order by IP, PAGE";

class IpTest : public test::DayStatsDbTest {
 protected:
  // 1.1.1.1: two visits of 3 and 2 page views, 120 and 45 seconds long, /a.htm viewed three
  // times. 2.2.2.2: only hits that are no page views. 1.1.1.11 and 1.1.1.1 read alike when
  // address and page are written together ("1.1.1.11/a.htm").
  void PlayDay(DayStatsSink& day, const std::string& region = "北京") {
    VisitorDay player(run, day);
    Client one{"1.1.1.1"};
    one.region = region;
    // The function of /b.htm equals its URL, which is written as "-". The second visit asks for
    // /A.htm, which counts as /a.htm and brings that page to 3 views.
    player.Visit(one, {Hit{"08:00:00", true, "/a.htm", "文章A"}, Hit{"08:01:00", true, "/b.htm", "/b.htm"},
                       Hit{"08:02:00", true, "/a.htm", "文章A"}});
    player.Visit(one, {Hit{"09:00:00", true, "/A.htm", "文章A"}, Hit{"09:00:45", true, "1/a.htm", "文章"}});
    // The hits lie five minutes apart, yet the address is expected with 0 views and 0.0 seconds:
    // hits that are no page views give it a row but no time.
    player.Visit(Client{"2.2.2.2"}, {Hit{"10:00:00", false, "/x.gif", ""}, Hit{"10:05:00", false, "/y.gif", ""}});
    player.Visit(Client{"1.1.1.11"}, Pages({{"11:00:00", "/a.htm"}}));
    player.EndDay();
  }

  void RunDay(bool overwrite, const std::string& region = "北京") {
    run.overwriteMode = overwrite;
    DayReports day(run);
    day.CreateDayTallies();
    PlayDay(day, region);
    test::WriteDay(db, day);
  }
};

// The 165 seconds are the two visits of 120 and 45; the hour between them does not count. A visit
// with a single page view has no length.
const Rows kGoldenIp = {
    {"1.1.1.1", "北京", "北京", "中国", "5", "165.0"},
    {"1.1.1.11", "北京", "北京", "中国", "1", "0.0"},
    {"2.2.2.2", "北京", "北京", "中国", "0", "0.0"},
};
const Rows kGoldenIpPage = {
    {"1.1.1.1", "/a.htm", "文章A", "3"},
    {"1.1.1.1", "/b.htm", "-", "1"},
    {"1.1.1.1", "1/a.htm", "文章", "1"},
    {"1.1.1.11", "/a.htm", "文章", "1"},
};

TEST_F(IpTest, AddressesWithTheirPagesAndVisitTime) {
  RunDay(true);
  EXPECT_EQ(Query(kIpRows), kGoldenIp);
  EXPECT_EQ(Query(kIpPageRows), kGoldenIpPage);
}

TEST_F(IpTest, AppendSumsAndKeepsTheNewRunsPlace) {
  db.Exec("insert into dayip(CENTERID,RIQI,IP,REGION,PROVINCE,COUNTRY,PAGEVIEW,VIEWTIME) values "
          "(7,'2007/09/07','1.1.1.1','旧','旧','旧',4,10.5), (7,'2007/09/07','9.9.9.9','上海','上海','中国',1,2);"
          "insert into dayippage(CENTERID,RIQI,IP,PAGE,PAGEFUNC,PAGEVIEW) values "
          "(7,'2007/09/07','1.1.1.1','/A.HTM','旧',2), (7,'2007/09/07','9.9.9.9','/c.htm','/c.htm',1);");
  RunDay(false, "天津");
  EXPECT_EQ(Query(kIpRows), (Rows{{"1.1.1.1", "天津", "北京", "中国", "9", "175.5"},
                                  {"1.1.1.11", "北京", "北京", "中国", "1", "0.0"},
                                  {"2.2.2.2", "北京", "北京", "中国", "0", "0.0"},
                                  {"9.9.9.9", "上海", "上海", "中国", "1", "2.0"}}));
  // A stored page whose function equals its URL reads back as "-".
  EXPECT_EQ(Query(kIpPageRows), (Rows{{"1.1.1.1", "/a.htm", "文章A", "5"},
                                      {"1.1.1.1", "/b.htm", "-", "1"},
                                      {"1.1.1.1", "1/a.htm", "文章", "1"},
                                      {"1.1.1.11", "/a.htm", "文章", "1"},
                                      {"9.9.9.9", "/c.htm", "-", "1"}}));
  RunDay(true);
  EXPECT_EQ(Query(kIpRows), kGoldenIp);
  EXPECT_EQ(Query(kIpPageRows), kGoldenIpPage);
}

TEST_F(IpTest, PageSwitchOffRemovesTheDaysPageRowsAndMainSwitchOffTouchesNothing) {
  RunDay(true);
  run.needReport.flags[58] = 0;
  // Appending the same day doubles the views, 5 + 5 = 10. The page rows of the first run are
  // deleted, not left behind with counts that no longer match.
  RunDay(false);
  EXPECT_EQ(Query("select IP, PAGEVIEW from dayip order by IP"),
            (Rows{{"1.1.1.1", "10"}, {"1.1.1.11", "2"}, {"2.2.2.2", "0"}}));
  EXPECT_TRUE(Query(kIpPageRows).empty());

  // Puts switch 58 back to its default, so that the main switch 57 is what holds the pages back.
  // Even an overwriting run must then leave the stored addresses at 10, 2 and 0.
  run.needReport = NeedReport();
  run.needReport.flags[57] = 0;
  RunDay(true);
  EXPECT_EQ(Query("select IP, PAGEVIEW from dayip order by IP"),
            (Rows{{"1.1.1.1", "10"}, {"1.1.1.11", "2"}, {"2.2.2.2", "0"}}));
  EXPECT_TRUE(Query(kIpPageRows).empty());
}

// Addresses that differ in case (IPv6) are one address; its pages are written under it.
TEST_F(IpTest, AddressesDifferingInCaseAreOneWithThePagesUnderIt) {
  run.overwriteMode = true;
  DayReports day(run);
  day.CreateDayTallies();
  VisitorDay player(run, day);
  // The first visit sets the spelling under which both tables are written. The second adds a view
  // of /a.htm but no time, so 10.0 seconds remain.
  player.Visit(Client{"2001:DB8::1"}, Pages({{"08:00:00", "/a.htm"}, {"08:00:10", "/b.htm"}}));
  player.Visit(Client{"2001:db8::1"}, Pages({{"08:00:00", "/A.htm"}}));
  player.EndDay();
  test::WriteDay(db, day);
  EXPECT_EQ(Query("select IP, PAGEVIEW, VIEWTIME from dayip"), (Rows{{"2001:DB8::1", "3", "10.0"}}));
  EXPECT_EQ(Query("select IP, PAGE, PAGEVIEW from dayippage order by PAGE"),
            (Rows{{"2001:DB8::1", "/a.htm", "2"}, {"2001:DB8::1", "/b.htm", "1"}}));
}

TEST(IpFamily, AVisitorWhoseTimesAreNoTimesCountsNothing) {
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  IPHISTORY v;
  v.ip = "1.1.1.1";
  v.visitStart = TimeOfDay("08:00:00");
  // An end that is no time of day keeps the visitor out entirely, despite its 2 page views. The
  // same record with only the end replaced then counts 30 seconds, which shows that nothing else
  // held it back.
  v.visitEnd = TimeOfDay("garbage");
  v.visitPages = 2;
  day.CountIpVisitor(v);
  EXPECT_TRUE(day.Family<IpFamily>()->ipTally.Empty());
  v.visitEnd = TimeOfDay("08:00:30");
  day.CountIpVisitor(v);
  EXPECT_EQ(day.Family<IpFamily>()->ipTally.Find("1.1.1.1")->VIEWTIME, 30.0);
}

}  // namespace
}  // namespace kovra
