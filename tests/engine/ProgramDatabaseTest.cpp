#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EventsUntil.h"
#include "LogLeftBehind.h"
#include "OutsideClient.h"
#include "engine/ProgramDatabase.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {
class ProgramDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentFolders();
    home_ = fs::path(::testing::TempDir()) / ("kovra_dm_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    SetProgramFolder(home_.string());
  }
  void TearDown() override {
    SetProgramFolders(saved_);
    fs::remove_all(home_);
  }
  ProgramFolders saved_;
  fs::path home_;
};

int ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Runs f with stderr caught; returns what it wrote.
template <typename F>
std::string CaptureStderr(F f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a database without a single table, as two starts at once left it in an earlier
// version: its pages and WAL mode set, nothing built yet.
std::string DatabaseWithoutTables(const fs::path& scratch) {
  {
    Database db;
    db.Open(scratch.string(), true, Database::Threading::Shared, kNewDatabasePageSize);
  }
  std::string bytes = Contents(scratch);
  fs::remove(scratch);
  return bytes;
}
}  // namespace

TEST_F(ProgramDatabaseTest, CreatesTheDatabaseFromTheShippedSchema) {
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  std::vector<std::string> failures;
  ProgramDatabase dm([&](const std::string& text, const std::string&) { failures.push_back(text); });
  ASSERT_TRUE(dm.Connected()) << (failures.empty() ? "" : failures[0]);
  EXPECT_TRUE(fs::exists(home_ / "kovra.db"));
  EXPECT_FALSE(fs::exists(home_ / "kovra.db.new"));
  Database& db = dm.DatabaseKovra;
  EXPECT_EQ(db.ScalarInt("select count(*) from sqlite_master where type='table' and name not like 'sqlite%'", 0),
            49);  // ten site and bookkeeping tables, 39 day tables
  EXPECT_EQ(db.ScalarInt("select count(*) from sqlite_master where type='table' and name like 'day%'", 0), 39);
  Statement site = db.Prepare("select * from webservice where CENTERID=0");
  ASSERT_TRUE(site.Step());
  EXPECT_EQ(db.ScalarInt("select count(*) from webcolumn where CENTERID=0 and NAME='首页' and PARENTID=-1", 0), 1);
  EXPECT_GE(db.ScalarInt("select nextval from dualnew", 0), 1);
  EXPECT_EQ(db.ScalarInt("select count(*) from reportnames", -1), 0);
  EXPECT_EQ(db.ScalarInt("select count(*) from log_log", -1), 0);
  // A worker gets its own connection to the same file.
  auto worker = dm.OpenWorkerConnection();
  EXPECT_EQ(worker->ScalarInt("select count(*) from webservice where CENTERID=0", 0), 1);
}

// Only a database with the program's site table is opened as the program's. One of another
// program, in either journal mode, or a link to one without tables, is refused at the opening
// with its bytes and mode as they were (the opening's WAL mode would rewrite a rollback-journal
// file's header). A database of an earlier version, without some day tables and indexes, opens.
TEST_F(ProgramDatabaseTest, OnlyADatabaseWithTheProgramsTablesIsOpened) {
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  const fs::path elsewhere = home_ / "elsewhere.db";
  struct Case {
    const char* name;
    const char* journal;  // journal mode of the file, or nullptr for a database of the program
    const char* sql;
    bool linked;
  };
  const Case cases[] = {
      {"another program's database, rollback journal", "delete", "create table marker(x); insert into marker values (1);",
       false},
      {"another program's database, WAL", "wal", "create table marker(x); insert into marker values (1);", false},
      {"a link to a database without tables", "delete", "", true},
      {"an earlier version's database", nullptr, "drop table dayvisitorrcd; drop index daypage_centerid_riqi;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& file : {home_ / "kovra.db", elsewhere})
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    const fs::path file = c.linked ? elsewhere : home_ / "kovra.db";
    if (c.journal) {
      Database db;
      db.Open(file.string(), true);
      db.Exec(std::string("PRAGMA journal_mode=") + c.journal + ";" + c.sql);
    } else {
      CreateDatabaseFromSchema(file.string(), (home_ / "schema.sql").string());
      Database db;
      db.Open(file.string());
      db.Exec(c.sql);
    }
    if (c.linked) fs::create_symlink(file, home_ / "kovra.db");
    fs::permissions(file, fs::perms(0644));
    const std::string before = Contents(file);
    std::vector<std::string> failures;
    {
      ProgramDatabase dm([&](const std::string& text, const std::string&) { failures.push_back(text); });
      if (!c.journal) {
        ASSERT_TRUE(dm.Connected()) << (failures.empty() ? "" : failures[0]);
        EXPECT_EQ(dm.DatabaseKovra.ScalarInt("select count(*) from webservice where CENTERID=0", 0), 1);
        EXPECT_TRUE(dm.DatabaseKovra.TableExists("daypage"));
        continue;
      }
      EXPECT_FALSE(dm.Connected());
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_NE(failures[0].find("不是本程序的数据库"), std::string::npos) << failures[0];
    }
    EXPECT_EQ(Contents(file), before) << "the file keeps its bytes";
    for (const char* log : {"-wal", "-shm"}) EXPECT_FALSE(fs::exists(file.string() + log)) << log;
    EXPECT_EQ(ModeOf(file), 0644);
    EXPECT_EQ(fs::is_symlink(home_ / "kovra.db"), c.linked);
  }
}

// A kovra.db of zero bytes (a full disk, a failed copy) holds nothing: it is made afresh from
// the schema as at the first start, and a log left beside it goes. A file with any content
// that is no database is refused and never overwritten.
TEST_F(ProgramDatabaseTest, EmptyDatabaseFileIsMadeAfreshDamagedOneIsRefused) {
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  struct Case {
    const char* name;
    std::string content;
    bool connected;
  };
  const Case cases[] = {
      {"zero bytes", "", true},
      {"zero bytes with a log of another database beside it", "", true},
      {"garbage", std::string(8192, 'x'), false},
      {"a cut database header", std::string("SQLite format 3\0", 16) + std::string(84, '\0'), false},
      {"a database without tables", DatabaseWithoutTables(home_ / "scratch.db"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(home_ / "kovra.db-wal");
    fs::remove(home_ / "kovra.db-shm");
    std::ofstream(home_ / "kovra.db", std::ios::binary | std::ios::trunc) << c.content;
    if (std::string(c.name).find("log") != std::string::npos) {
      // The write-ahead log of another database of the same schema, with a table of its own.
      const std::string other = (home_ / "other.db").string();
      fs::remove(other);
      CreateDatabaseFromSchema(other, (home_ / "schema.sql").string());
      Database db;
      db.Open(other);
      db.Exec("PRAGMA wal_autocheckpoint=0; create table stale(x); insert into stale values (1);");
      fs::copy_file(other + "-wal", home_ / "kovra.db-wal");
    }
    std::vector<std::string> failures;
    {
      ProgramDatabase dm([&](const std::string& text, const std::string&) { failures.push_back(text); });
      ASSERT_EQ(dm.Connected(), c.connected) << (failures.empty() ? "" : failures[0]);
      if (c.connected) {
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(dm.DatabaseKovra.ScalarInt("select count(*) from webservice where CENTERID=0", 0), 1);
        EXPECT_FALSE(dm.DatabaseKovra.TableExists("stale"));
      } else {
        EXPECT_EQ(failures.size(), 1u);
      }
    }
    if (!c.connected) {
      std::ifstream in(home_ / "kovra.db", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content);
    }
  }
}

// A database the program creates gets its larger pages (the WAL mode set at every open must
// not come first and freeze the default); a file that already has pages keeps its own, also
// when the program opens it with a page size to give.
TEST_F(ProgramDatabaseTest, NewDatabasesGetTheProgramsPageSizeExistingOnesKeepTheirs) {
  static_assert(kNewDatabasePageSize != 4096, "the test tells the new size from SQLite's default");
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  {
    ProgramDatabase dm([](const std::string&, const std::string&) {});
    ASSERT_TRUE(dm.Connected());
    EXPECT_EQ(dm.DatabaseKovra.ScalarInt("PRAGMA page_size", 0), kNewDatabasePageSize);
    Statement mode = dm.DatabaseKovra.Prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "wal");
  }
  const std::string older = (home_ / "older.db").string();
  {
    Database db;
    db.Open(older, true);
    db.Exec("create table marker(x); insert into marker values (1);");
    EXPECT_EQ(db.ScalarInt("PRAGMA page_size", 0), 4096);
  }
  for (int pageSize : {0, kNewDatabasePageSize, 65536}) {
    Database db;
    db.Open(older, false, Database::Threading::Shared, pageSize);
    EXPECT_EQ(db.ScalarInt("PRAGMA page_size", 0), 4096) << pageSize;
    db.Exec("insert into marker values (2);");
    EXPECT_EQ(db.ScalarInt("PRAGMA page_size", 0), 4096) << pageSize;
  }
}

// A database made before the visit records were indexed by time gets that index at open, in
// place of the one it replaces, and keeps its rows; opening it again changes nothing.
TEST_F(ProgramDatabaseTest, DatabaseOfAnEarlierVersionGetsThePresentIndexes) {
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  const std::string path = (home_ / "kovra.db").string();
  CreateDatabaseFromSchema(path, (home_ / "schema.sql").string());
  {
    Database old;
    old.Open(path);
    old.Exec("drop index dayvisitorrcd_centerid_riqi_fwsj; drop index daypage_centerid_riqi;"
             "create index dayvisitorrcd_centerid_riqi on dayvisitorrcd (CENTERID, RIQI);"
             "insert into dayvisitorrcd(CENTERID,RIQI,FWSJ) values (0,'2007/09/01','08:00:00');");
  }
  const auto indexes = [](Database& db) {
    std::vector<std::string> names;
    Statement st = db.Prepare("select name from sqlite_master where type='index' and tbl_name in "
                              "('dayvisitorrcd','daypage') order by name");
    while (st.Step()) names.push_back(st.Text(0));
    return names;
  };
  const std::vector<std::string> present = {"daypage_centerid_riqi", "dayvisitorrcd_centerid_riqi_fwsj"};
  for (int open = 0; open < 2; ++open) {
    ProgramDatabase dm([](const std::string&, const std::string&) {});
    ASSERT_TRUE(dm.Connected());
    EXPECT_EQ(indexes(dm.DatabaseKovra), present) << "open " << open;
    EXPECT_EQ(dm.DatabaseKovra.ScalarInt("select count(*) from dayvisitorrcd", 0), 1);
  }
  // The records' page order is read from the index, not sorted.
  Database db;
  db.Open(path);
  Statement plan = db.Prepare("explain query plan select * from dayvisitorrcd where centerid=? and riqi>=? and "
                              "riqi<=? order by riqi,fwsj,rowid limit 100");
  std::string steps;
  while (plan.Step()) steps += plan.Text(3) + "\n";
  EXPECT_NE(steps.find("dayvisitorrcd_centerid_riqi_fwsj"), std::string::npos) << steps;
  EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
}

TEST_F(ProgramDatabaseTest, FailureIsReportedWithAdviceAndLeavesModuleUnconnected) {
  std::ofstream(home_ / "schema.sql") << "create table broken(;";
  std::string text, caption;
  ProgramDatabase dm([&](const std::string& t, const std::string& c) {
    text = t;
    caption = c;
  });
  EXPECT_FALSE(dm.Connected());
  EXPECT_EQ(caption, "系统初始化...");
  EXPECT_NE(text.find("\n\n1. 系统无法连接数据库，请尝试以下提示:\n2. 请确认数据库引擎是否安装。\n"), std::string::npos);
  EXPECT_NE(text.find("4. 检测网络是否正常,TCP协议是否正常运行。\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(home_ / "kovra.db"));  // no half-made database left behind
  EXPECT_THROW(dm.OpenWorkerConnection(), DbError);
}

// Whether an analysis could write is found by trying, and the answer is in the user's words.
TEST_F(ProgramDatabaseTest, WriteProblemIsFoundBeforeAnyWrite) {
  const std::string path = (home_ / "kovra.db").string();
  Database db;
  db.Open(path, true);
  db.Exec("create table reportlog(x)");
  EXPECT_EQ(DatabaseWriteProblem(db), "");
  EXPECT_FALSE(db.TableExists("kovra_write_probe")) << "the probe leaves nothing behind";

  // Another program holds the write lock past the busy time-out.
  Database other;
  other.Open(path);
  other.Exec("BEGIN IMMEDIATE");
  db.SetBusyTimeout(50);
  EXPECT_EQ(DatabaseWriteProblem(db), "数据库被其他程序锁定");
  other.Exec("ROLLBACK");
  EXPECT_EQ(DatabaseWriteProblem(db), "");

  // A connection that may not write.
  db.Exec("PRAGMA query_only=1");
  EXPECT_EQ(DatabaseWriteProblem(db), "数据库文件是只读的");
}

TEST(DatabaseFailureText, NamesLockDamageAndReadOnly) {
  const std::pair<int, const char*> cases[] = {
      {5, "数据库被其他程序锁定"}, {6, "数据库被其他程序锁定"}, {11, "数据库文件已损坏"},
      {26, "数据库文件已损坏"},    {8, "数据库文件是只读的"},    {1, "no such table: x"},
      {0, "no such table: x"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(DatabaseFailureText(DbError("no such table: x", code)), text) << code;
}

TEST(DatabaseFailureText, DamagedFileIsNamedAsSuch) {
  const fs::path path = fs::path(::testing::TempDir()) / ("kovra_damaged_" + std::to_string(::getpid()) + ".db");
  std::ofstream(path, std::ios::binary) << std::string(8192, 'x');
  Database db;
  try {
    db.Open(path.string());
    db.ScalarInt("select count(*) from sqlite_master", 0);
    ADD_FAILURE() << "a file of garbage opened as a database";
  } catch (const DbError& e) {
    EXPECT_EQ(DatabaseFailureText(e), "数据库文件已损坏") << e.what();
  }
  db.Close();
  fs::remove(path);
}

// The database holds the sites' FTP passwords: the program's own file, with the log files
// SQLite makes beside it, is its owner's alone, whatever the process's umask.
TEST_F(ProgramDatabaseTest, NewDatabaseAndItsLogFilesAreTheOwnersOnly) {
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  const mode_t umask = ::umask(0);
  ProgramDatabase dm([](const std::string&, const std::string&) {});
  ::umask(umask);
  ASSERT_TRUE(dm.Connected());
  dm.DatabaseKovra.Exec("insert into log_log(msgid) values (1)");
  EXPECT_EQ(ModeOf(home_ / "kovra.db"), 0600);
  ASSERT_TRUE(fs::exists(home_ / "kovra.db-wal"));
  EXPECT_EQ(ModeOf(home_ / "kovra.db-wal"), 0600);
  EXPECT_EQ(ModeOf(home_ / "kovra.db-shm"), 0600);
}

// A database that others could read (an earlier version made it so) is narrowed at the start,
// with its log files, and the process says so once; a private one is left as it is.
TEST_F(ProgramDatabaseTest, DatabaseReadableByOthersIsNarrowedAndSaidOnce) {
  const fs::path db = home_ / "kovra.db";
  CreateDatabaseFromSchema(db.string(), std::string(KOVRA_DATA_SOURCE) + "/schema.sql");
  std::ofstream(home_ / "kovra.db-wal").close();
  std::ofstream(home_ / "kovra.db-shm").close();
  for (const char* name : {"kovra.db", "kovra.db-wal", "kovra.db-shm"}) fs::permissions(home_ / name, fs::perms(0644));
  fs::permissions(home_ / "kovra.db-shm", fs::perms(0664));

  std::unique_ptr<ProgramDatabase> dm;
  std::string said = CaptureStderr([&] { dm = std::make_unique<ProgramDatabase>([](const std::string&, const std::string&) {}); });
  EXPECT_EQ(ModeOf(db), 0600);
  EXPECT_EQ(ModeOf(home_ / "kovra.db-wal"), 0600);
  EXPECT_EQ(ModeOf(home_ / "kovra.db-shm"), 0600);
  std::size_t first = said.find("可被其他用户读取，已改为仅本人可读写");
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("可被其他用户读取", first + 1), std::string::npos) << "one line for three files:\n" << said;

  // Widened again in the same run: narrowed again at the next connection, but said only once.
  fs::permissions(db, fs::perms(0640));
  said = CaptureStderr([&] { dm->ConnectDatabase(); });
  EXPECT_EQ(ModeOf(db), 0600);
  EXPECT_EQ(said.find("可被其他用户读取"), std::string::npos) << said;

  // A read-only database of its owner keeps its mode.
  fs::permissions(db, fs::perms(0400));
  EXPECT_FALSE(NarrowDatabaseFiles(db.string()));
  EXPECT_EQ(ModeOf(db), 0400);
  fs::permissions(db, fs::perms(0600));
}

// Installed, the database is made in the user's folder from the schema among the shipped data,
// and nothing is written beside the shipped data.
TEST_F(ProgramDatabaseTest, DatabaseOfAnInstalledProgramIsMadeInTheUsersFolder) {
  const fs::path shipped = home_ / "share", user = home_ / "user";
  fs::create_directories(shipped);
  fs::create_directories(user);
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", shipped / "schema.sql");
  SetProgramFolders({shipped.string() + "/", user.string() + "/", user.string() + "/", true});
  ProgramDatabase dm([](const std::string&, const std::string&) {});
  ASSERT_TRUE(dm.Connected());
  EXPECT_EQ(dm.DatabasePath(), user.string() + "/kovra.db");
  EXPECT_TRUE(fs::exists(user / "kovra.db"));
  EXPECT_EQ(std::distance(fs::directory_iterator(shipped), fs::directory_iterator()), 1);
  EXPECT_EQ(HelpPageUrl("top"), "file://" + shipped.string() + "/help/index.html#top");
}

// Two starts of the program at once on a folder without kovra.db: whichever loses the race
// finds the winner's database, and both work with it. Each try starts two processes that wait
// at a gate and then open the database together.
TEST_F(ProgramDatabaseTest, TwoStartsAtOnceOnANewFolderBothGetAWorkingDatabase) {
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  const fs::path folder = home_ / "new";
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt + 1));
    fs::remove_all(folder);
    fs::create_directories(folder);
    SetProgramFolders({home_.string() + "/", folder.string() + "/", folder.string() + "/", true});
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::alarm(60);  // a start that hangs fails the try
        ::close(gate[1]);
        char go;
        (void)!::read(gate[0], &go, 1);
        int status = 1;
        {
          ProgramDatabase dm([](const std::string& text, const std::string&) { std::fprintf(stderr, "%s\n", text.c_str()); });
          try {
            if (dm.Connected() && dm.DatabaseKovra.ScalarInt("select count(*) from webservice where CENTERID=0", 0) == 1)
              status = 0;
          } catch (const DbError& e) {
            std::fprintf(stderr, "%s\n", e.what());
          }
        }
        ::_exit(status);
      }
    }
    ::close(gate[0]);
    ::close(gate[1]);  // both go
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    Database db;
    db.Open((folder / "kovra.db").string());
    EXPECT_EQ(db.ScalarInt("select count(*) from sqlite_master where type='table' and name like 'day%'", 0), 39);
    db.Close();
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "kovra.db" || name == "kovra.db-wal" || name == "kovra.db-shm") << "left behind: " << name;
    }
    if (HasFailure()) break;
  }
}

// A start that dies while it makes the database leaves its work file (and the file's logs) in
// the folder; the next start removes them, whether kovra.db is missing or there. The user's own
// copies beside kovra.db (kovra.db.backup and the like) stay, as does anything else of a like
// name, a link or a folder of the work files' name included.
TEST_F(ProgramDatabaseTest, WorkFilesADeadStartLeftAreRemovedTheUsersCopiesStay) {
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  const char* stale[] = {".kovra-new-Ab3dZ9", ".kovra-new-Ab3dZ9-wal", ".kovra-new-Ab3dZ9-shm", ".kovra-new-000000"};
  const char* kept[] = {"kovra.db.backup",     "kovra.db.bak001",  "kovra.db.2024ab",  "kovra.db.Ab3dZ9",
                        "kovra.db.Ab3dZ9-wal", "kovra.db.new",     ".kovra-new-Ab3dZ", ".kovra-new-Ab3dZ9.bak",
                        ".kovra-new-Ab-dZ9",   "kovra-new-Ab3dZ9", "other.db.Ab3dZ9",  ".kovra-new-Ab3dZ9-journal"};
  for (const char* kovraDb : {"missing", "there"}) {
    SCOPED_TRACE(std::string("kovra.db ") + kovraDb);
    ASSERT_EQ(fs::exists(home_ / "kovra.db"), std::string(kovraDb) == "there");
    // A start that really dies while it builds the database: the disk refuses its writes past
    // a few pages and the process ends at once. What it leaves is what is new in the folder.
    std::set<fs::path> before;
    for (const auto& entry : fs::directory_iterator(home_)) before.insert(entry.path().filename());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit small{65536, 65536}, none{0, 0};
      ::setrlimit(RLIMIT_FSIZE, &small);
      ::setrlimit(RLIMIT_CORE, &none);
      try {
        CreateDatabaseFromSchema((home_ / "kovra.db").string(), (home_ / "schema.sql").string());
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(home_))
      if (!before.count(entry.path().filename())) left.push_back(entry.path().filename());
    ASSERT_FALSE(left.empty()) << "the dead start left no work file";

    for (const char* name : stale) std::ofstream(home_ / name) << "left by a dead start";
    for (const char* name : kept) std::ofstream(home_ / name) << "the user's";
    fs::create_directory(home_ / ".kovra-new-D1r000");
    std::ofstream(home_ / "target") << "a link's target";
    fs::create_symlink(home_ / "target", home_ / ".kovra-new-L1nk00");

    ProgramDatabase dm([](const std::string&, const std::string&) {});
    EXPECT_TRUE(dm.Connected());
    for (const fs::path& name : left) EXPECT_FALSE(fs::exists(home_ / name)) << name;
    for (const char* name : stale) EXPECT_FALSE(fs::exists(home_ / name)) << name;
    for (const char* name : kept) EXPECT_EQ(Contents(home_ / name), "the user's") << name;
    EXPECT_TRUE(fs::is_directory(home_ / ".kovra-new-D1r000"));
    EXPECT_TRUE(fs::is_symlink(home_ / ".kovra-new-L1nk00"));
    EXPECT_EQ(Contents(home_ / "target"), "a link's target");
    fs::remove(home_ / ".kovra-new-D1r000");
    fs::remove(home_ / ".kovra-new-L1nk00");
  }
}

// Others open the database while the program has it open: a user's script or the sqlite3 shell
// that reads it or copies it (.backup), a second start of the program on the folder. When they
// close, the program's connection must still count as open, or the last of them to close takes
// itself for the last connection and removes the log files the program's connection works in:
// every later write of the program then fails, or is lost to everyone else.
TEST_F(ProgramDatabaseTest, OthersClosingTheDatabaseLeaveTheProgramsConnectionWorking) {
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  const fs::path db = home_ / "kovra.db";
  CreateDatabaseFromSchema(db.string(), (home_ / "schema.sql").string());
  fs::permissions(db, fs::perms(0644));  // as an earlier version left it: the opening narrows it

  // The second start is a process of its own, made before this one opens the database (a
  // connection must not cross a fork); it opens, reads and ends when the gate opens.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    ::alarm(60);
    ::close(gate[1]);
    char go = 0;
    if (::read(gate[0], &go, 1) != 1) ::_exit(2);
    int status = 1;
    {
      ProgramDatabase start(
          [](const std::string& text, const std::string&) { std::fprintf(stderr, "%s\n", text.c_str()); });
      try {
        if (start.Connected() && start.DatabaseKovra.ScalarInt("select count(*) from webservice", 0) == 1) status = 0;
      } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
    }
    ::_exit(status);
  }
  ::close(gate[0]);

  ProgramDatabase dm([](const std::string&, const std::string&) {});
  ASSERT_TRUE(dm.Connected());
  EXPECT_EQ(ModeOf(db), 0600);
  dm.DatabaseKovra.Exec("insert into log_log(msgid) values (1)");

  const std::string quoted = "'" + db.string() + "'";
  const std::string copy = (home_ / "copy.db").string();
  const struct {
    const char* what;
    std::function<OutsideOutcome()> act;
  } cases[] = {
      {"python3's sqlite3 reads and closes",
       [&] {
         return RunPython(home_, kReadAndClose, quoted);
       }},
      {"a second start of the program, which then ends",
       [&] {
         OutsideOutcome out;
         int status = 0;
         out.ok = ::write(gate[1], "g", 1) == 1 && ::waitpid(second, &status, 0) == second && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
         ::close(gate[1]);
         return out;
       }},
      {"python3 copies it as the shell's .backup does; the copy is whole",
       [&] {
         return RunPython(home_,
                          "import sqlite3, sys\n"
                          "c = sqlite3.connect(sys.argv[1]); d = sqlite3.connect(sys.argv[2])\n"
                          "c.backup(d); c.close()\n"
                          "check = d.execute('pragma integrity_check').fetchone()[0]\n"
                          "sites = d.execute('select count(*) from webservice').fetchone()[0]\n"
                          "d.close()\n"
                          "sys.exit(0 if check == 'ok' and sites == 1 else check)\n",
                          quoted + " '" + copy + "'");
       }},
  };
  int written = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OutsideOutcome out = c.act();
    EXPECT_TRUE(out.ok) << out.output;
    for (const char* log : {"-wal", "-shm"})
      EXPECT_TRUE(fs::exists(db.string() + log)) << log << " removed under the program";

    // The program goes on: its own connection and a worker's write, and others read what they wrote.
    ++written;
    try {
      dm.DatabaseKovra.Exec("insert into log_log(msgid) values (" + std::to_string(written) + ")");
      auto worker = dm.OpenWorkerConnection();
      worker->Exec("insert into reportlog(CENTERID,log_date,flag,notes) values (0,'2026/11/0" +
                   std::to_string(written) + "','1','')");
    } catch (const DbError& e) {
      ADD_FAILURE() << e.what();
    }
    const OutsideOutcome seen = RunPython(home_,
                                          "import sqlite3, sys\n"
                                          "c = sqlite3.connect(sys.argv[1])\n"
                                          "print(c.execute('select max(msgid) from log_log').fetchone()[0],"
                                          " c.execute('select count(*) from reportlog').fetchone()[0])\n"
                                          "c.close()\n",
                                          quoted);
    EXPECT_EQ(seen.output, std::to_string(written) + " " + std::to_string(written - 1) + "\n");
  }
  if (::waitpid(second, nullptr, WNOHANG) == 0) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
  }
}

// A kovra.db that links to a file of the same owner that is no database (a stand-in for
// /etc/passwd) is refused without its target's mode or bytes changing; one that links to a
// real database works, and the link's target keeps its mode: no mode is changed through a link.
TEST_F(ProgramDatabaseTest, ALinkedDatabaseFileNeverHasItsTargetNarrowed) {
  fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
  const fs::path passwd = home_ / "passwd", database = home_ / "elsewhere.db";
  const std::string text = "root:x:0:0:root:/root:/bin/bash\n";
  std::ofstream(passwd) << text;
  CreateDatabaseFromSchema(database.string(), (home_ / "schema.sql").string());
  const struct {
    const char* what;
    fs::path target;
    bool connected;
  } cases[] = {{"a file that is no database", passwd, false}, {"a database", database, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(home_ / "kovra.db");
    fs::create_symlink(c.target, home_ / "kovra.db");
    fs::permissions(c.target, fs::perms(0644));
    const std::string before = Contents(c.target);
    std::vector<std::string> failures;
    {
      ProgramDatabase dm([&](const std::string& t, const std::string&) { failures.push_back(t); });
      EXPECT_EQ(dm.Connected(), c.connected) << (failures.empty() ? "" : failures[0]);
      if (c.connected) {
        EXPECT_EQ(dm.DatabaseKovra.ScalarInt("select count(*) from webservice where CENTERID=0", 0), 1);
      } else {
        EXPECT_NE(failures.at(0).find("file is not a database"), std::string::npos) << failures[0];
      }
    }
    EXPECT_EQ(ModeOf(c.target), 0644);
    EXPECT_TRUE(fs::is_symlink(home_ / "kovra.db")) << "the link stays";
    if (!c.connected) {
      EXPECT_EQ(Contents(c.target), before);
    }
  }
}

// The program open and idle; another program writes under a third one's read snapshot and ends,
// leaving the log past its limit. Once the reader lets go the idle program empties it, and every
// day reads as the writer left it. While the program's own run or deletion is under way it
// leaves the log to them: it tries nothing, and an emptying asked for before waits no longer.
TEST_F(ProgramDatabaseTest, ALogAnotherProgramLeftPastItsLimitIsEmptiedWhileTheProgramIsIdle) {
  const struct {
    const char* what;
    bool ownWork;
  } cases[] = {{"idle", false}, {"the program's own run or deletion under way", true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = home_ / ("case" + std::to_string(++n));
    fs::create_directories(folder);
    fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", folder / "schema.sql");
    SetProgramFolder(folder.string());
    bool busy = c.ownWork;
    int looks = 0;
    ProgramDatabase dm([](const std::string& text, const std::string&) { ADD_FAILURE() << text; });
    ASSERT_TRUE(dm.Connected());
    const std::string db = dm.DatabasePath(), wal = db + "-wal";
    const long long limit = dm.DatabaseKovra.ScalarInt("PRAGMA journal_size_limit", -1);
    ASSERT_GT(limit, 0);
    dm.WatchLog(
        [&] {
          ++looks;
          return busy;
        },
        std::chrono::milliseconds(100));
    const auto lookMore = [&](int more) {
      const int seen = looks;
      return ProcessEventsUntil([&] { return looks >= seen + more; }, 60000);
    };

    HeldReader reader(folder, db);
    ASSERT_TRUE(reader.Holding());
    const OutsideOutcome wrote = WriteDaysOutside(folder, db, 5);
    ASSERT_TRUE(wrote.ok) << wrote.output;
    ASSERT_GT(FileBytes(wal), limit);
    const std::string days = DayRowsOutside(folder, db);
    ASSERT_EQ(std::count(days.begin(), days.end(), '\n'), 5) << days;
    // An emptying asked for at the end of the program's own work before, held back by the reader.
    if (c.ownWork) dm.EmptyLogWhenFree();
    ASSERT_TRUE(lookMore(3));
    ASSERT_GT(FileBytes(wal), limit);
    ASSERT_TRUE(reader.Release());
    if (c.ownWork) {
      // Longer than two of the checkpointer's retries of an emptying that waits.
      ASSERT_TRUE(lookMore(25));
      EXPECT_GT(FileBytes(wal), limit) << "emptied under the program's own work";
      busy = false;
    }
    EXPECT_TRUE(ProcessEventsUntil([&] { return FileBytes(wal) <= limit; }, 60000)) << FileBytes(wal) << " bytes";
    EXPECT_EQ(DayRowsOutside(folder, db), days);
    EXPECT_EQ(dm.DatabaseKovra.ScalarInt("select count(*) from daypage", -1), 5 * 30000);
  }
}
