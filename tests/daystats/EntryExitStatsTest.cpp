#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daystats/DayReports.h"
#include "daystats/EntryExitStats.h"
#include "daystats/VisitorDay.h"

namespace kovra {
namespace {

using test::Client;
using test::DayStatsDbTest;
using test::Hit;
using test::VisitorDay;
using Rows = std::vector<std::vector<std::string>>;

const char* const kFirstRows =
    "select PAGE, PAGEFUNC, FLAG, PAGEVIEW from dayfirstpage where centerid=7 and riqi='2007/09/07' order by PAGE";
const char* const kLeftRows =
    "select PAGE, PAGEFUNC, FLAG, PAGEVIEW from dayleftpage where centerid=7 and riqi='2007/09/07' order by PAGE";

// One visit of one page; one without page views; one that returns to its first page; one
// from /a.htm to /b.htm.
void PlayVisits(RunContext& run, DayStatsSink& day, const std::string& funcOfA = "文章A") {
  VisitorDay player(run, day);
  player.Visit(Client{"1.1.1.1"}, {Hit{"08:00:00", true, "/one.htm", "单页"}});
  player.Visit(Client{"2.2.2.2"}, {Hit{"08:00:00", false, "/x.gif", ""}});
  player.Visit(Client{"3.3.3.3"}, {Hit{"08:00:00", true, "/a.htm", funcOfA}, Hit{"08:01:00", true, "/b.htm", "文章B"},
                                   Hit{"08:02:00", true, "/a.htm", funcOfA}});
  player.Visit(Client{"4.4.4.4"}, {Hit{"09:00:00", true, "/A.htm", funcOfA}, Hit{"09:01:00", true, "/b.htm", "文章B"}});
  player.EndDay();
}

TEST_F(DayStatsDbTest, EntryAndExitPagesCountVisits) {
  db.Exec("insert into dayfirstaction(CENTERID,RIQI) values (7,'2007/09/07'), (7,'2007/09/08');"
          "insert into daylastaction(CENTERID,RIQI) values (7,'2007/09/07'), (8,'2007/09/07');");
  run.overwriteMode = true;
  DayReports day(run);
  day.CreateDayTallies();
  PlayVisits(run, day);
  test::WriteDay(db, day);
  // URLs differing in case are one page, under the spelling counted first.
  EXPECT_EQ(Query(kFirstRows), (Rows{{"/a.htm", "文章A", "0", "2"}, {"/one.htm", "单页", "0", "1"}}));
  EXPECT_EQ(Query(kLeftRows),
            (Rows{{"/a.htm", "文章A", "0", "1"}, {"/b.htm", "文章B", "0", "1"}, {"/one.htm", "单页", "0", "1"}}));
  // The action tables lose the day's rows of the site and are never written.
  EXPECT_EQ(Query("select CENTERID, RIQI from dayfirstaction"), (Rows{{"7", "2007/09/08"}}));
  EXPECT_EQ(Query("select CENTERID, RIQI from daylastaction"), (Rows{{"8", "2007/09/07"}}));
}

// Entry and exit pages are one page without regard to case wherever they stand in the visit
// (its only step, its last step, a page viewed twice at the end), across visitors.
TEST_F(DayStatsDbTest, EntryAndExitPagesMatchWithoutRegardToCaseAcrossVisits) {
  run.overwriteMode = true;
  DayReports day(run);
  day.CreateDayTallies();
  VisitorDay player(run, day);
  player.Visit(Client{"5.5.5.5"}, {Hit{"08:00:00", true, "/x.htm", "甲"}, Hit{"08:01:00", true, "/Q.htm?id=A", "问"}});
  player.Visit(Client{"6.6.6.6"}, {Hit{"08:02:00", true, "/q.htm?id=a", "问"}});
  player.Visit(Client{"7.7.7.7"}, {Hit{"08:03:00", true, "/q.HTM?ID=a", "问"}, Hit{"08:04:00", false, "/q.gif", ""},
                                   Hit{"08:05:00", true, "/q.HTM?ID=a", "问"}});
  player.Visit(Client{"8.8.8.8"}, {Hit{"08:06:00", true, "/Q.htm?id=A", "问"}, Hit{"08:07:00", true, "/X.HTM", "甲"}});
  player.EndDay();
  test::WriteDay(db, day);
  EXPECT_EQ(Query(kFirstRows), (Rows{{"/q.htm?id=a", "问", "0", "3"}, {"/x.htm", "甲", "0", "1"}}));
  EXPECT_EQ(Query(kLeftRows), (Rows{{"/Q.htm?id=A", "问", "0", "3"}, {"/X.HTM", "甲", "0", "1"}}));
}

TEST_F(DayStatsDbTest, EntryPagesAppendAddsStoredVisitsAndKeepsTheNewPageFunction) {
  db.Exec("insert into dayfirstpage(CENTERID,RIQI,PAGE,PAGEFUNC,FLAG,PAGEVIEW) values "
          "(7,'2007/09/07','/A.HTM','旧功能',0,5), (7,'2007/09/07','/old.htm','旧',0,3)");
  run.overwriteMode = false;
  DayReports day(run);
  day.CreateDayTallies();
  PlayVisits(run, day);
  test::WriteDay(db, day);
  EXPECT_EQ(Query(kFirstRows), (Rows{{"/a.htm", "文章A", "0", "7"}, {"/old.htm", "旧", "0", "3"},
                                     {"/one.htm", "单页", "0", "1"}}));
}

TEST_F(DayStatsDbTest, EntryOrExitSwitchedOffCountsNothingAndLeavesItsTables) {
  struct Case {
    int byteOff;
    const char* untouched;  // the table of the family switched off
    const char* action;
  };
  for (const Case& c : {Case{5, "dayfirstpage", "dayfirstaction"}, Case{4, "dayleftpage", "daylastaction"}}) {
    db.Exec("delete from dayfirstpage; delete from dayleftpage; delete from dayfirstaction; delete from daylastaction;");
    db.Exec(std::string("insert into ") + c.untouched +
            "(CENTERID,RIQI,PAGE,PAGEFUNC,FLAG,PAGEVIEW) values (7,'2007/09/07','/kept.htm','留',0,9)");
    db.Exec(std::string("insert into ") + c.action + "(CENTERID,RIQI) values (7,'2007/09/07')");
    run.needReport = NeedReport();
    run.needReport.flags[c.byteOff] = 0;
    run.overwriteMode = true;
    DayReports day(run);
    day.CreateDayTallies();
    PlayVisits(run, day);
    test::WriteDay(db, day);
    EXPECT_EQ(Query(std::string("select PAGE, PAGEVIEW from ") + c.untouched), (Rows{{"/kept.htm", "9"}}));
    EXPECT_EQ(Query(std::string("select count(*) from ") + c.action), (Rows{{"1"}}));
  }
  // In the last case the entry family was on and wrote its rows.
  EXPECT_EQ(Query("select count(*) from dayfirstpage"), (Rows{{"2"}}));
}

}  // namespace
}  // namespace kovra
