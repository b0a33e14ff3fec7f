#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "HitTestFixture.h"

using namespace kovra;
using namespace kovra::test;

namespace {

// Channels of the fixture: 1 首页; 2 新闻 > 3 国内 > 4 要闻; 2 > 6 国际; -9 the whole site.
TEST_F(HitTest, ChannelsLoadedWithTheirChains) {
  EXPECT_EQ(ctx.homeColumnId, "1");
  ASSERT_EQ(ctx.columnTally.Size(), 6u);
  struct Case {
    const char* id;
    const char* name;
    int depth;
    std::vector<std::string> ancestors;
  };
  const Case cases[] = {
      {"1", "首页", 0, {}},          {"2", "新闻", 0, {}},         {"3", "国内", 1, {"2"}},
      {"4", "要闻", 2, {"3", "2"}},  {"6", "国际", 1, {"2"}},      {"-9", "未知", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ColumnRcd& r = Column(c.id);
    EXPECT_EQ(r.NAME, c.name);
    EXPECT_EQ(r.DEEPTH, c.depth);
    EXPECT_EQ(r.COLUMNID, c.id);
    std::vector<std::string> chain;
    for (const ColumnRcd* up : r.ancestors) chain.push_back(up->COLUMNID);
    EXPECT_EQ(chain, c.ancestors);
  }
  EXPECT_EQ(FindColumn(ctx, "-9"), nullptr);  // not a channel number
  ASSERT_NE(FindColumn(ctx, "4"), nullptr);
  EXPECT_EQ(FindColumn(ctx, "4")->NAME, "要闻");
  std::vector<std::string> order;
  for (const ColumnRcd* r : ctx.columnTally.InListOrder()) order.push_back(r->COLUMNID);
  EXPECT_EQ(order, (std::vector<std::string>{"-9", "1", "2", "3", "4", "6"}));
}

TEST_F(HitTest, PageViewCountsUpTheAncestorChain) {
  Hit("1.1.1.1", "13:10:00", "/news/top/a.htm");  // channel 4
  struct Row {
    const char* id;
    int pageView;
    bool hourRecord;
  };
  const Row rows[] = {{"4", 1, true}, {"3", 1, true}, {"2", 1, true}, {"6", 0, false}, {"1", 0, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    ColumnRcd& c = Column(r.id);
    EXPECT_EQ(c.PAGEVIEW, r.pageView);
    const ColumnTimeRcd* t = c.timeRcds.Find("13");
    EXPECT_EQ(t != nullptr, r.hourRecord);
    if (t) {
      EXPECT_EQ(t->PERIOD, 13);
      EXPECT_EQ(t->PAGEVIEW, 1);
      EXPECT_EQ(t->VISITOR, 0);
      EXPECT_NE(c.regionRcds.Find("1.1.1.1"), nullptr);
      const ColumnPageRcd* p = c.pageRcds.Find("http://www.kovra.test/news/top/a.htm");
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->PAGEFUNC, "要闻页");
      EXPECT_EQ(p->PAGEVIEW, 1);
    }
  }
}

// Hits of many channels taking turns, forwards and backwards: each page view counts once in
// its channel and in each channel above it.
TEST_F(HitTest, HitsTakingTurnsAmongManyChannels) {
  const std::vector<std::string> stems{"/", "/about.htm", "/news/x.htm", "/news/top/y.htm", "/intl/z.htm",
                                       "/pic.gif", "/a.htm"};
  int second = 0;
  auto hitAll = [&](auto begin, auto end) {
    for (auto it = begin; it != end; ++it) {
      const std::string time = "10:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second);
      Hit("1.1.1.1", time, *it);
      ++second;
    }
  };
  for (int round = 0; round < 3; ++round) {
    hitAll(stems.begin(), stems.end());
    hitAll(stems.rbegin(), stems.rend());
  }
  const std::map<std::string, int> expected{{"1", 6}, {"2", 24}, {"3", 12}, {"4", 6}, {"6", 6}, {"-7", 6}};
  for (const auto& [id, views] : expected) {
    SCOPED_TRACE(id);
    ColumnRcd& c = Column(id);
    EXPECT_EQ(c.PAGEVIEW, views);
    if (id == "-7") continue;  // no channel: no hour records
    const ColumnTimeRcd* t = c.timeRcds.Find("10");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->PAGEVIEW, views);
  }
}

TEST_F(HitTest, NonPageHitCountsUnderTheSiteWithoutTallies) {
  Hit("1.1.1.1", "10:00:00", "/a.gif");
  ColumnRcd& site = Column("-7");
  EXPECT_EQ(site.NAME, "未知");
  EXPECT_EQ(site.DEEPTH, 0);
  EXPECT_EQ(site.PAGEVIEW, 0);
  EXPECT_TRUE(site.timeRcds.Empty());
  EXPECT_TRUE(site.regionRcds.Empty());
  EXPECT_TRUE(site.pageRcds.Empty());
  Hit("1.1.1.1", "10:00:01", "/b.htm");  // a page view outside every rule: the same record
  EXPECT_EQ(site.PAGEVIEW, 1);
  EXPECT_TRUE(site.timeRcds.Empty());
}

TEST_F(HitTest, NonPageRootHitMakesHomeTalliesWithoutPageViews) {
  Hit("1.1.1.1", "10:00:00", "http://www.kovra.test");
  ColumnRcd& home = Column("1");
  EXPECT_EQ(home.PAGEVIEW, 0);
  const ColumnTimeRcd* t = home.timeRcds.Find("10");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->PAGEVIEW, 0);
  const ColumnRegionRcd* r = home.regionRcds.Find("1.1.1.1");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->PAGEVIEW, 0);
  EXPECT_TRUE(home.pageRcds.Empty());
}

TEST_F(HitTest, ChannelOfADeletedChannel) {
  AddPage("http://www.kovra.test/old/*", "旧页", 42);
  ctx.siteConfig = LogCFG();
  ctx.siteConfig.LoadConfig(db, ctx.site);
  Hit("1.1.1.1", "10:00:00", "/old/a.htm");
  ColumnRcd& old = Column("42");
  EXPECT_EQ(old.NAME, "未知");
  EXPECT_EQ(old.DEEPTH, 0);
  EXPECT_EQ(old.PAGEVIEW, 1);
  EXPECT_TRUE(old.ancestors.empty());
  EXPECT_TRUE(old.timeRcds.Empty());
  EXPECT_TRUE(old.pageRcds.Empty());
}

TEST_F(HitTest, TwoSubChannelsCountTwiceInTheirParent) {
  ctx.pageViewHit = true;
  hit.Clear();
  hit.clientIp = "1.1.1.1";
  hit.hour = 9;
  hit.uriStem = "http://www.kovra.test/x.htm";
  IPHISTORY v;
  v.region = "北京";
  ctx.hitContext.hit = &hit;
  ctx.hitContext.visitor = &v;
  ctx.hitContext.columnId = "3,6";
  CountColumnHit(ctx, ctx.hitContext);
  EXPECT_EQ(Column("3").PAGEVIEW, 1);
  EXPECT_EQ(Column("6").PAGEVIEW, 1);
  EXPECT_EQ(Column("2").PAGEVIEW, 2);
  EXPECT_EQ(Column("2").timeRcds.Find("9")->PAGEVIEW, 2);
  EXPECT_EQ(Column("2").regionRcds.Find("北京")->PAGEVIEW, 2);
}

TEST_F(HitTest, VisitCountsForEachChannelAndAncestor) {
  // channels 3 and 6, both children of 2
  ctx.CountColumnVisit("3", 9, 11, "北京", "北京", "中国");
  ctx.CountColumnVisit("6", 9, 11, "北京", "北京", "中国");
  ctx.CountColumnVisit("77", 9, 11, "北京", "北京", "中国");  // no record: nothing
  EXPECT_EQ(Column("3").VISITOR, 1);
  EXPECT_EQ(Column("6").VISITOR, 1);
  EXPECT_EQ(Column("2").VISITOR, 2);
  EXPECT_EQ(Column("4").VISITOR, 0);
  EXPECT_EQ(ctx.columnTally.Find("77"), nullptr);
  const ColumnRegionRcd* r = Column("2").regionRcds.Find("北京");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->VISITOR, 2);
  EXPECT_EQ(r->COUNTRY, "中国");
}

TEST_F(HitTest, HourSpanOfAVisit) {
  struct Case {
    int first, last;
    std::vector<int> hours;
  };
  const Case cases[] = {{9, 11, {9, 10, 11}}, {10, 10, {10}}, {0, 0, {0}}, {23, 23, {23}}, {11, 9, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
    ResetColumnTally(ctx);
    ctx.CountColumnVisit("4", c.first, c.last, "r", "p", "c");
    for (const char* id : {"4", "3", "2"}) {
      ColumnRcd& rcd = Column(id);
      EXPECT_EQ(rcd.timeRcds.Size(), c.hours.size()) << id;
      for (int h : c.hours) {
        const ColumnTimeRcd* t = rcd.timeRcds.Find(std::to_string(h));
        ASSERT_NE(t, nullptr) << id << " hour " << h;
        EXPECT_EQ(t->VISITOR, 1);
        EXPECT_EQ(t->PERIOD, h);
      }
    }
  }
}

// Each hour of the day keeps a record of its own in the channel and its ancestors, its key
// the hour's decimal text (as the day's stored rows are read back).
TEST_F(HitTest, HitsCountIntoTheirHourRecords) {
  const char* times[] = {"00:05:00", "09:59:59", "10:00:00", "10:30:00", "01:00:00", "23:59:59"};
  for (const char* t : times) Hit("1.1.1.1", t, "/news/top/a.htm");  // channel 4
  struct Row {
    int hour;
    int pageViews;  // 0: no record
  };
  const Row rows[] = {{0, 1}, {1, 1}, {9, 1}, {10, 2}, {23, 1}, {2, 0}, {11, 0}, {20, 0}};
  for (const char* id : {"4", "3", "2"}) {
    ColumnRcd& c = Column(id);
    EXPECT_EQ(c.timeRcds.Size(), 5u) << id;
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(id) + " hour " + std::to_string(r.hour));
      const ColumnTimeRcd* t = c.timeRcds.Find(std::to_string(r.hour));
      ASSERT_EQ(t != nullptr, r.pageViews > 0);
      if (!t) continue;
      EXPECT_EQ(t->PERIOD, r.hour);
      EXPECT_EQ(t->PAGEVIEW, r.pageViews);
    }
  }
  EXPECT_TRUE(Column("6").timeRcds.Empty());
}

TEST_F(HitTest, VisitFromHitsCountsItsHoursAtTheEnd) {
  Hit("1.1.1.1", "09:50:00", "/news/top/a.htm");
  Hit("1.1.1.1", "10:15:00", "/news/top/b.htm");
  Hit("1.1.1.1", "10:40:00", "/intl/c.htm");
  Hit("1.1.1.1", "11:10:00", "/news/top/d.htm");
  EndDayVisitors(ctx);
  ASSERT_EQ(stats.visits.size(), 1u);
  EXPECT_EQ(stats.visits[0].columnIds, "4,6");
  EXPECT_EQ(stats.visits[0].firstHour, 9);
  EXPECT_EQ(stats.visits[0].lastHour, 11);
  EXPECT_EQ(Column("4").VISITOR, 1);
  EXPECT_EQ(Column("6").VISITOR, 1);
  EXPECT_EQ(Column("3").VISITOR, 1);
  EXPECT_EQ(Column("2").VISITOR, 2);
  for (const char* id : {"4", "3", "2", "6"}) {
    for (int h : {9, 10, 11}) {
      const ColumnTimeRcd* t = Column(id).timeRcds.Find(std::to_string(h));
      ASSERT_NE(t, nullptr) << id << " " << h;
      EXPECT_EQ(t->VISITOR, std::string(id) == "2" ? 2 : 1) << id << " " << h;
    }
  }
}

TEST_F(HitTest, TalliesFollowTheSwitches) {
  ctx.needReport.flags[21] = 0;
  ctx.needReport.flags[22] = 0;
  ctx.needReport.flags[23] = 0;
  Hit("1.1.1.1", "10:00:00", "/news/a.htm");
  ColumnRcd& c = Column("3");
  EXPECT_EQ(c.PAGEVIEW, 1);
  EXPECT_TRUE(c.timeRcds.Empty());
  EXPECT_TRUE(c.regionRcds.Empty());
  EXPECT_TRUE(c.pageRcds.Empty());
}

TEST_F(HitTest, DayEndResetKeepsRecords) {
  Hit("1.1.1.1", "10:00:00", "/news/a.htm");
  Hit("1.1.1.1", "10:00:30", "/a.gif");
  Hit("1.1.1.1", "10:01:00", "/news/b.htm");
  EndDayVisitors(ctx);
  ASSERT_NE(ctx.columnTally.Find("-7"), nullptr);
  ResetColumnTally(ctx);
  EXPECT_EQ(ctx.columnTally.Size(), 7u);  // the six channels and the record made for "-7"
  for (ColumnRcd* r : ctx.columnTally.InListOrder()) {
    SCOPED_TRACE(r->COLUMNID);
    EXPECT_EQ(r->PAGEVIEW, 0);
    EXPECT_EQ(r->VISITOR, 0);
    EXPECT_EQ(r->VIEWTIMES, 0);
    EXPECT_TRUE(r->timeRcds.Empty());
    EXPECT_TRUE(r->regionRcds.Empty());
    EXPECT_TRUE(r->pageRcds.Empty());
  }
  EXPECT_EQ(Column("3").NAME, "国内");
  EXPECT_EQ(Column("3").ancestors.size(), 1u);
}

TEST(ChannelItems, WholeItemsOnly) {
  struct Case {
    const char* list;
    const char* item;
    bool has;
  };
  const Case cases[] = {{"112", "12", false}, {"112,12", "12", true}, {"1,12", "12", true},
                        {"12", "1", false},   {"", "1", false},       {"3, 7", "7", true}};
  for (const auto& c : cases) EXPECT_EQ(HasColumnItem(c.list, c.item), c.has) << c.list << " " << c.item;
}

}  // namespace

// Two shares of one day's channel records put together: figures add up, a region or page that
// both hold keeps the texts of its earlier addition, and a channel only a share met is added.
// Adding an id gives its one record however the ids alternate, also right after a clear, and
// after the tally moved (a day's tally is handed over and the next day's takes its place).
TEST(ColumnTallyAdd, GivesEachIdItsOwnRecordAcrossClearsAndMoves) {
  ColumnTally tally;
  struct Step {
    const char* id;
    bool added;
  };
  // Ids taking turns, beside the one given last.
  const Step steps[] = {{"4", true},  {"4", false},  {"-9", true}, {"4", false},  {"-9", false}, {"12", true},
                        {"1", true},  {"12", false}, {"7", true},  {"8", true},   {"4", false},  {"-9", false},
                        {"1", false}, {"8", false},  {"12", false}, {"7", false}, {"4", false},  {"8", false}};
  std::map<std::string, ColumnRcd*> seen;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    bool added = false;
    ColumnRcd& rcd = tally.Add(s.id, &added);
    EXPECT_EQ(added, s.added);
    EXPECT_EQ(rcd.COLUMNID, s.id);
    if (s.added) seen[s.id] = &rcd;
    EXPECT_EQ(&rcd, seen[s.id]);
    EXPECT_EQ(tally.Find(s.id), &rcd);
  }
  EXPECT_EQ(tally.Size(), 6u);

  ColumnRcd* twelve = seen["12"];
  ColumnTally day = std::move(tally);
  bool added = true;
  EXPECT_EQ(&day.Add("12", &added), twelve);
  EXPECT_FALSE(added);
  tally = day.EmptyCopy();
  ColumnRcd& fresh = tally.Add("12", &added);
  EXPECT_FALSE(added);
  EXPECT_NE(&fresh, twelve);
  EXPECT_EQ(&fresh, tally.Find("12"));

  day.Clear();
  ColumnRcd& again = day.Add("12", &added);
  EXPECT_TRUE(added);
  EXPECT_EQ(again.COLUMNID, "12");
  EXPECT_EQ(day.Size(), 1u);
}

TEST(ColumnTallyAbsorb, AddsTheSharesFiguresAndKeepsTheEarliestTexts) {
  ColumnTally whole, early, late;
  for (ColumnTally* t : {&whole, &early, &late}) t->Add("2").NAME = "新闻";
  BeginHitStamps(9);
  ColumnRcd& a = late.Add("2");
  a.PAGEVIEW = 3;
  a.VISITOR = 1;
  a.VIEWTIMES = 30;
  a.regionRcds.Add("广州市", ColumnRegionRcd{"广东", "中国", "广州市", 3, 1});
  a.pageRcds.Add("/p.htm?id=a", ColumnPageRcd{"/p.htm?id=a", "页甲", 3});
  a.timeRcds.Add("10", ColumnTimeRcd{10, 3, 1});
  BeginHitStamps(4);
  ColumnRcd& b = early.Add("2");
  b.PAGEVIEW = 2;
  b.VISITOR = 2;
  b.regionRcds.Add("广州市", ColumnRegionRcd{"广东省", "中国", "广州市", 2, 2});
  b.pageRcds.Add("/p.htm?id=A", ColumnPageRcd{"/p.htm?id=A", "页乙", 2});
  b.timeRcds.Add("10", ColumnTimeRcd{10, 2, 2});
  ColumnRcd& unknown = early.Add("77");
  unknown.NAME = "未知";
  unknown.PAGEVIEW = 1;

  whole.Absorb(late);
  whole.Absorb(early);

  ColumnRcd* r = whole.Find("2");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->PAGEVIEW, 5);
  EXPECT_EQ(r->VISITOR, 3);
  EXPECT_EQ(r->VIEWTIMES, 30);
  const ColumnRegionRcd* region = r->regionRcds.Find("广州市");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->PROVINCE, "广东省");
  EXPECT_EQ(region->PAGEVIEW, 5);
  EXPECT_EQ(region->VISITOR, 3);
  const ColumnPageRcd* page = r->pageRcds.Find("/P.HTM?ID=A");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->PAGE, "/p.htm?id=A");
  EXPECT_EQ(page->PAGEFUNC, "页乙");
  EXPECT_EQ(page->PAGEVIEW, 5);
  const ColumnTimeRcd* hour = r->timeRcds.Find("10");
  ASSERT_NE(hour, nullptr);
  EXPECT_EQ(hour->PAGEVIEW, 5);
  EXPECT_EQ(hour->VISITOR, 3);
  ColumnRcd* other = whole.Find("77");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->NAME, "未知");
  EXPECT_EQ(other->PAGEVIEW, 1);
  EXPECT_EQ(whole.Size(), 2u);
}
