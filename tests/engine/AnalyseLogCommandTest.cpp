// The analysis as the command-line harness runs it: its exit status tells whether the run
// went through whole, and what an unprivileged user meets (a database or a log it may not
// touch) is said in one line before anything is analysed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RunHome.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

const char* kLog =
    "#Software: Microsoft Internet Information Services 6.0\n"
    "#Fields: date time c-ip cs-method cs-uri-stem sc-status\n"
    "2026-11-02 08:00:00 202.96.128.86 GET /index.htm 200\n"
    "2026-11-03 09:00:00 202.96.128.86 GET /index.htm 200\n";

struct Outcome {
  int status = -1;
  std::string output;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a database made with the SQL: without a single table (""), as two starts at once
// left it in an earlier version, or another program's.
std::string DatabaseBytes(const std::string& scratch, const std::string& sql = "") {
  {
    Database db;
    db.Open(scratch, true, Database::Threading::Shared, kNewDatabasePageSize);
    db.Exec(sql);
  }
  std::string bytes = Contents(scratch);
  std::remove(scratch.c_str());
  return bytes;
}

class AnalyseLogCommandTest : public RunHomeTest {
 protected:
  void SetUp() override {
    RunHomeTest::SetUp();
    log_ = (home_ / "ex.log").string();
    std::ofstream(log_, std::ios::binary) << kLog;
  }
  void TearDown() override {
    ::chmod(paths_.database.c_str(), 0644);
    RunHomeTest::TearDown();
  }

  // Why the command cannot run as a user without privileges; "" when it can. Root needs setpriv
  // to become one, and that user must reach the command: a build inside a folder closed to
  // others (a clone in a fresh mktemp -d folder) cannot be run so.
  static std::string WhyNotUnprivileged() {
    if (::geteuid() != 0) return "";
    if (::access("/usr/bin/setpriv", X_OK) != 0) return "no setpriv to run as a user without privileges";
    const std::string command = std::string(KOVRA_BENCH_DIR) + "/analyse_log";
    if (std::system(("/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups test -x '" + command + "'").c_str()) != 0)
      return "the user nobody cannot run " + command + " (a folder above it is closed to others)";
    return "";
  }

  // analyse_log on the log (log_ unless another is named), as the user nobody when
  // `unprivileged`; its output and exit status. `feed` is a shell command whose output is
  // the command's standard input. A command that has not ended after a minute is killed:
  // a run that waits for ever is a fault of its own.
  Outcome RunCommand(bool unprivileged, const std::string& log = "", const std::string& feed = "") {
    db_.Close();  // the command's connections are the only ones
    std::string prefix;
    if (unprivileged) {
      ::chmod(home_.c_str(), 0777);
      if (::geteuid() == 0) prefix = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    Outcome out = Finish(Launch(home_, prefix, log, feed));
    // A file the command failed on stays closed: the test reads its bytes as the command left
    // them, which an opening (WAL mode) could change.
    if (out.status == 0) db_.Open(paths_.database);
    return out;
  }

  // Starts analyse_log on the log (log_ unless another is named) with the folder as its home,
  // `feed`'s output on its standard input; Finish waits for it.
  FILE* Launch(const fs::path& home, const std::string& prefix = "", const std::string& log = "",
               const std::string& feed = "") const {
    std::string command;
    if (!feed.empty()) command = feed + " | ";
    command += prefix + "timeout -s KILL 60 '" + std::string(KOVRA_BENCH_DIR) + "/analyse_log' --home '" +
               home.string() + "' '" + (log.empty() ? log_ : log) + "' 2>&1";
    return ::popen(command.c_str(), "r");
  }
  static Outcome Finish(FILE* pipe) {
    Outcome out;
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.output.append(buffer, n);
    const int status = ::pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
  }

  std::string log_;
};

}  // namespace

TEST_F(AnalyseLogCommandTest, CleanRunExitsZero) {
  Outcome out = RunCommand(false);
  EXPECT_EQ(out.status, 0) << out.output;
  EXPECT_NE(out.output.find("生成如下日期的分析数据:2026/11/02,2026/11/03"), std::string::npos) << out.output;
}

TEST_F(AnalyseLogCommandTest, FamilyThatCannotBeWrittenExitsNonZero) {
  db_.Exec("CREATE TRIGGER refuse_hours BEFORE INSERT ON daytime BEGIN SELECT RAISE(ABORT, 'refused'); END");
  Outcome out = RunCommand(false);
  EXPECT_EQ(out.status, 1) << out.output;
  EXPECT_NE(out.output.find("以下日期的部分报表未能生成：2026/11/02（时段分析）；2026/11/03（时段分析）"), std::string::npos)
      << out.output;
}

TEST_F(AnalyseLogCommandTest, ReadOnlyDatabaseIsFoundBeforeTheLog) {
  if (const std::string why = WhyNotUnprivileged(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(::chmod(paths_.database.c_str(), 0444), 0);
  Outcome out = RunCommand(true);
  EXPECT_EQ(out.status, 1) << out.output;
  EXPECT_NE(out.output.find("数据库不能写入：数据库文件是只读的"), std::string::npos) << out.output;
  EXPECT_EQ(out.output.find("日的日志"), std::string::npos) << "no day was analysed:\n" << out.output;
  EXPECT_EQ(out.output.find("日报表时发生错误"), std::string::npos) << out.output;
}

TEST_F(AnalyseLogCommandTest, LogWithoutReadPermissionSaysSo) {
  if (const std::string why = WhyNotUnprivileged(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(::chmod(paths_.database.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(log_.c_str(), 0), 0);
  Outcome out = RunCommand(true);
  EXPECT_EQ(out.status, 1) << out.output;
  EXPECT_NE(out.output.find("无法读取日志文件：" + log_ + " (Permission denied)"), std::string::npos) << out.output;
  EXPECT_EQ(out.output.find("未知错误"), std::string::npos) << out.output;
}

// A kovra.db of zero bytes holds nothing: the run makes the database afresh, as at the first
// start. A file with content that is no database, or another program's database (in its
// rollback-journal mode), is refused and left as it was.
TEST_F(AnalyseLogCommandTest, EmptyDatabaseIsMadeAfreshDamagedOneIsLeftAlone) {
  const std::string garbage(8192, 'x');
  struct Case {
    const char* name;
    std::string content;
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"zero bytes", "", 0, "生成如下日期的分析数据:2026/11/02,2026/11/03"},
      {"damaged", garbage, 1, "analyse_log: "},
      {"a database without tables", DatabaseBytes((home_ / "scratch.db").string()), 0,
       "生成如下日期的分析数据:2026/11/02,2026/11/03"},
      {"another program's database",
       DatabaseBytes((home_ / "scratch.db").string(), "PRAGMA journal_mode=DELETE; create table marker(x);"), 1,
       "analyse_log: 数据库文件不是本程序的数据库"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.Close();
    std::ofstream(paths_.database, std::ios::binary | std::ios::trunc) << c.content;
    Outcome out = RunCommand(false);
    EXPECT_EQ(out.status, c.status) << out.output;
    EXPECT_NE(out.output.find(c.output), std::string::npos) << out.output;
    if (c.status == 0) {
      EXPECT_EQ(db_.ScalarInt("select count(*) from daytotal", -1), 2);
    } else {
      EXPECT_EQ(Contents(paths_.database), c.content) << "the file is never overwritten";
    }
  }
}

// A kovra.db that links to another file of the same owner: one that is no database (a
// stand-in for /etc/passwd) is refused with its mode and bytes as they were; a real database
// is analysed into, and keeps its mode, as no mode is changed through a link.
TEST_F(AnalyseLogCommandTest, LinkedDatabaseFileNeverHasItsTargetNarrowed) {
  const std::string passwd = (home_ / "passwd").string(), database = (home_ / "elsewhere.db").string();
  std::ofstream(passwd) << "root:x:0:0:root:/root:/bin/bash\n";
  CreateDatabaseFromSchema(database, std::string(KOVRA_DATA_SOURCE) + "/schema.sql");
  const struct {
    const char* what;
    std::string target;
    int status;
    const char* output;
  } cases[] = {
      {"a file that is no database", passwd, 1, "file is not a database"},
      {"a database", database, 0, "生成如下日期的分析数据:2026/11/02,2026/11/03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_.Close();
    fs::remove(paths_.database);
    fs::create_symlink(c.target, paths_.database);
    ASSERT_EQ(::chmod(c.target.c_str(), 0644), 0);
    const std::string before = Contents(c.target);
    Outcome out = RunCommand(false);
    EXPECT_EQ(out.status, c.status) << out.output;
    EXPECT_NE(out.output.find(c.output), std::string::npos) << out.output;
    struct stat st {};
    ASSERT_EQ(::stat(c.target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    if (c.status != 0) {
      EXPECT_EQ(Contents(c.target), before);
    }
  }
}

// Two runs at once on a folder without kovra.db, again and again: each finds a database with
// the program's tables, whichever of them made it.
TEST_F(AnalyseLogCommandTest, TwoRunsAtOnceOnANewFolderBothAnalyse) {
  const fs::path fresh = home_ / "fresh";
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt + 1));
    fs::remove_all(fresh);
    fs::create_directories(fresh);
    FILE* first = Launch(fresh);
    FILE* second = Launch(fresh);
    for (FILE* run : {first, second}) {
      Outcome out = Finish(run);
      EXPECT_EQ(out.status, 0) << out.output;
      EXPECT_NE(out.output.find("生成如下日期的分析数据:2026/11/02,2026/11/03"), std::string::npos) << out.output;
    }
    if (HasFailure()) break;
  }
}

// A fifo without a writer, a device that never ends and a fed pipe are refused in one line
// that names the path and what it is, before any day is opened; none holds the command.
TEST_F(AnalyseLogCommandTest, AnythingButARegularFileIsRefusedAtOnce) {
  const std::string fifo = (home_ / "fifo.log").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string log;
    std::string feed;
    std::string line;
  };
  const Case cases[] = {
      {fifo, "", "所选路径不是普通文件（管道）：" + fifo},
      {"/dev/zero", "", "所选路径不是普通文件（字符设备）：/dev/zero"},
      {"/dev/stdin", "cat '" + log_ + "'", "所选路径不是普通文件（管道）：/dev/stdin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    Outcome out = RunCommand(false, c.log, c.feed);
    EXPECT_EQ(out.status, 1) << out.output;
    EXPECT_NE(out.output.find(c.line), std::string::npos) << out.output;
    EXPECT_EQ(out.output.find("日的日志"), std::string::npos) << "no day was opened:\n" << out.output;
    EXPECT_EQ(out.output.find("没有可分析的记录"), std::string::npos) << out.output;
    db_.Open(paths_.database);
    EXPECT_EQ(db_.ScalarInt("select count(*) from reportlog", -1), 0);
  }
}
