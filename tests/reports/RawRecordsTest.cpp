// The raw visit records: paging, order and the filters as bound values.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "engine/DataModule.h"
#include "platform/Database.h"
#include "reports/BuildReport.h"
#include "reports/ReportPeriod.h"

namespace kovra {
namespace {

class RawRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("kovra.db").toStdString();
    CreateDatabaseFromSchema(path, KOVRA_DATA_SOURCE "/schema.sql");
    db.Open(path);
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

  ReportTable Page(const ReportPeriod& period, int page, std::vector<std::string> filters = {}) {
    ReportRequest r = MakeReportRequest(period, "7", "站点", 4, "/nowhere/");
    filters.resize(5);
    r.filters = filters;
    r.page = page;
    return BuildReport(db, r);
  }

  static std::string Label(const ReportTable& t, const std::string& name) {
    for (const auto& [n, text] : t.labels)
      if (n == name) return text;
    return "?";
  }

  QTemporaryDir dir;
  Database db;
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

}  // namespace
}  // namespace kovra
