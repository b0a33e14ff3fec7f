#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "daystats/BrowserStats.h"
#include "daystats/DayReports.h"
#include "daystats/DayTally.h"
#include "daystats/DayTotals.h"
#include "daystats/EntryExitStats.h"
#include "daystats/HourStats.h"
#include "daystats/HttpTypeStats.h"
#include "daystats/PageStats.h"
#include "daystats/RegionStats.h"
#include "daystats/DayStatsFixture.h"
#include "platform/Database.h"

namespace kovra {
namespace {

using test::DayPlayer;
using test::DayStatsDbTest;
using test::Hit;
using test::kHome;
using Rows = std::vector<std::vector<std::string>>;

// A small day: visitor 1.1.1.1 enters at the home page at 10:50 and leaves at 12:10; visitor
// 2.2.2.2 views the home page alone at 09:00 and comes back at 14:00 for a style sheet.
void PlayDay(RunContext& run, DayStatsSink& day) {
  DayPlayer player(run, day);
  player.Visit("1.1.1.1", {Hit{"10:50:00", true, "/index.htm", kHome, 1000, 200},
                           Hit{"10:50:01", false, "/logo.gif", "", 500, 100},
                           Hit{"11:20:00", true, "/news.htm", "新闻", 2000, 300},
                           Hit{"12:10:00", true, "/a.htm", "文章", 1500, 250}});
  player.Visit("2.2.2.2", {Hit{"09:00:00", true, "/index.htm", kHome, 800, 100}});
  player.Visit("2.2.2.2", {Hit{"14:00:00", false, "/x.css", "", 300, 50}});
  player.EndDay();
}

const char* const kDayTimeQuery =
    "select PERIOD, VISITOR, PAGEVIEW, SESSION1, VISITORTIME, FSBYTES, JSBYTES from daytime "
    "where centerid=7 and riqi='2007/09/07' order by PERIOD";
const char* const kDayTotalQuery =
    "select HOMEVIEW, VISITOR, PAGEVIEW, HITS, SESSION1, VISITORTIME, FSBYTES, JSBYTES, HOMEPAGEVISITOR, "
    "ENTERHOMEVISITOR, SINGLEHOMEVISITOR, VISITORONCE, ONEPAGESESSION, MORETENPAGESESSION, CYEAR, CMONTH, CDAY "
    "from daytotal where centerid=7 and riqi='2007/09/07'";

// Time is split at the full hours: the visit from 10:50 to 12:10 gives 600 seconds to hour 10,
// 3600 to 11 and 600 to 12. A session counts in the hour it starts, so hours 11 and 12 have 0.
// Bytes include hits that are no page views, as in hour 10: 1000 + 500 and 200 + 100.
const Rows kGoldenDayTime = {
    {"9", "1", "1", "1", "0.0", "800", "100"},     {"10", "1", "1", "1", "600.0", "1500", "300"},
    {"11", "1", "1", "0", "3600.0", "2000", "300"}, {"12", "1", "1", "0", "600.0", "1500", "250"},
    {"14", "1", "0", "1", "0.0", "300", "50"},
};
const Rows kGoldenDayTotal = {
    {"2", "2", "4", "6", "3", "4800.0", "6100", "1000", "2", "2", "1", "1", "1", "0", "2007", "09", "07"}};

// Every counter of the rows doubled (the date texts stay).
Rows Doubled(const Rows& rows, std::size_t firstCounter, std::size_t counters) {
  Rows out = rows;
  for (auto& row : out)
    for (std::size_t i = firstCounter; i < firstCounter + counters; ++i) {
      // row[i] is not checked, so firstCounter plus counters must stay within the row: 0 and 14
      // stop right before CYEAR in daytotal. As only whole numbers survive the cast, the golden
      // times are whole seconds.
      const bool real = row[i].find('.') != std::string::npos;
      row[i] = real ? std::to_string(static_cast<long long>(std::stod(row[i]) * 2)) + ".0"
                    : std::to_string(std::stoll(row[i]) * 2);
    }
  return out;
}

std::vector<std::string> AllTexts() {
  std::vector<std::string> texts;
  // Holds for a day on which every family is switched on and succeeds: its start text, then its
  // end text, with no other family's text in between.
  for (const DayFamilyRow& row : DayFamilyTable()) {
    texts.push_back(std::string("正在生成") + row.label + "日报表...");
    texts.push_back(std::string(row.label) + "日报表生成完毕...");
  }
  return texts;
}

TEST(DayFamilyTable, FamiliesInTheirFixedOrderWithTheirSwitches) {
  // The number is the index into needReport.flags that switches the family. The pairs are compared
  // as a list, so a moved row fails just like a changed switch; the totals stand last.
  const std::vector<std::pair<std::string, int>> expected = {
      {"时段分析", 1},        {"地区分析", 0},         {"客户访问行为分析", kNoSwitch},
      {"离开网页分析", 4},     {"进入网页分析", 5},      {"导入网站分析", 2},
      {"网页类型分析", 65},    {"网页分析", 8},          {"搜索引擎分析", 6},
      {"频道分析", kNoSwitch}, {"错误分析", 25},         {"用户浏览器类型分析", kNoSwitch},
      {"用户操作系统类型分析", kNoSwitch}, {"运营商分析", 51}, {"接入方式分析", 52},
      {"IP分析", 57},          {"访问状态分析", 59},     {"访问时长分析", 63},
      {"访问次数分析", 61},    {"总体分析", kNoSwitch},
  };
  std::vector<std::pair<std::string, int>> got;
  for (const DayFamilyRow& row : DayFamilyTable()) got.emplace_back(row.label, row.switchByte);
  EXPECT_EQ(got, expected);
}

TEST_F(DayStatsDbTest, GoldenRowsOfASmallDay) {
  run.overwriteMode = true;
  DayReports day(run);
  day.CreateDayTallies();
  PlayDay(run, day);
  // The writes of all families share the one transaction opened here. GenerateDayReports also runs
  // without one, as other tests do.
  Transaction tx(db);
  day.GenerateDayReports();
  tx.Commit();
  EXPECT_EQ(Query(kDayTimeQuery), kGoldenDayTime);
  EXPECT_EQ(Query(kDayTotalQuery), kGoldenDayTotal);
  EXPECT_EQ(poster.texts, AllTexts());
  EXPECT_EQ(poster.kinds, std::vector<int>(poster.texts.size(), StatusPoster::RM_LOG));
  EXPECT_TRUE(day.FailedFamilies().empty());
}

TEST_F(DayStatsDbTest, AppendDoublesTheCountersAndOverwriteReplacesThem) {
  struct Case {
    bool overwriteSecond;
    Rows dayTime, dayTotal;
  };
  const std::vector<Case> cases = {
      {false, Doubled(kGoldenDayTime, 1, 6), Doubled(kGoldenDayTotal, 0, 14)},
      {true, kGoldenDayTime, kGoldenDayTotal},
  };
  for (const Case& c : cases) {
    // Both tables are emptied so that the cases begin alike. The first pass overwrites, and the
    // mode of the second decides whether the same day adds up or replaces itself.
    db.Exec("delete from daytime; delete from daytotal;");
    for (bool overwrite : {true, c.overwriteSecond}) {
      run.overwriteMode = overwrite;
      DayReports day(run);
      day.CreateDayTallies();
      PlayDay(run, day);
      Transaction tx(db);
      day.GenerateDayReports();
      tx.Commit();
    }
    EXPECT_EQ(Query(kDayTimeQuery), c.dayTime) << "overwrite " << c.overwriteSecond;
    EXPECT_EQ(Query(kDayTotalQuery), c.dayTotal) << "overwrite " << c.overwriteSecond;
  }
}

TEST_F(DayStatsDbTest, AppendKeepsStoredHoursThatTheNewLogLacks) {
  db.Exec("insert into daytime(CENTERID,RIQI,PERIOD,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,JSBYTES) "
          "values (7,'2007/09/07',3,4,5,6,7.5,8,9)");
  for (bool overwrite : {false, true}) {
    run.overwriteMode = overwrite;
    DayReports day(run);
    day.CreateDayTallies();
    PlayDay(run, day);
    day.GenerateDayReports();
    const Rows rows = Query(kDayTimeQuery);
    // Appending gives the stored hour 3 plus the five hours of the day. The second pass then
    // overwrites, so the six rows left by the first must shrink to the five golden ones. The
    // ASSERT ends the test before rows[0] could be read from an empty result.
    if (!overwrite) {
      ASSERT_EQ(rows.size(), 6u);
      EXPECT_EQ(rows[0], (std::vector<std::string>{"3", "4", "5", "6", "7.5", "8", "9"}));
    } else {
      EXPECT_EQ(rows, kGoldenDayTime);  // overwriting merged nothing
    }
  }
}

TEST_F(DayStatsDbTest, FamilySwitchedOffLeavesItsStoredRowsAndPostsNothing) {
  db.Exec("insert into daytime(CENTERID,RIQI,PERIOD,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,JSBYTES) "
          "values (7,'2007/09/07',3,4,5,6,7.5,8,9)");
  // Byte 1 is the switch of the hour family. Its rows must stay even in overwrite mode, since a
  // family that is off may not delete what it does not write again; the totals are still written
  // in full.
  run.needReport.flags[1] = 0;
  run.overwriteMode = true;
  DayReports day(run);
  day.CreateDayTallies();
  PlayDay(run, day);
  day.GenerateDayReports();
  EXPECT_EQ(Query(kDayTimeQuery), (Rows{{"3", "4", "5", "6", "7.5", "8", "9"}}));
  EXPECT_EQ(Query(kDayTotalQuery), kGoldenDayTotal);
  for (const std::string& t : poster.texts) EXPECT_EQ(t.find("时段分析"), std::string::npos) << t;
}

TEST_F(DayStatsDbTest, FamilyNotBuiltYetPostsItsTextsAndTouchesNoTable) {
  db.Exec("insert into dayregion(CENTERID,RIQI,REGION,VISITOR) values (7,'2007/09/07','北京',3)");
  // The driver is given the table's address, so the table is declared before it and outlives it. A
  // pending family posts like a finished one but leaves dayregion alone even when overwriting.
  const std::vector<DayFamilyRow> table = {PendingFamily("地区分析", 0), TotalFamilyRow()};
  run.overwriteMode = true;
  DayReports day(run, &table);
  day.CreateDayTallies();
  day.GenerateDayReports();
  EXPECT_EQ(Query("select REGION, VISITOR from dayregion"), (Rows{{"北京", "3"}}));
  EXPECT_EQ(poster.texts, (std::vector<std::string>{"正在生成地区分析日报表...", "地区分析日报表生成完毕...",
                                                    "正在生成总体分析日报表...", "总体分析日报表生成完毕..."}));
}

// A stand-in family over daypage and its hours, built like the families with children.
struct PageRecord {
  std::string PAGE;
  std::string PAGEFUNC;
  int PAGEVIEW = 0;
};
struct PageHourRecord {
  int PERIOD = 0;
  int PAGEVIEW = 0;
};

int loaderRuns = 0;
int freeRuns = 0;

class PageFamily final : public DayFamily {
 public:
  using DayFamily::DayFamily;
  void PageView(LogrcdRow& hit) override {
    // The tally finds a key whatever its letter case, so the texts are set for a new record alone:
    // the first spelling stays and later ones only raise the count.
    auto [p, added] = pages.FindOrAdd(hit.hit->uriStem);
    if (added) {
      p->PAGE = hit.hit->uriStem;
      p->PAGEFUNC = hit.pageFunc;
    }
    ++p->PAGEVIEW;
    // The key has two parts, page text and hour, so that Write can group the hours under their
    // page.
    auto [h, hAdded] = hours.FindOrAdd(hit.hit->uriStem, std::to_string(hit.hit->hour));
    h->PERIOD = hit.hit->hour;
    ++h->PAGEVIEW;
  }
  // Merges the stored rows into the tallies after the day was counted. A page the day already has
  // keeps its spelling and just gains the stored count; an unknown one is added with its stored
  // texts. Write deletes the stored rows afterwards, so whatever is not merged here is lost.
  void Load() {
    ++loaderRuns;
    DaySql sql(*run_);
    Statement rows = sql.SelectDay("daypage", "and flag=0");
    while (rows.Step()) {
      const std::string page = StoredText(rows, "PAGE");
      auto [p, added] = pages.FindOrAdd(page);
      if (added) {
        p->PAGE = page;
        p->PAGEFUNC = StoredText(rows, "PAGEFUNC");
      }
      p->PAGEVIEW += StoredCount(rows, "PAGEVIEW");
    }
  }
  // Merges nothing; it only shows, through loaderRuns, whether the loader bound to switch 9 was
  // called.
  void LoadHours() { ++loaderRuns; }
  // Deletes the day's rows and inserts the tallies in their place, which is why stored rows must
  // be loaded before it when appending. The values passed to InsertRow follow the order of the
  // column list given to PrepareInsert.
  void Write() {
    DaySql sql(*run_);
    sql.DeleteDay("daypage");
    sql.DeleteDay("daypagetime");
    DaySql::Insert page = sql.PrepareInsert("daypage", "PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME");
    DaySql::Insert hour = sql.PrepareInsert("daypagetime", "PAGE,FLAG,PERIOD,PAGEVIEW");
    // Groups the hour records by their page part once, ahead of the loop, so that each page can
    // fetch its own hours.
    ChildGroups<PageHourRecord, 2> children(hours, WalkOrder::FirstToLast);
    for (const auto& e : pages.Walk(WalkOrder::LastToFirst)) {
      // The hour row takes the parent's PAGE and not the spelling in its own key, so hits on
      // /o'brien.HTM stand under /O'Brien.htm. With switch 9 off the hours are left out, but the
      // page row is still written.
      if (On(9))
        for (const auto& c : children.Of(e.Part())) sql.InsertRow(hour, e.record->PAGE, 0, c.record->PERIOD, c.record->PAGEVIEW);
      sql.InsertRow(page, e.record->PAGE, e.record->PAGEFUNC, 0, e.record->PAGEVIEW, 0.0);
    }
  }
  void Free() {
    ++freeRuns;
    pages.Clear();
    hours.Clear();
  }
  // Steps that fail on purpose, one with a database error and one with another exception, to be
  // put into a row instead of a working step.
  void FailToLoad() { throw DbError("stored rows unreadable"); }
  void FailToFree() { throw std::runtime_error("cannot free"); }

  DayTally<PageRecord> pages;
  DayTally<PageHourRecord, 2> hours;
};

DayFamilyRow PageRow() {
  DayFamilyRow row;
  row.label = "网页分析";
  row.switchByte = 8;
  row.create = &Create<PageFamily>;
  // The second loader carries switch 9 and is skipped when that is off; the first has no number
  // and depends on the family's own switch.
  row.loaders = {{&Step<PageFamily, &PageFamily::Load>}, {&Step<PageFamily, &PageFamily::LoadHours>, 9}};
  row.write = &Step<PageFamily, &PageFamily::Write>;
  // The text beside a free step is the name posted if that step fails; it may differ from the
  // family's label.
  row.frees = {{&Step<PageFamily, &PageFamily::Free>, "网页分析"}};
  return row;
}

class DriverTest : public DayStatsDbTest {
 protected:
  void SetUp() override {
    DayStatsDbTest::SetUp();
    // The counters would otherwise carry over from the test before. The base SetUp has to run
    // first, as the insert below needs the open database.
    loaderRuns = freeRuns = 0;
    db.Exec("insert into daypage(CENTERID,RIQI,PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME) "
            "values (7,'2007/09/07','/stored.htm','旧',0,5,0)");
  }
  // Plays page views of the URLs at the hours through a driver over the table.
  void PlayPages(DayReports& day, const std::vector<std::pair<std::string, int>>& views) {
    // The families must exist before hits can reach them. Each f lives for one pass of the loop,
    // so the context's pointer is good during its dispatch alone and is cleared once the loop
    // ends.
    day.CreateDayTallies();
    for (const auto& [url, hour] : views) {
      LOGFIELDS f;
      f.uriStem = url;
      f.hour = hour;
      run.hitContext.hit = &f;
      run.hitContext.pageFunc = "页面";
      day.DispatchPageView(run.hitContext);
    }
    run.hitContext.hit = nullptr;
  }
};

TEST_F(DriverTest, TextKeysKeepTheirFirstSpellingAndQuotesRoundTrip) {
  const std::vector<DayFamilyRow> table = {PageRow()};
  run.overwriteMode = true;
  DayReports day(run, &table);
  // The first three views share one key, 2 at hour 10 and 1 at hour 11, so the page row shows 3
  // under the spelling that came first. The quote has to survive the insert as well as the query.
  PlayPages(day, {{"/O'Brien.htm", 10}, {"/o'brien.HTM", 10}, {"/o'brien.HTM", 11}, {"/b.htm", 9}});
  day.GenerateDayReports();
  EXPECT_EQ(Query("select PAGE, PAGEFUNC, PAGEVIEW from daypage order by PAGE"),
            (Rows{{"/O'Brien.htm", "页面", "3"}, {"/b.htm", "页面", "1"}}));
  // Children are written under their parent's text, so they add up to it.
  EXPECT_EQ(Query("select PAGE, PERIOD, PAGEVIEW from daypagetime order by PAGE, PERIOD"),
            (Rows{{"/O'Brien.htm", "10", "2"}, {"/O'Brien.htm", "11", "1"}, {"/b.htm", "9", "1"}}));
}

TEST_F(DriverTest, AppendMergesStoredRowsAndOverwriteRunsNoLoader) {
  const std::vector<DayFamilyRow> table = {PageRow()};
  struct Case {
    bool overwrite;
    bool hourSwitch;
    int loaders;
    Rows pages;
  };
  const std::vector<Case> cases = {
      // The day's own spelling came first; the stored row adds to it.
      {false, true, 2, {{"/STORED.htm", "6"}, {"/new.htm", "1"}}},
      {false, false, 1, {{"/STORED.htm", "6"}, {"/new.htm", "1"}}},  // bracketed loader skipped
      {true, true, 0, {{"/STORED.htm", "1"}, {"/new.htm", "1"}}},
  };
  // The stored row is put back for each case because Write replaces it. Its 5 and the day's single
  // view give 6 when appending and 1 when overwriting.
  for (const Case& c : cases) {
    db.Exec("delete from daypage; insert into daypage(CENTERID,RIQI,PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME) "
            "values (7,'2007/09/07','/stored.htm','旧',0,5,0)");
    loaderRuns = 0;
    run.overwriteMode = c.overwrite;
    run.needReport.flags[9] = c.hourSwitch ? 1 : 0;
    DayReports day(run, &table);
    PlayPages(day, {{"/new.htm", 8}, {"/STORED.htm", 8}});
    day.GenerateDayReports();
    EXPECT_EQ(loaderRuns, c.loaders);
    EXPECT_EQ(Query("select PAGE, PAGEVIEW from daypage order by PAGE"), c.pages) << c.overwrite;
  }
}

TEST_F(DriverTest, FailingLoaderLeavesStoredRowsPostsTheErrorAndTheRunGoesOn) {
  DayFamilyRow failing = PageRow();
  // With the stored rows unread, writing would delete them for good, so a failed loader has to
  // keep the writer from running. The totals behind it show that the day goes on, and Free must
  // still run once.
  failing.loaders = {{&Step<PageFamily, &PageFamily::FailToLoad>}};
  const std::vector<DayFamilyRow> table = {failing, TotalFamilyRow()};
  run.overwriteMode = false;
  DayReports day(run, &table);
  PlayPages(day, {{"/new.htm", 8}});
  // Gives the totals row a count that can be told from that of an empty day.
  run.dayTotal.HITS = 1;
  day.GenerateDayReports();
  EXPECT_EQ(Query("select PAGE, PAGEVIEW from daypage"), (Rows{{"/stored.htm", "5"}}));
  EXPECT_EQ(Query("select HITS from daytotal"), (Rows{{"1"}}));
  EXPECT_EQ(poster.texts, (std::vector<std::string>{"正在生成网页分析日报表...", "生成网页分析日报表时发生错误...",
                                                    "正在生成总体分析日报表...", "总体分析日报表生成完毕..."}));
  EXPECT_EQ(day.FailedFamilies(), std::vector<std::string>{"网页分析"});
  EXPECT_EQ(freeRuns, 1);
}

TEST_F(DayStatsDbTest, FailingTotalsLoaderKeepsTheStoredRow) {
  db.Exec("insert into daytotal(CENTERID,RIQI,HITS) values (7,'2007/09/07',9)");
  DayFamilyRow failing = TotalFamilyRow();
  // Had the writer run after this, the stored 9 would have given way to the day's 1.
  failing.loaders = {{[](DayFamily&) { throw DbError("stored row unreadable"); }}};
  const std::vector<DayFamilyRow> table = {HourFamilyRow(), failing};
  run.overwriteMode = false;
  DayReports day(run, &table);
  day.CreateDayTallies();
  run.dayTotal.HITS = 1;
  day.GenerateDayReports();
  EXPECT_EQ(Query("select HITS from daytotal"), (Rows{{"9"}}));
  EXPECT_EQ(poster.texts.back(), "生成总体分析日报表时发生错误...");
}

TEST_F(DayStatsDbTest, FailingWriterLeavesTheFamilysStoredRowsInsideTheDayTransaction) {
  // The family's insert cannot even be prepared (its trigger names a table that is not
  // there) after the writer deleted the day's rows.
  db.Exec("insert into daytime(CENTERID,RIQI,PERIOD,VISITOR) values (7,'2007/09/07',3,4);"
          "create trigger broken after insert on daytime begin insert into nowhere values (1); end;");
  run.overwriteMode = true;
  DayReports day(run);
  day.CreateDayTallies();
  PlayDay(run, day);
  Transaction tx(db);
  day.GenerateDayReports();
  // The failed family's delete is undone on its own: the outer transaction can still commit, with
  // the stored hour in place and the totals written.
  tx.Commit();
  EXPECT_EQ(Query("select PERIOD, VISITOR from daytime"), (Rows{{"3", "4"}}));
  EXPECT_EQ(Query(kDayTotalQuery), kGoldenDayTotal);
  // The hour family comes first in the table, so index 0 is its start text and index 1 the error
  // that takes the place of its end text.
  EXPECT_EQ(poster.texts[1], "生成时段分析日报表时发生错误...");
  EXPECT_EQ(day.FailedFamilies(), std::vector<std::string>{"时段分析"});
}

TEST_F(DriverTest, FreeOperationsRunAlsoForASwitchedOffFamilyAndReportTheirFailure) {
  DayFamilyRow row = PageRow();
  // The failing step comes first and has a name of its own, so the test can tell that the next
  // free step still runs and that the error names the step and not the family.
  row.frees = {{&Step<PageFamily, &PageFamily::FailToFree>, "网页时段分析"},
               {&Step<PageFamily, &PageFamily::Free>, "网页分析"}};
  const std::vector<DayFamilyRow> table = {row};
  struct Case {
    int byte8;
    std::size_t texts;
    Rows pages;
  };
  // Switched off first: the stored row stays; then on: the day replaces it.
  for (const Case& c : {Case{0, 1, {{"/stored.htm"}}}, Case{1, 3, {{"/new.htm"}}}}) {
    // Switched off, the family posts just the error of its free step, 1 text; switched on, its
    // start and end texts come before it, 3 in all.
    const int byte8 = c.byte8;
    poster.texts.clear();
    freeRuns = 0;
    run.needReport.flags[8] = static_cast<std::uint8_t>(byte8);
    run.overwriteMode = true;
    DayReports day(run, &table);
    PlayPages(day, {{"/new.htm", 8}});
    day.GenerateDayReports();
    EXPECT_EQ(freeRuns, 1);
    EXPECT_EQ(poster.texts.back(), "释放网页时段分析占用资源时发生错误...");
    EXPECT_EQ(poster.texts.size(), c.texts);
    EXPECT_EQ(Query("select PAGE from daypage"), c.pages);
  }
}

TEST_F(DayStatsDbTest, ADayWithoutHitsStillWritesItsTotalsRow) {
  // Nothing is stored and nothing counted, so the totals writer may depend neither on a loaded row
  // nor on a hit. Hours without hits leave no rows.
  run.overwriteMode = false;
  DayReports day(run);
  day.CreateDayTallies();
  day.GenerateDayReports();
  EXPECT_EQ(Query("select HITS, PAGEVIEW from daytotal"), (Rows{{"0", "0"}}));
  EXPECT_TRUE(Query("select * from daytime").empty());
}

TEST(DayReports, GenerateWithoutADatabaseThrows) {
  // The context has no database. Making the driver and its tallies must work without one;
  // GenerateDayReports throws to its caller here instead of posting an error for a family.
  RunContext run;
  DayReports day(run);
  day.CreateDayTallies();
  EXPECT_THROW(day.GenerateDayReports(), DbError);
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// A family that writes many rows into its own table, so that the day's line still runs one
// family's statements while the next family's rows are made.
struct BulkWrite {
  int rows = 5000;
  bool throwAfter = false;  // the writer fails once its rows went ahead
};
// The driver makes the families without arguments, so their settings wait here. The template
// argument of BulkFamily picks both the entry and the table.
BulkWrite bulk[2];
const char* const kBulkTables[2] = {"daypage", "dayippage"};

template <int kWhich>
class BulkFamily final : public DayFamily {
 public:
  using DayFamily::DayFamily;
  void Write() {
    DaySql sql(*run_);
    sql.DeleteDay(kBulkTables[kWhich]);
    DaySql::Insert insert = sql.PrepareInsert(kBulkTables[kWhich], "PAGE,PAGEVIEW");
    // The index goes into the name and into PAGEVIEW, so 5000 rows run from /p0.htm to /p4999.htm.
    // A trigger on /p3000.htm therefore strikes in the middle, with rows before and after it.
    for (int i = 0; i < bulk[kWhich].rows; ++i) sql.InsertRow(insert, "/p" + std::to_string(i) + ".htm", i);
    // Every row has been handed over at this point, so undoing the family has to cover rows that
    // went ahead as well as the delete.
    if (bulk[kWhich].throwAfter) throw std::runtime_error("the writer fails");
  }
};

template <int kWhich>
DayFamilyRow BulkRow(const char* label) {
  DayFamilyRow row;
  row.label = label;
  row.create = &Create<BulkFamily<kWhich>>;
  row.write = &Step<BulkFamily<kWhich>, &BulkFamily<kWhich>::Write>;
  return row;
}

struct LineCase {
  const char* name;
  const char* trigger;      // on daypage, for the row "/p3000.htm"; nullptr: none
  bool throwAfter;          // the first family's writer fails after its rows went ahead
  long long firstRows;      // daypage rows afterwards (its stored row: 1)
  bool firstFails;
  bool transactionEnds;     // the day cannot be written: GenerateDayReports throws
};

// GoogleTest finds this function through argument-dependent lookup and shows the case's name;
// without it the struct would be printed as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class DayWriteLineTest : public DayStatsDbTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DayWriteLineTest, AFailureOnTheLineCostsItsFamilyOnly) {
  const LineCase& c = GetParam();
  bulk[0] = BulkWrite{5000, c.throwAfter};
  bulk[1] = BulkWrite{5000, false};
  // The writer starts by deleting this row, so finding it again as the single row of daypage
  // proves that the delete was undone with the rest.
  db.Exec("insert into daypage(CENTERID,RIQI,PAGE,PAGEVIEW) values (7,'2007/09/07','/stored.htm',5)");
  if (c.trigger)
    db.Exec(std::string("create trigger t before insert on daypage when new.PAGE='/p3000.htm' begin ") + c.trigger +
            "; end");
  const std::vector<DayFamilyRow> table = {BulkRow<0>("甲分析"), BulkRow<1>("乙分析")};
  run.overwriteMode = true;
  DayReports day(run, &table);
  day.CreateDayTallies();
  Transaction tx(db);
  // A raised rollback ends the whole SQLite transaction, not just the statement. Nothing is left
  // to commit, so this case returns before tx.Commit, and the second family must not even post its
  // start text.
  if (c.transactionEnds) {
    EXPECT_THROW(day.GenerateDayReports(), DbError);
    EXPECT_FALSE(db.InTransaction());
    // Nothing of the second family stands outside the day's transaction.
    EXPECT_EQ(db.ScalarInt("select count(*) from dayippage", -1), 0);
    EXPECT_EQ(poster.texts, (std::vector<std::string>{"正在生成甲分析日报表..."}));
    return;
  }
  day.GenerateDayReports();
  tx.Commit();
  EXPECT_EQ(db.ScalarInt("select count(*) from daypage", -1), c.firstRows);
  // The second family's rows all stand, in the order they were made.
  EXPECT_EQ(db.ScalarInt("select count(*) from dayippage", -1), 5000);
  // Offset 4999 picks the last of the 5000 rows by rowid, which must be the one made last, i =
  // 4999.
  EXPECT_EQ(Query("select PAGE from dayippage order by rowid limit 1 offset 4999"), (Rows{{"/p4999.htm"}}));
  const std::vector<std::string> texts = {
      "正在生成甲分析日报表...", c.firstFails ? "生成甲分析日报表时发生错误..." : "甲分析日报表生成完毕...",
      "正在生成乙分析日报表...", "乙分析日报表生成完毕..."};
  EXPECT_EQ(poster.texts, texts);
  EXPECT_EQ(day.FailedFamilies(), c.firstFails ? std::vector<std::string>{"甲分析"} : std::vector<std::string>{});
}

// Families that note when they were put together and when their kept rows were written;
// the first is put together only once the test opens its gate.
std::promise<void> absorbGate;
// Atomic because families are put together and written on different threads while the test's own
// thread reads the counts.
std::atomic<int> absorbedFamilies{0};
std::atomic<bool> flushedEarly{false};
std::atomic<int> flushed{0};

template <int kWhich>
class NotingFamily final : public DayFamily {
 public:
  using DayFamily::DayFamily;
  void Absorb(std::span<DayFamily* const>) override {
    // Holds the first family back until the test fulfils the promise. The second must not wait on
    // its own gate, which is left without a shared state; waiting on such a future is undefined
    // behaviour.
    if (kWhich == 0) gate.wait();
    absorbed = true;
    ++absorbedFamilies;
  }
  void FlushHits() override {
    // The flag belongs to the instance, so a flush ahead of this family's own Absorb is noticed
    // even when the other family is already complete.
    if (!absorbed) flushedEarly = true;
    ++flushed;
  }
  // Static so that the test can set it before the driver makes the instance; each instantiation
  // has its own gate.
  static inline std::shared_future<void> gate;
  std::atomic<bool> absorbed{false};
};

template <int kWhich>
DayFamilyRow NotingRow() {
  DayFamilyRow row;
  row.label = kWhich == 0 ? "甲分析" : "乙分析";
  row.switchByte = kNoSwitch;
  row.create = &Create<NotingFamily<kWhich>>;
  return row;
}

TEST_F(DayStatsDbTest, AFamilyIsWrittenOnlyOnceTheSharesOfItAreIn) {
  // A promise can be fulfilled just once, so a repeated run of the test needs a new one, and the
  // counters have to start from zero again.
  absorbGate = std::promise<void>();
  NotingFamily<0>::gate = absorbGate.get_future().share();
  absorbedFamilies = 0;
  flushedEarly = false;
  flushed = 0;
  const std::vector<DayFamilyRow> table = {NotingRow<0>(), NotingRow<1>()};
  run.overwriteMode = true;
  DayReports day(run, &table);
  day.CreateDayTallies();
  RunContext shareRun;
  DayReports share(shareRun, &table);
  share.CreateDayTallies();
  DayStatsSink* parts[] = {&share};

  // Announced before either thread starts: the writer may get ahead of AbsorbShards and must
  // already know that it has to wait for shares.
  day.ExpectShards();
  std::thread absorb([&] { day.AbsorbShards(parts); });
  std::thread write([&] { day.GenerateDayReports(); });
  // Nothing is written while the first family is out, whatever the second does.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Families are written in table order, so the second waits behind the first even if its own
  // shares are in. A pause that is too short could miss an early flush but cannot make a correct
  // run fail.
  EXPECT_EQ(flushed, 0);
  // Has to come before the joins: absorb waits on the gate and write waits on absorb, so joining
  // first would hang.
  absorbGate.set_value();
  absorb.join();
  write.join();
  EXPECT_EQ(absorbedFamilies, 2);
  EXPECT_EQ(flushed, 2);
  EXPECT_FALSE(flushedEarly);
}

// A family that notes that it was put together, and whether its kept rows were written
// before that.
std::atomic<int> tallyAbsorbed{0};
std::atomic<int> tallyFlushedEarly{0};

class TallyingFamily final : public DayFamily {
 public:
  using DayFamily::DayFamily;
  void Absorb(std::span<DayFamily* const> parts) override {
    // There are four shares, so a family that was put together holds 4 and 0 means not yet. The
    // field is a plain int: only the driver's order of Absorb before FlushHits keeps the two
    // threads apart.
    absorbedFrom = static_cast<int>(parts.size());
    ++tallyAbsorbed;
  }
  void FlushHits() override {
    if (absorbedFrom == 0) ++tallyFlushedEarly;
  }
  int absorbedFrom = 0;  // written by the putting together, read by the writer after it
};

// The helpers that put the shares together end their last look at the day's families
// while the writer may already let them go at the day's end; day after day, the families
// of every share go in whole and nothing of the day is touched by both at once (the
// ThreadSanitizer build checks the second).
TEST_F(DayStatsDbTest, SharesPutTogetherBesideTheWriterDayAfterDay) {
  // hardware_concurrency may return 0, so the table below has at least 3 * 2 = 6 rows; with 8
  // threads it has 24. The rows can share one label because only the number of texts is checked.
  DayFamilyRow row;
  row.label = "甲分析";
  row.switchByte = kNoSwitch;
  row.create = &Create<TallyingFamily>;
  // More families than helpers, so that each helper claims several and the last ones
  // end at about the time the writer does.
  const std::vector<DayFamilyRow> table(3 * std::max(2u, std::thread::hardware_concurrency()), row);
  constexpr int kShares = 4;
  constexpr int kDays = 20;
  run.overwriteMode = true;
  DayReports day(run, &table);
  // Sized once and not grown afterwards: each share's driver works on its element, and a
  // reallocation would move the contexts away from under them.
  std::vector<RunContext> shareRuns(kShares);
  std::vector<std::unique_ptr<DayReports>> shares;
  for (RunContext& shareRun : shareRuns) shares.push_back(std::make_unique<DayReports>(shareRun, &table));
  std::vector<DayStatsSink*> parts;
  for (auto& share : shares) parts.push_back(share.get());

  for (int d = 0; d < kDays; ++d) {
    SCOPED_TRACE("day " + std::to_string(d));
    tallyAbsorbed = 0;
    tallyFlushedEarly = 0;
    poster.texts.clear();
    // A day's end lets the families go, so the day and its shares need new ones each time round.
    // ExpectShards again precedes both threads, here with the writer started first.
    day.CreateDayTallies();
    for (auto& share : shares) share->CreateDayTallies();
    day.ExpectShards();
    std::thread write([&] { day.GenerateDayReports(); });
    std::thread absorb([&] { day.AbsorbShards(parts); });
    write.join();
    absorb.join();
    // Both threads are joined, so the counts are final: one Absorb per family, not one per share,
    // and a start and an end text for each.
    EXPECT_EQ(tallyAbsorbed, static_cast<int>(table.size()));
    EXPECT_EQ(tallyFlushedEarly, 0);
    EXPECT_EQ(poster.texts.size(), 2 * table.size());
    EXPECT_TRUE(day.FailedFamilies().empty());
  }
}

TEST(DayFamilyHooks, AFamilyTypeCountsTheHooksItOrABaseBetweenOverrides) {
  struct Case {
    const char* family;
    unsigned got, want;
  };
  const Case cases[] = {
      {"HttpTypeFamily", OverriddenHooks<HttpTypeFamily>(), kHookHttpStatus},
      {"RegionFamily", OverriddenHooks<RegionFamily>(), kHookPageView | kHookOtherHit | kHookVisitor},
      {"LeftPageFamily", OverriddenHooks<LeftPageFamily>(), kHookVisitEnd},
      {"UserAgentFamily", OverriddenHooks<UserAgentFamily>(), kHookVisitEnd},
      {"PageFamily", OverriddenHooks<kovra::PageFamily>(), kHookPageView | kHookPageViewTime},
      {"TotalFamily", OverriddenHooks<TotalFamily>(), kHookPageView | kHookOtherHit | kHookVisitEnd | kHookVisitor},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.family;
}

// Counts every hook it is called for; the hooks come from a base in between.
class HookCounter : public DayFamily {
 public:
  using DayFamily::DayFamily;
  void PageView(LogrcdRow&) override { ++calls; }
  void HttpStatus(const std::string&) override { ++calls; }
  int calls = 0;
};
// Overrides nothing itself, so its hooks are found only if the base in between is looked at too.
class DerivedHookCounter final : public HookCounter {
 public:
  using HookCounter::HookCounter;
};
// Counts nothing of its own.
class SilentFamily final : public DayFamily {
 public:
  using DayFamily::DayFamily;
};

TEST(DayFamilyHooks, TheDispatchersReachEveryFamilyThatCountsAHookAndNoOther) {
  DayFamilyRow counting, silent, pending;
  counting.label = "甲分析";
  counting.create = &Create<DerivedHookCounter>;
  silent.label = "乙分析";
  silent.create = &Create<SilentFamily>;
  pending = PendingFamily("丙分析");
  const std::vector<DayFamilyRow> table = {silent, counting, pending};
  RunContext run;
  DayReports day(run, &table);
  day.CreateDayTallies();
  LogrcdRow hit;
  // The page view and the status add 1 each, which gives 2; the other hit lands on a hook that
  // HookCounter does not override. An empty row will do, since HookCounter never reads it.
  day.DispatchPageView(hit);
  day.DispatchOtherHit(hit);
  day.CountHttpType("200");
  EXPECT_EQ(day.Family<DerivedHookCounter>()->calls, 2);
  EXPECT_EQ(day.Family<SilentFamily>()->Hooks(), 0u);
  // A day handed over keeps calling the same families.
  RunContext dayRun;
  // The families go over with their counts, so the next status makes 2 + 1 = 3 there, while the
  // giver starts again from 0 and reaches 1. The result comes back as a DayStatsSink, and the cast
  // gives access to Family.
  std::unique_ptr<DayStatsSink> taken = day.TakeDay(dayRun);
  taken->CountHttpType("200");
  EXPECT_EQ(static_cast<DayReports&>(*taken).Family<DerivedHookCounter>()->calls, 3);
  // The sink that gave its day away counts into fresh families.
  day.CountHttpType("200");
  EXPECT_EQ(day.Family<DerivedHookCounter>()->calls, 1);
}

// GoogleTest allows only letters, digits and underscores in parameter names, so the names are
// single words. One refused row out of 5000 leaves 4999, and a family undone leaves the stored 1.
// In SQLite raise(abort) undoes the statement and keeps the transaction, while raise(rollback)
// ends it; firstRows is not looked at in that last case.
INSTANTIATE_TEST_SUITE_P(
    Failures, DayWriteLineTest,
    ::testing::Values(
        LineCase{"NoFailure", nullptr, false, 5000, false, false},
        // Its savepoint undoes the rows that went ahead and the delete: the stored row stays.
        LineCase{"WriterFailsAfterItsRowsWentAhead", nullptr, true, 1, true, false},
        LineCase{"StatementFails", "insert into nowhere values (1)", false, 1, true, false},
        // A refused row costs that row; the family is reported once.
        LineCase{"RowRefused", "select raise(abort, 'refused')", false, 4999, true, false},
        LineCase{"TransactionEnds", "select raise(rollback, 'gone')", false, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovra
