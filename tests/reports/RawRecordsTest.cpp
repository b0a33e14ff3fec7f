// The raw visit records: paging, order and the filters as bound values.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/DataModule.h"
#include "platform/Database.h"
#include "reports/SchemaDatabaseTest.h"
#include "reports/BuildReport.h"
#include "reports/ReportPeriod.h"

namespace kovra {
namespace {

class RawRecordsTest : public SchemaDatabaseTest {
 protected:
  void SetUp() override {
    SchemaDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
  }

  // n page views on the day, one a second from 08:00:00, written newest first.
  void AddViews(const std::string& day, int n, const std::string& ip = "10.0.0.1", const std::string& page = "/a.htm") {
    Transaction t(db);
    for (int i = n - 1; i >= 0; --i) {
      char time[16];
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", 8 + i / 3600, i / 60 % 60, i % 60);
      db.Run("insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE) values (7,?,?,?,?,'',"
             "'北京','','200')",
             day, std::string(time), ip, page);
    }
    t.Commit();
  }

  ReportTable Page(const ReportPeriod& period, int page, std::vector<std::string> filters = {},
                   long long knownCount = -1) {
    ReportRequest r = MakeReportRequest(period, "7", "站点", 4, "/nowhere/");
    filters.resize(5);
    r.filters = filters;
    r.page = page;
    r.knownCount = knownCount;
    return BuildReport(db, r);
  }

  // "day time ip" of every row of a page.
  static std::vector<std::string> Keys(const ReportTable& t) {
    std::vector<std::string> keys;
    for (const ReportRow& row : t.rows) keys.push_back(row.caption + " " + row.subItems[0] + " " + row.subItems[1]);
    return keys;
  }

  static std::string Label(const ReportTable& t, const std::string& name) {
    for (const auto& [n, text] : t.labels)
      if (n == name) return text;
    return "?";
  }
};

TEST_F(RawRecordsTest, PagesOfAHundred) {
  struct Case {
    int rows, page;
    std::size_t shown;
    std::string pages, first;
  };
  const std::vector<Case> cases = {
      {0, 1, 0, "0", ""},           {100, 1, 100, "1", "08:00:00"}, {101, 1, 100, "2", "08:00:00"},
      {101, 2, 1, "2", "08:01:40"}, {250, 3, 50, "3", "08:03:20"},  {250, 2, 100, "3", "08:01:40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, page " + std::to_string(c.page));
    db.Exec("delete from dayvisitorrcd");
    AddViews("2007/09/01", c.rows);
    const ReportTable t = Page(DayPeriod("2007/09/01"), c.page);
    ASSERT_EQ(t.rows.size(), c.shown);
    EXPECT_EQ(t.jlzs, std::to_string(c.rows));
    EXPECT_EQ(Label(t, "Label20"), std::to_string(c.rows));
    EXPECT_EQ(Label(t, "zys"), c.pages);
    EXPECT_EQ(Label(t, "dqy"), std::to_string(c.page));
    if (c.shown) {
      EXPECT_EQ(t.rows[0].caption, "2007/09/01");
      EXPECT_EQ(t.rows[0].subItems[0], c.first);
      EXPECT_EQ(t.rows[0].subItems.size(), 7u);
    }
  }
}

TEST_F(RawRecordsTest, ARangeListsDayByDayEachByTime) {
  AddViews("2007/09/02", 2, "10.0.0.2");
  AddViews("2007/09/01", 2, "10.0.0.1");
  AddViews("2007/10/01", 2, "10.0.0.3");
  const ReportTable t = Page(MonthPeriod("2007", "09"), 1);
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(t.rows[0].caption + " " + t.rows[0].subItems[0], "2007/09/01 08:00:00");
  EXPECT_EQ(t.rows[1].caption + " " + t.rows[1].subItems[0], "2007/09/01 08:00:01");
  EXPECT_EQ(t.rows[2].caption + " " + t.rows[2].subItems[1], "2007/09/02 10.0.0.2");
}

TEST_F(RawRecordsTest, FiltersAreBoundAndTakeWildcardsLiterally) {
  AddViews("2007/09/01", 3, "10.0.0.1", "/a.htm");
  AddViews("2007/09/01", 2, "10.0.0.2", "/it's.htm");
  AddViews("2007/09/01", 1, "10.0.0.3", "/100%.htm");
  AddViews("2007/09/01", 1, "10.0.0.4", "/100x.htm");
  struct Case {
    std::vector<std::string> filters;
    int rows;
  };
  const std::vector<Case> cases = {
      {{}, 7},
      {{"", "08:00:00"}, 4},             // only the upper time bound
      {{"08:00:01", "08:00:01"}, 2},
      {{"", "", "10.0.0.2"}, 2},
      {{"", "", "", "", "it's"}, 2},     // a quote is searched for literally
      {{"", "", "", "", "100%"}, 1},     // so are % and _
      {{"", "", "", "", "100_"}, 0},
      {{"", "", "", "北"}, 7},
      {{"", "", "", "", "' or 1=1 --"}, 0},
      {{"  ", "", " 10.0.0.3 "}, 1},    // blanks around a filter are dropped
  };
  for (const Case& c : cases) {
    const ReportTable t = Page(DayPeriod("2007/09/01"), 1, c.filters);
    EXPECT_EQ(t.jlzs, std::to_string(c.rows)) << ::testing::PrintToString(c.filters);
    EXPECT_TRUE(t.status.empty()) << t.status;
  }
}

// Pages past the middle are read from the end backwards; every page must still be the same
// slice of one order (day, time, then as written), equal times included, whether the count
// comes with the request (paging) or is taken afresh.
TEST_F(RawRecordsTest, EveryPageIsItsSliceOfOneOrderFromEitherEnd) {
  {
    Transaction t(db);
    for (int i = 0; i < 257; ++i) {
      // Three days, written out of order, with runs of equal times.
      const std::string day = i % 3 == 0 ? "2007/09/02" : (i % 3 == 1 ? "2007/09/01" : "2007/09/30");
      char time[16];
      std::snprintf(time, sizeof time, "08:%02d:00", (i * 7) % 13);
      db.Run("insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE) values (7,?,?,?,'/a',"
             "'','北京','','200')",
             day, std::string(time), "10.0.0." + std::to_string(i));
    }
    t.Commit();
  }
  AddViews("2007/10/01", 5);  // outside the month
  std::vector<std::string> all;
  Statement st = db.Prepare("select riqi,fwsj,ip from dayvisitorrcd where riqi<='2007/09/31' order by riqi,fwsj,rowid");
  while (st.Step()) all.push_back(st.Text(0) + " " + st.Text(1) + " " + st.Text(2));
  ASSERT_EQ(all.size(), 257u);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::vector<std::string> slice(all.begin() + (page - 1) * 100, all.begin() + std::min(257, page * 100));
    EXPECT_EQ(Keys(Page(MonthPeriod("2007", "09"), page)), slice);
    EXPECT_EQ(Keys(Page(MonthPeriod("2007", "09"), page, {}, 257)), slice);
  }
  // A day pages the same way.
  std::vector<std::string> day;
  for (const std::string& k : all)
    if (k.compare(0, 10, "2007/09/01") == 0) day.push_back(k);
  EXPECT_EQ(Keys(Page(DayPeriod("2007/09/01"), 1, {}, 86)), day);
  EXPECT_TRUE(Page(MonthPeriod("2007", "09"), 4, {}, 257).rows.empty());
}

// A time filter over a range is looked up day by day; the days are the range's, across month
// ends and in a month of 30 days, and the order stays that of the whole range.
TEST_F(RawRecordsTest, TimeFilterOverARangeTakesExactlyItsDays) {
  for (const char* day : {"2007/09/28", "2007/09/29", "2007/09/30", "2007/10/01", "2007/10/02", "2007/10/03"})
    AddViews(day, 3);
  struct Case {
    ReportPeriod period;
    std::vector<std::string> filters;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {RangePeriod("2007/09/29", "2007/10/02"), {"08:00:01", "08:00:01"},
       {"2007/09/29 08:00:01 10.0.0.1", "2007/09/30 08:00:01 10.0.0.1", "2007/10/01 08:00:01 10.0.0.1",
        "2007/10/02 08:00:01 10.0.0.1"}},
      {MonthPeriod("2007", "09"), {"08:00:02"}, {"2007/09/28 08:00:02 10.0.0.1", "2007/09/29 08:00:02 10.0.0.1",
                                                  "2007/09/30 08:00:02 10.0.0.1"}},
      {RangePeriod("2007/10/03", "2007/10/03"), {"", "08:00:00"}, {"2007/10/03 08:00:00 10.0.0.1"}},
      {RangePeriod("2007/10/04", "2007/10/09"), {"08:00:00"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period.start + ".." + c.period.end);
    const ReportTable first = Page(c.period, 1, c.filters);
    EXPECT_EQ(Keys(first), c.rows);
    EXPECT_EQ(first.jlzs, std::to_string(c.rows.size()));
    EXPECT_TRUE(first.status.empty()) << first.status;
  }
}

}  // namespace
}  // namespace kovra
