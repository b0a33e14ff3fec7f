#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstring>
#include <thread>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <fcntl.h>

#include "daystats/DayReports.h"
#include "engine/ProgramDatabase.h"
#include "engine/AnalysisThread.h"
#include "platform/Database.h"
#include "RunHome.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

const char* kGoldenLog =
    "#Software: Microsoft Internet Information Services 6.0\n"
    "#Version: 1.0\n"
    "#Date: 2026-11-02 00:00:00\n"
    "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-bytes time-taken "
    "cs(User-Agent) cs(Referer)\n"
    "2026-11-02 08:00:00 202.96.128.86 GET /index.htm - 200 1000 100 10 Mozilla/5.0 -\n"
    "2026-11-02 08:00:30 202.96.128.86 GET /news/a.htm - 200 2000 100 10 Mozilla/5.0 "
    "http://www.kovra-demo.cn/index.htm\n"
    "2026-11-02 08:01:00 202.96.128.86 GET /img/a.gif - 200 500 50 10 Mozilla/5.0 -\n"
    "2026-11-02 09:10:00 202.96.128.86 GET /products/x.htm - 200 3000 100 10 Mozilla/5.0 "
    "http://www.baidu.com/s?wd=abc\n"
    "2026-11-02 09:00:00 61.135.169.121 GET /missing.htm - 404 300 100 10 Mozilla/5.0 -\n"
    "2026-11-02 09:05:00 61.135.169.121 GET /index.htm - 200 1000 100 10 Mozilla/5.0 -\n"
    "2026-11-03 10:00:00 61.135.169.121 GET /index.htm - 200 1000 100 10 Mozilla/5.0 -\n"
    "2026-11-03 10:00:05 61.135.169.121 GET /news/b.htm - 200 1000 100 10 Mozilla/5.0 -\n";

struct Record {
  int kind;
  std::string text;
  int msgId;
};

// Takes the worker's records on the test's thread, in order.
class Collector : public QObject {
 public:
  std::vector<Record> records;
  std::function<void(const tag_REFRESHMSG&)> onRecord;
  bool done = false;

 protected:
  void customEvent(QEvent* e) override {
    RefreshMsgEvent* refresh = RefreshMsgEvent::Received(e);
    if (!refresh) return;
    auto msg = refresh->Take();
    records.push_back({msg->kind, msg->text, msg->msgId});
    if (onRecord) onRecord(*msg);
    if (msg->kind == RM_DONE) done = true;
  }
};

// Wraps the daily statistics to act at a chosen page view of the run.
class PageViewHook : public DayStatsSink {
 public:
  PageViewHook(std::unique_ptr<DayStatsSink> inner, RunContext& run, std::function<void(RunContext&)> hook)
      : inner_(std::move(inner)), run_(run), hook_(std::move(hook)) {}
  void CreateDayTallies() override { inner_->CreateDayTallies(); }
  void DispatchPageView(LogrcdRow& hit) override {
    inner_->DispatchPageView(hit);
    hook_(run_);
  }
  void DispatchOtherHit(LogrcdRow& hit) override { inner_->DispatchOtherHit(hit); }
  void DispatchVisitEnd(IPHISTORY& v) override { inner_->DispatchVisitEnd(v); }
  void DispatchVisitor(IPHISTORY& v) override { inner_->DispatchVisitor(v); }
  void CountIpVisitor(IPHISTORY& v) override { inner_->CountIpVisitor(v); }
  void CountError(LogrcdRow& hit) override { inner_->CountError(hit); }
  void CountErrorTime(LogrcdRow& hit) override { inner_->CountErrorTime(hit); }
  void CountErrorRegion(LogrcdRow& hit, const std::string& r, const std::string& p, const std::string& c) override {
    inner_->CountErrorRegion(hit, r, p, c);
  }
  void CountHttpType(const std::string& status) override { inner_->CountHttpType(status); }
  void CountPageViewTime(IPHISTORY& v) override { inner_->CountPageViewTime(v); }
  void GenerateDayReports() override { inner_->GenerateDayReports(); }
  const std::vector<std::string>& FailedFamilies() const override { return inner_->FailedFamilies(); }

 private:
  std::unique_ptr<DayStatsSink> inner_;
  RunContext& run_;
  std::function<void(RunContext&)> hook_;
};

class AnalysisRunTest : public RunHomeTest {
 protected:
  void SetUp() override {
    RunHomeTest::SetUp();
    log_ = WriteLog("golden.log", kGoldenLog);
  }

  std::string WriteLog(const std::string& name, const std::string& text) {
    std::ofstream(home_ / name, std::ios::binary) << text;
    return (home_ / name).string();
  }

  // Takes the write lock, as another program would, once the day is committed (the writer may
  // not have begun it yet); false when the day was not written within ten seconds.
  bool LockOnceWritten(const char* day) {
    for (int tries = 0; tries < 1000; ++tries) {
      db_.Exec("BEGIN IMMEDIATE");
      if (Count("select count(*) from reportlog where log_date=?", day) > 0) return true;
      db_.Exec("ROLLBACK");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Runs the analysis as the main window does and returns its records once RM_DONE came.
  std::vector<Record> Run(const std::string& log, std::function<void(AnalysisThread&, const tag_REFRESHMSG&)> onRecord = {},
                          std::function<void(AnalysisThread&, RunContext&)> onPageView = {}) {
    Collector collector;
    AnalysisThread* self = nullptr;
    DayStatsFactory factory = [&](RunContext& run) -> std::unique_ptr<DayStatsSink> {
      auto inner = std::make_unique<DayReports>(run);
      if (!onPageView) return inner;
      return std::make_unique<PageViewHook>(std::move(inner), run, [&](RunContext& r) { onPageView(*self, r); });
    };
    AnalysisThread worker(&collector, factory, paths_);
    self = &worker;
    worker.SetBusyTimeout(busyTimeoutMs_);
    collector.onRecord = [&](const tag_REFRESHMSG& m) {
      if (m.kind == RM_ASKAPPEND && !onRecord) worker.Answers().Answer(true);
      if (onRecord) onRecord(worker, m);
    };
    worker.Start(log, site_);
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (collector.done && !worker.Running()) loop.quit();
    });
    tick.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.Wait();
    QCoreApplication::sendPostedEvents(&collector);
    EXPECT_TRUE(collector.done);
    EXPECT_FALSE(worker.Running());
    lastResult_ = worker.Result();
    lastSucceeded_ = worker.Succeeded();
    return collector.records;
  }

  std::vector<std::string> Texts(const std::vector<Record>& records, bool withProgress = false) {
    std::vector<std::string> out;
    for (const auto& r : records) {
      if (!withProgress && (r.kind == RM_PROGRESS || r.kind == RM_LINES)) continue;
      // The families' own lines are the daily statistics' business.
      if (r.kind == RM_LOG && (r.text.rfind("正在生成", 0) == 0 || r.text.find("日报表生成完毕") != std::string::npos))
        continue;
      if (r.text.rfind("开始分析时间", 0) == 0 || r.text.rfind("结束分析时间", 0) == 0 ||
          r.text.rfind("总分析时长", 0) == 0)
        continue;
      out.push_back(std::to_string(r.kind) + " " + r.text);
    }
    return out;
  }

  std::string TotalRow(const std::string& day) {
    Statement q = db_.Prepare(
        "select HITS,PAGEVIEW,HOMEVIEW,VISITOR,SESSION1,VISITORTIME,FSBYTES,JSBYTES,HOMEPAGEVISITOR,"
        "SINGLEHOMEVISITOR,VISITORONCE,ONEPAGESESSION,MORETENPAGESESSION from daytotal where CENTERID=0 and RIQI=?");
    q.Bind(1, day);
    std::string out;
    while (q.Step()) {
      for (int i = 0; i < q.ColumnCount(); ++i) out += (i ? "," : "") + std::to_string(q.Int(i));
      out += ";";
    }
    return out;
  }
  long long Count(const std::string& sql, const std::string& day) { return db_.ScalarInt(sql, -1, day); }

  // Names of the tables that have the column.
  std::vector<std::string> TablesWith(const std::string& column) {
    std::vector<std::string> tables;
    Statement q = db_.Prepare(
        "select m.name from sqlite_master m join pragma_table_info(m.name) c where m.type='table' and "
        "upper(c.name)=upper(?) order by m.name");
    q.Bind(1, column);
    while (q.Step()) tables.push_back(q.Text(0));
    return tables;
  }

  // Every row of the day in every day table, each table's rows in the order of their values.
  std::string DayRows(const std::string& day) {
    std::string out;
    for (const std::string& table : TablesWith("RIQI")) {
      int columns = db_.Prepare("select * from " + table + " where 0").ColumnCount();
      std::string order;
      for (int i = 1; i <= columns; ++i) order += (i > 1 ? "," : "") + std::to_string(i);
      Statement q = db_.Prepare("select * from " + table + " where RIQI=? order by " + order);
      q.Bind(1, day);
      while (q.Step()) {
        out += table;
        for (int i = 0; i < q.ColumnCount(); ++i) out += "|" + q.Text(i);
        out += "\n";
      }
    }
    return out;
  }

  // Whether some record's text holds the part.
  static bool Holds(const std::vector<Record>& records, const std::string& part) {
    for (const auto& r : records)
      if (r.text.find(part) != std::string::npos) return true;
    return false;
  }
  static int CountHolding(const std::vector<Record>& records, const std::string& part) {
    int n = 0;
    for (const auto& r : records)
      if (r.kind == RM_LOG && r.text.find(part) != std::string::npos) ++n;
    return n;
  }

  std::string log_;
  AnalysisResult lastResult_;
  bool lastSucceeded_ = false;
  int busyTimeoutMs_ = 0;
};

constexpr const char* kUnknownError = "未知错误出现在分析访问数据过程中...";
constexpr const char* kEndedWithErrors = "1024 访问数据分析完毕,但是有错误发生。生成如下日期的分析数据:";

// One golden line on another day.
std::string GoldenLine(const std::string& date, const std::string& time = "10:00:00",
                       const std::string& ip = "61.135.169.121", const std::string& stem = "/index.htm") {
  return date + " " + time + " " + ip + " GET " + stem + " - 200 1000 100 10 Mozilla/5.0 -\n";
}

}  // namespace

TEST_F(AnalysisRunTest, MessageStreamOfARun) {
  auto records = Run(log_);
  const std::vector<std::string> expected = {
      "65536 正在分析访问数据...",
      "1 Demo网站: 开始格式化域名...",
      "64 0%",
      "4 行数：",
      "1 正在分析日志文件" + log_ + "...",
      "65536 正在分析2026/11/02日的日志...",
      "65536 正在汇总2026/11/02用户访问信息...",
      "65536 日志文件正确分析完毕,开始生成2026/11/02日报表",
      "1 正在生成日报表....",
      "65536 正在分析2026/11/03日的日志...",
      "65536 正在汇总用户访问信息...",
      "65536 日志文件正确分析完毕,开始生成日报表",
      "1 正在生成日报表....",
      "65536 访问数据正常分析完毕...",
      "65536 访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02,2026/11/03",
      "1024 访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02,2026/11/03",
  };
  auto texts = Texts(records);
  ASSERT_EQ(texts.size(), expected.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], expected[i]) << i;
  // Progress ends at 100 and the final line count is the number of records.
  std::vector<std::string> progress;
  for (const auto& r : records)
    if (r.kind == RM_PROGRESS) progress.push_back(r.text);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "100％");
  std::string lastLines;
  for (const auto& r : records)
    if (r.kind == RM_LINES) lastLines = r.text;
  EXPECT_EQ(lastLines, "8");
  EXPECT_EQ(lastResult_.lineCount, 8);
  EXPECT_TRUE(lastSucceeded_);
  EXPECT_EQ(records.back().kind, RM_DONE);
  // Numbered records count up without gaps.
  int previous = 0;
  for (const auto& r : records) {
    if (r.msgId == 0) continue;
    if (previous) {
      EXPECT_EQ(r.msgId, previous + 1);
    }
    previous = r.msgId;
  }
}

TEST_F(AnalysisRunTest, GoldenDayTotalsAndHours) {
  Run(log_);
  // HITS,PAGEVIEW,HOMEVIEW,VISITOR,SESSION1,VISITORTIME,FSBYTES,JSBYTES,HOMEPAGEVISITOR,
  // SINGLEHOMEVISITOR,VISITORONCE,ONEPAGESESSION,MORETENPAGESESSION
  EXPECT_EQ(TotalRow("2026/11/02"), "6,4,2,2,3,30,7500,450,2,1,1,2,0;");
  EXPECT_EQ(TotalRow("2026/11/03"), "2,2,1,1,1,5,2000,200,1,0,1,0,0;");
  Statement q = db_.Prepare(
      "select PERIOD,VISITOR,PAGEVIEW,SESSION1,VISITORTIME,FSBYTES,JSBYTES from daytime where CENTERID=0 order by "
      "RIQI,PERIOD");
  std::vector<std::string> rows;
  while (q.Step()) {
    std::string row;
    for (int i = 0; i < q.ColumnCount(); ++i) row += (i ? "," : "") + std::to_string(q.Int(i));
    rows.push_back(row);
  }
  const std::vector<std::string> expected = {"8,1,2,1,30,3500,250", "9,2,2,2,0,4000,200", "10,1,2,1,5,2000,200"};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(Count("select count(*) from reportlog where CENTERID=0 and log_date=? and notes='追加指定分析完毕'",
                  "2026/11/02"),
            1);
  EXPECT_EQ(Count("select count(*) from log_file where SERVICEID=0 and log_date=? and log_flag='1'", "2026/11/03"),
            1);
}

TEST_F(AnalysisRunTest, AppendDoublesAndOverwriteEqualsTheFirstRun) {
  Run(log_);
  const std::string day1 = TotalRow("2026/11/02"), day2 = TotalRow("2026/11/03");
  int questions = 0;
  auto answer = [&](bool overwrite) {
    return [&, overwrite](AnalysisThread& w, const tag_REFRESHMSG& m) {
      if (m.kind == RM_ASKAPPEND) {
        ++questions;
        w.Answers().Answer(overwrite);
      }
    };
  };
  Run(log_, answer(false));
  EXPECT_EQ(questions, 2);  // one question per analysed day
  EXPECT_EQ(TotalRow("2026/11/02"), "12,8,4,4,6,60,15000,900,4,2,2,4,0;");
  EXPECT_EQ(Count("select count(*) from daytime where CENTERID=0 and RIQI=?", "2026/11/02"), 2);
  Run(log_, answer(true));
  EXPECT_EQ(TotalRow("2026/11/02"), day1);
  EXPECT_EQ(TotalRow("2026/11/03"), day2);
  EXPECT_EQ(Count("select count(*) from reportlog where log_date=? and notes='覆盖指定分析完毕'", "2026/11/02"), 1);
  EXPECT_EQ(Count("select count(*) from reportlog where log_date=?", "2026/11/02"), 3);
}

TEST_F(AnalysisRunTest, StopKeepsFinishedDaysAndLeavesNoTraceOfTheOpenOne) {
  auto records = Run(log_, {}, [](AnalysisThread& w, RunContext& run) {
    if (run.currentRiqi == "2026/11/03") w.RequestStop();
  });
  EXPECT_FALSE(TotalRow("2026/11/02").empty());
  EXPECT_EQ(TotalRow("2026/11/03"), "");
  EXPECT_EQ(Count("select count(*) from reportlog where log_date=?", "2026/11/03"), 0);
  EXPECT_EQ(Count("select count(*) from log_file where log_date=?", "2026/11/03"), 0);
  EXPECT_EQ(Count("select count(*) from dayvisitorrcd where RIQI=?", "2026/11/03"), 0);
  EXPECT_EQ(Count("select count(*) from daytime where RIQI=?", "2026/11/03"), 0);
  EXPECT_TRUE(lastResult_.analysed);
  EXPECT_TRUE(lastResult_.stopped);
  EXPECT_EQ(lastResult_.analysedDates, "2026/11/02");
  auto texts = Texts(records);
  for (const auto& t : texts) EXPECT_EQ(t.find("访问数据正常分析完毕"), std::string::npos);
  // The run's last line names the day that stands, not the one rolled back.
  const std::string kept = "访问数据分析已停止。生成如下日期的分析数据:2026/11/02";
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], std::to_string(RM_LOG) + " " + kept);
  EXPECT_EQ(records.back().kind, RM_DONE);
  EXPECT_EQ(records.back().text, kept);
}

// Another program cuts, writes over, extends, deletes or replaces the log while its last day
// is read (at the question for that day, which holds the run). A cut log or one written over
// leaves that day unwritten and the run failed, with one line naming the log; a log that
// grew is still being written, so its last day is left out and named, the run finished; a
// log read to its end whatever became of its name is analysed as usual.
TEST_F(AnalysisRunTest, ALogCutOrWrittenOverWhileReadLeavesItsLastDayUnwritten) {
  const std::string cutLine = "日志文件在分析过程中被截断或替换：" + log_;
  const std::string stillWritten = "日志文件仍在写入，最后一天 2026/11/03 没有分析";
  enum Outcome { kAnalysed, kCut, kStillWritten };
  struct Case {
    const char* name;
    std::function<void()> change;
    Outcome outcome;
  };
  const Case cases[] = {
      {"cut", [&] { fs::resize_file(log_, std::string(kGoldenLog).size() - 10); }, kCut},
      {"written over by another log of its size (dd conv=notrunc)",
       [&] {
         std::string other = kGoldenLog;
         for (std::size_t at = 0; (at = other.find("2026-11-0", at)) != std::string::npos; at += 10) other[at + 9] = '5';
         std::fstream(log_, std::ios::in | std::ios::out | std::ios::binary) << other;
       },
       kCut},
      {"replaced", [&] { fs::rename(WriteLog("new.log", kGoldenLog), log_); }, kAnalysed},
      {"deleted", [&] { fs::remove(log_); }, kAnalysed},
      {"grown", [&] { std::ofstream(log_, std::ios::app) << GoldenLine("2026-11-03", "11:00:00"); }, kStillWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.Exec("delete from reportlog; delete from log_file; delete from daytotal; delete from dayvisitorrcd;");
    db_.Run("insert into reportlog(CENTERID,log_date,flag,notes) values (0,'2026/11/03','1','追加指定分析完毕')");
    log_ = WriteLog("golden.log", kGoldenLog);
    auto records = Run(log_, [&](AnalysisThread& w, const tag_REFRESHMSG& m) {
      if (m.kind != RM_ASKAPPEND) return;
      c.change();
      w.Answers().Answer(false);
    });
    EXPECT_FALSE(TotalRow("2026/11/02").empty());
    EXPECT_EQ(CountHolding(records, cutLine), c.outcome == kCut ? 1 : 0);
    EXPECT_EQ(CountHolding(records, stillWritten) > 0, c.outcome == kStillWritten);
    EXPECT_FALSE(Holds(records, kUnknownError));
    EXPECT_EQ(lastSucceeded_, c.outcome == kAnalysed);
    const auto texts = Texts(records);
    ASSERT_FALSE(texts.empty());
    if (c.outcome != kAnalysed) {
      EXPECT_EQ(TotalRow("2026/11/03"), "");
      EXPECT_EQ(Count("select count(*) from log_file where log_date=?", "2026/11/03"), 0);
      EXPECT_EQ(Count("select count(*) from reportlog where log_date=?", "2026/11/03"), 1);
      EXPECT_EQ(Count("select count(*) from dayvisitorrcd where RIQI=?", "2026/11/03"), 0);
      EXPECT_EQ(lastResult_.analysed, c.outcome == kStillWritten);
      EXPECT_EQ(lastResult_.analysedDates, "2026/11/02");
      EXPECT_EQ(texts.back(), c.outcome == kCut
                                  ? std::string(kEndedWithErrors) + "2026/11/02"
                                  : "1024 访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02\n" + stillWritten);
    } else {
      EXPECT_FALSE(TotalRow("2026/11/03").empty());
      EXPECT_EQ(lastResult_.analysedDates, "2026/11/02,2026/11/03");
      EXPECT_EQ(texts.back(), "1024 访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02,2026/11/03");
    }
  }
}

// A log written over from its start while its first day is read (at the question for that
// day): the day is not written when the next one begins, for its last records and the day
// that seems to follow may be the other log's, and the run ends there, failed.
TEST_F(AnalysisRunTest, ALogWrittenOverFromItsStartWritesNoDayAfterIt) {
  db_.Run("insert into reportlog(CENTERID,log_date,flag,notes) values (0,'2026/11/02','1','追加指定分析完毕')");
  std::string other = kGoldenLog;
  other.replace(other.find("202.96.128.86"), 13, "202.96.128.87");
  auto records = Run(log_, [&](AnalysisThread& w, const tag_REFRESHMSG& m) {
    if (m.kind != RM_ASKAPPEND) return;
    std::fstream(log_, std::ios::in | std::ios::out | std::ios::binary) << other;
    w.Answers().Answer(false);
  });
  EXPECT_EQ(CountHolding(records, "日志文件在分析过程中被截断或替换：" + log_), 1);
  EXPECT_FALSE(Holds(records, "正在分析2026/11/03日的日志"));
  EXPECT_EQ(TotalRow("2026/11/02"), "");
  EXPECT_EQ(Count("select count(*) from log_file where log_date=?", "2026/11/02"), 0);
  EXPECT_EQ(Count("select count(*) from dayvisitorrcd where RIQI=?", "2026/11/02"), 0);
  EXPECT_FALSE(lastResult_.analysed);
  EXPECT_FALSE(lastSucceeded_);
  EXPECT_EQ(lastResult_.analysedDates, "");
  EXPECT_FALSE(Holds(records, kUnknownError));
}

TEST_F(AnalysisRunTest, AStopOnTheFirstDayKeepsNoDay) {
  auto records = Run(log_, {}, [](AnalysisThread& w, RunContext&) { w.RequestStop(); });
  EXPECT_EQ(TotalRow("2026/11/02"), "");
  EXPECT_EQ(lastResult_.analysedDates, "");
  EXPECT_EQ(records.back().text, "访问数据分析已停止。生成如下日期的分析数据:");
}

TEST_F(AnalysisRunTest, AnHttpsSiteKeepsItsSchemeInPagesAndOwnReferrers) {
  // Stored as typed, without the trailing "/": the run makes it the root address itself.
  db_.Run("update webservice set DOMAIN1=? where CENTERID=0", std::string("https://www.kovra-demo.cn"));
  {
    Statement q = db_.Prepare("select * from webservice where CENTERID=0");
    q.Step();
    WebService::LoadFromRow(site_, q);
  }
  ASSERT_EQ(site_.Domain1, "https://www.kovra-demo.cn/");
  Run(log_);
  EXPECT_EQ(Count("select count(*) from daypage where RIQI=? and PAGE like 'https://www.kovra-demo.cn/%'",
                  "2026/11/02"),
            Count("select count(*) from daypage where RIQI=?", "2026/11/02"));
  EXPECT_GT(Count("select count(*) from daypage where RIQI=?", "2026/11/02"), 0);
  EXPECT_EQ(Count("select count(*) from daypage where RIQI=? and PAGE like '%http://https%'", "2026/11/02"), 0);
  // The site's own page as referrer (written with http://) is no outside referrer.
  EXPECT_EQ(Count("select count(*) from daylldr where RIQI=? and DRWZ like '%kovra-demo%'", "2026/11/02"), 0);
  EXPECT_EQ(Count("select count(*) from daylldr where RIQI=? and DRWZ like '%baidu%'", "2026/11/02"), 1);
}

TEST_F(AnalysisRunTest, StopWhileTheQuestionIsOpenEndsTheRun) {
  Run(log_);
  const std::string day1 = TotalRow("2026/11/02");
  auto records = Run(log_, [](AnalysisThread& w, const tag_REFRESHMSG& m) {
    if (m.kind == RM_ASKAPPEND) w.RequestStop();  // the window's stop while the question waits
  });
  EXPECT_EQ(TotalRow("2026/11/02"), day1);
  EXPECT_EQ(Count("select count(*) from reportlog where log_date=?", "2026/11/02"), 1);
  EXPECT_EQ(records.back().kind, RM_DONE);
}

TEST_F(AnalysisRunTest, LogWithoutRecordsWritesNothing) {
  const std::string cases[] = {
      WriteLog("empty.log", ""),
      WriteLog("headers.log", "#Software: x\n#Fields: date time c-ip cs-uri-stem sc-status\n"),
      WriteLog("baddates.log",
               "#Fields: date time c-ip cs-method cs-uri-stem sc-status\n2026-13-45 08:00:00 1.2.3.4 GET /a.htm 200\n"),
      (home_ / "missing.log").string(),
  };
  for (const std::string& log : cases) {
    auto records = Run(log);
    EXPECT_FALSE(lastResult_.analysed) << log;
    EXPECT_EQ(db_.ScalarInt("select count(*) from daytotal", -1), 0) << log;
    EXPECT_EQ(db_.ScalarInt("select count(*) from reportlog", -1), 0) << log;
    auto texts = Texts(records);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "1024 访问数据分析完毕,但是有错误发生。生成如下日期的分析数据:") << log;
    bool explained = false;
    for (const auto& t : texts)
      explained |= t.find("没有可分析的记录") != std::string::npos || t.find("日志文件不存在") != std::string::npos;
    EXPECT_TRUE(explained) << log;
    EXPECT_FALSE(Holds(records, kUnknownError)) << log;
  }
}

// A log that cannot be opened ends the run with its error; the gauge and the line count of
// the last run are not reset for a run that never started reading.
TEST_F(AnalysisRunTest, ALogThatCannotBeOpenedResetsNeitherGaugeNorLineCount) {
  fs::create_directories(home_ / "folder.log");
  for (const std::string& log : {(home_ / "missing.log").string(), (home_ / "folder.log").string()}) {
    auto records = Run(log);
    EXPECT_FALSE(lastResult_.analysed) << log;
    for (const Record& r : records) {
      EXPECT_NE(r.kind, RM_PROGRESSSTART) << log;
      EXPECT_NE(r.kind, RM_LINESRESET) << log;
      EXPECT_NE(r.kind, RM_PROGRESS) << log;
    }
    EXPECT_EQ(records.back().kind, RM_DONE) << log;
  }
}

// Each reason a log cannot be read gets its own line with the path; none is "unknown". A pipe
// fed with a whole log, or a device, is no log file: it is refused for what it is, not read
// as a log without records.
TEST_F(AnalysisRunTest, UnreadableLogSaysWhy) {
  const std::string file = WriteLog("plain.log", kGoldenLog);
  int fed[2];
  ASSERT_EQ(::pipe(fed), 0);
  ASSERT_EQ(::write(fed[1], kGoldenLog, std::strlen(kGoldenLog)), static_cast<ssize_t>(std::strlen(kGoldenLog)));
  ::close(fed[1]);
  const std::string pipe = "/proc/self/fd/" + std::to_string(fed[0]);
  const std::pair<std::string, std::string> cases[] = {
      {(home_ / "missing.log").string(), "日志文件不存在：" + (home_ / "missing.log").string()},
      {home_.string(), "所选路径是一个文件夹：" + home_.string()},
      {file + "/x.log", "无法读取日志文件：" + file + "/x.log (Not a directory)"},
      {"", "没有文件名，不能不能初始化"},
      {pipe, "所选路径不是普通文件（管道）：" + pipe},
      {"/dev/null", "所选路径不是普通文件（字符设备）：/dev/null"},
  };
  for (const auto& [path, line] : cases) {
    auto records = Run(path);
    auto texts = Texts(records);
    EXPECT_EQ(CountHolding(records, line), 1) << path;
    EXPECT_FALSE(Holds(records, kUnknownError)) << path;
    EXPECT_FALSE(lastResult_.analysed) << path;
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), kEndedWithErrors) << path;
    EXPECT_FALSE(Holds(records, "没有可分析的记录")) << path;
  }
  ::close(fed[0]);
}

// One line dated far ahead once opened a day that every later record came before.
TEST_F(AnalysisRunTest, FutureDateNeitherOpensADayNorSwallowsTheRest) {
  std::string text = kGoldenLog;
  const std::size_t day2 = text.find("2026-11-03");
  text.insert(day2, GoldenLine("2099-12-31") + GoldenLine("2024-04-31"));
  auto records = Run(WriteLog("future.log", text));
  EXPECT_EQ(lastResult_.analysedDates, "2026/11/02,2026/11/03");
  EXPECT_EQ(TotalRow("2026/11/03"), "2,2,1,1,1,5,2000,200,1,0,1,0,0;");
  EXPECT_EQ(TotalRow("2099/12/31"), "");
  EXPECT_EQ(CountHolding(records, "有2条记录的日期无效，已跳过..."), 1);
  EXPECT_TRUE(lastSucceeded_);
}

// Records passed over are counted and told, each kind in one line.
TEST_F(AnalysisRunTest, RecordsPassedOverAreToldWithTheirCount) {
  std::string text = kGoldenLog;
  text += GoldenLine("2026-11-02", "23:00:00");  // late: the day was closed
  text += GoldenLine("2026-11-01", "23:00:00");
  text += "2026-11-03 11:00:00 61.135.169.121 GET /short.htm\n";      // fields missing
  text += "2026-11-03 99:00:00 61.135.169.121 GET /a.htm - 200 1 1 1 M -\n";  // no time of day
  text += "\n";
  text += GoldenLine("2026-11-03", "12:00:00");
  auto records = Run(WriteLog("passed.log", text));
  EXPECT_EQ(CountHolding(records, "有2条记录的日期早于正在分析的日期，已跳过..."), 1);
  EXPECT_EQ(CountHolding(records, "有2行不能识别为访问记录，已跳过..."), 1);
  EXPECT_EQ(CountHolding(records, "日期无效"), 0);
  EXPECT_EQ(lastResult_.lineCount, 9);
}

// The run's connection cannot take the lock: one line, and the log is not read.
TEST_F(AnalysisRunTest, LockedDatabaseIsFoundBeforeTheFirstRecord) {
  db_.Exec("BEGIN IMMEDIATE");
  busyTimeoutMs_ = 100;
  auto records = Run(log_);
  db_.Exec("ROLLBACK");
  EXPECT_EQ(CountHolding(records, "数据库不能写入：数据库被其他程序锁定（" + paths_.database + "），未进行分析..."), 1);
  EXPECT_FALSE(Holds(records, "日的日志"));
  EXPECT_FALSE(Holds(records, kUnknownError));
  EXPECT_FALSE(lastResult_.analysed);
  EXPECT_EQ(Texts(records).back(), kEndedWithErrors);
}

// Another program takes the lock between two days and keeps it: the run says so and lists
// the days it did write.
TEST_F(AnalysisRunTest, LockMidRunListsTheDaysWritten) {
  const std::string log = WriteLog("three.log", std::string(kGoldenLog) + GoldenLine("2026-11-04"));
  const std::string golden = kGoldenLog;
  const std::string header = golden.substr(0, golden.find("2026-11-02 08"));
  Run(WriteLog("day3.log", header + GoldenLine("2026-11-04")));  // so the third day asks its question
  ASSERT_EQ(lastResult_.analysedDates, "2026/11/04");
  busyTimeoutMs_ = 200;
  bool locked = false;
  auto records = Run(log, [&](AnalysisThread& w, const tag_REFRESHMSG& m) {
    if (m.kind != RM_ASKAPPEND) return;
    if (!locked) locked = LockOnceWritten("2026/11/03");
    w.Answers().Answer(false);
  });
  if (locked) db_.Exec("ROLLBACK");
  ASSERT_TRUE(locked);
  EXPECT_EQ(CountHolding(records, "无法开始写入2026/11/04日的分析数据：数据库被其他程序锁定，分析中止..."), 1);
  EXPECT_EQ(CountHolding(records, "以下日期的分析数据未能写入：2026/11/04（数据库被其他程序锁定）"), 1);
  EXPECT_FALSE(Holds(records, kUnknownError));
  EXPECT_EQ(Texts(records).back(), std::string(kEndedWithErrors) + "2026/11/02,2026/11/03");
  EXPECT_EQ(lastResult_.analysedDates, "2026/11/02,2026/11/03");
  EXPECT_EQ(Count("select count(*) from reportlog where log_date=?", "2026/11/03"), 1);
  EXPECT_EQ(Count("select count(*) from reportlog where log_date=?", "2026/11/04"), 1) << "the first run's only";
}

// Another program holds the write lock and the user stops the run while it waits for it: the
// stop ends the wait (the busy time-out is the connection's 30 seconds), nothing of the waiting
// day is written, and the end names the stop, not the lock. Before the first day the run waits
// in its check of the database; between two days the writer waits to begin the next one.
TEST_F(AnalysisRunTest, AStopEndsTheWaitForAnotherProgramsLock) {
  const std::string golden = kGoldenLog;
  const std::string header = golden.substr(0, golden.find("2026-11-02 08"));
  const struct {
    const char* what;
    bool betweenDays;
    const char* kept;
  } cases[] = {
      {"before the first day", false, ""},
      {"between two days", true, "2026/11/02,2026/11/03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::string log = WriteLog("three.log", golden + GoldenLine("2026-11-04"));
    Run(WriteLog("day3.log", header + GoldenLine("2026-11-04")));  // the third day asks its question
    ASSERT_EQ(lastResult_.analysedDates, "2026/11/04");
    const std::string day3 = DayRows("2026/11/04");
    bool locked = false;
    QTimer stop;
    stop.setSingleShot(true);
    auto records = Run(log, [&](AnalysisThread& w, const tag_REFRESHMSG& m) {
      // The user's stop, a moment after the run met the lock.
      auto stopSoon = [&] {
        QObject::connect(&stop, &QTimer::timeout, [&w] { w.RequestStop(); });
        stop.start(300);
      };
      if (!c.betweenDays && m.text == "正在分析访问数据...") {
        db_.Exec("BEGIN IMMEDIATE");
        locked = true;
        stopSoon();
      }
      if (c.betweenDays && m.kind == RM_ASKAPPEND) {
        if (!locked) locked = LockOnceWritten("2026/11/03");
        w.Answers().Answer(true);
        stopSoon();
      }
    });
    if (locked) db_.Exec("ROLLBACK");  // held until the run had ended
    ASSERT_TRUE(locked);
    EXPECT_FALSE(Holds(records, "数据库被其他程序锁定"));
    EXPECT_FALSE(Holds(records, kUnknownError));
    const std::string end = std::string("访问数据分析已停止。生成如下日期的分析数据:") + c.kept;
    EXPECT_EQ(records.back().kind, RM_DONE);
    EXPECT_EQ(records.back().text, end);
    EXPECT_EQ(lastResult_.analysedDates, c.kept);
    EXPECT_TRUE(lastResult_.stopped);
    EXPECT_EQ(DayRows("2026/11/04"), day3) << "the day being waited for is left as it was";
    EXPECT_EQ(Count("select count(*) from reportlog where log_date=?", "2026/11/03"), c.betweenDays ? 1 : 0);
  }
}

// A day analysed anew whose old visitor records cannot be deleted (another program's trigger
// refuses it) is not written, rather than keeping them beside its new ones and being listed as
// analysed; the run says why and replaces the next day as usual.
TEST_F(AnalysisRunTest, ADayWhoseOldRecordsCannotBeDeletedIsNotWritten) {
  Run(log_);
  const std::string day1 = DayRows("2026/11/02"), day2 = TotalRow("2026/11/03");
  ASSERT_GT(Count("select count(*) from dayvisitorrcd where RIQI=?", "2026/11/02"), 0);
  db_.Exec(
      "CREATE TRIGGER kovra_test_keep BEFORE DELETE ON dayvisitorrcd WHEN old.RIQI='2026/11/02' "
      "BEGIN SELECT RAISE(ABORT, 'kept by another program'); END");
  auto records = Run(log_);  // replacing both days
  EXPECT_EQ(CountHolding(records, "2026/11/02日的分析数据未能写入：kept by another program..."), 1);
  EXPECT_EQ(CountHolding(records, "以下日期的分析数据未能写入：2026/11/02（kept by another program）"), 1);
  EXPECT_EQ(DayRows("2026/11/02"), day1) << "the day keeps its first analysis whole";
  EXPECT_EQ(TotalRow("2026/11/03"), day2);
  EXPECT_EQ(Count("select count(*) from reportlog where log_date=? and notes='覆盖指定分析完毕'", "2026/11/03"), 1);
  EXPECT_EQ(lastResult_.analysedDates, "2026/11/03");
  EXPECT_FALSE(lastSucceeded_);
  EXPECT_EQ(Texts(records).back(), std::string(kEndedWithErrors) + "2026/11/03");
}

// A damaged page says so, wherever the run meets it, and no day it could not write is listed.
TEST_F(AnalysisRunTest, DamagedDatabaseSaysSo) {
  struct DamageCase {
    const char* table;
    std::vector<std::string> lines;  // each posted once
  };
  const DamageCase cases[] = {
      // Every day's own rows: each day is rolled back.
      {"reportlog",
       {"2026/11/02日的分析数据未能写入：数据库文件已损坏...", "2026/11/03日的分析数据未能写入：数据库文件已损坏...",
        "以下日期的分析数据未能写入：2026/11/02（数据库文件已损坏）；2026/11/03（数据库文件已损坏）"}},
      // The site's channels, read before the first record.
      {"webcolumn", {"分析或产生报表过程遇到数据库错误：数据库文件已损坏..."}},
      // The site's row.
      {"webservice", {"系统错误...数据库访问错误...", "数据库文件已损坏"}},
  };
  for (const DamageCase& c : cases) {
    TearDown();
    SetUp();
    const long long root = db_.ScalarInt("select rootpage from sqlite_master where name=?", 0, c.table);
    const long long pageSize = db_.ScalarInt("PRAGMA page_size", 0);
    ASSERT_GT(root, 1) << c.table;
    db_.Close();
    {
      std::fstream file(paths_.database, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp((root - 1) * pageSize);
      file.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    }
    db_.Open(paths_.database);
    auto records = Run(log_);
    for (const std::string& line : c.lines) EXPECT_EQ(CountHolding(records, line), 1) << c.table << ": " << line;
    EXPECT_FALSE(Holds(records, kUnknownError)) << c.table;
    EXPECT_FALSE(Holds(records, "生成报表时发生未知错误")) << c.table;
    EXPECT_EQ(Texts(records).back(), kEndedWithErrors) << c.table;
    EXPECT_EQ(lastResult_.analysedDates, "") << c.table;
    EXPECT_EQ(db_.ScalarInt("select count(*) from daytotal", -1), 0) << c.table;
  }
}

// A family that cannot be written leaves the rest of its day written, and the run's end
// names it for each day.
TEST_F(AnalysisRunTest, FamilyFailuresEndTheRunWithErrors) {
  db_.Exec("CREATE TRIGGER refuse_hours BEFORE INSERT ON daytime BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto records = Run(log_);
  EXPECT_EQ(CountHolding(records, "以下日期的部分报表未能生成：2026/11/02（时段分析）；2026/11/03（时段分析）"), 1);
  EXPECT_FALSE(Holds(records, "访问数据正常分析完毕"));
  EXPECT_EQ(Texts(records).back(), std::string(kEndedWithErrors) + "2026/11/02,2026/11/03");
  EXPECT_FALSE(lastSucceeded_);
  EXPECT_TRUE(lastResult_.analysed);
  EXPECT_EQ(TotalRow("2026/11/02"), "6,4,2,2,3,30,7500,450,2,1,1,2,0;") << "the day's other families stay";
  EXPECT_EQ(Count("select count(*) from daytime where RIQI=?", "2026/11/02"), 0);
  EXPECT_EQ(Count("select count(*) from reportlog where log_date=?", "2026/11/03"), 1);
}

TEST_F(AnalysisRunTest, RejectedDatesAreReportedOnce) {
  std::string text = kGoldenLog;
  text += "2026-13-03 10:00:00 61.135.169.121 GET /index.htm - 200 1000 100 10 Mozilla/5.0 -\n";
  text += "2026-00-12 10:00:00 61.135.169.121 GET /index.htm - 200 1000 100 10 Mozilla/5.0 -\n";
  auto records = Run(WriteLog("rejected.log", text));
  int lines = 0;
  for (const auto& r : records)
    if (r.text.find("条记录的日期无效") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
}

TEST_F(AnalysisRunTest, MessageNumbersContinueFromLogLogAndSurviveItsAbsence) {
  db_.Exec("insert into log_log(msgid) values (41)");
  WorkerThread::ResetMessageIds();
  auto records = Run(log_);
  EXPECT_EQ(records.front().msgId, 42);
  db_.Exec("drop table log_log");
  WorkerThread::ResetMessageIds();
  records = Run(log_, [](AnalysisThread& w, const tag_REFRESHMSG& m) {
    if (m.kind == RM_ASKAPPEND) w.Answers().Answer(true);
  });
  EXPECT_EQ(records.front().msgId, 1);
  EXPECT_EQ(records.back().kind, RM_DONE);
}

TEST(DurationText, ShowsTotalHours) {
  const std::pair<long long, const char*> cases[] = {
      {0, "00:00:00"}, {3723, "01:02:03"}, {86399, "23:59:59"}, {90000, "25:00:00"}, {360000, "100:00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text);
}

// A web server's current log: another thread appends to it while it is analysed, its writes
// cutting lines in two. The days before the last are written as a run of the same lines from a
// log at rest writes them; the last day, still being written, is not: the day stored before
// stays as it was although the user chose to replace it, and the run names the day.
TEST_F(AnalysisRunTest, ALogStillBeingWrittenLeavesOutItsLastDayOnly) {
  const std::string golden = kGoldenLog;
  const std::string header = golden.substr(0, golden.find("2026-11-02 08"));
  std::string lastDayStart, grown;
  for (int i = 0; i < 3; ++i) lastDayStart += GoldenLine("2026-11-04", "08:00:0" + std::to_string(i));
  for (int i = 0; i < 6000; ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", 9 + i / 3600, i / 60 % 60, i % 60);
    grown += GoldenLine("2026-11-04", time, "61.135." + std::to_string(i % 7) + "." + std::to_string(i % 200),
                        "/p" + std::to_string(i % 30) + ".htm");
  }
  grown.resize(grown.size() - 20);  // the writer is half-way through its last line
  const std::string atStart = golden + lastDayStart;

  Run(WriteLog("rest.log", atStart + grown));
  ASSERT_EQ(lastResult_.analysedDates, "2026/11/02,2026/11/03,2026/11/04");
  const std::string day1 = DayRows("2026/11/02"), day2 = DayRows("2026/11/03");
  ASSERT_NE(day1, "");
  ASSERT_NE(day2, "");

  TearDown();
  SetUp();
  Run(WriteLog("day3.log", header + lastDayStart));  // so the last day is one analysed before
  const std::string storedDay3 = DayRows("2026/11/04");
  ASSERT_NE(storedDay3, "");

  const std::string log = WriteLog("current.log", atStart);
  std::thread writer;
  auto records = Run(log, [&](AnalysisThread& w, const tag_REFRESHMSG& m) {
    if (m.kind != RM_ASKAPPEND) return;
    // The log grows while the run waits for the answer, and goes on growing while it reads.
    std::promise<void> firstWrite;
    writer = std::thread([&] {
      const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
      constexpr std::size_t kWrites = 40;
      for (std::size_t k = 0; k < kWrites; ++k) {
        const std::size_t from = grown.size() * k / kWrites, to = grown.size() * (k + 1) / kWrites;
        EXPECT_EQ(::write(fd, grown.data() + from, to - from), static_cast<ssize_t>(to - from));
        if (k == 0) firstWrite.set_value();
      }
      ::close(fd);
    });
    firstWrite.get_future().wait();
    w.Answers().Answer(true);
  });
  writer.join();

  const std::string line = "日志文件仍在写入，最后一天 2026/11/04 没有分析";
  EXPECT_EQ(DayRows("2026/11/02"), day1);
  EXPECT_EQ(DayRows("2026/11/03"), day2);
  EXPECT_EQ(DayRows("2026/11/04"), storedDay3);
  EXPECT_EQ(Count("select count(*) from reportlog where log_date=?", "2026/11/04"), 1);
  EXPECT_EQ(Count("select count(*) from log_file where log_date=?", "2026/11/04"), 1);
  EXPECT_EQ(lastResult_.analysedDates, "2026/11/02,2026/11/03");
  EXPECT_EQ(lastResult_.stillWrittenDay, "2026/11/04");
  EXPECT_TRUE(lastResult_.analysed);
  EXPECT_FALSE(lastSucceeded_);
  EXPECT_GE(CountHolding(records, line), 1);
  EXPECT_FALSE(Holds(records, "访问数据正常分析完毕"));
  EXPECT_FALSE(Holds(records, kUnknownError));
  EXPECT_FALSE(Holds(records, "未能写入"));
  // The end box: the days written, and the day left out.
  EXPECT_EQ(records.back().kind, RM_DONE);
  EXPECT_EQ(records.back().text, "访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02,2026/11/03\n" + line);
  for (const Record& r : records) {
    if (r.kind == RM_PROGRESS) {
      EXPECT_LE(std::atoi(r.text.c_str()), 100) << r.text;
    }
  }
}

// Another copy of the program deletes the site ("删除网站") on its own connection while the
// site's log is analysed, between two days: no day after it is written, the run stops and says
// why, and no row of the deleted site is left that no window could show or delete.
TEST_F(AnalysisRunTest, ASiteDeletedDuringTheRunGetsNoMoreRows) {
  const std::string log = WriteLog("three.log", std::string(kGoldenLog) + GoldenLine("2026-11-04"));
  db_.Run("insert into reportlog(CENTERID,log_date,flag,notes) values (0,'2026/11/03','1','追加指定分析完毕')");
  const std::vector<std::string> siteTables = TablesWith("CENTERID");
  ASSERT_NE(std::find(siteTables.begin(), siteTables.end(), "webservice"), siteTables.end());
  auto records = Run(log, [&](AnalysisThread& w, const tag_REFRESHMSG& m) {
    if (m.kind != RM_ASKAPPEND) return;
    // As the other program deletes a site: one transaction, which waits for the day being
    // written to be committed.
    db_.Exec("BEGIN IMMEDIATE");
    for (const std::string& table : siteTables) db_.Run("delete from " + table + " where CENTERID=0");
    db_.Exec("COMMIT");
    w.Answers().Answer(false);
  });
  for (const std::string& table : siteTables)
    EXPECT_EQ(db_.ScalarInt("select count(*) from " + table + " where CENTERID=0", -1), 0) << table;
  EXPECT_EQ(Count("select count(*) from log_file where log_date>=?", "2026/11/03"), 0);
  EXPECT_EQ(CountHolding(records, "网站已被删除，分析停止"), 1);
  EXPECT_EQ(CountHolding(records, "以下日期的分析数据未能写入：2026/11/03（网站已被删除）"), 1);
  EXPECT_FALSE(lastResult_.analysed);
  EXPECT_FALSE(lastSucceeded_);
  EXPECT_EQ(lastResult_.analysedDates.find("2026/11/03"), std::string::npos);
  EXPECT_FALSE(Holds(records, kUnknownError));
  EXPECT_EQ(records.back().text.rfind("访问数据分析完毕,但是有错误发生。生成如下日期的分析数据:", 0), 0u);
}
