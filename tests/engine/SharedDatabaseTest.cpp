// The program's database while others use it too: a reader or a copy made from outside, a
// second program on the folder. The main window's connection (the program's own opening) keeps
// counting as open, so none of them takes itself for the last connection and removes the log
// files under it, and the analyses after them go through and can be read from outside.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "OutsideClient.h"
#include "RunHome.h"
#include "daystats/DayReports.h"
#include "engine/AnalysisThread.h"
#include "engine/ProgramDatabase.h"
#include "platform/Database.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

const char* kLog =
    "#Software: Microsoft Internet Information Services 6.0\n"
    "#Fields: date time c-ip cs-method cs-uri-stem sc-status\n"
    "2026-11-02 08:00:00 202.96.128.86 GET /index.htm 200\n"
    "2026-11-02 08:00:30 202.96.128.86 GET /news/a.htm 200\n"
    "2026-11-03 09:00:00 61.135.169.121 GET /index.htm 200\n";

// Takes the worker's records on the test's thread; answers the question on an analysed day
// (overwrite) after `onQuestion` ran, and ends the loop at the run's end.
class RunWatcher : public QObject {
 public:
  RunWatcher(QEventLoop& loop, std::function<void()> onQuestion) : loop_(loop), onQuestion_(std::move(onQuestion)) {}
  AnalysisThread* worker = nullptr;
  std::string texts;

 protected:
  void customEvent(QEvent* e) override {
    RefreshMsgEvent* refresh = RefreshMsgEvent::Received(e);
    if (!refresh) return;
    auto msg = refresh->Take();
    if (msg->kind == RM_LOG) texts += msg->text + "\n";
    if (msg->kind == RM_ASKAPPEND) {
      if (onQuestion_) onQuestion_();
      worker->Answers().Answer(true);
    }
    if (msg->kind == RM_DONE) loop_.quit();
  }

 private:
  QEventLoop& loop_;
  std::function<void()> onQuestion_;
};

class SharedDatabaseTest : public RunHomeTest {
 protected:
  void SetUp() override {
    RunHomeTest::SetUp();
    db_.Close();  // the window's connection below is the test process's only one
    saved_ = CurrentFolders();
    SetProgramFolder(home_.string());
    log_ = (home_ / "ex.log").string();
    std::ofstream(log_, std::ios::binary) << kLog;
    window_ =
        std::make_unique<ProgramDatabase>([](const std::string& text, const std::string&) { ADD_FAILURE() << text; });
    ASSERT_TRUE(window_->Connected());
  }
  void TearDown() override {
    window_.reset();
    SetProgramFolders(saved_);
    RunHomeTest::TearDown();
  }

  // Analyses the log as the main window does, on its worker thread with the run's own
  // connections; `onQuestion` runs while the run waits for the answer on a day analysed before.
  // The run's texts when it did not succeed, else empty.
  std::string Analyse(std::function<void()> onQuestion = {}) {
    QEventLoop loop;
    RunWatcher watcher(loop, std::move(onQuestion));
    AnalysisThread worker(
        &watcher, [](RunContext& run) { return std::make_unique<DayReports>(run); }, paths_);
    watcher.worker = &worker;
    worker.Start(log_, site_);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // a run that hangs fails the test
    loop.exec();
    worker.Wait();
    QCoreApplication::sendPostedEvents(&watcher);
    return worker.Succeeded() ? std::string() : "the run failed:\n" + watcher.texts;
  }

  // The day totals as another program reads them, and as the window's connection does.
  std::string DaysOutside() {
    OutsideOutcome out =
        RunPython(home_,
                  "import sqlite3, sys\n"
                  "c = sqlite3.connect(sys.argv[1])\n"
                  "for r in c.execute('select RIQI, HITS from daytotal where CENTERID=0 order by RIQI'):\n"
                  "  print(r[0], r[1])\n"
                  "c.close()\n",
                  "'" + paths_.database + "'");
    return out.ok ? out.output : "python3 failed: " + out.output;
  }
  std::string DaysInWindow() {
    std::string days;
    Statement q = window_->DatabaseKovra.Prepare("select RIQI, HITS from daytotal where CENTERID=0 order by RIQI");
    while (q.Step()) days += q.Text(0) + " " + std::to_string(q.Int(1)) + "\n";
    return days;
  }
  void ExpectLogFilesThere() {
    for (const char* log : {"-wal", "-shm"})
      EXPECT_TRUE(fs::exists(paths_.database + log)) << log << " removed under the window's connection";
  }

  ProgramFolders saved_;
  std::unique_ptr<ProgramDatabase> window_;
  std::string log_;
};

const char* kDays = "2026/11/02 2\n2026/11/03 1\n";

}  // namespace

// After another program has read the database, or analysed into it and ended, beside the open
// window: the log files are still there, the window's analysis goes through, and both the
// window and another program read its days.
TEST_F(SharedDatabaseTest, AnAnalysisGoesThroughAfterAnotherProgramClosedTheDatabase) {
  const std::string quoted = "'" + paths_.database + "'";
  const struct {
    const char* what;
    std::function<OutsideOutcome()> act;
  } cases[] = {
      {"python3's sqlite3 reads and closes",
       [&] {
         return RunPython(home_, kReadAndClose, quoted);
       }},
      {"analyse_log analyses into it and ends",
       [&] {
         return RunCommand("timeout -s KILL 60 '" + std::string(KOVRA_BENCH_DIR) + "/analyse_log' --home '" +
                           home_.string() + "' --answer overwrite '" + log_ + "'");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OutsideOutcome out = c.act();
    EXPECT_TRUE(out.ok) << out.output;
    ExpectLogFilesThere();
    EXPECT_EQ(Analyse(), "");
    EXPECT_EQ(DaysOutside(), kDays);
    EXPECT_EQ(DaysInWindow(), kDays);
  }
}

// A copy made with SQLite's backup (the shell's .backup, which the help page recommends) while
// an analysis is under way is whole, and the analysis goes through.
TEST_F(SharedDatabaseTest, ABackupDuringAnAnalysisIsWholeAndTheRunGoesThrough) {
  ASSERT_EQ(Analyse(), "");
  const std::string copy = (home_ / "copy.db").string();
  OutsideOutcome backup;
  // The second run asks about the days of the first: the copy is made while it waits, its
  // connections open.
  EXPECT_EQ(Analyse([&] {
              backup = RunPython(home_,
                                 "import sqlite3, sys\n"
                                 "c = sqlite3.connect(sys.argv[1]); d = sqlite3.connect(sys.argv[2])\n"
                                 "c.backup(d); c.close()\n"
                                 "print(d.execute('pragma integrity_check').fetchone()[0])\n"
                                 "for r in d.execute('select RIQI, HITS from daytotal order by RIQI'):\n"
                                 "  print(r[0], r[1])\n"
                                 "d.close()\n",
                                 "'" + paths_.database + "' '" + copy + "'");
            }),
            "");
  EXPECT_TRUE(backup.ok) << backup.output;
  EXPECT_EQ(backup.output, std::string("ok\n") + kDays);
  ExpectLogFilesThere();
  EXPECT_EQ(DaysOutside(), kDays);
  EXPECT_EQ(DaysInWindow(), kDays);
}

// The database file or its write-ahead log chosen as the log is refused before it is opened:
// a descriptor of it closed by the run would drop the window's locks, and the next program to
// close the database would remove the live log files. Afterwards the window's analyses go on.
TEST_F(SharedDatabaseTest, TheDatabaseChosenAsTheLogIsRefusedAndLeavesTheWindowsLocks) {
  ASSERT_EQ(Analyse(), "");
  for (const std::string suffix : {"", "-wal"}) {
    SCOPED_TRACE("kovra.db" + suffix);
    const std::string log = log_;
    log_ = paths_.database + suffix;
    const std::string texts = Analyse();
    log_ = log;
    EXPECT_NE(texts.find("所选文件是程序的数据库文件，不能作为日志分析：" + paths_.database + suffix), std::string::npos)
        << texts;
    const OutsideOutcome read = RunPython(home_, kReadAndClose, "'" + paths_.database + "'");
    EXPECT_TRUE(read.ok) << read.output;
    ExpectLogFilesThere();
    EXPECT_EQ(Analyse(), "");
    EXPECT_EQ(DaysOutside(), kDays);
  }
}

// Another program's reader that holds its snapshot through a whole run keeps the run's last
// pass from emptying the log; once it lets go the program empties it (the main window asks for
// it at each run's end), and the days stay as the run wrote them.
TEST_F(SharedDatabaseTest, ALogAReaderHeldThroughARunIsEmptiedOnceItLetsGo) {
  Database reader;
  reader.Open(paths_.database);
  reader.Exec("BEGIN");
  reader.ScalarInt("select count(*) from daytotal", 0);
  ASSERT_EQ(Analyse(), "");
  window_->EmptyLogWhenFree();
  const auto walBytes = [&] {
    std::error_code ec;
    const auto size = fs::file_size(paths_.database + "-wal", ec);
    return ec ? std::uintmax_t(0) : size;
  };
  EXPECT_GT(walBytes(), 0u);
  reader.Exec("COMMIT");
  for (int i = 0; i < 300 && walBytes() > 0; ++i) QThread::msleep(100);
  EXPECT_EQ(walBytes(), 0u);
  EXPECT_EQ(DaysInWindow(), kDays);
  EXPECT_EQ(DaysOutside(), kDays);
}
