/*
 * Feeds single hits through the fixture and checks how they become visits: when one opens,
 * continues or gives way to the next, which page gets the seconds viewed, and what is handed on at
 * the day's end. The order of the hits matters, since the gap to the visitor's hit before decides
 * whether a visit goes on. Results are read from the visitor's record, the totals in ctx and what
 * stats collected.
 */
#include <gtest/gtest.h>

#include "HitTestFixture.h"

using namespace kovra;
using namespace kovra::test;

namespace {

TEST(VisitTime, TimeOfDayTexts) {
  struct Case {
    const char* text;
    bool ok;
    int ms;
  };
  // The hour may have one digit or a leading blank and the seconds may be missing, but each field
  // must be in range and nothing may follow. 9:05:01 is 9 * 3600 + 5 * 60 + 1 = 32701 seconds,
  // kept as 32701000 ms. The slash in 12:34:5/ is the character just below 0, so it catches a
  // digit check with a loose lower bound.
  const Case cases[] = {{"00:00:00", true, 0},        {"10:30:01", true, 37801000}, {"23:59:59", true, 86399000},
                        {"9:05:01", true, 32701000},  {"10:30", true, 37800000},    {"24:00:00", false, 0},
                        {"10:60:00", false, 0},       {"xx", false, 0},             {"", false, 0},
                        {"10:00:00.123", false, 0},   {"10:00:0a", false, 0},      {" 9:05:01", true, 32701000},
                        {"10:5x:00", false, 0},       {"99:00:00", false, 0},      {"12:34:5/", false, 0}};
  for (const auto& c : cases) {
    // Starts at a value no row expects, so a parse that reports success without storing a time
    // fails the comparison.
    int ms = -1;
    EXPECT_EQ(ParseTimeOfDay(c.text, ms), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
    }
    // As a visit keeps it: an empty text is no time yet, any other failure a bad one.
    EXPECT_EQ(TimeOfDay(c.text), c.ok ? c.ms : *c.text ? kBadTimeOfDay : kNoTimeOfDay) << c.text;
  }
  EXPECT_EQ(WholeSecondsBetween(TimeOfDay("10:00:00"), TimeOfDay("10:01:35")), 95);
  EXPECT_EQ(WholeSecondsBetween(TimeOfDay("10:01:35"), TimeOfDay("10:00:00")), 95);  // by distance
  EXPECT_EQ(WholeSecondsBetween(TimeOfDay("10:00:00"), TimeOfDay("10:00:00")), 0);
  // Both markers, the bad time and the missing one, throw here instead of being subtracted as if
  // they were times.
  EXPECT_THROW(WholeSecondsBetween(TimeOfDay("10:00:00"), TimeOfDay("bad")), std::invalid_argument);
  EXPECT_THROW(WholeSecondsBetween(kNoTimeOfDay, TimeOfDay("10:00:00")), std::invalid_argument);
}

TEST_F(HitTest, ThirtyMinuteGap) {
  struct Case {
    const char* first;
    const char* second;
    int visits;
  };
  const Case cases[] = {
      {"10:00:00", "10:30:00", 1},  // exactly 30 minutes continues
      {"10:00:00", "10:30:01", 2},
      {"10:00:00", "09:20:00", 2},  // earlier later in the log: 40 minutes away
      {"10:00:00", "09:30:00", 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + c.second);
    // A new address for each row keeps the visitor of the row before out of the count.
    std::string ip = "2.2.2." + std::to_string(++n);
    stats.visits.clear();
    Hit(ip, c.first, "/a.htm");
    Hit(ip, c.second, "/b.htm");
    IPHISTORY* v = Visitor(ip);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->visits, c.visits);
    EXPECT_EQ(stats.visits.size(), static_cast<std::size_t>(c.visits - 1));  // the old visit went out
    EXPECT_EQ(v->lastHitTime, TimeOfDay(c.second));
  }
}

TEST_F(HitTest, VisitOfNonPageHitsOnly) {
  Hit("3.3.3.3", "10:00:00", "/a.gif");
  Hit("3.3.3.3", "10:05:00", "/b.css");
  IPHISTORY* v = Visitor("3.3.3.3");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->pageState, -1);
  EXPECT_EQ(v->visitPages, 0);
  EXPECT_TRUE(v->pathList.empty());
  EXPECT_EQ(v->columnIds, "");
  EXPECT_EQ(v->visitStart, TimeOfDay("10:00:00"));
  // The hit at 10:05 is no page view, so the visit's end stays where the first hit put it.
  EXPECT_EQ(v->visitEnd, TimeOfDay("10:00:00"));
  EXPECT_EQ(v->lastHour, 10);
}

TEST_F(HitTest, VisitStartMovesToFirstPageView) {
  Hit("3.3.3.3", "09:58:00", "/a.gif", "200", "", "-", "First");
  Hit("3.3.3.3", "10:05:00", "/b.gif", "200", "", "-", "Second");
  Hit("3.3.3.3", "10:07:00", "/news/a.htm", "200", "", "-", "Third");
  IPHISTORY* v = Visitor("3.3.3.3");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->visitStart, TimeOfDay("10:07:00"));
  EXPECT_EQ(v->visitEnd, TimeOfDay("10:07:00"));
  // The page view moves the start of the visit, but the first hour and the user agent stay those
  // of the 09:58 hit that opened the record.
  EXPECT_EQ(v->firstHour, 9);
  EXPECT_EQ(v->lastHour, 10);
  EXPECT_EQ(v->userAgent, "First");
  EXPECT_EQ(v->pageState, 0);
  EXPECT_EQ(v->pathSteps, 1);
  EXPECT_EQ(v->visitPages, 1);
  EXPECT_EQ(v->columnIds, "3");
  EXPECT_EQ(v->lastPage, "http://www.kovra.test/news/a.htm");
  EXPECT_TRUE(stats.pageTimes.empty());  // the non-page hits credit no page time
}

TEST_F(HitTest, ReloadAddsNoPathStep) {
  Hit("4.4.4.4", "10:00:00", "/a.htm");
  Hit("4.4.4.4", "10:00:10", "/a.htm");
  Hit("4.4.4.4", "10:00:20", "/b.htm");
  IPHISTORY* v = Visitor("4.4.4.4");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->pathList.size(), 2u);
  EXPECT_EQ(v->pathList[0].url, "http://www.kovra.test/a.htm");
  EXPECT_EQ(v->pathList[1].url, "http://www.kovra.test/b.htm");
  EXPECT_EQ(v->pathList[1].name, "未定义网页");
  EXPECT_EQ(v->pathSteps, 2);
  EXPECT_EQ(v->visitPages, 3);
}

TEST_F(HitTest, TimeCreditedOnMovingToTheNextPage) {
  Hit("5.5.5.5", "10:00:00", "/news/top/a.htm");  // channel 4
  Hit("5.5.5.5", "10:01:35", "/b.htm");           // 95 s on the first page
  Hit("5.5.5.5", "10:01:35", "/c.htm");           // within the same second: nothing
  Hit("5.5.5.5", "10:01:40", "/d.gif");           // no page view: no credit
  // Moving from one page to another leaves a record, even after 0 seconds: a to b with 95, b to c
  // with 0. Page c has none because no page view follows it.
  ASSERT_EQ(stats.pageTimes.size(), 2u);
  EXPECT_EQ(stats.pageTimes[0].lastPage, "http://www.kovra.test/news/top/a.htm");
  EXPECT_EQ(stats.pageTimes[0].lastPageTime, TimeOfDay("10:00:00"));
  EXPECT_EQ(stats.pageTimes[0].visitEnd, TimeOfDay("10:01:35"));
  EXPECT_EQ(stats.pageTimes[1].lastPage, "http://www.kovra.test/b.htm");
  // channel 4 and its ancestors 3 and 2 get the 95 seconds
  EXPECT_DOUBLE_EQ(Column("4").VIEWTIMES, 95);
  EXPECT_DOUBLE_EQ(Column("3").VIEWTIMES, 95);
  EXPECT_DOUBLE_EQ(Column("2").VIEWTIMES, 95);
  EXPECT_DOUBLE_EQ(Column("6").VIEWTIMES, 0);
  EXPECT_DOUBLE_EQ(Column("-7").VIEWTIMES, 0);  // b.htm -> c.htm in the same second
  IPHISTORY* v = Visitor("5.5.5.5");
  EXPECT_EQ(v->visitEnd, TimeOfDay("10:01:35"));  // the non-page hit does not move the visit's end
  EXPECT_EQ(v->lastHitTime, TimeOfDay("10:01:40"));
}

TEST_F(HitTest, HomeEntryOfAVisit) {
  // first page view is the home page: counted as entering at home
  Hit("6.6.6.1", "10:00:00", "/");
  Hit("6.6.6.1", "10:00:05", "/a.htm");
  EXPECT_EQ(Visitor("6.6.6.1")->homeEntry, 1);
  EXPECT_EQ(ctx.dayTotal.ENTERHOMEVISITOR, 1);
  // home page as the third hit: home flag, no entry
  Hit("6.6.6.2", "10:00:00", "/a.htm");
  Hit("6.6.6.2", "10:00:05", "/b.htm");
  Hit("6.6.6.2", "10:00:09", "/");
  EXPECT_EQ(Visitor("6.6.6.2")->homeEntry, 1);
  EXPECT_EQ(ctx.dayTotal.ENTERHOMEVISITOR, 1);
  // a visit opened by non-page hits whose first page view is the home page
  Hit("6.6.6.3", "10:00:00", "/a.gif");
  Hit("6.6.6.3", "10:00:05", "/");
  EXPECT_EQ(ctx.dayTotal.ENTERHOMEVISITOR, 2);
}

TEST_F(HitTest, VisitorTotalsAcrossVisits) {
  Hit("7.7.7.7", "08:00:00", "/a.htm");
  Hit("7.7.7.7", "08:02:00", "/b.htm");  // visit 1: 2 pages, 120 s
  Hit("7.7.7.7", "09:00:00", "/a.htm");
  Hit("7.7.7.7", "09:00:30", "/c.htm");
  Hit("7.7.7.7", "09:00:45", "/d.htm");  // visit 2: 3 pages, 45 s
  IPHISTORY* v = Visitor("7.7.7.7");
  ASSERT_NE(v, nullptr);
  // pages and seconds hold the finished visit only: the 58 minutes from 08:02 to 09:00 closed it
  // with 2 pages and 120 seconds. The second visit is still open, its 3 pages in visitPages, yet
  // visits already counts it.
  EXPECT_EQ(v->pages, 2);
  EXPECT_EQ(v->visitPages, 3);
  EXPECT_EQ(v->visits, 2);
  EXPECT_DOUBLE_EQ(v->seconds, 120);
  ASSERT_EQ(stats.visits.size(), 1u);
  EXPECT_EQ(stats.visits[0].visitPages, 2);
  EXPECT_EQ(stats.visits[0].path.size(), 2u);
  EXPECT_EQ(stats.visits[0].visitStart, TimeOfDay("08:00:00"));
  EXPECT_EQ(stats.visits[0].visitEnd, TimeOfDay("08:02:00"));
}

TEST_F(HitTest, ChannelIdsOfAVisitAreWholeItems) {
  struct Case {
    std::vector<const char*> columns;
    const char* columnIds;
  };
  // Each row lists the columns of successive hits. An id is added only if no whole item equals it,
  // so 12 is not taken as present because 112 contains it. One hit may bring several ids: 3,7 then
  // 7 then 1 gives 3,7,1. A blank after the comma is dropped, and ids keep the order of their
  // first arrival.
  const Case cases[] = {
      {{"112", "12"}, "112,12"},
      {{"12", "112"}, "12,112"},
      {{"3", "3"}, "3"},
      {{"3,7", "7", "1"}, "3,7,1"},
      {{"3, 7", "7,3"}, "3,7"},
      {{"3", "7", "7", "3", "1", "1"}, "3,7,1"},
      {{"3,7", "3,7", "1", "3,7"}, "3,7,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columnIds);
    IPHISTORY v;
    v.ip = "8.8.8.8";
    hit.Clear();
    hit.clientIp = "8.8.8.8";
    hit.time = "10:00:00";
    hit.hour = 10;
    hit.uriStem = "http://www.kovra.test/a.htm";
    // StartVisit and ContinueVisit are called directly below, so the context of the hit is filled
    // by hand. It holds a pointer to the fixture's hit, not a copy.
    ctx.hitContext.hit = &hit;
    ctx.hitContext.time = TimeOfDay(hit.time);
    ctx.pageViewHit = true;
    ctx.homePageHit = false;
    ctx.hitContext.pageFunc = "未定义网页";
    bool first = true;
    for (const char* col : c.columns) {
      ctx.hitContext.columnId = col;
      if (first)
        StartVisit(ctx, v);
      else
        ContinueVisit(ctx, v);
      first = false;
    }
    EXPECT_EQ(v.columnIds, c.columnIds);
  }
}

TEST_F(HitTest, MalformedTimeAbandonsTheHit) {
  Hit("9.9.9.9", "10:00:00", "/a.htm");
  Hit("9.9.9.9", "ab:cd:ef", "/b.htm");
  IPHISTORY* v = Visitor("9.9.9.9");
  // The hit with the unreadable time leaves the record alone: page count, last time and last page
  // are still those of the first hit.
  EXPECT_EQ(v->visitPages, 1);
  EXPECT_EQ(v->lastHitTime, TimeOfDay("10:00:00"));
  EXPECT_EQ(v->lastPage, "http://www.kovra.test/a.htm");
  EXPECT_EQ(stats.Calls("PageView").size(), 1u);
  EXPECT_FALSE(ctx.fatalError);
}

TEST_F(HitTest, MalformedFirstTimeAbandonsTheVisitorsLaterHits) {
  Hit("9.9.9.8", "ab:cd:ef", "/a.htm");
  IPHISTORY* v = Visitor("9.9.9.8");
  ASSERT_NE(v, nullptr);
  // The first hit of a visitor is taken in, page view included, even when its time is bad, and the
  // bad time is kept as the last one.
  EXPECT_EQ(v->lastHitTime, kBadTimeOfDay);
  EXPECT_EQ(v->visitPages, 1);
  Hit("9.9.9.8", "10:00:00", "/b.htm");
  Hit("9.9.9.8", "11:00:00", "/c.htm");
  // Both later hits are dropped although their own times are valid, because the gap would have to
  // be measured from the bad time, which they do not replace. v was fetched before them, so
  // reading it here relies on the record staying in place.
  EXPECT_EQ(v->visits, 1);
  EXPECT_EQ(v->visitPages, 1);
  EXPECT_EQ(v->lastPage, "http://www.kovra.test/a.htm");
  EXPECT_EQ(v->lastHitTime, kBadTimeOfDay);
  EXPECT_EQ(stats.Calls("PageView").size(), 1u);
  EXPECT_FALSE(ctx.fatalError);
}

TEST_F(HitTest, DayEndInAddressOrder) {
  Hit("10.0.0.2", "10:00:00", "/a.htm");
  Hit("10.0.0.10", "10:00:00", "/a.gif");
  Hit("10.0.0.1", "10:00:00", "/a.htm");
  // Drops the calls made by the hits themselves, so the list below holds those of the day's end
  // alone.
  stats.calls.clear();
  EndDayVisitors(ctx);
  const std::vector<std::string> expected = {
      "VisitEnd 10.0.0.1",  "Visitor 10.0.0.1",  "IpVisitor 10.0.0.1",  "VisitEnd 10.0.0.10", "Visitor 10.0.0.10",
      "IpVisitor 10.0.0.10", "VisitEnd 10.0.0.2", "Visitor 10.0.0.2",   "IpVisitor 10.0.0.2"};
  EXPECT_EQ(stats.calls, expected);
  EXPECT_EQ(ctx.dayTotal.VISITOR, 3);
  EXPECT_TRUE(ctx.visitors.Empty());
}

}  // namespace
