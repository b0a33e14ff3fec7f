// Period texts, the tolerant day reading and the RIQI condition with its bound dates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Database.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"

namespace kovra {
namespace {

TEST(ReportPeriod, LabelsOfADayAMonthAndAPeriod) {
  // A day is a period whose start and end are the same date, and its label shows that date once
  // instead of a pair.
  EXPECT_EQ(DayPeriod("2007/09/07"),
            (ReportPeriod{"日", "2007/09/07", "2007/09/07", "Kovra 分析报表--日报表", "2007/09/07"}));
  EXPECT_EQ(MonthPeriod("2007", "02"),
            (ReportPeriod{"月", "2007/02/01", "2007/02/31", "Kovra 分析报表--月报表", "2007年02月"}));
  EXPECT_EQ(RangePeriod("2007/09/01", "2007/09/07"),
            (ReportPeriod{"任意时间段", "2007/09/01", "2007/09/07", "Kovra 分析报表--任意时间段报表",
                          "2007/09/01--2007/09/07"}));
}

// One text and the date it should give; the numbers are not compared when ok is false.
struct DayCase {
  std::string text;
  bool ok;
  int year, month, day;
};

// Only a day beyond the month's end is clamped: 2007/02/31 gives the 28th, and the leap year 2008
// the 29th. A missing day reads as the 1st, while day 0, month 0 and month 13 are refused.
TEST(ReportPeriod, DayOfTextClampsToTheMonthsLastDay) {
  const std::vector<DayCase> cases = {
      {"2007/02/31", true, 2007, 2, 28}, {"2008/02/31", true, 2008, 2, 29}, {"2007/09/31", true, 2007, 9, 30},
      {"2007/12/31", true, 2007, 12, 31}, {"2007/09/07", true, 2007, 9, 7},  {" 2007/09/01 ", true, 2007, 9, 1},
      {"2007/09", true, 2007, 9, 1},      {"2007/13/01", false, 0, 0, 0},    {"2007/00/10", false, 0, 0, 0},
      {"2007/09/00", false, 0, 0, 0},     {"", false, 0, 0, 0},              {"abc", false, 0, 0, 0},
      {"2007/xx/01", false, 0, 0, 0},
  };
  for (const DayCase& c : cases) {
    CivilTime day;
    ASSERT_EQ(DayOfText(c.text, day), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(day.year, c.year) << c.text;
    EXPECT_EQ(day.month, c.month) << c.text;
    EXPECT_EQ(day.day, c.day) << c.text;
  }
}

// A month's range "/01".."/31" holds every day of the month as text, also of February.
TEST(ReportPeriod, TheRiqiConditionSelectsTheDayOrTheWholeRange) {
  Database db;
  db.Open(":memory:", true);
  db.Exec("create table t(centerid integer, riqi text)");
  for (const char* day : {"2007/01/31", "2007/02/01", "2007/02/28", "2007/03/01"})
    db.Run("insert into t values(5, ?)", std::string(day));
  // The condition's text and its bound dates must come from the same request. The site id takes
  // parameter 1 and the dates start at 2; BindRiqi returns the next free number, 3 after the
  // single date of a day and 4 after the two of a range.
  auto count = [&](const ReportRequest& r) {
    Statement q = db.Prepare("select count(*) from t where centerid=? and " + RiqiCondition(r));
    q.Bind(1, r.CenterIdValue());
    EXPECT_EQ(BindRiqi(q, 2, r), r.IsDay() ? 3 : 4);
    // -1 marks a query that gave no row, so it cannot pass for a count of zero.
    return q.Step() ? q.Int(0) : -1;
  };
  EXPECT_EQ(count(MakeReportRequest(MonthPeriod("2007", "02"), "5", "站", kRegionViewsReport, "/p/")), 2);
  EXPECT_EQ(count(MakeReportRequest(DayPeriod("2007/02/28"), "5", "站", kRegionViewsReport, "/p/")), 1);
  // Both ends of a range are included: the first and the last stored day equal the bounds, and all
  // four rows count.
  EXPECT_EQ(count(MakeReportRequest(RangePeriod("2007/01/31", "2007/03/01"), "5", "站", kRegionViewsReport, "/p/")), 4);
  // The site id is bound as a number; a text that is none selects no site.
  EXPECT_EQ(count(MakeReportRequest(MonthPeriod("2007", "02"), "5 or 1=1", "站", kRegionViewsReport, "/p/")), 0);
}

// Blanks around the id and the site name are removed first, since the name becomes part of the
// folder: 新闻网 gives Report/新闻网_Report below the given path.
TEST(ReportPeriod, TheRequestCarriesTheSitesReportFolder) {
  const ReportRequest r = MakeReportRequest(DayPeriod("2007/09/07"), " 30 ", " 新闻网 ", kRegionViewsReport, "/opt/kovra/");
  EXPECT_EQ(r.centerId, "30");
  EXPECT_EQ(r.CenterIdValue(), 30);
  EXPECT_EQ(r.reportFolder, "/opt/kovra/Report/新闻网_Report");
  EXPECT_EQ(r.index, kRegionViewsReport);
  EXPECT_EQ(r.filters.size(), 5u);
}

}  // namespace
}  // namespace kovra
