// The summary, indicator, hour and trend reports against a small database of the shipped schema.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "reports/SchemaDatabaseTest.h"
#include "reports/BuildReport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"

namespace kovra {
namespace {

using Cells = std::vector<std::string>;

// Fills day and hour rows for site 7 and builds a report from them for that same site. A test sets
// just the figures it needs, since the rest default to 0.
class ReportFixture : public SchemaDatabaseTest {
 protected:
  // A day total with the figures the reports read; the others 0.
  struct Total {
    long long home = 0, visitor = 0, pageview = 0, hits = 0, session = 0;
    double stay = 0, sent = 0, received = 0;
    long long homeOnly = 0, once = 0, onePage = 0, elevenPages = 0;
  };
  void AddTotal(const std::string& day, const Total& t, long long site = 7) {
    // The values are bound by position, so their order must follow the column list: stay goes to
    // VISITORTIME, sent to FSBYTES, received to JSBYTES and elevenPages to MORETENPAGESESSION.
    db.Run("insert into daytotal(CENTERID,RIQI,HOMEVIEW,VISITOR,PAGEVIEW,HITS,SESSION1,VISITORTIME,FSBYTES,JSBYTES,"
           "SINGLEHOMEVISITOR,VISITORONCE,ONEPAGESESSION,MORETENPAGESESSION) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
           site, day, t.home, t.visitor, t.pageview, t.hits, t.session, t.stay, t.sent, t.received, t.homeOnly, t.once,
           t.onePage, t.elevenPages);
  }
  // Takes page views before visitors, while the statement below binds visitors first. Sent and
  // received are in bytes.
  void AddHour(const std::string& day, int hour, long long pageview, long long visitor, long long session,
               double sent = 0, double received = 0) {
    db.Run("insert into daytime(CENTERID,RIQI,PERIOD,VISITOR,PAGEVIEW,SESSION1,FSBYTES,JSBYTES) values (7,?,?,?,?,?,?,?)",
           day, hour, visitor, pageview, session, sent, received);
  }

  // Builds the report at the given catalog index; the tests then read the returned table rather
  // than files.
  ReportTable Build(const ReportPeriod& period, int index) {
    return BuildReport(db, MakeReportRequest(period, "7", "站点", index, "/nowhere/"));
  }
};

ReportRequest RequestOf(const ReportPeriod& period) {
  return MakeReportRequest(period, "7", "站点", kSummaryReport, "/nowhere/");
}

// A day steps back over month, year and leap day. A month gives the month before, whose end is
// written as day 31 whatever its length: 2007/10 gives 2007/09/31, which as a text bound still
// takes in 2007/09/30. A range gives as many days directly before it: the 7 days from 2007/09/10
// to 2007/09/16 give 2007/09/03 to 2007/09/09.
TEST(PreviousPeriod, DayMonthAndRange) {
  struct Case {
    ReportPeriod period;
    DayRange previous;
  };
  const Case cases[] = {
      {DayPeriod("2007/03/01"), {"2007/02/28", "2007/02/28"}},
      {DayPeriod("2008/03/01"), {"2008/02/29", "2008/02/29"}},
      {DayPeriod("2008/01/01"), {"2007/12/31", "2007/12/31"}},
      {MonthPeriod("2008", "01"), {"2007/12/01", "2007/12/31"}},
      {MonthPeriod("2007", "10"), {"2007/09/01", "2007/09/31"}},
      {MonthPeriod("2007", "11"), {"2007/10/01", "2007/10/31"}},
      {RangePeriod("2007/09/10", "2007/09/16"), {"2007/09/03", "2007/09/09"}},
      {RangePeriod("2007/09/10", "2007/09/10"), {"2007/09/09", "2007/09/09"}},
      {RangePeriod("2008/03/01", "2008/03/02"), {"2008/02/28", "2008/02/29"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PreviousPeriod(RequestOf(c.period)), c.previous) << c.period.start;
}

TEST_F(ReportFixture, SummaryComparesWithThePreviousDay) {
  // The stay times are seconds: 3725 reads 1:02:05 and 3600 reads 1:00:00. Their difference of 125
  // reads 0:02:05, and 125 / 3600 is 3.47 percent.
  AddTotal("2007/03/01", {.home = 7, .visitor = 150, .pageview = 200, .hits = 5, .session = 9, .stay = 3725,
                          .sent = 3 * 1048576.0, .received = 1048576.0 / 2});
  AddTotal("2007/02/28", {.home = 0, .visitor = 200, .pageview = 200, .hits = 0, .session = 9, .stay = 3600,
                          .sent = 1048576.0, .received = 0});
  // Both hours have the same views and sessions, and the later one is inserted first, so the order
  // of insertion cannot produce the expected 9--10.
  AddHour("2007/03/01", 14, 30, 0, 4);
  AddHour("2007/03/01", 9, 30, 12, 4);
  // The blanks around the region are there to be trimmed: the report shows 北京 without them.
  db.Run("insert into dayregion(CENTERID,RIQI,REGION,PAGEVIEW,SESSION1) values (7,'2007/03/01',' 北京 ',40,3)");
  db.Run("insert into dayerror(CENTERID,RIQI,ERRORID,ERRORDESC,PAGEVIEW) values (7,'2007/03/01','404','Not Found',3)");
  // This page exists just on the earlier day, so its row has an empty current cell and a filled
  // previous one.
  db.Run("insert into daypage(CENTERID,RIQI,PAGE,PAGEVIEW) values (7,'2007/02/28','/a.htm',3)");

  const ReportTable t = Build(DayPeriod("2007/03/01"), kSummaryReport);
  ASSERT_EQ(t.rows.size(), 25u);
  // jlzs is "1" for the summary although the table has 25 rows, so it is not a row count here.
  EXPECT_EQ(t.jlzs, "1");
  EXPECT_EQ(t.ShownColumns(), (Cells{"统计项目", "本日数据", "前日数据", "变化量", "变化率%"}));
  // The cells are current, previous, change and rate; the row's name is in its caption, not among
  // them. With nothing before and something now, the rate is the fixed text "100.00%" with its
  // sign, while a computed rate has none. The traffic rows are in megabytes: 3 sent against 1 is a
  // rise of 200.00, and 3.5 in total against 1 is 250.00.
  const std::vector<std::pair<int, Cells>> expected = {
      {0, {"", "", "", ""}},
      {1, {"7", "0", "7", "100.00%"}},                   // nothing before
      {2, {"200", "200", "0", "0.00"}},                  // unchanged: no fall
      {4, {"150", "200", "-50", "-25.00"}},              // a fall
      {5, {"5", "0", "5", "100.00%"}},
      {6, {"1:02:05", "1:00:00", "0:02:05", "3.47"}},    // stay time
      {8, {"30", "0", "30", "100.00%"}},
      {9, {"9--10", "", "", ""}},                        // the earlier of two equal hours; none before
      {11, {"9--10", "", "", ""}},
      {14, {"北京", "", "", ""}},
      {18, {"404 Not Found", "", "", ""}},
      {19, {"", "/a.htm", "", ""}},
      {22, {"3.00", "1.00", "2.00", "200.00"}},
      {24, {"3.50", "1.00", "2.50", "250.00"}},
  };
  for (const auto& [row, cells] : expected) EXPECT_EQ(t.rows[static_cast<std::size_t>(row)].subItems, cells) << row;
  EXPECT_EQ(t.rows[1].caption, "  首页浏览数");
  // The home page was viewed 7 times on the day, so the notice about a home page count of 0 does
  // not appear.
  EXPECT_TRUE(t.notices.empty());
}

// The change rate carries "-" for a fall only: a value that did not change reads "0.00", one
// that rose by less than the two decimals show too, and one that fell so "-0.00", in a count
// row, the region row and a real row. The change in megabytes beside it agrees.
TEST_F(ReportFixture, SummaryChangeRateOfNoChangeHasNoMinus) {
  // One pair of figures goes into visitors, stay time, sent bytes and region views, so that the
  // same rate is expected from each of these rows.
  struct Case {
    const char* name;
    long long before, now;
    const char* rate;
    const char* megabytes;  // the change of 发送字节数(MB)
  };
  // The rate is the change over the earlier value: 150 after 200 is -25.00, and 200 after 150 is
  // 33.33. A fall of 1 from 1000000 is 0.0001 percent and shows as -0.00, while 1 from 20000 is
  // 0.005 percent and shows as -0.01. Nothing on either day gives "0.00%", with the sign. The same
  // figures taken as bytes are far below 0.01 MB, so that column shows just the sign of the
  // change.
  const Case cases[] = {
      {"17 and 17", 17, 17, "0.00", "0.00"},
      {"41 and 41", 41, 41, "0.00", "0.00"},
      {"nothing either day", 0, 0, "0.00%", "0.00"},
      {"a fall", 200, 150, "-25.00", "-0.00"},
      {"a rise", 150, 200, "33.33", "0.00"},
      {"a fall too small to show", 1000000, 999999, "-0.00", "-0.00"},
      {"a rise too small to show", 999999, 1000000, "0.00", "0.00"},
      {"the smallest fall shown", 20000, 19999, "-0.01", "-0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database and the same two days, so the rows of the case before must go
    // first or they would be added in.
    db.Run("delete from daytotal");
    db.Run("delete from dayregion");
    AddTotal("2007/03/01", {.home = 1, .visitor = c.now, .stay = double(c.now), .sent = double(c.now)});
    AddTotal("2007/02/28", {.home = 1, .visitor = c.before, .stay = double(c.before), .sent = double(c.before)});
    // The first placeholder belongs to the current day and the second to the earlier one, hence
    // now before before.
    db.Run("insert into dayregion(CENTERID,RIQI,REGION,PAGEVIEW,SESSION1) values (7,'2007/03/01','北京',?,0),"
           "(7,'2007/02/28','北京',?,0)",
           c.now, c.before);
    const ReportTable t = Build(DayPeriod("2007/03/01"), kSummaryReport);
    EXPECT_EQ(t.rows[4].subItems[3], c.rate);   // 用户数（唯一IP数）
    EXPECT_EQ(t.rows[13].subItems[3], c.rate);  // 最大地区浏览数
    EXPECT_EQ(t.rows[6].subItems[3], c.rate);   // 停留时间, in real arithmetic
    EXPECT_EQ(t.rows[22].subItems[3], c.rate);  // 发送字节数(MB)
    EXPECT_EQ(t.rows[22].subItems[2], c.megabytes);
  }
}

// Without any rows the summary keeps its full layout: counts read 0, times 0:00:00 and megabytes
// 0.00, each with the rate "0.00%". The home page count of 0 raises the one notice.
TEST_F(ReportFixture, SummaryWithoutDataReadsZerosAndWarnsOfTheHomePage) {
  const ReportTable month = Build(MonthPeriod("2007", "10"), kSummaryReport);
  ASSERT_EQ(month.rows.size(), 25u);
  EXPECT_EQ(month.ShownColumns()[1], "本月数据");
  EXPECT_EQ(month.rows[3].subItems, (Cells{"0", "0", "0", "0.00%"}));
  EXPECT_EQ(month.rows[6].subItems, (Cells{"0:00:00", "0:00:00", "0:00:00", "0.00%"}));
  EXPECT_EQ(month.rows[23].subItems, (Cells{"0.00", "0.00", "0.00", "0.00%"}));
  ASSERT_EQ(month.notices.size(), 1u);
  EXPECT_EQ(month.notices[0].text, "首页浏览数为0，原因可能是还没有定义网站首页或者网站首页定义错误！");
  // A range keeps the layout's captions.
  EXPECT_EQ(Build(RangePeriod("2007/10/01", "2007/10/05"), kSummaryReport).ShownColumns()[1], "当前时间段数据");
}

TEST_F(ReportFixture, SummaryOfAMonthSumsItsDaysAndComparesWithTheMonthBefore) {
  // The two days of October sum to 40 against 20 from 2007/09/30. The rows of 1000, one on the day
  // after the month and one of site 8, are large enough to show at once if either were counted.
  AddTotal("2007/10/01", {.home = 1, .pageview = 10});
  AddTotal("2007/10/31", {.home = 1, .pageview = 30});
  AddTotal("2007/09/30", {.pageview = 20});
  AddTotal("2007/11/01", {.pageview = 1000});
  AddTotal("2007/10/15", {.pageview = 1000}, 8);  // another site
  // The most viewed, left and entered pages of the month are those of the month's sums (read
  // side by side on connections of their own), not of any one day; a page counts over its
  // functions.
  for (const char* table : {"daypage", "dayleftpage", "dayfirstpage"})
    db.Run(std::string("insert into ") + table + "(CENTERID,RIQI,PAGE,PAGEFUNC,PAGEVIEW) values "
               "(7,'2007/10/01','/a.htm','甲',5),(7,'2007/10/01','/b.htm','',6),(7,'2007/10/31','/a.htm','乙',4),"
               "(7,'2007/10/31','/c.htm','',7),(7,'2007/09/30','/old.htm','',1),(7,'2007/11/01','/b.htm','',50)");
  // Over the month /a.htm has 5 + 4 = 9 views, against 7 for /c.htm and 6 for /b.htm, although
  // /b.htm leads on the 1st and /c.htm on the 31st. Taking the best single day, or keeping the two
  // functions of /a.htm apart, would name another page.
  const ReportTable t = Build(MonthPeriod("2007", "10"), kSummaryReport);
  // The rate is computed here, 20 over 20, so it reads "100.00" without the sign that the fixed
  // text for an empty previous period has.
  EXPECT_EQ(t.rows[2].subItems, (Cells{"40", "20", "20", "100.00"}));
  // Rows 19 to 21 are the most viewed, left and entered pages, filled alike here and so expected
  // to be alike.
  for (std::size_t row = 19; row <= 21; ++row) EXPECT_EQ(t.rows[row].subItems, (Cells{"/a.htm", "/old.htm", "", ""}));
}

TEST_F(ReportFixture, IndicatorRatiosAndTheirZeroGuards) {
  // Small figures that make the ratios easy to follow: 1 of 2 visitors came more than once, giving
  // 0.50, and 3 sessions over 2 visitors give 1.50. The values 0.33 and 0.67 are one and two of
  // the 3 sessions.
  AddTotal("2007/09/01", {.visitor = 2, .pageview = 40, .session = 3, .homeOnly = 1, .once = 1, .onePage = 2,
                          .elevenPages = 1});
  // These 31 views by 2 visitors give 15.50 views each, and over the day's 40 page views 0.775,
  // shown as 0.78.
  db.Run("insert into dayfwsc(CENTERID,RIQI,FWSC,VISITOR,PAGEVIEW) values (7,'2007/09/01',12,2,31)");
  const ReportTable t = Build(DayPeriod("2007/09/01"), kIndicatorReport);
  ASSERT_EQ(t.rows.size(), 15u);
  // The empty strings stand at the heading rows, which have a caption but no formula and no value.
  const std::vector<std::string> values = {"", "0.50", "1.50", "", "0.33", "0.67", "15.50", "0.78",
                                           "", "0.00", "0.00", "0.00", "", "0.67", "0.33"};
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(t.rows[i].subItems[1], values[i]) << i;
  EXPECT_EQ(t.rows[1].subItems[0], "重复访问用户比例=访问多次的客户数÷用户数");
  EXPECT_EQ(t.rows[0].subItems, (Cells{"", ""}));

  // On a day without rows the divisors are 0; the ratios must then read 0.00 instead of failing or
  // showing something that is not a number.
  const ReportTable empty = Build(DayPeriod("2007/09/02"), kIndicatorReport);
  for (const ReportRow& row : empty.rows)
    if (!row.subItems[0].empty()) {
      EXPECT_EQ(row.subItems[1], "0.00") << row.caption;
    }
  EXPECT_EQ(empty.jlzs, "1");
}

TEST_F(ReportFixture, HourReportListsHoursWithDataAndChartsAll24) {
  // The day's 10 visitors are fewer than the 9 + 3 = 12 of its hours, as a visitor can appear in
  // several hours. That tells the two bases apart: 9 is 90.00 percent of the day total but would
  // be 75.00 of the hours' sum.
  AddTotal("2007/09/01", {.visitor = 10, .pageview = 40, .session = 8});
  // The later hour is inserted first, so the expected order has to come from sorting by hour.
  AddHour("2007/09/01", 20, 10, 3, 2);
  AddHour("2007/09/01", 8, 30, 9, 6);
  const ReportTable t = Build(DayPeriod("2007/09/01"), kHourViewsReport);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].caption, "1");
  // An hour is shown as a span up to the next one, followed by its views and their share: 30 of
  // the day's 40 is 75.00.
  EXPECT_EQ(t.rows[0].subItems, (Cells{"8--9", "30", "75.00"}));
  EXPECT_EQ(t.rows[1].subItems, (Cells{"20--21", "10", "25.00"}));
  EXPECT_EQ(t.jlzs, "2");
  ASSERT_TRUE(t.chart.has_value());
  EXPECT_EQ(t.chart->kind, 2);
  EXPECT_EQ(t.chart->stem, "daytime");
  EXPECT_EQ(t.chart->title, "浏览数时段趋势图");
  ASSERT_EQ(t.chart->labels.size(), 24u);
  EXPECT_EQ(t.chart->labels[23], "23");
  // The chart has a bar for each of the 24 hours, with 0 where the table has no row, so the index
  // in values is the hour itself.
  std::vector<double> bars(24, 0.0);
  bars[8] = 30;
  bars[20] = 10;
  EXPECT_EQ(t.chart->values, bars);
  // Visitors: the percent base is the day's visitors, not the hours' sum.
  EXPECT_EQ(Build(DayPeriod("2007/09/01"), kHourVisitorsReport).rows[0].subItems, (Cells{"8--9", "9", "90.00"}));
  // No total: empty percents.
  EXPECT_EQ(Build(DayPeriod("2007/09/02"), kHourVisitsReport).rows.size(), 0u);
}

TEST_F(ReportFixture, HourTrafficInMegabytesWithoutRank) {
  AddTotal("2007/09/01", {.sent = 4 * 1048576.0, .received = 4 * 1048576.0});
  // The bytes are given as sent, then received, but the report shows received first: 3.00, 1.00,
  // their sum 4.00, and 50.00 percent of the day's 8 MB.
  AddHour("2007/09/01", 23, 0, 0, 0, 1048576.0, 3 * 1048576.0);
  AddHour("2007/09/02", 23, 0, 0, 0, 1048576.0, 0);
  const ReportTable day = Build(DayPeriod("2007/09/01"), kHourTrafficReport);
  ASSERT_EQ(day.rows.size(), 1u);
  // This report has no rank, so the hour span takes the caption, where the hour views report has
  // its number.
  EXPECT_EQ(day.rows[0].caption, "23--24");
  EXPECT_EQ(day.rows[0].subItems, (Cells{"3.00", "1.00", "4.00", "50.00"}));
  EXPECT_EQ(day.chart->stem, "daytimell");
  EXPECT_EQ(day.chart->values[23], 4.0);
  // The same hour of both days falls into one row: 4 MB on the first and 1 MB on the second make
  // 5.00.
  const ReportTable range = Build(RangePeriod("2007/09/01", "2007/09/02"), kHourTrafficReport);
  ASSERT_EQ(range.rows.size(), 1u);
  EXPECT_EQ(range.rows[0].subItems[2], "5.00");
}

// The rows come from the calendar and not from the data, so each day of the period is listed even
// with an empty database. The long range counts 365 days of 2007, 31 of January and 4 of February,
// 400 in all.
TEST_F(ReportFixture, TrendListsEveryCalendarDay) {
  struct Case {
    ReportPeriod period;
    std::size_t rows;
    std::string last;
  };
  const Case cases[] = {
      {MonthPeriod("2007", "04"), 30, "2007/04/30"},
      {MonthPeriod("2008", "02"), 29, "2008/02/29"},
      {MonthPeriod("2007", "02"), 28, "2007/02/28"},
      {MonthPeriod("2007", "01"), 31, "2007/01/31"},
      {RangePeriod("2007/01/01", "2008/02/04"), 400, "2008/02/04"},
      {RangePeriod("2007/05/05", "2007/05/05"), 1, "2007/05/05"},
  };
  for (const Case& c : cases) {
    const ReportTable t = Build(c.period, kViewsTrendReport);
    ASSERT_EQ(t.rows.size(), c.rows) << c.period.start;
    EXPECT_EQ(t.rows.back().caption, c.last);
    EXPECT_EQ(t.jlzs, std::to_string(c.rows));
    ASSERT_TRUE(t.chart.has_value());
    // The chart stops at 365 points while the table goes on to the last day; of the 400 rows, 35
    // are not drawn.
    EXPECT_EQ(t.chart->labels.size(), std::min<std::size_t>(c.rows, 365));
    // With no data the mean is 0 as well, and the percent must read 0.00 rather than come from a
    // division by it.
    EXPECT_EQ(t.rows.front().subItems, (Cells{"0", "0", "0.00"}));  // no data at all
  }
}

TEST_F(ReportFixture, TrendDifferencesFromTheIntegerMean) {
  // No row is added for 2007/04/02. The mean is taken over the days that have one: (30 + 60) / 2 =
  // 45 and not 90 / 3 = 30. The missing day is still listed, with 0 views, -45 and -100.00.
  AddTotal("2007/04/01", {.pageview = 30, .hits = 4, .stay = 100});
  AddTotal("2007/04/03", {.pageview = 60, .hits = 3, .stay = 201});
  AddTotal(" 2007/04/04 ", {.hits = 3});  // blanks around the day still find it
  const ReportTable views = Build(RangePeriod("2007/04/01", "2007/04/03"), kViewsTrendReport);
  ASSERT_EQ(views.rows.size(), 3u);
  EXPECT_EQ(views.rows[0].subItems, (Cells{"30", "-15", "-33.33"}));
  EXPECT_EQ(views.rows[1].subItems, (Cells{"0", "-45", "-100.00"}));
  EXPECT_EQ(views.rows[2].subItems, (Cells{"60", "15", "33.33"}));
  EXPECT_EQ(views.chart->labels, (Cells{"04/01", "04/02", "04/03"}));
  // values holds the positions of the points along the axis, counted from 1; the figures
  // themselves are in lineValues.
  EXPECT_EQ(views.chart->values, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(views.chart->lineValues, (std::vector<double>{30, 0, 60}));

  // Hits: 10 over 3 days with data gives the mean 3.
  const ReportTable hits = Build(RangePeriod("2007/04/01", "2007/04/04"), kHitsTrendReport);
  // The mean 10 / 3 is cut to 3 before it is used, so 4 hits are 1 above it, and 1 / 3 is 33.33
  // percent.
  EXPECT_EQ(hits.rows[0].subItems, (Cells{"4", "1", "33.33"}));

  // Stay time: 100 s against a mean of 150.5 s; the difference is cut to 50 s for the percent.
  const ReportTable stay = Build(RangePeriod("2007/04/01", "2007/04/03"), kViewTimeTrendReport);
  // The percent is 50 / 150.5 = 33.22; the uncut difference of 50.5 would give 33.55.
  EXPECT_EQ(stay.rows[0].subItems, (Cells{"0:01:40", "-0:00:50", "-33.22"}));
  // In a period without data the difference is "00:00:00", with two digits for the hour, unlike
  // the "0:00:00" of a computed one.
  EXPECT_EQ(Build(RangePeriod("2007/05/01", "2007/05/02"), kViewTimeTrendReport).rows[0].subItems,
            (Cells{"0:00:00", "00:00:00", "0.00"}));
}

// A day below the mean keeps its minus in both of its differences when the fall rounds to
// nothing; a day at the mean has none, though the mean of the summed days is off by a rounding.
TEST_F(ReportFixture, TrendDifferencesOfOneDayAgreeOnTheirSign) {
  struct Case {
    const char* name;
    int index;
    std::vector<double> days;  // 2007/06/01 on
    std::vector<Cells> rows;
  };
  // The first case has a mean of 100.5 s: the day of 100 is half a second below, which is cut to
  // 0:00:00 but keeps its minus, as does its percent. The day of 101 is as far above and has none.
  // In the last case the mean is 1000000, so a difference of -1 is visible while its percent
  // rounds to -0.00.
  const Case cases[] = {
      {"stay time half a second off the mean",
       kViewTimeTrendReport,
       {100, 101, 100.5},
       {{"0:01:40", "-0:00:00", "-0.00"}, {"0:01:41", "0:00:00", "0.00"}, {"0:01:40", "0:00:00", "0.00"}}},
      {"stay time equal on every day",
       kViewTimeTrendReport,
       {0.1, 0.1, 0.1},
       {{"0:00:00", "0:00:00", "0.00"}, {"0:00:00", "0:00:00", "0.00"}, {"0:00:00", "0:00:00", "0.00"}}},
      {"page views a little below the mean",
       kViewsTrendReport,
       {999999, 1000001, 1000000},
       {{"999999", "-1", "-0.00"}, {"1000001", "1", "0.00"}, {"1000000", "0", "0.00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases reuse the same days, so rows left from the case before would change the mean.
    db.Run("delete from daytotal");
    // The day is made by adding one digit to "2007/06/0", so a case can have at most nine days.
    // Each figure is stored both as page views, cut to a whole number, and as stay time, so either
    // report can read it.
    for (std::size_t d = 0; d < c.days.size(); ++d)
      AddTotal("2007/06/0" + std::to_string(d + 1), {.pageview = static_cast<long long>(c.days[d]), .stay = c.days[d]});
    const ReportTable t = Build(RangePeriod("2007/06/01", "2007/06/0" + std::to_string(c.days.size())), c.index);
    ASSERT_EQ(t.rows.size(), c.rows.size());
    for (std::size_t d = 0; d < c.rows.size(); ++d) EXPECT_EQ(t.rows[d].subItems, c.rows[d]) << t.rows[d].caption;
  }
}

// Dropping the table makes the report's statement fail. BuildReport must not throw then: it
// returns a table without rows or chart, and one notice. This differs from a period without data,
// which lists its days with zeros.
TEST_F(ReportFixture, TrendWithAFailingStatementShowsNothingAndSaysSo) {
  db.Exec("drop table daytotal");
  const ReportTable t = Build(MonthPeriod("2007", "04"), kVisitsTrendReport);
  EXPECT_TRUE(t.rows.empty());
  EXPECT_EQ(t.jlzs, "0");
  EXPECT_FALSE(t.chart.has_value());
  ASSERT_EQ(t.notices.size(), 1u);
  EXPECT_EQ(t.notices[0].text, "从数据库中取每日分析数据时发生错误");
}

}  // namespace
}  // namespace kovra
