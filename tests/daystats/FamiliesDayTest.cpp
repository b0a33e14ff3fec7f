/*
 * Plays a small synthetic day through DayFeeder into the daily statistics and compares the tables
 * written with rows worked out by hand. PlayDemoDay supplies the hits and Golden the rows expected
 * from them, so the two have to change together. The same pair then serves the tests of
 * overwriting, appending and switched-off families or child tables, which empty the Golden tables
 * before each round because the database lasts for the whole test. The last test plays a day of
 * its own, with triggers that refuse certain rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "FamilyDay.h"

namespace kovra {
namespace {

using test::DayFeeder;
using test::FamilyDbTest;
using test::From;
using test::Place;
using test::Rows;
using test::Search;

const std::string D = "http://www.demo.com/";
const char* const kGoogle = "http://www.google.com/search?q=%E4%B8%AD%E6%96%87&ie=utf-8";
const char* const kBaidu = "http://www.baidu.com/s?wd=%d6%d0%ce%c4";
// The same keyword as kBaidu with its hex digits in upper case; both count as one search keyword
// and one referring page, under the spelling seen first.
const char* const kBaiduUpper = "http://www.baidu.com/s?wd=%D6%D0%CE%C4";
const char* const kSinaX = "http://www.sina.com.cn/news/x.html";
// Another page of the site in kSinaX with its host in other letter case, so the site counts 2
// while its two pages count 1 each.
const char* const kSinaY = "http://WWW.SINA.com.cn/news/y.html";

// A small day of three visitors and one address seen only in an error hit. 1.1.1.1 comes
// twice (from Baidu with a GBK keyword, then from Sina); 2.2.2.2 from Google with a UTF-8
// keyword; 3.3.3.3 from abroad, once from Sina in other letter case and once from Baidu.
void PlayDemoDay(DayFeeder& day) {
  // Places must be set before an address's first hit, because the feeder copies them into the
  // visitor when it creates it.
  day.Locate("1.1.1.1", Place{"北京", "北京", "中国"});
  day.Locate("2.2.2.2", Place{"上海", "上海", "中国"});
  day.Locate("3.3.3.3", Place{"美国", "", "美国"});
  day.PageView("2.2.2.2", "09:15:00", D, "首页", Search(kGoogle, "http://www.google.com/", "Google", "%E4%B8%AD%E6%96%87"));
  day.PageView("2.2.2.2", "09:20:00", D + "news/a.htm", "新闻");
  day.PageView("1.1.1.1", "10:00:00", D, "首页", Search(kBaidu, "http://www.baidu.com/", "百度", "%d6%d0%ce%c4"));
  // Not a page view: it brings the 500 and 100 bytes of the Beijing row and the ninth "200" of
  // dayhttptype, but no visitor record.
  day.OtherHit("1.1.1.1", "10:00:05", D + "logo.gif", 500, 100);
  day.PageView("1.1.1.1", "10:02:30", D + "news/a.htm", "新闻");
  // Error hits leave the visitor alone, so this visit still ends at 10:02:30 and lasts 150
  // seconds. With the 60 seconds of the second visit, Beijing's VISITORTIME is 210.
  day.ErrorHit("1.1.1.1", "10:06:00", D + "missing.htm", "404", "未找到");
  // Closing the visit here makes the next page view open a second one, which gives Beijing one
  // visitor but two sessions.
  day.EndVisit("1.1.1.1");
  day.PageView("1.1.1.1", "11:30:00", D, "首页", From(kSinaX, "http://www.sina.com.cn/"));
  day.PageView("1.1.1.1", "11:31:00", D + "p.asp?id=A", "未定义网页");
  day.ErrorHit("2.2.2.2", "13:00:00", D + "cgi/run", "500", "内部错误");
  // Differs from the page at 11:31:00 in letter case alone, so daypage counts 3 views under
  // "id=A", while dayaction shows this visit's path as "id=a".
  day.PageView("3.3.3.3", "23:59:00", D + "p.asp?id=a", "未定义网页", From(kSinaY, "http://WWW.SINA.com.cn/"));
  // No place was set for this address, so the error's region, province and country all become the
  // address itself.
  day.ErrorHit("4.4.4.4", "23:59:30", D + "missing.htm", "404", "未找到");
  // The visit is still open: the new referrer counts for Baidu without adding a session. Viewing
  // the same page again adds 40 seconds but no path step, so PCOUNT stays 1.
  day.PageView("3.3.3.3", "23:59:40", D + "p.asp?id=a", "未定义网页",
               Search(kBaiduUpper, "http://www.baidu.com/", "百度", "%D6%D0%CE%C4"));
  day.EndDay();
}

struct TableRows {
  const char* table;
  const char* query;
  Rows rows;
  // Zero-based positions in the query's select list, not in the table. For dayaction it is 3,
  // FSCS, since PCOUNT is the length of the path and must not grow when a day is appended.
  std::vector<std::size_t> counters;  // columns that add up when a day is appended
};

// The day's rows of every table of these families, with the columns that count.
std::vector<TableRows> Golden() {
  // The spelling counted first, from the 11:31:00 hit, stands for all three views of this page.
  const std::string p = D + "p.asp?id=A";
  const std::string n = D + "news/a.htm";
  return {
      {"dayregion",
       "select REGION,PROVINCE,COUNTRY,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,JSBYTES from dayregion "
       "order by REGION",
       {{"上海", "上海", "中国", "1", "2", "1", "300.0", "0", "0"},
        {"北京", "北京", "中国", "1", "4", "2", "210.0", "500", "100"},
        {"美国", "", "美国", "1", "2", "1", "40.0", "0", "0"}},
       {3, 4, 5, 6, 7, 8}},
      {"dayaction", "select PATH,APATH,PCOUNT,FSCS from dayaction order by PATH",
       {{D + "->" + n, "首页->新闻", "2", "2"}, {D + "->" + p, "首页->未定义网页", "2", "1"},
        {D + "p.asp?id=a", "未定义网页", "1", "1"}},
       {3}},
      {"daylldr", "select DRWZ,PAGEVIEW from daylldr order by DRWZ",
       {{"http://www.baidu.com/", "2"}, {"http://www.google.com/", "1"}, {"http://www.sina.com.cn/", "2"}},
       {1}},
      // The page from "WWW.SINA" is written under its site's first spelling, so the pages of a
      // site add up to it.
      {"daylldrpage", "select DRYM,DRWZ,PAGEVIEW from daylldrpage order by DRYM",
       {{kSinaY, "http://www.sina.com.cn/", "1"},
        {kBaidu, "http://www.baidu.com/", "2"},
        {kGoogle, "http://www.google.com/", "1"},
        {kSinaX, "http://www.sina.com.cn/", "1"}},
       {2}},
      {"daypagefl", "select PAGE,PAGEVIEW from daypagefl order by PAGE", {{"/", "3"}, {"ASP", "3"}, {"HTM", "2"}}, {1}},
      {"daypage", "select PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME from daypage order by PAGE",
       {{D, "首页", "0", "3", "510.0"}, {n, "新闻", "0", "2", "0.0"}, {p, "未定义网页", "0", "3", "40.0"}},
       {3, 4}},
      {"daypagetime", "select PAGE,FLAG,PERIOD,PAGEVIEW from daypagetime order by PAGE,PERIOD",
       {{D, "0", "9", "1"}, {D, "0", "10", "1"}, {D, "0", "11", "1"}, {n, "0", "9", "1"}, {n, "0", "10", "1"},
        {p, "0", "11", "1"}, {p, "0", "23", "2"}},
       {3}},
      {"daypageregion", "select PAGE,FLAG,REGION,PROVINCE,COUNTRY,PAGEVIEW from daypageregion order by PAGE,REGION",
       {{D, "0", "上海", "上海", "中国", "1"}, {D, "0", "北京", "北京", "中国", "2"},
        {n, "0", "上海", "上海", "中国", "1"}, {n, "0", "北京", "北京", "中国", "1"},
        {p, "0", "北京", "北京", "中国", "1"}, {p, "0", "美国", "", "美国", "2"}},
       {5}},
      {"daysearch", "select SEARCHENGINES,SSCS from daysearch order by SEARCHENGINES", {{"Google", "1"}, {"百度", "2"}},
       {1}},
      {"daysearchdetail", "select SEARCHENGINES,SEARCHDETAIL,SSCS,DRYM from daysearchdetail order by SEARCHENGINES",
       {{"Google", "中文", "1", kGoogle}, {"百度", "中文", "2", kBaidu}},
       {2}},
      {"dayerror", "select ERRORID,ERRORDESC,PAGEVIEW from dayerror order by ERRORID",
       {{"404", "未找到", "2"}, {"500", "内部错误", "1"}},
       {2}},
      {"dayerrortime", "select ERRORID,PERIOD,PAGEVIEW from dayerrortime order by ERRORID,PERIOD",
       {{"404", "10", "1"}, {"404", "23", "1"}, {"500", "13", "1"}},
       {2}},
      {"dayerrorregion",
       "select ERRORID,REGION,PROVINCE,COUNTRY,PAGEVIEW from dayerrorregion order by ERRORID,REGION",
       {{"404", "4.4.4.4", "4.4.4.4", "4.4.4.4", "1"}, {"404", "北京", "北京", "中国", "1"},
        {"500", "上海", "上海", "中国", "1"}},
       {4}},
      {"dayhttptype", "select CODE,PAGEVIEW from dayhttptype order by CODE", {{"200", "9"}, {"404", "2"}, {"500", "1"}},
       {1}},
  };
}

// One row for each of the eight page views, in the order played. URLs and referrers keep the
// spelling of their own hit, unlike the merged tables, and "-" marks a view without a referrer.
// These rows are kept out of Golden because appending repeats them instead of raising a counter.
const Rows kVisitorRecords = {
    {"09:15:00", "2.2.2.2", D, "首页", "上海", kGoogle, "200"},
    {"09:20:00", "2.2.2.2", D + "news/a.htm", "新闻", "上海", "-", "200"},
    {"10:00:00", "1.1.1.1", D, "首页", "北京", kBaidu, "200"},
    {"10:02:30", "1.1.1.1", D + "news/a.htm", "新闻", "北京", "-", "200"},
    {"11:30:00", "1.1.1.1", D, "首页", "北京", kSinaX, "200"},
    {"11:31:00", "1.1.1.1", D + "p.asp?id=A", "未定义网页", "北京", "-", "200"},
    {"23:59:00", "3.3.3.3", D + "p.asp?id=a", "未定义网页", "美国", kSinaY, "200"},
    {"23:59:40", "3.3.3.3", D + "p.asp?id=a", "未定义网页", "美国", kBaiduUpper, "200"},
};
const char* const kVisitorRecordQuery =
    "select FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE from dayvisitorrcd where centerid=7 and riqi='2007/09/07' "
    "order by rowid";

// The rows with their counting columns doubled.
Rows Doubled(Rows rows, const std::vector<std::size_t>& counters) {
  for (auto& row : rows)
    for (std::size_t i : counters) {
      // A decimal point marks a real column: "210.0" becomes "420.0", while "500" becomes "1000".
      // Going through a whole number avoids the six decimals std::to_string gives a double, and is
      // exact here because the times are whole seconds.
      const bool real = row[i].find('.') != std::string::npos;
      row[i] = real ? std::to_string(static_cast<long long>(std::stod(row[i]) * 2)) + ".0"
                    : std::to_string(std::stoll(row[i]) * 2);
    }
  return rows;
}

TEST_F(FamilyDbTest, GoldenRowsOfTheDemonstrationDay) {
  RunDay(true, PlayDemoDay);
  for (const TableRows& t : Golden()) EXPECT_EQ(Query(t.query), t.rows) << t.table;
  EXPECT_EQ(Query(kVisitorRecordQuery), kVisitorRecords);
  EXPECT_TRUE(failed.empty());
}

// Each pair lists the same keys in the same order, so a parent without child rows fails as well as
// a wrong sum. For the p.asp page the hours give 1 + 2 = 3, its count in daypage.
TEST_F(FamilyDbTest, ChildRowsAddUpToTheirParents) {
  const std::vector<std::pair<const char*, const char*>> sums = {
      {"select PAGE, sum(PAGEVIEW) from daypagetime group by PAGE order by PAGE",
       "select PAGE, PAGEVIEW from daypage order by PAGE"},
      {"select PAGE, sum(PAGEVIEW) from daypageregion group by PAGE order by PAGE",
       "select PAGE, PAGEVIEW from daypage order by PAGE"},
      {"select ERRORID, sum(PAGEVIEW) from dayerrortime group by ERRORID order by ERRORID",
       "select ERRORID, PAGEVIEW from dayerror order by ERRORID"},
      {"select ERRORID, sum(PAGEVIEW) from dayerrorregion group by ERRORID order by ERRORID",
       "select ERRORID, PAGEVIEW from dayerror order by ERRORID"},
      {"select DRWZ, sum(PAGEVIEW) from daylldrpage group by DRWZ order by DRWZ",
       "select DRWZ, PAGEVIEW from daylldr order by DRWZ"},
      {"select SEARCHENGINES, sum(SSCS) from daysearchdetail group by SEARCHENGINES order by SEARCHENGINES",
       "select SEARCHENGINES, SSCS from daysearch order by SEARCHENGINES"},
  };
  RunDay(true, PlayDemoDay);
  for (const auto& [children, parents] : sums) EXPECT_EQ(Query(children), Query(parents)) << children;
}

TEST_F(FamilyDbTest, AppendingTheDayAgainAddsUpAndOverwritingReplaces) {
  // The first run fills empty tables; the second either adds to them, doubling the counters, or
  // replaces them, which must give the rows of a single run.
  for (bool overwriteSecond : {false, true}) {
    for (const TableRows& t : Golden()) db.Exec(std::string("delete from ") + t.table);
    RunDay(true, PlayDemoDay);
    RunDay(overwriteSecond, PlayDemoDay);
    for (const TableRows& t : Golden())
      EXPECT_EQ(Query(t.query), overwriteSecond ? t.rows : Doubled(t.rows, t.counters))
          << t.table << (overwriteSecond ? " overwritten" : " appended");
  }
}

TEST_F(FamilyDbTest, VisitorRecordsOfAnAppendedDayStandTwice) {
  RunDay(true, PlayDemoDay);
  RunDay(false, PlayDemoDay);
  Rows twice = kVisitorRecords;
  // The second run's records follow the first run's, as the query sorts by rowid.
  twice.insert(twice.end(), kVisitorRecords.begin(), kVisitorRecords.end());
  EXPECT_EQ(Query(kVisitorRecordQuery), twice);
}

TEST_F(FamilyDbTest, SwitchedOffFamilyLeavesItsStoredRowsUntouched) {
  struct Case {
    int byte;
    std::vector<const char*> tables;
    // A table taken from the switched-off family's records, and its rows then.
    const char* derived = nullptr;
    // There is no HTM row because news/a.htm ends both visits that reach it, and time is counted
    // for a page when a further page view follows.
    Rows derivedRows{};
  };
  const std::vector<Case> cases = {
      {0, {"dayregion"}},
      {2, {"daylldr", "daylldrpage"}},
      {65, {"daypagefl"}},
      // Without page counts the page types come from the records of time spent on a page.
      {8, {"daypage", "daypagetime", "daypageregion"}, "daypagefl", {{"/", "0"}, {"ASP", "0"}}},
      {6, {"daysearch", "daysearchdetail"}},
      {25, {"dayerror", "dayerrortime", "dayerrorregion"}},
      {59, {"dayhttptype"}},
  };
  for (const Case& c : cases) {
    for (const TableRows& t : Golden()) db.Exec(std::string("delete from ") + t.table);
    // A marker row for the very site and day being written. The run overwrites, so a family that
    // still touched its tables would remove or add to it.
    for (const char* table : c.tables)
      db.Exec(std::string("insert into ") + table + "(CENTERID,RIQI) values (7,'2007/09/07')");
    // Back to the defaults first, so that one switch at a time is off.
    run.needReport = NeedReport();
    run.needReport.flags[c.byte] = 0;
    log.texts.clear();
    RunDay(true, PlayDemoDay);
    for (const char* table : c.tables)
      EXPECT_EQ(Query(std::string("select count(*) from ") + table), (Rows{{"1"}})) << "byte " << c.byte << " " << table;
    for (const TableRows& t : Golden()) {
      bool off = false;
      for (const char* table : c.tables) off = off || std::string(table) == t.table;
      if (!off) {
        // The pointer is tested first because a std::string must not be built from null.
        const bool derived = c.derived && std::string(c.derived) == t.table;
        EXPECT_EQ(Query(t.query), derived ? c.derivedRows : t.rows) << "byte " << c.byte << " " << t.table;
      }
    }
  }
}

// Unlike a family switched off as a whole, a child table switched off under an active parent is
// cleared for the day, even when the run appends.
TEST_F(FamilyDbTest, SwitchedOffChildTableLosesTheDaysRowsAlsoWhenAppending) {
  struct Case {
    int byte;
    const char* child;
    const char* parent;
  };
  const std::vector<Case> cases = {
      {3, "daylldrpage", "daylldr"},         {9, "daypagetime", "daypage"}, {10, "daypageregion", "daypage"},
      {27, "dayerrortime", "dayerror"},      {28, "dayerrorregion", "dayerror"},
  };
  for (const Case& c : cases) {
    for (const TableRows& t : Golden()) db.Exec(std::string("delete from ") + t.table);
    // The stored row that must be gone after the run.
    db.Exec(std::string("insert into ") + c.child + "(CENTERID,RIQI,PAGEVIEW) values (7,'2007/09/07',5)");
    run.needReport = NeedReport();
    run.needReport.flags[c.byte] = 0;
    RunDay(false, PlayDemoDay);
    EXPECT_EQ(Query(std::string("select count(*) from ") + c.child), (Rows{{"0"}})) << c.child;
    EXPECT_NE(Query(std::string("select count(*) from ") + c.parent), (Rows{{"0"}})) << c.parent;
  }
}

// A row that the database refuses costs that row alone: the family keeps its other rows and
// its child rows, says once that it failed, and the day's other families are written. Visitor
// records that are refused are lost alone and silently.
TEST_F(FamilyDbTest, ARefusedRowCostsOnlyThatRow) {
  // In SQLite abort undoes the whole insert statement, so the rows sharing a statement with a
  // refused one are kept only if they are written again without it. The slash in the pattern ties
  // it to p17.htm itself.
  db.Exec("create trigger refuse_page before insert on daypage when new.PAGE like '%/p17.htm' "
          "begin select raise(abort, 'refused'); end;"
          "create trigger refuse_record before insert on dayvisitorrcd when new.IP = '9.9.9.9' "
          "begin select raise(abort, 'refused'); end;");
  // 40 pages seen by 1.1.1.1, and 9 of them by 9.9.9.9 in between: more rows than one
  // statement writes, so the refusals fall inside statements of several rows.
  RunDay(true, [](DayFeeder& day) {
    for (int i = 0; i < 40; ++i) {
      char time[16];
      std::snprintf(time, sizeof time, "10:%02d:00", i);
      day.PageView("1.1.1.1", time, D + "p" + std::to_string(i) + ".htm");
      // Picks i = 1, 5, ... 33, nine pages that include p17, so its refused row carries views of
      // both visitors. The day has 49 visitor records, of which nine are refused.
      if (i % 4 == 1 && i < 36) day.PageView("9.9.9.9", time, D + "p" + std::to_string(i) + ".htm");
    }
    day.EndDay();
  });
  const Rows pages = Query("select PAGE from daypage");
  EXPECT_EQ(pages.size(), 39u);
  for (const auto& row : pages) EXPECT_NE(row[0], D + "p17.htm");
  // The refused page's hours and regions stand: only its own row is missing.
  EXPECT_EQ(Query("select count(distinct PAGE) from daypagetime"), (Rows{{"40"}}));
  EXPECT_EQ(Query("select count(*) from dayvisitorrcd"), (Rows{{"40"}}));
  EXPECT_EQ(Query("select count(*) from dayvisitorrcd where IP='1.1.1.1'"), (Rows{{"40"}}));
  // The page family is the one reported, although visitor records were refused too.
  EXPECT_EQ(failed, (std::vector<std::string>{"网页分析"}));
  const auto count = [&](const std::string& text) { return std::count(log.texts.begin(), log.texts.end(), text); };
  // The failure is posted once and takes the place of the family's completion message; the region
  // family still posts its own.
  EXPECT_EQ(count("生成网页分析日报表时发生错误..."), 1);
  EXPECT_EQ(count("网页分析日报表生成完毕..."), 0);
  EXPECT_EQ(count("地区分析日报表生成完毕..."), 1);
  EXPECT_EQ(Query("select count(distinct PAGE) from daypageregion"), (Rows{{"40"}}));
}

}  // namespace
}  // namespace kovra
