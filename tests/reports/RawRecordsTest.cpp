// The raw visit records: paging, order and the filters as bound values.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "reports/SchemaDatabaseTest.h"
#include "reports/BuildReport.h"
#include "reports/ParallelSteps.h"
#include "reports/RawRecordFunctions.h"
#include "reports/ReportCatalog.h"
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
    ReportRequest r = MakeReportRequest(period, "7", "站点", kRawRecordReport, "/nowhere/");
    filters.resize(5);
    r.filters = filters;
    r.page = page;
    r.knownCount = knownCount;
    return BuildReport(db, r);
  }

  // One page view with the values the filters look at.
  void AddView(const std::string& day, const std::string& time, const std::string& ip, const std::string& region,
               const std::string& page) {
    db.Run("insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE) values (7,?,?,?,?,'',?,"
           "'','200')",
           day, time, ip, page, region);
  }

  // "day time ip" of the rows that one statement over the month selects, in the report's order.
  std::vector<std::string> MonthRows(const std::string& condition, const std::vector<std::string>& values) {
    Statement st = db.Prepare(
        "select riqi,fwsj,ip from dayvisitorrcd where centerid=7 and riqi>='2007/09/01' and riqi<='2007/09/31'" +
        condition + " order by riqi,fwsj,rowid");
    for (std::size_t i = 0; i < values.size(); ++i) st.Bind(static_cast<int>(i + 1), values[i]);
    std::vector<std::string> rows;
    while (st.Step()) rows.push_back(st.Text(0) + " " + st.Text(1) + " " + st.Text(2));
    return rows;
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


// A selection as the filter boxes give it, and the same selection as conditions of one
// statement over the month.
struct MonthCase {
  std::vector<std::string> filters;
  std::string condition;
  std::vector<std::string> values;
};

// A month is counted day by day on several connections and its first page read by the rowids
// each day kept; counts and pages must be those of one statement over the month, whatever the
// filter, including day texts between two days (they belong to the range all the same).
class RawRecordsMonthTest : public RawRecordsTest {
 protected:
  void SetUp() override {
    SetStepThreads(4);  // the days counted on connections side by side, as a program may ask
    RawRecordsTest::SetUp();
    if (HasFatalFailure()) return;
    Transaction t(db);
    const char* const regions[] = {"北京市", "上海市", "美国", "Beijing"};
    const char* const pages[] = {"/a.htm", "/News/b.htm", "/c.htm?q=100%", "/d_e.htm"};
    for (int i = 0; i < 1400; ++i) {
      // Days 1, 2, 3, 10 and 30 in turns, written out of order, with runs of equal times.
      const int dayOf[] = {3, 1, 10, 2, 30};
      char day[16], time[16];
      std::snprintf(day, sizeof day, "2007/09/%02d", dayOf[i % 5]);
      std::snprintf(time, sizeof time, "%02d:%02d:00", 8 + i % 7, (i * 11) % 17);
      AddView(day, time, "10.0." + std::to_string(i % 9) + "." + std::to_string(i), regions[i % 4],
              pages[i % 3 + (i % 11 == 0)]);
    }
    // Outside the times that the cases filter by: a time filter looks days up by their texts.
    AddView("2007/09/1", "07:00:00", "10.9.9.1", "美国", "/a.htm");     // between the 9th and the 10th
    AddView("2007/09/10x", "07:00:00", "10.9.9.2", "美国", "/a.htm");   // between the 10th and the 11th
    AddView("2007/10/01", "09:00:00", "10.9.9.3", "美国", "/a.htm");    // after the month
    AddView("2007/08/31", "09:00:00", "10.9.9.4", "美国", "/a.htm");    // before it
    t.Commit();
  }
  void TearDown() override {
    SetStepThreads(1);
    RawRecordsTest::TearDown();
  }

  // The count, the first and the second page (counted afresh and with the count known) are
  // those of the one statement.
  void ExpectSameAsOneStatement(const MonthCase& c);
};

const std::vector<MonthCase>& MonthCases() {
  static const std::vector<MonthCase> cases = {
      {{}, "", {}},
      {{"", "", "10.0.3."}, " and ip like ?", {"%10.0.3.%"}},
      {{"", "", "", "美"}, " and region like ?", {"%美%"}},
      {{"", "", "", "", "news"}, " and page like ?", {"%news%"}},  // ASCII letters in either case
      {{"", "", "", "", "NeWs"}, " and page like ?", {"%news%"}},
      {{"", "", "", "", "100%"}, " and page like ? escape '\\'", {"%100\\%%"}},
      {{"", "", "", "", "d_e"}, " and page like ? escape '\\'", {"%d\\_e%"}},
      {{"", "", "10.0.1.", "北京", "/a"},
       " and ip like ? and region like ? and page like ?",
       {"%10.0.1.%", "%北京%", "%/a%"}},
      {{"", "", "", "火星"}, " and region like ?", {"%火星%"}},     // nothing
      {{"", "", "10.0.8.1"}, " and ip like ?", {"%10.0.8.1%"}},  // a few rows on some days
      {{"09:00:00", "10:59:59"}, " and fwsj>=? and fwsj<=?", {"09:00:00", "10:59:59"}},
      {{"09:00:00", "10:59:59", "", "上海"},
       " and fwsj>=? and fwsj<=? and region like ?",
       {"09:00:00", "10:59:59", "%上海%"}},
  };
  return cases;
}

void RawRecordsMonthTest::ExpectSameAsOneStatement(const MonthCase& c) {
  SCOPED_TRACE(::testing::PrintToString(c.filters));
  const std::vector<std::string> all = MonthRows(c.condition, c.values);
  const auto slice = [&](std::size_t from, std::size_t to) {
    return std::vector<std::string>(all.begin() + std::min(from, all.size()), all.begin() + std::min(to, all.size()));
  };
  const ReportTable first = Page(MonthPeriod("2007", "09"), 1, c.filters);
  EXPECT_EQ(first.jlzs, std::to_string(all.size()));
  EXPECT_TRUE(first.status.empty()) << first.status;
  EXPECT_EQ(Keys(first), slice(0, 100));
  const std::vector<std::string> second = slice(100, 200);
  EXPECT_EQ(Keys(Page(MonthPeriod("2007", "09"), 2, c.filters)), second);
  EXPECT_EQ(Keys(Page(MonthPeriod("2007", "09"), 2, c.filters, static_cast<long long>(all.size()))), second);
}

TEST_F(RawRecordsMonthTest, CountsAndPagesAreThoseOfOneStatement) {
  for (const MonthCase& c : MonthCases()) ExpectSameAsOneStatement(c);
}

// Where the month is most of the table (the day totals say so), a "contains" filter reads the
// table in rowid order between the rows outside the month, and keeps the first page's rows in
// the month's order: rows of another site and days outside the month written among the
// month's (the table's last row among them), times out of rowid order, equal times and a NULL
// time must not change a count or a page.
TEST_F(RawRecordsMonthTest, ReadInRowidOrderAsThroughTheIndex) {
  {
    Transaction t(db);
    for (int i = 0; i < 12; ++i) {
      db.Run("insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE) values (?,?,'08:00:00',"
             "'10.0.3.1','/news','','美国','','200')",
             i % 3 == 0 ? 8 : 7, i % 2 ? "2007/09/03" : "2007/10/02");
      AddView("2007/09/0" + std::to_string(1 + i % 3), "09:00:00", "10.0.3.2", "美国", "/NEWS/x");
    }
    db.Run("insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE) values (7,'2007/09/01',"
           "NULL,'10.0.3.3','/news','','美国','','200')");
    // The table's last row is another site's.
    db.Run("insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE) values (8,'2007/09/02',"
           "'08:00:00','10.0.3.4','/news','','美国','','200')");
    db.Exec("insert into daytotal(CENTERID,RIQI,PAGEVIEW) select centerid,riqi,count(*) from dayvisitorrcd "
            "group by centerid,riqi");
    t.Commit();
  }
  std::vector<std::string> statements;
  sqlite3_trace_v2(
      db.Handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* to, void* stmt, void*) {
        static_cast<std::vector<std::string>*>(to)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        return 0;
      },
      &statements);
  for (const MonthCase& c : MonthCases()) {
    statements.clear();
    ExpectSameAsOneStatement(c);
    const bool contains = c.condition.find("like") != std::string::npos && c.condition.find("fwsj") == std::string::npos;
    const bool inRowidOrder = std::any_of(statements.begin(), statements.end(), [](const std::string& sql) {
      return sql.find("rowid>=?") != std::string::npos;
    });
    EXPECT_EQ(inRowidOrder, contains) << ::testing::PrintToString(c.filters);
  }
  sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);
  // Without day totals to guess by, the index serves as before.
  db.Exec("drop table daytotal");
  for (const MonthCase& c : MonthCases()) ExpectSameAsOneStatement(c);
}

// A month whose rows lie far apart in rowid order is scanned in parts counted side by side,
// each keeping its own first rows: the count and the pages are still those of one statement,
// the first page taking rows from several parts.
TEST_F(RawRecordsMonthTest, AScanInPartsCountsAndPagesAsOneStatement) {
  {
    Transaction t(db);
    for (long long k = 1; k <= 7; ++k)
      db.Run("insert into dayvisitorrcd(rowid,CENTERID,RIQI,FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE) values "
             "(?,7,?,?,'10.0.3.9','/news/far','','美国','','200')",
             k * 400000, k % 2 ? "2007/09/01" : "2007/09/03", "00:00:0" + std::to_string(k));
    db.Exec("insert into daytotal(CENTERID,RIQI,PAGEVIEW) select centerid,riqi,count(*) from dayvisitorrcd "
            "group by centerid,riqi");
    t.Commit();
  }
  for (const MonthCase& c : MonthCases()) ExpectSameAsOneStatement(c);
}

TEST(RawRecordScanParts, RangesOfRowidsCutIntoPartsOfAboutTheSameSpan) {
  using Ranges = std::vector<std::pair<long long, long long>>;
  struct Case {
    const char* name;
    Ranges ranges;
    std::size_t most;
    long long perPart;
    std::vector<Ranges> parts;
  };
  const std::vector<Case> cases = {
      {"one range cut in four", {{1, 100}}, 4, 10, {{{1, 25}}, {{26, 50}}, {{51, 75}}, {{76, 100}}}},
      {"ranges kept whole where they fit, a long one cut",
       {{1, 10}, {21, 30}, {41, 100}},
       2,
       10,
       {{{1, 10}, {21, 30}, {41, 60}}, {{61, 100}}}},
      {"too few rowids for a second part", {{1, 10}, {20, 25}}, 4, 100, {{{1, 10}, {20, 25}}}},
      {"one thread", {{1, 1000}}, 1, 10, {{{1, 1000}}}},
      {"no range", {}, 4, 10, {{}}},
      {"a part never ends empty at a range's end", {{1, 50}, {51, 100}}, 2, 10, {{{1, 50}}, {{51, 100}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutSpans(c.ranges, c.most, c.perPart), c.parts);
  }
}

// The first page takes what the days hold in turn: the rest of one day, then the next, and a
// later page starts inside a day's rows, past those the day kept for a first page.
TEST_F(RawRecordsTest, APageRunsAcrossDays) {
  AddViews("2007/09/01", 60, "10.0.0.1");
  AddViews("2007/09/02", 250, "10.0.0.2");
  AddViews("2007/09/04", 30, "10.0.0.4");
  struct Case {
    int page;
    std::string first, last;  // "day time ip" of the first and the last row
    std::size_t shown;
  };
  const std::vector<Case> cases = {
      {1, "2007/09/01 08:00:00 10.0.0.1", "2007/09/02 08:00:39 10.0.0.2", 100},
      {2, "2007/09/02 08:00:40 10.0.0.2", "2007/09/02 08:02:19 10.0.0.2", 100},
      {3, "2007/09/02 08:02:20 10.0.0.2", "2007/09/02 08:03:59 10.0.0.2", 100},
      {4, "2007/09/02 08:04:00 10.0.0.2", "2007/09/04 08:00:29 10.0.0.4", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    const ReportTable t = Page(MonthPeriod("2007", "09"), c.page);
    ASSERT_EQ(t.rows.size(), c.shown);
    EXPECT_EQ(t.jlzs, "340");
    EXPECT_EQ(Keys(t).front(), c.first);
    EXPECT_EQ(Keys(t).back(), c.last);
  }
}

// A filter that matches nothing: no rows, no pages, and paging to "the last page" of nothing
// reads nothing and shows nothing.
TEST_F(RawRecordsMonthTest, AFilterMatchingNothing) {
  for (const std::vector<std::string>& filters :
       {std::vector<std::string>{"", "", "no such address"}, {"", "", "", "火星"}, {"", "", "", "", "/zzz"},
        {"23:00:00"}}) {
    SCOPED_TRACE(::testing::PrintToString(filters));
    const ReportTable t = Page(MonthPeriod("2007", "09"), 1, filters);
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.jlzs, "0");
    EXPECT_EQ(Label(t, "zys"), "0");
    EXPECT_EQ(Label(t, "dqy"), "1");
    EXPECT_TRUE(t.status.empty()) << t.status;
    const ReportTable last = Page(MonthPeriod("2007", "09"), 1, filters, 0);
    EXPECT_TRUE(last.rows.empty());
    EXPECT_EQ(last.jlzs, "0");
  }
}

// "Contains" matches as LIKE does with the wildcards escaped: ASCII letters in either case,
// every other character only itself, and a value that is NULL never.
TEST_F(RawRecordsTest, ContainsMatchesAsLikeDoes) {
  struct Case {
    const char* value;  // nullptr: NULL
    const char* filter;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"/Index.HTM", "index.htm", true}, {"/index.htm", "INDEX", true},  {"/ÄBC", "äbc", false},
      {"/äbc", "äbc", true},              {"/100%", "100%", true},       {"/1000", "100%", false},
      {"/a_b", "a_b", true},              {"/axb", "a_b", false},        {"/a\\b", "a\\b", true},
      {"/it's", "it's", true},            {"北京市", "京", true},        {"北京市", "东京", false},
      {nullptr, "a", false},              {"ab", "abc", false},          {"abc", "abc", true},
      {"/Nope/news", "NEWS", true},       {"xAbaBAbC", "abc", true},     {"xAbaBAbD", "abc", false},
      // Values longer than sixteen bytes: the text in a later block, across two blocks, cut
      // short by the value's end, at its very end, after many false starts.
      {"/0123456789abcdef/News.htm", "news", true}, {"/0123456789abcNEWS", "news", true},
      {"/0123456789abcdefnew", "news", false},      {"0123456789012345", "2345", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "aab", true}, {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aab", false},
      {"/ABCDEFGHIJKLMNOPQRSTUVWXYZ/北京市", "北京", true}, {"/ABCDEFGHIJKLMNOPQRSTUVWXYZ/北京市", "[", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value ? c.value : "NULL") + " / " + c.filter);
    db.Exec("delete from dayvisitorrcd");
    for (const char* day : {"2007/09/01", "2007/09/02"}) {
      Statement st = db.Prepare(
          "insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE) "
          "values (7,?,'08:00:00',?,?,'',?,'','200')");
      st.Bind(1, day);
      for (int column = 2; column <= 4; ++column) c.value ? st.Bind(column, c.value) : st.BindNull(column);
      st.Run();
    }
    const long long like = db.ScalarInt("select count(*) from dayvisitorrcd where page like ? escape '\\'", -1,
                                        "%" + std::string(c.filter) + "%");
    for (std::size_t box = 2; box < 5; ++box) {
      std::vector<std::string> filters(5);
      filters[box] = c.filter;
      const ReportTable month = Page(MonthPeriod("2007", "09"), 1, filters);
      EXPECT_EQ(month.jlzs, c.matches ? "2" : "0") << "box " << box;
      EXPECT_EQ(Page(DayPeriod("2007/09/01"), 1, filters).jlzs, c.matches ? "1" : "0") << "box " << box;
    }
    if (std::string(c.filter).find_first_of("%_\\") == std::string::npos) {
      EXPECT_EQ(like, c.matches ? 2 : 0);  // SQLite's own LIKE agrees
    }
  }
}

// A value ends at its first NUL for "contains" as for LIKE: what stands after it is never
// matched, what stands before it is.
TEST_F(RawRecordsTest, ContainsEndsAValueAtItsFirstNul) {
  // "ab", NUL, "news": seven bytes of text; then "/0123456789abcdefghijklmnop", NUL, "news/x":
  // 34 bytes with the NUL in the second block of sixteen.
  for (const char* hex : {"6162006e657773", "2f303132333435363738396162636465666768696a6b6c6d6e6f70006e6577732f78"}) {
    SCOPED_TRACE(hex);
    db.Exec("delete from dayvisitorrcd");
    const std::string value = "cast(x'" + std::string(hex) + "' as text)";
    db.Exec("insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE) values "
            "(7,'2007/09/01','08:00:00'," + value + "," + value + ",''," + value + ",'','200')");
    ASSERT_EQ(db.ScalarInt("select length(cast(page as blob)) from dayvisitorrcd", -1),
              static_cast<long long>(std::strlen(hex) / 2));
    for (const char* filter : {"news", "ab", "b", "NEWS", "abn", "MNOP", "p", "/x"}) {
      const long long like = db.ScalarInt("select count(*) from dayvisitorrcd where page like ?", -1,
                                          "%" + std::string(filter) + "%");
      for (std::size_t box = 2; box < 5; ++box) {
        SCOPED_TRACE(std::string(filter) + " box " + std::to_string(box));
        std::vector<std::string> filters(5);
        filters[box] = filter;
        EXPECT_EQ(Page(DayPeriod("2007/09/01"), 1, filters).jlzs, std::to_string(like));
      }
    }
    EXPECT_EQ(db.ScalarInt("select count(*) from dayvisitorrcd where page like '%ab%'", -1), 1);
    EXPECT_EQ(db.ScalarInt("select count(*) from dayvisitorrcd where page like '%news%'", -1), 0);
  }
}

// The caller's connection reads everything itself when other connections would not see what
// it sees (its open transaction) or cannot open the database (the file is gone from its
// name); the result is the same.
TEST_F(RawRecordsMonthTest, TheCallersConnectionReadsAloneWhenItMust) {
  const std::vector<std::string> filters = {"", "", "", "美"};
  const std::vector<std::string> all = MonthRows(" and region like ?", {"%美%"});
  {
    Transaction t(db);
    AddView("2007/09/15", "07:00:00", "10.8.8.8", "美国", "/a.htm");  // not committed
    const ReportTable inside = Page(MonthPeriod("2007", "09"), 1, filters);
    EXPECT_EQ(inside.jlzs, std::to_string(all.size() + 1));
    EXPECT_TRUE(inside.status.empty()) << inside.status;
    const ReportTable unfiltered = Page(MonthPeriod("2007", "09"), 1);
    EXPECT_EQ(unfiltered.jlzs, std::to_string(MonthRows("", {}).size()));
    t.Rollback();
  }
  ASSERT_TRUE(QFile::rename(dir.filePath("kovra.db"), dir.filePath("moved.db")));
  const ReportTable moved = Page(MonthPeriod("2007", "09"), 1, filters);
  EXPECT_EQ(moved.jlzs, std::to_string(all.size()));
  EXPECT_EQ(Keys(moved), std::vector<std::string>(all.begin(), all.begin() + 100));
  EXPECT_TRUE(moved.status.empty()) << moved.status;
}

// Without a connection nothing is read: the query shows no rows and counts 0, a page keeps the
// count it was given; neither fails.
TEST_F(RawRecordsMonthTest, NoConnectionReadsNothing) {
  db.Close();
  for (const std::vector<std::string>& filters : {std::vector<std::string>{}, {"", "", "", "美"}}) {
    SCOPED_TRACE(::testing::PrintToString(filters));
    const ReportTable query = Page(MonthPeriod("2007", "09"), 1, filters);
    EXPECT_TRUE(query.rows.empty());
    EXPECT_EQ(query.jlzs, "0");
    EXPECT_EQ(Label(query, "zys"), "0");
    EXPECT_EQ(Label(query, "dqy"), "1");
    const ReportTable page = Page(MonthPeriod("2007", "09"), 2, filters, 250);
    EXPECT_TRUE(page.rows.empty());
    EXPECT_EQ(page.jlzs, "250");
    EXPECT_EQ(Label(page, "dqy"), "2");
  }
}

}  // namespace
}  // namespace kovra
