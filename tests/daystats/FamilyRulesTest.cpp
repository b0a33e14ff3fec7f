/*
 * Checks how the report families count a day's hits and visitors, and how those counts merge into
 * the database tables. Tests on the Counting fixture stay in memory: hits go through the feeder or
 * straight into a count or dispatch call, and the tallies are then read from the family that holds
 * them. The database tests play a day, have it written and query the tables. RunContext is the
 * shared state, carrying the switches and the current hit, and CreateDayTallies comes before the
 * first count.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FamilyDay.h"
#include "daystats/ActionStats.h"
#include "daystats/ErrorStats.h"
#include "daystats/HttpTypeStats.h"
#include "daystats/PageStats.h"
#include "daystats/ReferStats.h"
#include "daystats/RegionStats.h"
#include "daystats/SearchStats.h"

namespace kovra {
namespace {

using test::DayFeeder;
using test::FamilyDbTest;
using test::From;
using test::Place;
using test::Rows;
using test::Search;

// A day without a database: the families count, nothing is written.
class Counting : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, run, day, feed, so day can take run
  // and feed can take both. Creating the tallies here lets a test count from its first line.
  Counting() : day(run), feed(run, day) { day.CreateDayTallies(); }
  template <class F>
  F& Family() {
    return *day.Family<F>();
  }
  RunContext run;
  DayReports day;
  DayFeeder feed;
};

TEST_F(Counting, RegionOfAVisitorWithoutHitsTakesItsOwnPageViewsVisitsAndTime) {
  struct Case {
    const char* name;
    bool hitFirst;  // a page view of the region made its record during the day
    int pageview, visitor, session;
    double seconds;
  };
  // The visitor brings 3 visits, 5 earlier page views and 2 in the last visit, and 90 earlier
  // seconds plus the 60 from 10:00:00 to 10:01:00. With no record yet, its own 5 + 2 = 7 page
  // views are taken. If a page view has already made the record, PAGEVIEW stays at that 1, since
  // adding the 7 would count views twice. Visits (3) and time (90 + 60 = 150) come from the
  // visitor in both cases.
  for (const Case& c : {Case{"no record yet", false, 7, 1, 3, 150}, Case{"counted hit by hit", true, 1, 1, 3, 150}}) {
    RunContext run;
    DayReports day(run);
    day.CreateDayTallies();
    IPHISTORY v;
    v.region = "广州";
    v.province = "广东";
    v.country = "中国";
    v.visits = 3;
    v.pages = 5;
    v.visitPages = 2;
    v.seconds = 90;
    v.visitStart = TimeOfDay("10:00:00");
    v.visitEnd = TimeOfDay("10:01:00");
    if (c.hitFirst) {
      LOGFIELDS f;
      f.hour = 10;
      run.hitContext.hit = &f;
      run.hitContext.visitor = &v;
      day.DispatchPageView(run.hitContext);
    }
    day.DispatchVisitor(v);
    const REGIONREPORT* r = day.Family<RegionFamily>()->regionTally.Find("广州");
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->PAGEVIEW, c.pageview) << c.name;
    EXPECT_EQ(r->VISITOR, c.visitor) << c.name;
    EXPECT_EQ(r->SESSION1, c.session) << c.name;
    EXPECT_EQ(r->VISITORTIME, c.seconds) << c.name;
    EXPECT_EQ(r->FSBYTES, 0u) << c.name;
    EXPECT_EQ(r->PROVINCE, "广东");
  }
}

// The lookup uses a third spelling and still finds the record, whose texts stay those of the first
// visitor while each address adds a page view and a visitor.
TEST_F(Counting, RegionsDifferingOnlyInCaseShareTheFirstRecord) {
  feed.Locate("1.1.1.1", Place{"Paris", "Ile", "France"});
  feed.Locate("2.2.2.2", Place{"PARIS", "ILE", "FRANCE"});
  feed.PageView("1.1.1.1", "10:00:00", "/a.htm");
  feed.PageView("2.2.2.2", "10:00:00", "/a.htm");
  feed.EndDay();
  auto& tally = Family<RegionFamily>().regionTally;
  ASSERT_EQ(tally.Size(), 1u);
  const REGIONREPORT& r = *tally.Find("paris");
  EXPECT_EQ(r.REGION, "Paris");
  EXPECT_EQ(r.COUNTRY, "France");
  EXPECT_EQ(r.PAGEVIEW, 2);
  EXPECT_EQ(r.VISITOR, 2);
}

TEST_F(Counting, ErrorKeysKeepCodeAndHourApart) {
  // Written together without a separator, 4041 with hour 1 and 404 with hour 11 both read "40411",
  // so a joined key would merge them. The hour has no leading zero: 01:30:00 is found under "1".
  feed.ErrorHit("1.1.1.1", "01:00:00", "/x", "4041", "状态码尚未定义:4041");
  feed.ErrorHit("1.1.1.1", "11:00:00", "/x", "404", "未找到");
  feed.ErrorHit("1.1.1.1", "01:30:00", "/x", "404", "未找到");
  auto& hours = Family<ErrorFamily>().errorTimeTally;
  ASSERT_EQ(hours.Size(), 3u);
  EXPECT_EQ(hours.Find("4041", "1")->PAGEVIEW, 1);
  EXPECT_EQ(hours.Find("404", "11")->PAGEVIEW, 1);
  EXPECT_EQ(hours.Find("404", "1")->PAGEVIEW, 1);
  // An address the IP table does not know is its own region.
  EXPECT_EQ(Family<ErrorFamily>().errorRegionTally.Find("404", "1.1.1.1")->COUNTRY, "1.1.1.1");
}

TEST_F(Counting, ErrorChildrenCountOnlyWithTheFamilyOn) {
  struct Case {
    int byte25, byte27, byte28;
    std::size_t codes, hours, regions;
  };
  // Switch 25 governs the codes and, with them, both children: the last case leaves all three
  // tallies empty although 27 and 28 are on. Switch 27 alone stops the hours, and 28 alone stops
  // the regions.
  for (const Case& c : {Case{1, 1, 1, 1, 1, 1}, Case{1, 0, 1, 1, 0, 1}, Case{1, 1, 0, 1, 1, 0}, Case{0, 1, 1, 0, 0, 0}}) {
    RunContext run;
    run.needReport.flags[25] = c.byte25;
    run.needReport.flags[27] = c.byte27;
    run.needReport.flags[28] = c.byte28;
    DayReports day(run);
    day.CreateDayTallies();
    LOGFIELDS f;
    f.httpStatus = "404";
    run.hitContext.hit = &f;
    // The sink is called as the analysis may call it, whatever the switches say.
    day.CountError(run.hitContext);
    day.CountErrorTime(run.hitContext);
    day.CountErrorRegion(run.hitContext, "北京", "北京", "中国");
    ErrorFamily& e = *day.Family<ErrorFamily>();
    EXPECT_EQ(e.errorTally.Size(), c.codes);
    EXPECT_EQ(e.errorTimeTally.Size(), c.hours);
    EXPECT_EQ(e.errorRegionTally.Size(), c.regions);
  }
}

TEST_F(Counting, TimeOnAPageGoesToThePageLeft) {
  struct Case {
    const char* name;
    const char* lastPage;
    const char* lastPageTime;
    const char* visitEnd;
    bool counted;
    double seconds;
  };
  // The time runs from lastPageTime to visitEnd, so 10:00:00 to 10:02:30 gives 150 seconds. A span
  // of zero, or an end that is no time of day, makes no record at all rather than one with 0
  // seconds.
  const std::vector<Case> cases = {
      {"two and a half minutes", "/a.htm", "10:00:00", "10:02:30", true, 150},
      {"same second", "/a.htm", "10:00:00", "10:00:00", false, 0},
      {"a page no view counted yet", "/b.htm", "10:00:00", "10:00:09", true, 9},
      {"no time of day", "/a.htm", "10:00:00", "later", false, 0},
  };
  for (const Case& c : cases) {
    RunContext run;
    DayReports day(run);
    day.CreateDayTallies();
    IPHISTORY v;
    v.lastPage = c.lastPage;
    v.lastPageFunc = "页面";
    v.lastPageTime = TimeOfDay(c.lastPageTime);
    v.visitEnd = TimeOfDay(c.visitEnd);
    day.CountPageViewTime(v);
    const PAGEDAYREPORT* r = day.Family<PageFamily>()->pageTally.Find(c.lastPage);
    EXPECT_EQ(r != nullptr, c.counted) << c.name;
    if (r) {
      EXPECT_EQ(r->VIEWTIME, c.seconds) << c.name;
      EXPECT_EQ(r->PAGEVIEW, 0) << c.name;
      EXPECT_EQ(r->PAGEFUNC, "页面") << c.name;
    }
  }
}

TEST_F(Counting, PageKeysKeepUrlAndHourApart) {
  // Joined without a separator, "/p?id=1" with 12 and "/p?id=11" with 2 would both give
  // "/p?id=112".
  feed.PageView("1.1.1.1", "12:00:00", "/p?id=1");
  feed.PageView("1.1.1.1", "02:00:00", "/p?id=11");
  const PageFamily& pages = Family<PageFamily>();
  ASSERT_EQ(pages.pageTimeTally.Size(), 2u);
  EXPECT_EQ(pages.FindPageHour("/p?id=1", 12)->PERIOD, 12);
  EXPECT_EQ(pages.FindPageHour("/p?id=11", 2)->PERIOD, 2);
}

TEST_F(Counting, OnlyOutsideReferrersCount) {
  struct Case {
    const char* name;
    test::Referrer ref;
    std::size_t sites, pages, engines;
  };
  const std::vector<Case> cases = {
      {"none", {}, 0, 0, 0},
      {"own domain", test::Referrer{"http://www.demo.com/a.htm", "http://www.demo.com/", false, "", ""}, 0, 0, 0},
      {"outside", From("http://x.com/a.htm", "http://x.com/"), 1, 1, 0},
      {"search engine", Search("http://s.com/?q=a", "http://s.com/", "S", "a"), 1, 1, 1},
  };
  for (const Case& c : cases) {
    // These locals hide the fixture's members of the same names, so each case starts from empty
    // tallies and the expected sizes are absolute.
    RunContext run;
    DayReports day(run);
    day.CreateDayTallies();
    DayFeeder feed(run, day);
    feed.PageView("1.1.1.1", "10:00:00", "/a.htm", "页面", c.ref);
    EXPECT_EQ(day.Family<ReferFamily>()->referTally.Size(), c.sites) << c.name;
    EXPECT_EQ(day.Family<ReferFamily>()->referPageTally.Size(), c.pages) << c.name;
    EXPECT_EQ(day.Family<SearchFamily>()->searchTally.Size(), c.engines) << c.name;
  }
}

TEST_F(Counting, ReferringPagesCountOnlyWithTheirSwitch) {
  // The fixture has already created the tallies, so the switch must still be looked at when the
  // view is counted. It silences the referring page alone, not the site.
  run.needReport.flags[3] = 0;
  feed.PageView("1.1.1.1", "10:00:00", "/a.htm", "页面", From("http://x.com/a.htm", "http://x.com/"));
  EXPECT_EQ(Family<ReferFamily>().referTally.Size(), 1u);
  EXPECT_TRUE(Family<ReferFamily>().referPageTally.Empty());
}

TEST_F(Counting, KeywordsOfAnEngineGroupWithoutRegardToCaseAndKeepTheFirstReferrer) {
  const char* engine = "百度";
  feed.PageView("1.1.1.1", "10:00:00", "/a", "页面", Search("http://b.com/?wd=Kovra", "http://b.com/", engine, "Kovra"));
  feed.PageView("1.1.1.1", "10:00:01", "/a", "页面", Search("http://b.com/?wd=KOVRA", "http://b.com/", engine, "KOVRA"));
  feed.PageView("1.1.1.1", "10:00:02", "/a", "页面", Search("http://b.com/?wd=", "http://b.com/", engine, ""));
  // Engine and keyword stay two parts: "ab"+"c" is not "a"+"bc".
  feed.PageView("1.1.1.1", "10:00:03", "/a", "页面", Search("http://ab.com/?q=c", "http://ab.com/", "ab", "c"));
  feed.PageView("1.1.1.1", "10:00:04", "/a", "页面", Search("http://a.com/?q=bc", "http://a.com/", "a", "bc"));
  auto& keywords = Family<SearchFamily>().searchDetailTally;
  // Five views make four records: "Kovra" and "KOVRA" fall together, the empty keyword has its
  // own, and the last two pairs stay apart.
  ASSERT_EQ(keywords.Size(), 4u);
  const SEARCHDETAILREPORT& kovra = *keywords.Find(engine, "kovra");
  EXPECT_EQ(kovra.SSCS, 2);
  EXPECT_EQ(kovra.DRYM, "http://b.com/?wd=Kovra");
  EXPECT_EQ(keywords.Find(engine, "")->SSCS, 1);  // an empty keyword still counts
  EXPECT_EQ(keywords.Find("ab", "c")->SSCS, 1);
  EXPECT_EQ(keywords.Find("a", "bc")->SSCS, 1);
  EXPECT_EQ(Family<SearchFamily>().searchTally.Find(engine)->SSCS, 3);
}

TEST_F(Counting, StatusCodesAboveZeroCount) {
  // Texts that give no number above zero leave no record. Nothing limits the code to the known
  // HTTP statuses, so 999 counts like the others.
  for (const char* status : {"200", "200", "304", "0", "-", "", "abc", "999"}) day.CountHttpType(status);
  std::map<std::string, int> got;
  for (auto& [key, r] : Family<HttpTypeFamily>().httpTypeTally) got[r.CODE] = r.PAGEVIEW;
  EXPECT_EQ(got, (std::map<std::string, int>{{"200", 2}, {"304", 1}, {"999", 1}}));
}

TEST_F(Counting, StatusTextsOfOneNumberCountApartAndAFreedTallyStartsAgain) {
  // The key is the text as given, not its number. The repeats come with other texts in between, so
  // a call must find its own record again, not that of the call before.
  for (const char* status : {"200", " 200", "0200", "200", " 200", "404"}) day.CountHttpType(status);
  auto counts = [&] {
    std::map<std::string, int> got;
    for (auto& [key, r] : Family<HttpTypeFamily>().httpTypeTally) got[r.CODE] = r.PAGEVIEW;
    return got;
  };
  EXPECT_EQ(counts(), (std::map<std::string, int>{{"200", 2}, {" 200", 2}, {"0200", 1}, {"404", 1}}));
  Family<HttpTypeFamily>().FreeHttpTypeTally();
  day.CountHttpType("200");
  day.CountHttpType("0200");
  EXPECT_EQ(counts(), (std::map<std::string, int>{{"200", 1}, {"0200", 1}}));
}

// A status repeated right across the freeing of the tally counts in the fresh tally only.
TEST_F(Counting, AStatusRepeatedAcrossAFreedTallyCountsAfresh) {
  auto counts = [&] {
    std::map<std::string, int> got;
    for (auto& [key, r] : Family<HttpTypeFamily>().httpTypeTally) got[r.CODE] = r.PAGEVIEW;
    return got;
  };
  for (const char* status : {"200", "200", "0", "200"}) day.CountHttpType(status);
  EXPECT_EQ(counts(), (std::map<std::string, int>{{"200", 3}}));
  Family<HttpTypeFamily>().FreeHttpTypeTally();
  // The first status after the freeing equals the last one before it, so anything remembered about
  // the old record must go with the tally, or the new one would show fewer than 3.
  for (const char* status : {"200", "200", "304", "200"}) day.CountHttpType(status);
  EXPECT_EQ(counts(), (std::map<std::string, int>{{"200", 3}, {"304", 1}}));
}

TEST_F(Counting, StatusCodesCountNothingWithTheSwitchOff) {
  run.needReport.flags[59] = 0;
  day.CountHttpType("200");
  EXPECT_TRUE(Family<HttpTypeFamily>().httpTypeTally.Empty());
}

TEST_F(Counting, VisitPathsByTheirSteps) {
  struct Case {
    std::vector<const char*> pages;
    const char* path;
    const char* names;
    int steps;
  };
  // Only a page repeated directly after itself is folded into one step, so A, B, B, C has 3 steps.
  // Coming back later is a new step, and A, B, A keeps 3 as well.
  const std::vector<Case> cases = {
      {{"A", "B", "B", "C"}, "A->B->C", "fA->fB->fC", 3},
      {{"A", "B", "A"}, "A->B->A", "fA->fB->fA", 3},
      {{"A"}, "A", "fA", 1},
  };
  for (const Case& c : cases) {
    RunContext run;
    DayReports day(run);
    day.CreateDayTallies();
    DayFeeder feed(run, day);
    int second = 0;
    // One digit is appended to "10:00:0", so a case can list at most ten pages before the time
    // stops being valid.
    for (const char* page : c.pages)
      feed.PageView("1.1.1.1", "10:00:0" + std::to_string(second++), page, std::string("f") + page);
    feed.EndDay();
    const ActionFamily& paths = *day.Family<ActionFamily>();
    ASSERT_EQ(paths.PathCount(), 1u) << c.path;
    const CASDAYREPORT* r = paths.FindPath(c.path);
    ASSERT_NE(r, nullptr) << c.path;
    EXPECT_EQ(paths.Joined(r->PATH), c.path);
    EXPECT_EQ(paths.Joined(r->APATH), c.names);
    EXPECT_EQ(r->PCOUNT, c.steps);
    EXPECT_EQ(r->FSCS, 1);
  }
}

TEST_F(Counting, PathsDifferingOnlyInCaseAreOneAndAVisitWithoutPageViewsNone) {
  // The third address has just a stylesheet hit, which must give no path at all rather than an
  // empty one.
  feed.PageView("1.1.1.1", "10:00:00", "/A.htm");
  feed.PageView("2.2.2.2", "10:00:00", "/a.HTM");
  feed.OtherHit("3.3.3.3", "10:00:00", "/x.css");
  feed.EndDay();
  const ActionFamily& paths = Family<ActionFamily>();
  ASSERT_EQ(paths.PathCount(), 1u);
  EXPECT_EQ(paths.Joined(paths.FindPath("/a.htm")->PATH), "/A.htm");
  EXPECT_EQ(paths.FindPath("/a.htm")->FSCS, 2);
}

// Stored rows merged when appending: texts of the day's own records stay, counters add.
TEST_F(FamilyDbTest, AppendMergesStoredRowsIntoTheDaysRecords) {
  // The rows are chosen to strain the merge: the region has blanks around it and is read back
  // without them, the page and path differ from the day's in case, and one page row has FLAG 1.
  db.Exec(
      "insert into dayregion(CENTERID,RIQI,REGION,PROVINCE,COUNTRY,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,"
      "JSBYTES) values (7,'2007/09/07',' 广州 ','广东','中国',2,3,4,5.5,6,7);"
      "insert into dayerror(CENTERID,RIQI,ERRORID,ERRORDESC,PAGEVIEW) values (7,'2007/09/07','404','旧描述',5);"
      "insert into dayhttptype(CENTERID,RIQI,CODE,PAGEVIEW) values (7,'2007/09/07','301',4);"
      "insert into daypage(CENTERID,RIQI,PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME) values "
      "(7,'2007/09/07','/A.htm','旧',0,5,1.5), (7,'2007/09/07','/old.htm','旧',1,9,0);"
      "insert into daypagefl(CENTERID,RIQI,PAGE,PAGEVIEW) values (7,'2007/09/07','HTM',4);"
      "insert into dayaction(CENTERID,RIQI,PATH,APATH,PCOUNT,FSCS) values (7,'2007/09/07','/A.HTM','旧',1,3);");
  RunDay(false, [](DayFeeder& day) {
    day.PageView("1.1.1.1", "10:00:00", "/a.htm", "新");
    day.ErrorHit("1.1.1.1", "10:00:01", "/x", "404", "未找到");
    day.EndDay();
  });
  struct Case {
    const char* query;
    Rows rows;
  };
  // Counters are sums: error 404 has 1 + 5 = 6, the page 1 + 5 = 6, the type HTM 1 + 4 = 5 and the
  // path 1 + 3 = 4. Spelling and texts come from the day, so "/A.htm" gives way to "/a.htm".
  // Status 301 was only stored and keeps its 4.
  const std::vector<Case> cases = {
      // A region that only the stored rows know is written back as it was.
      {"select REGION,PROVINCE,COUNTRY,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,JSBYTES from dayregion "
       "order by REGION",
       {{"北京", "北京", "中国", "1", "1", "1", "0.0", "0", "0"}, {"广州", "广东", "中国", "2", "3", "4", "5.5", "6", "7"}}},
      {"select ERRORID,ERRORDESC,PAGEVIEW from dayerror", {{"404", "未找到", "6"}}},
      {"select CODE,PAGEVIEW from dayhttptype order by CODE", {{"200", "1"}, {"301", "4"}, {"404", "1"}}},
      // Rows of another flag are never merged, but go with the day.
      {"select PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME from daypage", {{"/a.htm", "新", "0", "6", "1.5"}}},
      {"select PAGE,PAGEVIEW from daypagefl", {{"HTM", "5"}}},
      {"select PATH,APATH,PCOUNT,FSCS from dayaction", {{"/a.htm", "新", "1", "4"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Query(c.query), c.rows) << c.query;
}

// The page types are taken from the page family's records of the day. With the page family
// off only the records of the time spent on a page are there, each without page views: their
// types are written with 0. The page family's switch decides the daypage rows only.
TEST_F(FamilyDbTest, PageTypesComeFromTheDaysPageRecords) {
  struct Case {
    const char* name;
    bool pages;
    Rows types;
    std::size_t pageRows;
  };
  // With the family on, "/a.htm", "/B.HTM" and "/b.htm" make 3 views of type HTM, while daypage
  // has 3 rows because the last two are one page and "/" is the third. With it off, the 10 seconds
  // spent on each of the first two pages leave records, hence HTM with 0. "/" ends its visit
  // without any time, so its type is missing.
  const std::vector<Case> cases = {
      {"page family on", true, {{"/", "1"}, {"HTM", "3"}}, 3},
      {"page family off", false, {{"HTM", "0"}}, 0},
  };
  for (const Case& c : cases) {
    db.Exec("delete from daypage; delete from daypagefl;");
    run.needReport.flags[8] = c.pages ? 1 : 0;
    RunDay(true, [](DayFeeder& day) {
      day.PageView("1.1.1.1", "10:00:00", "/a.htm");
      day.PageView("1.1.1.1", "10:00:10", "/B.HTM");
      day.PageView("1.1.1.1", "10:00:20", "/");
      day.PageView("2.2.2.2", "10:00:20", "/b.htm");
      day.EndDay();
    });
    EXPECT_EQ(Query("select PAGE,PAGEVIEW from daypagefl order by PAGE"), c.types) << c.name;
    EXPECT_EQ(Query("select * from daypage").size(), c.pageRows) << c.name;
  }
}

// Appending: the types of the day's own page views are added to the stored type rows, which
// the stored page rows do not feed again.
TEST_F(FamilyDbTest, PageTypesAppendedCountNoPageViewTwice) {
  // The stored 5 plus the day's two views make 7; if the stored page row fed its type again, the
  // result would be 12. The query with v=1.5 must be cut off before the type is taken, since its
  // last dot would otherwise give the type 5.
  db.Exec(
      "insert into daypage(CENTERID,RIQI,PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME) values (7,'2007/09/07','/old.asp','旧',0,5,0);"
      "insert into daypagefl(CENTERID,RIQI,PAGE,PAGEVIEW) values (7,'2007/09/07','ASP',5);");
  RunDay(false, [](DayFeeder& day) {
    day.PageView("1.1.1.1", "10:00:00", "/new.asp");
    day.PageView("1.1.1.1", "10:00:10", "/old.asp?v=1.5");
    day.EndDay();
  });
  EXPECT_EQ(Query("select PAGE,PAGEVIEW from daypagefl"), (Rows{{"ASP", "7"}}));
}

TEST_F(FamilyDbTest, VisitorRecordsGoWithTheDaysTransaction) {
  // The pass without commit goes first, so rows that survived it would show up in the second
  // pass's count or in the final list.
  for (bool commit : {false, true}) {
    DayReports day(run);
    day.CreateDayTallies();
    DayFeeder feed(run, day);
    Transaction tx(db);
    // The quote in the referrer must reach the table unchanged, which a statement built from raw
    // text would not manage.
    feed.PageView("1.1.1.1", "10:00:00", "/a.htm", "页面", From("http://x.com/it's", "http://x.com/"));
    feed.OtherHit("1.1.1.1", "10:00:01", "/a.css");
    feed.PageView("1.1.1.1", "10:00:02", "/b.htm");
    // Kept while the day is counted, written with the day.
    EXPECT_EQ(db.ScalarInt("select count(*) from dayvisitorrcd", -1), 0);
    day.GenerateDayReports();
    if (commit) tx.Commit();
  }
  EXPECT_EQ(Query("select FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE from dayvisitorrcd order by rowid"),
            (Rows{{"10:00:00", "1.1.1.1", "/a.htm", "页面", "北京", "http://x.com/it's", "200"},
                  {"10:00:02", "1.1.1.1", "/b.htm", "页面", "北京", "-", "200"}}));
}

// The visitor records go ahead of the families on the day's line. A record the database
// refuses costs that record; a failure that ends the day's transaction leaves nothing of the
// day standing, not even the families that come after it.
TEST_F(FamilyDbTest, AVisitorRecordFailureCostsTheRecordOrTheWholeDay) {
  struct Case {
    const char* name;
    const char* raise;  // for the record of /b.htm
    bool dayEnds;
    Rows records;
  };
  // In SQLite, raise(abort) undoes the failing statement and leaves the transaction open, so the
  // other two records are kept. raise(rollback) ends the whole transaction, and /a.htm goes with
  // it although it was inserted before the failure.
  for (const Case& c : {Case{"refused", "abort", false, {{"/a.htm"}, {"/c.htm"}}},
                        Case{"transaction ended", "rollback", true, {}}}) {
    SCOPED_TRACE(c.name);
    db.Exec("delete from dayvisitorrcd; delete from daytotal; delete from daypage; drop trigger if exists t");
    db.Exec(std::string("create trigger t before insert on dayvisitorrcd when new.PAGE='/b.htm' begin select raise(") +
            c.raise + ", 'no'); end");
    run.overwriteMode = true;
    DayReports day(run);
    day.CreateDayTallies();
    DayFeeder feed(run, day);
    Transaction tx(db);
    feed.PageView("1.1.1.1", "10:00:00", "/a.htm");
    feed.PageView("1.1.1.1", "10:00:02", "/b.htm");
    feed.PageView("1.1.1.1", "10:00:04", "/c.htm");
    if (c.dayEnds) {
      // The exception has to leave the report run: with the transaction gone, statements of the
      // later families would each commit on their own and leave a partial day.
      EXPECT_THROW(day.GenerateDayReports(), DbError);
      EXPECT_FALSE(db.InTransaction());
    } else {
      day.GenerateDayReports();
      tx.Commit();
    }
    EXPECT_EQ(Query("select PAGE from dayvisitorrcd order by rowid"), c.records);
    EXPECT_EQ(db.ScalarInt("select count(*) from daytotal", -1), c.dayEnds ? 0 : 1);
    EXPECT_EQ(db.ScalarInt("select count(*) from daypage", -1), c.dayEnds ? 0 : 3);
  }
}

}  // namespace
}  // namespace kovra
