// Every demonstration log through the whole analysis: all day tables written, and the rows
// of the W3C log's two days kept as golden rows (tests/data/golden/). After an intended
// change of results, rewrite them with KOVRA_UPDATE_GOLDEN=1 and review the diff.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "daystats/DayReports.h"
#include "engine/AnalysisRun.h"
#include "engine/DataModule.h"
#include "platform/Database.h"
#include "RunHome.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

const char* const kDayTables[] = {
    "dayaction",     "daycolumnpage",  "daycolumnregion", "daycolumntime",  "daycolumntotal",    "dayerror",
    "dayerrorregion", "dayerrortime",  "dayfirstaction",  "dayfirstpage",   "dayfwcs",           "dayfwcsregion",
    "dayfwsc",       "dayfwscregion",  "dayhttptype",     "dayip",          "dayippage",         "dayjrfs",
    "dayjrfsregion", "dayjrfstime",    "daylastaction",   "dayleftpage",    "daylldr",           "daylldrpage",
    "daypage",       "daypagefl",      "daypageregion",   "daypagetime",    "dayprovider",       "dayproviderregion",
    "dayprovidertime", "dayregion",    "daysearch",       "daysearchdetail", "daytime",          "daytotal",
    "dayuseragent",  "dayusersystem",  "dayvisitorrcd",
};

class TextPoster : public StatusPoster {
 public:
  void PostStatusText(int kind, const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

class DemoLogsTest : public RunHomeTest {
 protected:
  AnalysisResult Analyse(const std::string& sample) {
    RunServices services;
    services.db = &db_;
    services.poster = &poster_;
    services.makeDayStats = [](RunContext& run) { return std::make_unique<DayReports>(run); };
    services.paths = paths_;
    return AnalyzeLogFile(std::string(KOVRA_DATA_SOURCE) + "/sample/" + sample, site_, std::move(services));
  }

  // Every row of every day table, sorted, one line each.
  std::string Dump() {
    std::ostringstream out;
    for (const char* table : kDayTables) {
      Statement q = db_.Prepare(std::string("select * from ") + table);
      std::vector<std::string> rows;
      while (q.Step()) {
        std::string row = table;
        for (int i = 0; i < q.ColumnCount(); ++i) row += "|" + q.Text(i);
        rows.push_back(row);
      }
      std::sort(rows.begin(), rows.end());
      for (const auto& r : rows) out << r << "\n";
    }
    return out.str();
  }

  TextPoster poster_;
};

}  // namespace

TEST_F(DemoLogsTest, EveryDemonstrationLogWritesEveryDayTable) {
  for (const char* sample : {"ex261102.log", "ns261102.log", "in261102.log", "access261102.log"}) {
    db_.Exec("delete from reportlog; delete from log_file;");
    for (const char* table : kDayTables) db_.Exec(std::string("delete from ") + table);
    AnalysisResult r = Analyse(sample);
    EXPECT_TRUE(r.analysed) << sample;
    EXPECT_EQ(r.analysedDates, "2026/11/02,2026/11/03") << sample;
    for (const char* table : kDayTables) {
      long long rows = db_.ScalarInt(std::string("select count(*) from ") + table + " where CENTERID=0", -1);
      const bool onlyDeleted = std::string(table) == "dayfirstaction" || std::string(table) == "daylastaction";
      // The IIS comma format carries no referrer and no user agent.
      const bool needsReferrer = std::string(table).rfind("daylldr", 0) == 0 || std::string(table).rfind("daysearch", 0) == 0;
      if (onlyDeleted)
        EXPECT_EQ(rows, 0) << sample << " " << table;
      else if (needsReferrer && std::string(sample) == "in261102.log")
        EXPECT_GE(rows, 0) << sample << " " << table;
      else
        EXPECT_GT(rows, 0) << sample << " " << table;
    }
    for (const std::string& t : poster_.texts) EXPECT_EQ(t.find("时发生错误"), std::string::npos) << sample << t;
  }
}

TEST_F(DemoLogsTest, GoldenRowsOfTheW3cLog) {
  ASSERT_TRUE(Analyse("ex261102.log").analysed);
  const std::string dump = Dump();
  const fs::path golden = fs::path(KOVRA_DATA_SOURCE).parent_path() / "tests/data/golden/ex261102.rows";
  if (std::getenv("KOVRA_UPDATE_GOLDEN")) {
    fs::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << dump;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << golden;
  std::stringstream expected;
  expected << in.rdbuf();
  // Compared line by line so a failure names the rows that changed.
  std::istringstream a(dump), b(expected.str());
  std::string la, lb;
  int line = 0, differences = 0;
  while (true) {
    bool ga = static_cast<bool>(std::getline(a, la)), gb = static_cast<bool>(std::getline(b, lb));
    if (!ga && !gb) break;
    ++line;
    if (la != lb && ++differences <= 20) ADD_FAILURE() << "line " << line << "\n got:  " << la << "\n want: " << lb;
    if (!ga) la.clear();
    if (!gb) lb.clear();
  }
  EXPECT_EQ(differences, 0);
}
