/*
 * Plays a small day of channel hits into the channel records of a run and checks the rows that the
 * day reports store in daycolumntotal, daycolumnregion, daycolumntime and daycolumnpage. Hits are
 * counted into the run itself, while the end of the visit goes through the DayReports driver, so
 * both must happen before the day is written. The stored rows are read back as texts and compared
 * with golden rows worked out from that day: as they are, doubled after an appending run, or
 * beside rows stored beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "daystats/ChannelDayStats.h"
#include "daystats/DayReports.h"
#include "daystats/VisitorDay.h"
#include "engine/ChannelStats.h"

namespace kovra {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// These selects sort their rows because results are compared row by row. The column where the
// counters begin differs from one to another, which is what the second argument of Doubled gives.
const char* const kTotalRows = "select COLUMNID, COLUMNNAME, VISITOR, PAGEVIEW, VIEWTIMES from daycolumntotal "
                               "where centerid=0 and riqi='2007/09/07' order by COLUMNID";
const char* const kRegionRows = "select COLUMNID, REGION, PROVINCE, COUNTRY, VISITOR, PAGEVIEW from daycolumnregion "
                                "where centerid=0 and riqi='2007/09/07' order by COLUMNID, REGION";
const char* const kTimeRows = "select COLUMNID, PERIOD, VISITOR, PAGEVIEW from daycolumntime "
                              "where centerid=0 and riqi='2007/09/07' order by COLUMNID, PERIOD";
const char* const kPageRows = "select COLUMNID, PAGE, PAGEFUNC, FLAG, PAGEVIEW from daycolumnpage "
                              "where centerid=0 and riqi='2007/09/07' order by COLUMNID, PAGE";

// The demonstration site 0: channels 1 首页, 2 新闻, 3 产品 and its child 4 下载. Hits outside
// the page definitions go to its whole-site channel "-0".
class ChannelDayTest : public test::DayStatsDbTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first because LoadColumns reads the database, and the site is chosen
    // before its channels are loaded.
    DayStatsDbTest::SetUp();
    run.currentCenterId = "0";
    LoadColumns(run, db);
    visitor.region = visitor.province = "北京";
    visitor.country = "中国";
  }

  void Hit(const char* columnId, int hour, const char* url, const char* func, bool pageView) {
    LOGFIELDS f;
    f.hour = hour;
    f.uriStem = url;
    run.hitContext.hit = &f;
    run.hitContext.visitor = &visitor;
    run.hitContext.columnId = columnId;
    run.hitContext.pageFunc = func;
    run.pageViewHit = pageView;
    CountColumnHit(run, run.hitContext);
    // The context only borrows f, which ends with this call; a pointer left behind would dangle.
    run.hitContext.hit = nullptr;
  }

  // One visit from 10:00 to 11:00 through channels 4 and 2 and the whole site; 300 seconds
  // on the page of channel 4.
  void PlayDay(DayReports& day) {
    // Channel 3 gets no hit of its own: its golden rows equal those of channel 4 because a child's
    // counts go to its parent too. The picture is no page view, so of the two whole-site hits just
    // one adds to PAGEVIEW.
    Hit("4", 10, "/products/download/a.zip", "下载页", true);
    Hit("2", 11, "/news/1.htm", "新闻页", true);
    Hit("-0", 11, "/logo.gif", "", false);
    Hit("-0", 11, "/x.htm", "未定义网页", true);
    visitor.lastColumnId = "4";
    visitor.lastPageTime = TimeOfDay("10:00:00");
    visitor.visitEnd = TimeOfDay("10:05:00");
    // The seconds run from lastPageTime to visitEnd, 10:00:00 to 10:05:00, so 300. visitEnd must
    // hold this value now, before it moves to 11:00:00 for the end of the visit.
    CountColumnSeconds(run, visitor);
    visitor.columnIds = "4,2,-0";
    visitor.firstHour = 10;
    visitor.lastHour = 11;
    visitor.visitStart = TimeOfDay("10:00:00");
    visitor.visitEnd = TimeOfDay("11:00:00");
    day.DispatchVisitEnd(visitor);
  }

  // One day through the driver, then the day-end reset of the channel records.
  void RunDay(bool overwrite) {
    run.overwriteMode = overwrite;
    DayReports day(run);
    day.CreateDayTallies();
    PlayDay(day);
    test::WriteDay(db, day);
    // Without the reset an appending second run would count the first run's hits again: stored 1
    // plus 2 in memory would give 3 where the doubled golden row has 2.
    ResetColumnTally(run);
  }

  IPHISTORY visitor;
};

const Rows kGoldenTotal = {
    {"0", "未知", "1", "1", "0.0"},  {"1", "首页", "0", "0", "0.0"},   {"2", "新闻", "1", "1", "0.0"},
    {"3", "产品", "1", "1", "300.0"}, {"4", "下载", "1", "1", "300.0"},
};
// Channel 0 is absent here and in the two lists below: the whole site gets a total row but no
// details. Channel 1 is absent because nothing was counted for it.
const Rows kGoldenRegion = {
    {"2", "北京", "北京", "中国", "1", "1"}, {"3", "北京", "北京", "中国", "1", "1"}, {"4", "北京", "北京", "中国", "1", "1"}};
// The visit spans hours 10 and 11, so channels 2, 3 and 4 get a visitor in both, while a page view
// stays in the hour of its hit: channel 4 has 1 view at 10 and 0 at 11.
const Rows kGoldenTime = {
    {"2", "10", "1", "0"}, {"2", "11", "1", "1"}, {"3", "10", "1", "1"},
    {"3", "11", "1", "0"}, {"4", "10", "1", "1"}, {"4", "11", "1", "0"},
};
const Rows kGoldenPage = {
    {"2", "/news/1.htm", "新闻页", "0", "1"},
    {"3", "/products/download/a.zip", "下载页", "0", "1"},
    {"4", "/products/download/a.zip", "下载页", "0", "1"},
};

// Counters of the rows (from the given column on) doubled.
Rows Doubled(Rows rows, std::size_t from) {
  for (auto& row : rows)
    for (std::size_t i = from; i < row.size(); ++i) {
      // A decimal point marks a real column, whose text must keep one decimal: "300.0" becomes
      // "600.0", while "1" becomes "2". The cast drops fractions, so the doubled value must be
      // whole.
      if (row[i].find('.') != std::string::npos) {
        row[i] = std::to_string(static_cast<long long>(std::stod(row[i]) * 2)) + ".0";
      } else {
        row[i] = std::to_string(std::stoll(row[i]) * 2);
      }
    }
  return rows;
}

TEST_F(ChannelDayTest, EveryChannelGetsItsTotalRowAndTheChannelsTheirDetails) {
  RunDay(true);
  EXPECT_EQ(Query(kTotalRows), kGoldenTotal);
  EXPECT_EQ(Query(kRegionRows), kGoldenRegion);
  EXPECT_EQ(Query(kTimeRows), kGoldenTime);
  EXPECT_EQ(Query(kPageRows), kGoldenPage);
  // The whole-site channel is stored under its id as a number.
  EXPECT_EQ(Query("select typeof(COLUMNID) from daycolumntotal where COLUMNNAME='未知'"), (Rows{{"integer"}}));
  EXPECT_NE(std::find(poster.texts.begin(), poster.texts.end(), "频道分析日报表生成完毕..."), poster.texts.end());
}

TEST_F(ChannelDayTest, AppendMergesEveryChannelTheWholeSiteOfSiteZeroIncluded) {
  RunDay(true);
  RunDay(false);
  // "-0" is stored as 0 and read back as 0: without comparing ids as numbers its row would
  // be replaced instead of merged.
  EXPECT_EQ(Query(kTotalRows), Doubled(kGoldenTotal, 2));
  EXPECT_EQ(Query(kRegionRows), Doubled(kGoldenRegion, 4));
  EXPECT_EQ(Query(kTimeRows), Doubled(kGoldenTime, 2));
  EXPECT_EQ(Query(kPageRows), Doubled(kGoldenPage, 4));
  RunDay(true);
  EXPECT_EQ(Query(kTotalRows), kGoldenTotal);
  EXPECT_EQ(Query(kTimeRows), kGoldenTime);
}

TEST_F(ChannelDayTest, WholeSiteChannelOfAnotherSiteIsStoredNegativeAndMerged) {
  run.currentCenterId = "5";
  // Drops the channels that SetUp loaded for site 0, leaving channel 9 as the one channel of site
  // 5.
  run.columnTally.Clear();
  run.columnList.Clear();
  auto column = std::make_unique<WebColumn>();
  column->COLUMNID = "9";
  column->NAME = "整个网站分析";
  column->PARENTID = "-1";
  AddColumn(run, std::move(column));
  for (bool overwrite : {true, false}) {
    // The record must exist under "-9" by now, as the result of Find is used unchecked. The count
    // is set, not added to, so the second pass holds 2 again and merging with the stored 2 gives
    // the expected 4.
    run.columnTally.Find("-9")->PAGEVIEW = 2;
    run.overwriteMode = overwrite;
    DayReports day(run);
    day.CreateDayTallies();
    test::WriteDay(db, day);
  }
  EXPECT_EQ(Query("select COLUMNID, typeof(COLUMNID), COLUMNNAME, PAGEVIEW from daycolumntotal where centerid=5"),
            (Rows{{"-9", "integer", "未知", "4"}}));
}

TEST_F(ChannelDayTest, DetailSwitchesOffLeaveTheDetailTablesAndStillWriteTheTotals) {
  db.Exec("insert into daycolumnregion(CENTERID,COLUMNID,RIQI,REGION,VISITOR,PAGEVIEW) values (0,3,'2007/09/07','上海',1,1);"
          "insert into daycolumntime(CENTERID,COLUMNID,RIQI,PERIOD,VISITOR,PAGEVIEW) values (0,3,'2007/09/07',5,1,1);"
          "insert into daycolumnpage(CENTERID,COLUMNID,RIQI,PAGE,FLAG,PAGEVIEW) values (0,3,'2007/09/07','/p',0,1);");
  // With the three details off, their old rows must outlive even an overwriting run: a table that
  // is not written must not be cleared either.
  for (int byte : {21, 22, 23}) run.needReport.flags[byte] = 0;
  RunDay(true);
  EXPECT_EQ(Query(kTotalRows), kGoldenTotal);
  EXPECT_EQ(Query(kRegionRows), (Rows{{"3", "上海", "", "", "1", "1"}}));
  EXPECT_EQ(Query(kTimeRows), (Rows{{"3", "5", "1", "1"}}));
  EXPECT_EQ(Query(kPageRows), (Rows{{"3", "/p", "", "0", "1"}}));
}

TEST_F(ChannelDayTest, StoredRowsOfAChannelWithoutRecordStayInBothModes) {
  db.Exec("insert into daycolumntotal(CENTERID,COLUMNID,RIQI,COLUMNNAME,VISITOR,PAGEVIEW,VIEWTIMES) "
          "values (0,99,'2007/09/07','旧频道',3,4,5);"
          "insert into daycolumntime(CENTERID,COLUMNID,RIQI,PERIOD,VISITOR,PAGEVIEW) values (0,99,'2007/09/07',5,1,1);");
  // Channel 99 is not among the site's channels, so stored rows have to be deleted channel by
  // channel; clearing the whole day would lose these.
  for (bool overwrite : {false, true}) {
    RunDay(overwrite);
    EXPECT_EQ(Query("select COLUMNNAME, VISITOR, PAGEVIEW, VIEWTIMES from daycolumntotal where columnid=99"),
              (Rows{{"旧频道", "3", "4", "5.0"}}));
    EXPECT_EQ(Query("select PERIOD from daycolumntime where columnid=99"), (Rows{{"5"}}));
  }
}

TEST_F(ChannelDayTest, StoredDetailsMergeIntoTheChannelsListsCaseInsensitively) {
  db.Exec("insert into daycolumnpage(CENTERID,COLUMNID,RIQI,PAGE,PAGEFUNC,FLAG,PAGEVIEW) values "
          "(0,2,'2007/09/07','/NEWS/1.HTM','旧',0,4), (0,2,'2007/09/07','/news/2.htm','旧',0,1),"
          "(0,2,'2007/09/07','/news/3.htm','旧',1,7);"
          "insert into daycolumnregion(CENTERID,COLUMNID,RIQI,REGION,PROVINCE,COUNTRY,VISITOR,PAGEVIEW) values "
          "(0,2,'2007/09/07',' 北京 ','x','y',2,3);");
  // /NEWS/1.HTM adds its 4 to the day's 1 and takes the day's spelling and function text;
  // /news/2.htm is unknown to the day and is taken over as stored.
  RunDay(false);
  // Rows with FLAG 1 are not merged, and the channel's rows of the day are replaced.
  EXPECT_EQ(Query("select PAGE, PAGEFUNC, PAGEVIEW from daycolumnpage where columnid=2 order by PAGE"),
            (Rows{{"/news/1.htm", "新闻页", "5"}, {"/news/2.htm", "旧", "1"}}));
  // The stored region matches despite the blanks around it: 2 + 1 visitors and 3 + 1 views, and
  // the day's province wins over x.
  EXPECT_EQ(Query("select REGION, PROVINCE, VISITOR, PAGEVIEW from daycolumnregion where columnid=2"),
            (Rows{{"北京", "北京", "3", "4"}}));
}

}  // namespace
}  // namespace kovra
