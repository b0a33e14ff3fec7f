// The show_report harness as a reviewer runs it: its output lines and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "reports/ReportCatalog.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

// A status of -1 means the run gave no exit code: either the pipe could not be opened or the
// process did not end by exiting. No expected status in the tests is -1, so such a run fails its
// check.
struct HarnessRun {
  int status = -1;
  std::string out;
};

// The command goes through the shell, so the caller must quote whatever may hold blanks. Standard
// error is dropped, which leaves in out just what the harness prints on standard output.
HarnessRun ShowReport(const std::string& arguments) {
  HarnessRun run;
  const std::string command = std::string(KOVRA_SHOW_REPORT) + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // The output is read to its end before this, so a long one cannot block the child on a full
  // pipe. pclose waits for the child and returns a raw wait status, which has to be decoded before
  // it can be compared with an exit code.
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Gives each test a fresh home folder with a database of the shipped schema and one site, 30.
class ShowReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders; a
    // folder left over under the same id is cleared first.
    home = fs::path(::testing::TempDir()) / ("kovra_show_report_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    CreateDatabaseFromSchema((home / "kovra.db").string(), std::string(KOVRA_DATA_SOURCE) + "/schema.sql");
    Database db;
    db.Open((home / "kovra.db").string());
    // The tests look for their files under Report/新闻网_Report, a name made from the NOTES given
    // here.
    db.Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
            " values (30,30,'新闻网','f','http://www.news.cn/','u','p',21,'htm')");
  }
  void TearDown() override { fs::remove_all(home); }

  // The home path is put in single quotes for the shell, while rest is split into words by it.
  std::string Args(const std::string& rest) const { return "--home '" + home.string() + "' --site 30 " + rest; }
  std::string Args(int report, const std::string& rest) const {
    return Args("--report " + std::to_string(report) + " " + rest);
  }

  fs::path home;
};

TEST_F(ShowReportTest, PrintsTheCaptionsTheRowsAndTheCount) {
  const HarnessRun run = ShowReport(Args(kRegionTrafficReport, "--month 2007/09"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "排行\t地区\t流入字节数（MB）\t流出字节数（MB）\t总字节数（MB）\t占总字节数%");
  // The database has no traffic rows, yet the captions and the count line are still printed.
  EXPECT_NE(run.out.find("\njlzs\t"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(home / "Report" / "新闻网_Report"));
}

TEST_F(ShowReportTest, XlsxWritesTheWorkbookTheExcelButtonWrites) {
  const fs::path folder = home / "Report" / "新闻网_Report";
  // The summary has its rows even on a day without data, so there is a workbook to write.
  const HarnessRun summary = ShowReport(Args(kSummaryReport, "--day 2007/09/07 --xlsx"));
  EXPECT_EQ(summary.status, 0);
  EXPECT_NE(summary.out.find("\nxlsx\t" + (folder / "daytotal.xlsx").string() + "\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder / "daytotal.xlsx"));
  // A list without rows has no workbook.
  const HarnessRun empty = ShowReport(Args(kRegionViewsReport, "--day 2007/09/07 --xlsx"));
  // Asking for a workbook that cannot be written is a failure, status 1, and no xlsx line names a
  // file.
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out.find("\nxlsx\t"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "dayexcel4.xlsx"));
}

TEST_F(ShowReportTest, PrintsAnExtensionReportAndItsPage) {
  {
    Database db;
    db.Open((home / "kovra.db").string());
    // With 4 views in total, 3 from 北京 give 75.00 and 1 from 上海 gives 25.00.
    db.Exec("insert into daytotal(CENTERID,RIQI,PAGEVIEW) values (30,'2007/09/07',4);"
            "insert into daypageregion(CENTERID,RIQI,PAGE,REGION,PAGEVIEW) values"
            " (30,'2007/09/07','/a.asp','北京',3),(30,'2007/09/07','/a.asp','上海',1)");
  }
  // The page is made from a model under the home folder, so the shipped one is copied there before
  // the run.
  fs::create_directories(home / "reportmodels");
  fs::copy_file(std::string(KOVRA_DATA_SOURCE) + "/reportmodels/daykzreport.htm", home / "reportmodels" / "daykzreport.htm");
  const HarnessRun run = ShowReport(Args(kPageViewReport, "--day 2007/09/07 --ext 地区 --item /a.asp --html"));
  EXPECT_EQ(run.status, 0);
  const std::string folder = (home / "Report" / "新闻网_Report").string();
  // The whole output is compared, which also fixes the order: captions, rows, count, chart, page.
  EXPECT_EQ(run.out, "排行\t地区\t浏览数\t占总浏览数%\n1\t北京\t3\t75.00\n2\t上海\t1\t25.00\njlzs\t2\n"
                     "chart\t" + folder + "/daypageregion.jpg\nhtml\t" + folder + "/daypageregion.htm\n");
  const HarnessRun book = ShowReport(Args(kPageViewReport, "--day 2007/09/07 --ext 地区 --item /a.asp --xlsx"));
  EXPECT_EQ(book.status, 0);
  EXPECT_NE(book.out.find("\nxlsx\t" + folder + "/dayexcel41.xlsx\n"), std::string::npos);
  // An extension is accepted or refused by report and by name: 地区 works for the page view report
  // above but not for this one, and 页面 does not work for the page view report.
  EXPECT_EQ(ShowReport(Args(kRegionViewsReport, "--day 2007/09/07 --ext 地区 --item x")).status, 2);
  EXPECT_EQ(ShowReport(Args(kPageViewReport, "--day 2007/09/07 --ext 页面 --item x")).status, 2);
}

TEST_F(ShowReportTest, ExitStatusTellsWhatWentWrong) {
  struct Case {
    std::string args;
    int status;
  };
  // Status 2 stands for arguments that cannot be used: a report index equal to the node count, a
  // day or month not in the calendar, a period that ends before it starts, no period, or a site
  // without a row. A home without a database gives 1.
  const std::vector<Case> cases = {
      {Args(kRegionViewsReport, "--day 2007/09/07"), 0},
      {Args(kRegionViewsReport, "--period 2007/09/01 2007/09/07"), 0},
      {Args(kTrendCategory, "--day 2007/09/07"), 0},  // a category: nothing to build
      {Args(kVisitorsTrendReport, "--day 2007/09/07"), 3},  // no trend report for a day
      {Args(ReportNodeCount(), "--day 2007/09/07"), 2},
      {Args(kRegionViewsReport, "--day 2007/02/30"), 2},
      {Args(kRegionViewsReport, "--month 2007/13"), 2},
      {Args(kRegionViewsReport, "--period 2007/09/07 2007/09/01"), 2},
      {Args(kRegionViewsReport, ""), 2},
      {"--home '" + home.string() + "' --site 31 --report " + std::to_string(kRegionViewsReport) + " --day 2007/09/07", 2},
      {"--home '" + (home / "none").string() + "' --site 30 --report " + std::to_string(kRegionViewsReport) +
           " --day 2007/09/07", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowReport(c.args).status, c.status) << c.args;
}

}  // namespace
}  // namespace kovra
