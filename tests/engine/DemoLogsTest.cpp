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
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "CaseName.h"
#include "daystats/DayReports.h"
#include "engine/AnalysisRun.h"
#include "engine/DayTables.h"
#include "engine/ProgramDatabase.h"
#include "engine/RefreshMsg.h"
#include "platform/Database.h"
#include "RunHome.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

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

  // The rows of one day table, sorted, one line each.
  std::string TableRows(const char* table) {
    Statement q = db_.Prepare(std::string("select * from ") + table);
    std::vector<std::string> rows;
    while (q.Step()) {
      std::string row = table;
      for (int i = 0; i < q.ColumnCount(); ++i) row += "|" + q.Text(i);
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const auto& r : rows) out += r + "\n";
    return out;
  }

  // Every row of every day table, sorted, one line each.
  std::string Dump() {
    std::string out;
    for (const char* table : kDayTables) out += TableRows(table);
    return out;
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
      // The IIS comma format carries no referrer: nothing comes from another site or a search.
      const bool needsReferrer = std::string(table).rfind("daylldr", 0) == 0 || std::string(table).rfind("daysearch", 0) == 0;
      if (onlyDeleted || (needsReferrer && std::string(sample) == "in261102.log"))
        EXPECT_EQ(rows, 0) << sample << " " << table;
      else
        EXPECT_GT(rows, 0) << sample << " " << table;
    }
    for (const std::string& t : poster_.texts) EXPECT_EQ(t.find("时发生错误"), std::string::npos) << sample << t;
  }
}

// The combined log is a dual-stack server's: its IPv6 clients are visitors placed nowhere
// (the IP table has no IPv6 ranges), its IPv4-mapped ones are located as their IPv4 address.
TEST_F(DemoLogsTest, TheCombinedLogShowsItsDualStackClients) {
  ASSERT_TRUE(Analyse("access261102.log").analysed);
  auto place = [&](const char* ip) {
    Statement q = db_.Prepare("select REGION,PROVINCE,COUNTRY from dayip where CENTERID=0 and RIQI=? and IP=?");
    q.Bind(1, std::string("2026/11/02"));
    q.Bind(2, std::string(ip));
    return q.Step() ? q.Text(0) + "|" + q.Text(1) + "|" + q.Text(2) : std::string("no row");
  };
  EXPECT_EQ(place("240e:3a1:4c3:1::5"), "240e:3a1:4c3:1::5|240e:3a1:4c3:1::5|240e:3a1:4c3:1::5");
  EXPECT_EQ(place("2001:da8:8000:6023::2"), "2001:da8:8000:6023::2|2001:da8:8000:6023::2|2001:da8:8000:6023::2");
  EXPECT_EQ(place("202.96.128.87"), "广州市|广东省|中国");
  EXPECT_EQ(place("::ffff:202.96.128.87"), "no row");
  EXPECT_EQ(db_.ScalarInt("select count(*) from dayip where IP like '%:%' and REGION<>IP", -1), 0);
  EXPECT_EQ(db_.ScalarInt("select count(*) from dayip where IP like '%:%'", -1), 8) << "four IPv6 clients on each day";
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

// The W3C and the IIS comma-separated demonstration logs hold the same 320 hits, read along
// two different paths of the log reader. The IIS format carries no referrer and no user agent;
// every table that needs neither gets the same rows from both logs.
TEST_F(DemoLogsTest, TheSameHitsInTwoFormatsWriteTheSameRows) {
  const std::set<std::string> needReferrerOrAgent = {"daylldr",      "daylldrpage",   "daysearch",    "daysearchdetail",
                                                     "dayuseragent", "dayusersystem", "dayvisitorrcd"};
  std::map<std::string, std::string> w3c;
  ASSERT_TRUE(Analyse("ex261102.log").analysed);
  for (const char* table : kDayTables) w3c[table] = TableRows(table);
  ClearDays();
  ASSERT_TRUE(Analyse("in261102.log").analysed);
  for (const char* table : kDayTables) {
    if (!needReferrerOrAgent.count(table)) {
      EXPECT_EQ(TableRows(table), w3c[table]) << table;
    }
  }
  EXPECT_NE(w3c["daypage"], "");
  EXPECT_NE(w3c["dayvisitorrcd"], TableRows("dayvisitorrcd")) << "the W3C log's referrers and user agents are kept";
}

// A day of twelve lines whose rows are worked out by hand, for the families whose figures
// the golden rows above only repeat from the program itself.
//   A 202.96.128.86 (广州市, 广东省): two visits, 08:00:00-08:05:00 (300 s: /index.htm from a
//     Baidu search in GBK, an image, /news/a.htm twice) and, 55 minutes later, 09:00:00 alone.
//   B 61.135.169.121 (北京市): one visit 10:50:00-11:40:00 (3000 s, three pages; the gap of
//     exactly 30 minutes keeps the visit), from a Google search in UTF-8.
//   C 8.8.8.8 (美国): one visit of 40 s, two pages, from a Sogou search in GBK that starts
//     with "%e" but is no UTF-8.
//   D 58.246.0.1 (上海市): an image only: a visit without page views.
//   E 113.108.0.1 (深圳市): one page from a Baidu search whose referrer the reader cuts at 240
//     bytes in the middle of the escapes of the keyword's 23rd character.
TEST_F(DemoLogsTest, HandCheckedDay) {
  std::string cutReferrer = "http://www.baidu.com/s?ie=utf-8&wd=";
  for (int i = 0; i < 8; ++i) cutReferrer += "%e7%bd%91%e7%ab%99%e5%88%86%e6%9e%90";  // 网站分析
  const std::string log =
      "#Software: Microsoft Internet Information Services 6.0\n"
      "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-bytes time-taken "
      "cs(User-Agent) cs(Referer)\n"
      "2026-11-02 08:00:00 202.96.128.86 GET /index.htm - 200 1000 100 10 Mozilla/5.0 http://www.baidu.com/s?wd=%c2%b7\n"
      "2026-11-02 08:00:30 202.96.128.86 GET /img/logo.gif - 200 500 50 10 Mozilla/5.0 http://www.kovra-demo.cn/index.htm\n"
      "2026-11-02 08:02:00 202.96.128.86 GET /news/a.htm - 200 2000 100 10 Mozilla/5.0 http://www.kovra-demo.cn/index.htm\n"
      "2026-11-02 08:05:00 202.96.128.86 GET /news/a.htm - 200 2000 100 10 Mozilla/5.0 -\n"
      "2026-11-02 09:00:00 202.96.128.86 GET /products/p.asp v=1.5 200 3000 100 10 Mozilla/5.0 -\n"
      "2026-11-02 10:50:00 61.135.169.121 GET /about.html - 200 1500 200 10 Mozilla/5.0 "
      "http://www.google.com/search?q=%e7%91%9c%e4%bc%bd\n"
      "2026-11-02 11:20:00 61.135.169.121 GET /contact.jsp - 200 1500 200 10 Mozilla/5.0 -\n"
      "2026-11-02 11:40:00 61.135.169.121 GET /news/b.htm - 200 1500 200 10 Mozilla/5.0 -\n"
      "2026-11-02 13:00:00 8.8.8.8 GET /index.htm - 200 1000 100 10 Mozilla/5.0 http://www.sogou.com/web?query=%e8%a4%d9%a4\n"
      "2026-11-02 13:00:40 8.8.8.8 GET /news/a.htm - 200 2000 100 10 Mozilla/5.0 http://www.kovra-demo.cn/index.htm\n"
      "2026-11-02 14:00:00 58.246.0.1 GET /img/x.gif - 200 400 40 10 Mozilla/5.0 -\n"
      "2026-11-02 15:00:00 113.108.0.1 GET /products/download/setup.php - 200 5000 300 10 Mozilla/5.0 " +
      cutReferrer + "\n";
  const std::string path = (home_ / "handchecked.log").string();
  std::ofstream(path, std::ios::binary) << log;
  ASSERT_TRUE(AnalysePath(path).analysed);

  using Rows = std::vector<std::vector<std::string>>;
  auto query = [&](const std::string& sql) {
    Statement q = db_.Prepare(sql);
    Rows rows;
    while (q.Step()) {
      rows.emplace_back();
      for (int i = 0; i < q.ColumnCount(); ++i) rows.back().push_back(q.Text(i));
    }
    return rows;
  };
  const std::string site = "http://www.kovra-demo.cn";
  struct Table {
    const char* sql;
    Rows rows;
  };
  const Table tables[] = {
      // Page views and bytes hit by hit (the image's bytes too); visitors, visits and visit
      // time at the end of the day. A's visits: 300 + 0 seconds.
      {"select REGION,PROVINCE,COUNTRY,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,JSBYTES from dayregion "
       "order by FSBYTES",
       {{"上海市", "上海", "中国", "1", "0", "1", "0.0", "400", "40"},
        {"美国", "", "美国", "1", "2", "1", "40.0", "3000", "200"},
        {"北京市", "北京", "中国", "1", "3", "1", "3000.0", "4500", "600"},
        {"深圳市", "广东省", "中国", "1", "1", "1", "0.0", "5000", "300"},
        {"广州市", "广东省", "中国", "1", "4", "2", "300.0", "8500", "450"}}},
      // The time on a page runs to the visitor's next page view: /index.htm 120 (A) + 40 (C),
      // /news/a.htm 180 (A's reload), /about.html 1800, /contact.jsp 1200.
      {"select PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME from daypage order by PAGE",
       {{site + "/about.html", "未定义网页", "0", "1", "1800.0"},
        {site + "/contact.jsp", "未定义网页", "0", "1", "1200.0"},
        {site + "/index.htm", "首页", "0", "2", "160.0"},
        {site + "/news/a.htm", "新闻页", "0", "3", "180.0"},
        {site + "/news/b.htm", "新闻页", "0", "1", "0.0"},
        {site + "/products/download/setup.php", "下载页", "0", "1", "0.0"},
        {site + "/products/p.asp?v=1.5", "产品页", "0", "1", "0.0"}}},
      // Hour by hour: page views and bytes as the hits fell, and every visit counted in the
      // hours it spans and begun in its first. B's 3000 seconds split at 11:00:00 into 600
      // and 2400; D's image makes hour 14 a record without page views.
      {"select PERIOD,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,JSBYTES from daytime order by PERIOD",
       {{"8", "1", "3", "1", "300.0", "5500", "350"},
        {"9", "1", "1", "1", "0.0", "3000", "100"},
        {"10", "1", "1", "1", "600.0", "1500", "200"},
        {"11", "1", "2", "0", "2400.0", "3000", "400"},
        {"13", "1", "2", "1", "40.0", "3000", "200"},
        {"14", "1", "0", "1", "0.0", "400", "40"},
        {"15", "1", "1", "1", "0.0", "5000", "300"}}},
      // The type is the extension of the path: /products/p.asp?v=1.5 is ASP.
      {"select PAGE,PAGEVIEW from daypagefl order by PAGE",
       {{"ASP", "1"}, {"HTM", "6"}, {"HTML", "1"}, {"JSP", "1"}, {"PHP", "1"}}},
      {"select SEARCHENGINES,SSCS from daysearch order by SEARCHENGINES", {{"搜狗", "1"}, {"百度", "2"}, {"谷歌", "1"}}},
      // %c2%b7 is GBK 路 (also valid UTF-8, but nothing says UTF-8); %e8%a4%d9%a4 is GBK 瑜伽;
      // the cut keyword keeps its 22 whole characters.
      {"select SEARCHENGINES,SEARCHDETAIL,SSCS from daysearchdetail order by SEARCHENGINES,SEARCHDETAIL",
       {{"搜狗", "瑜伽", "1"},
        {"百度", "网站分析网站分析网站分析网站分析网站分析网站", "1"},
        {"百度", "路", "1"},
        {"谷歌", "瑜伽", "1"}}},
      // Visit lengths: 0 s (A's second, D, E) and 40 s (C) are class 0, 300 s class 5,
      // 3000 s class 12.
      {"select FWSC,VISITOR,PAGEVIEW,VIEWTIME from dayfwsc order by FWSC",
       {{"0", "4", "4", "40.0"}, {"5", "1", "3", "300.0"}, {"12", "1", "3", "3000.0"}}},
      {"select REGION,FWSC,VISITOR,PAGEVIEW,VIEWTIME from dayfwscregion order by FWSC,PAGEVIEW,REGION",
       {{"上海市", "0", "1", "0", "0.0"},
        {"广州市", "0", "1", "1", "0.0"},
        {"深圳市", "0", "1", "1", "0.0"},
        {"美国", "0", "1", "2", "40.0"},
        {"广州市", "5", "1", "3", "300.0"},
        {"北京市", "12", "1", "3", "3000.0"}}},
      // Visits per visitor: A made two, the others one; each visitor brings its whole day.
      {"select FWCS,VISITOR,PAGEVIEW,VIEWTIME from dayfwcs order by FWCS",
       {{"1", "4", "6", "3040.0"}, {"2", "1", "4", "300.0"}}},
      {"select REGION,FWCS,VISITOR,PAGEVIEW,VIEWTIME from dayfwcsregion order by FWCS,PAGEVIEW,REGION",
       {{"上海市", "1", "1", "0", "0.0"},
        {"深圳市", "1", "1", "1", "0.0"},
        {"美国", "1", "1", "2", "40.0"},
        {"北京市", "1", "1", "3", "3000.0"},
        {"广州市", "2", "1", "4", "300.0"}}},
  };
  for (const Table& t : tables) EXPECT_EQ(query(t.sql), t.rows) << t.sql;
}

// Counting in shares is an arrangement of threads: every table, row for row in the order it
// was written, is what one thread writes.
struct SharesCase {
  const char* log;  // a demonstration log, or "" for the synthetic one
  int shares;
  // Hits between two hand-overs of the shares' visitor records (0: the run's default).
  std::uint64_t rowsEvery = 0;
};

std::string Described(const SharesCase& c) {
  std::string text = std::string(*c.log ? c.log : "synthetic log") + " in " + std::to_string(c.shares) + " shares";
  if (c.rowsEvery) text += ", visitor records handed over every " + std::to_string(c.rowsEvery) + " hits";
  return text;
}

void PrintTo(const SharesCase& c, std::ostream* os) { *os << Described(c); }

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
                         [](const auto& info) { return test::CaseName(Described(info.param)); });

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

namespace kovra {
namespace {

// The run's own checkpointer copies the log into the database file after each day and
// empties it after the last: once the run has returned, the log file holds nothing and a
// fresh connection reads every day.
TEST_F(DemoLogsTest, ARunLeavesItsLogEmptyAndEveryDayInTheFile) {
  const std::string path = (home_ / "synthetic.log").string();
  std::ofstream(path, std::ios::binary) << SyntheticLog(3, 4000, 7);
  ASSERT_TRUE(AnalysePath(path).analysed);
  std::error_code ec;
  const auto logSize = std::filesystem::file_size(paths_.database + "-wal", ec);
  EXPECT_TRUE(ec || logSize == 0) << logSize;
  Database fresh;
  fresh.Open(paths_.database);
  EXPECT_EQ(fresh.ScalarInt("select count(distinct riqi) from daytotal", -1), 3);
  EXPECT_EQ(fresh.ScalarInt("select count(*) from reportlog where flag='1'", -1), 3);
}

}  // namespace
}  // namespace kovra
