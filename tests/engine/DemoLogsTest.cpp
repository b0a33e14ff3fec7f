// Every demonstration log through the whole analysis: all day tables written, and the rows
// of the W3C log's two days kept as golden rows (tests/data/golden/). After an intended
// change of results, rewrite them with KOVRA_UPDATE_GOLDEN=1 and review the diff.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <fstream>
#include <sstream>

#include "daystats/DayReports.h"
#include "engine/AnalysisRun.h"
#include "engine/DataModule.h"
#include "engine/RefreshMsg.h"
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

// A W3C log of several days with what makes counting in shares hard: addresses of one
// provider spread over the shares, URL queries, referrers and user agents that differ only
// in letter case, search keywords, error hits, lines out of time order, visits broken by
// gaps and visits spanning hours with only non-page hits in some of them.
std::string SyntheticLog(int days, int linesPerDay, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::vector<std::string> addresses;
  for (int i = 0; i < 24; ++i) addresses.push_back("202.96.128." + std::to_string(10 + i));
  for (int i = 0; i < 12; ++i) addresses.push_back("61.135.169." + std::to_string(100 + i));
  for (int i = 0; i < 8; ++i) addresses.push_back("218.30." + std::to_string(i) + ".5");
  for (int i = 0; i < 6; ++i) addresses.push_back("8.8." + std::to_string(i) + ".8");
  const char* pages[] = {"/index.htm", "/news/1.htm", "/news/2.htm", "/products/p1.aspx", "/products/p2.aspx",
                         "/about/a.html", "/", "/news/", "/download/d.php", "/News/1.htm"};
  const char* queries[] = {"-", "-", "-", "id=A", "id=a", "ID=a&x=1"};
  const char* others[] = {"/img/a.gif", "/img/B.gif", "/css/s.css", "/js/app.js"};
  const char* agents[] = {"Mozilla/5.0+(Windows+NT+10.0;+Win64)+Chrome/120.0", "mozilla/5.0+(windows+nt+10.0;+win64)+chrome/120.0",
                          "Mozilla/4.0+(compatible;+MSIE+8.0;+Windows+NT+6.1)", "Mozilla/5.0+(iPhone;+CPU+iPhone+OS+17_0)",
                          "Mozilla/5.0+(compatible;+Baiduspider/2.0)", "-"};
  const char* referrers[] = {"-", "-", "http://www.kovra-demo.cn/index.htm", "http://BBS.example.cn/t.html",
                             "http://bbs.example.cn/t.html", "http://www.baidu.com/s?wd=%E7%BD%91%E7%AB%99",
                             "http://www.baidu.com/s?wd=ABC", "http://www.baidu.com/s?wd=abc",
                             "http://www.google.com/search?q=%CD%F8%D5%BE"};
  std::string out =
      "#Software: Microsoft Internet Information Services 6.0\n#Version: 1.0\n"
      "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-bytes time-taken "
      "cs(User-Agent) cs(Referer)\n";
  for (int d = 0; d < days; ++d) {
    const std::string date = "2026-10-" + std::string(d + 1 < 10 ? "0" : "") + std::to_string(d + 1);
    int seconds = 0;
    const int step = 2 * 86400 / linesPerDay;
    for (int n = 0; n < linesPerDay; ++n) {
      seconds += static_cast<int>(pick(static_cast<std::size_t>(step)));
      if (seconds >= 86400) break;
      int at = seconds;
      if (pick(40) == 0) at = std::max(0, seconds - static_cast<int>(pick(7200)));  // out of order
      char time[16];
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", at / 3600, at / 60 % 60, at % 60);
      const std::string& ip = addresses[pick(addresses.size())];
      const bool page = pick(3) != 0;
      std::string stem = page ? pages[pick(std::size(pages))] : others[pick(std::size(others))];
      std::string query = page ? queries[pick(std::size(queries))] : "-";
      const std::size_t s = pick(60);
      const char* status = s == 0 ? "500" : s < 3 ? "404" : s < 6 ? "304" : "200";
      out += date + " " + time + " " + ip + " GET " + stem + " " + query + " " + status + " " +
             std::to_string(100 + pick(5000)) + " " + std::to_string(50 + pick(500)) + " 10 " +
             agents[pick(std::size(agents))] + " " + referrers[pick(std::size(referrers))] + "\n";
    }
  }
  return out;
}

class TextPoster : public StatusPoster {
 public:
  void PostStatusText(int kind, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    texts.push_back(text);
  }
  std::vector<std::string> texts;

 private:
  std::mutex mutex_;
};

class DemoLogsTest : public RunHomeTest {
 protected:
  AnalysisResult Analyse(const std::string& sample, int shares = 0) {
    return AnalysePath(std::string(KOVRA_DATA_SOURCE) + "/sample/" + sample, shares);
  }
  AnalysisResult AnalysePath(const std::string& path, int shares = 0, const std::atomic<bool>* stop = nullptr,
                             std::uint64_t rowsEvery = 0) {
    RunServices services;
    services.db = &db_;
    services.poster = &poster_;
    services.makeDayStats = [](RunContext& run) { return std::make_unique<DayReports>(run); };
    services.paths = paths_;
    services.countingShares = shares;
    services.stop = stop;
    services.shareRowsEvery = rowsEvery;
    return AnalyzeLogFile(path, site_, std::move(services));
  }

  void ClearDays() {
    db_.Exec("delete from reportlog; delete from log_file;");
    for (const char* table : kDayTables) db_.Exec(std::string("delete from ") + table);
  }

  // Every row of every day table in the order it was written, one line each.
  std::string DumpInOrder() {
    std::ostringstream out;
    for (const char* table : kDayTables) {
      Statement q = db_.Prepare(std::string("select * from ") + table + " order by rowid");
      while (q.Step()) {
        out << table;
        for (int i = 0; i < q.ColumnCount(); ++i) out << "|" << q.Text(i);
        out << "\n";
      }
    }
    Statement q = db_.Prepare("select CENTERID,log_date,flag,notes from reportlog order by rowid");
    while (q.Step()) out << "reportlog|" << q.Text(0) << "|" << q.Text(1) << "|" << q.Text(2) << "|" << q.Text(3) << "\n";
    return out.str();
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

// Counting in shares is an arrangement of threads: every table, row for row in the order it
// was written, is what one thread writes.
struct SharesCase {
  const char* log;  // a demonstration log, or "" for the synthetic one
  int shares;
  // Hits between two hand-overs of the shares' visitor records (0: the run's default).
  std::uint64_t rowsEvery = 0;
};

void PrintTo(const SharesCase& c, std::ostream* os) {
  *os << (*c.log ? c.log : "synthetic log") << " in " << c.shares << " shares";
  if (c.rowsEvery) *os << ", visitor records handed over every " << c.rowsEvery << " hits";
}

class SharedCountingTest : public DemoLogsTest, public ::testing::WithParamInterface<SharesCase> {};

TEST_P(SharedCountingTest, WritesWhatOneThreadWrites) {
  const SharesCase& c = GetParam();
  std::string path;
  if (*c.log) {
    path = std::string(KOVRA_DATA_SOURCE) + "/sample/" + c.log;
  } else {
    path = (home_ / "synthetic.log").string();
    std::ofstream(path, std::ios::binary) << SyntheticLog(3, 4000, 7);
  }
  ASSERT_TRUE(AnalysePath(path, 1).analysed);
  const std::string one = DumpInOrder();
  ClearDays();
  ASSERT_TRUE(AnalysePath(path, c.shares, nullptr, c.rowsEvery).analysed);
  const std::string shared = DumpInOrder();
  EXPECT_GT(one.size(), 1000u);
  if (one == shared) return;
  std::istringstream a(one), b(shared);
  std::string la, lb;
  for (int line = 1, shown = 0; std::getline(a, la) && std::getline(b, lb) && shown < 10; ++line) {
    if (la != lb) {
      ++shown;
      ADD_FAILURE() << "line " << line << "\n one thread: " << la << "\n shares:     " << lb;
    }
  }
  EXPECT_EQ(one.size(), shared.size());
}

INSTANTIATE_TEST_SUITE_P(Logs, SharedCountingTest,
                         ::testing::Values(SharesCase{"", 2}, SharesCase{"", 3}, SharesCase{"", 5},
                                           SharesCase{"", 3, 1}, SharesCase{"", 4, 777},
                                           SharesCase{"ex261102.log", 3}, SharesCase{"ns261102.log", 3},
                                           SharesCase{"in261102.log", 3}, SharesCase{"access261102.log", 4}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A stop in the middle of a day counted in shares: every day the run recorded is whole and
// no other day left a row.
TEST_F(DemoLogsTest, StopWhileSharesCountLeavesOnlyWholeDays) {
  const std::string path = (home_ / "synthetic.log").string();
  std::ofstream(path, std::ios::binary) << SyntheticLog(4, 20000, 11);
  std::atomic<bool> stop{false};
  // The stop comes with the first line count of the second day, while its hits are counted.
  class StopPoster : public StatusPoster {
   public:
    explicit StopPoster(std::atomic<bool>& s) : stop_(s) {}
    void PostStatusText(int kind, const std::string& text) override {
      if (text == "正在分析2026/10/02日的日志...") secondDay_ = true;
      if (secondDay_ && kind == RM_LINES) stop_ = true;
    }

   private:
    std::atomic<bool>& stop_;
    std::atomic<bool> secondDay_{false};
  } poster(stop);
  RunServices services;
  services.db = &db_;
  services.poster = &poster;
  services.makeDayStats = [](RunContext& run) { return std::make_unique<DayReports>(run); };
  services.paths = paths_;
  services.countingShares = 3;
  // Visitor records go to the writer during the day as well; the stopped day's must vanish.
  services.shareRowsEvery = 500;
  services.stop = &stop;
  AnalysisResult r = AnalyzeLogFile(path, site_, std::move(services));
  EXPECT_TRUE(r.analysed);
  const long long recorded = db_.ScalarInt("select count(*) from reportlog", -1);
  EXPECT_GE(recorded, 1);
  EXPECT_LT(recorded, 4);
  EXPECT_EQ(db_.ScalarInt("select count(*) from daytotal", -1), recorded);
  for (const char* table : kDayTables)
    EXPECT_EQ(db_.ScalarInt(std::string("select count(*) from ") + table +
                                " where RIQI not in (select log_date from reportlog)", -1), 0) << table;
  EXPECT_GT(db_.ScalarInt("select count(*) from dayvisitorrcd where RIQI='2026/10/01'", -1), 0);
}
