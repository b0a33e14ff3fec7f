#include "engine/ProgramDatabase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

#include <QTimer>

#include "engine/WalCheckpointer.h"
#include "platform/DatabaseFiles.h"

namespace kovra {

ProgramDatabase* programDatabase = nullptr;

namespace {
ProgramFolders& FolderStorage() {
  static ProgramFolders folders{"./", "./", "./", false};
  return folders;
}

}  // namespace

const ProgramFolders& CurrentFolders() { return FolderStorage(); }

void SetProgramFolders(ProgramFolders folders) { FolderStorage() = std::move(folders); }

void SetProgramFolder(std::string folder) {
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  FolderStorage() = {folder, folder, folder, false};
}

const std::string& ShippedDataFolder() { return FolderStorage().shipped; }

const std::string& UserDataFolder() { return FolderStorage().user; }

std::string HelpPageUrl(const std::string& anchor) {
  std::string url = "file://" + ShippedDataFolder() + "help/index.html";
  if (!anchor.empty()) url += "#" + anchor;
  return url;
}

std::string ConnectFailureText(const std::string& errorMessage) {
  return errorMessage + "\n\n" +
         "1. 系统无法连接数据库，请尝试以下提示:\n"
         "2. 请确认数据库引擎是否安装。\n"
         "3. 用本系统的数据库设置功能重新设置数据库参数。\n"
         "4. 检测网络是否正常,TCP协议是否正常运行。\n";
}

namespace {

// Holds an exclusive lock on the folder while a start of the program looks at its database file
// and makes it: a second start waits in the kernel until the first has put its file in place. A
// file system without such locks leaves the creation unlocked (the move into place still never
// replaces a database).
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    held_ = rc == 0;
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // The open folder while the lock is held; -1 when it could not be taken.
  int HeldFolder() const { return held_ ? fd_ : -1; }

 private:
  int fd_;
  bool held_ = false;
};

// A work file's name: a hidden prefix of the program's own, then the six letters or digits that
// mkostemp puts for the X's. No user names a copy of the database so ("kovra.db.backup" and the
// like are the user's, and stay).
constexpr std::string_view kWorkPrefix = kDatabaseWorkPrefix;
constexpr std::string_view kWorkUnique = "XXXXXX";

// Whether the name is one of the program's work files, or a log of one.
bool IsWorkFileName(std::string_view name) {
  if (name.substr(0, kWorkPrefix.size()) != kWorkPrefix) return false;
  name.remove_prefix(kWorkPrefix.size());
  if (name.size() < kWorkUnique.size()) return false;
  for (char c : name.substr(0, kWorkUnique.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  name.remove_prefix(kWorkUnique.size());
  return name.empty() || name == "-wal" || name == "-shm";
}

// Removes the work files in the folder that a start which died while making a database left
// behind. Only with the folder's lock held: every work file is made under it, so none found then
// is still being built. Links and anything but regular files are left alone.
void RemoveStaleWorkFiles(const FolderLock& lock) {
  const int folder = lock.HeldFolder();
  if (folder < 0) return;
  const int listed = ::dup(folder);
  DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
  if (!dir) {
    if (listed >= 0) ::close(listed);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    if (IsWorkFileName(entry->d_name) && ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
      stale.push_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(folder, name.c_str(), 0);
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

void RemoveLogsOf(const std::string& dbPath) {
  std::remove((dbPath + "-wal").c_str());
  std::remove((dbPath + "-shm").c_str());
}

enum class DatabaseFile { Missing, Blank, Program, Foreign, Unread };

// What is at the path, read as the opening will find it (through a link) but without the
// program's settings, so that a file the program does not take keeps its bytes: no journal mode
// is set, and a log that was there is not checkpointed into the file at the close (the empty
// log and index the look itself made go then).
// - Missing: nothing.
// - Blank: a regular file with nothing in it to lose (zero bytes, or not a single table, view or
//   index).
// - Program: a database with the site table; one of an earlier version gets its indexes later.
// - Foreign: a database without it, whatever else it holds.
// - Unread: anything the look could not read (damaged, locked); the opening says why.
DatabaseFile LookAt(const std::string& dbPath) {
  struct stat st {};
  if (::lstat(dbPath.c_str(), &st) != 0) return errno == ENOENT ? DatabaseFile::Missing : DatabaseFile::Unread;
  const bool regular = S_ISREG(st.st_mode);
  if (regular && st.st_size == 0) return DatabaseFile::Blank;
  sqlite3* db = nullptr;
  DatabaseFile found = DatabaseFile::Unread;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    struct stat log {};
    if (::stat((std::string(sqlite3_db_filename(db, "main")) + "-wal").c_str(), &log) == 0)
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, 30000);
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select count(*), count(case when type='table' and name='webservice' collate nocase "
                           "then 1 end) from sqlite_master",
                           -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
      if (sqlite3_column_int64(count, 1) > 0)
        found = DatabaseFile::Program;
      else
        found = sqlite3_column_int64(count, 0) == 0 && regular ? DatabaseFile::Blank : DatabaseFile::Foreign;
    }
    sqlite3_finalize(count);
  }
  sqlite3_close(db);
  return found;
}

// Builds the database from the script in a new work file beside dbPath, named for this process
// alone; returns the work file's path. Nothing is left behind when it fails.
std::string BuildWorkDatabase(const std::string& dbPath, const std::string& schemaPath) {
  std::ifstream in(schemaPath, std::ios::binary);
  if (!in) throw DbError("cannot read the database schema " + schemaPath);
  std::stringstream script;
  script << in.rdbuf();
  const std::string folder = FolderOf(dbPath);
  std::vector<char> name(folder.begin(), folder.end());
  name.push_back('/');
  name.insert(name.end(), kWorkPrefix.begin(), kWorkPrefix.end());
  name.insert(name.end(), kWorkUnique.begin(), kWorkUnique.end());
  name.push_back('\0');
  // Made empty with the owner's mode: SQLite keeps an existing file's mode and gives its -wal
  // and -shm files the same.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw DbError("cannot create the database " + dbPath);
  ::fchmod(fd, 0600);
  ::close(fd);
  const std::string work = name.data();
  try {
    Database db;
    db.Open(work, false, Database::Threading::Shared, kNewDatabasePageSize);
    db.Exec(script.str());
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (...) {
    std::remove(work.c_str());
    RemoveLogsOf(work);
    throw;
  }
  RemoveLogsOf(work);
  return work;
}

// Moves the work file to dbPath unless a file is there; false (the work file gone) when one was.
bool MoveIntoPlace(const std::string& work, const std::string& dbPath) {
  int rc = ::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, dbPath.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system that cannot rename without replacing: a new link never replaces either.
    rc = ::link(work.c_str(), dbPath.c_str());
    if (rc == 0) std::remove(work.c_str());
  }
  if (rc == 0) return true;
  const int error = errno;
  std::remove(work.c_str());
  if (error == EEXIST) return false;
  throw DbError("cannot create the database " + dbPath);
}

}  // namespace

void CreateDatabaseFromSchema(const std::string& dbPath, const std::string& schemaPath) {
  // Its work file is made under the lock too: a start that finds it there takes it for stale.
  FolderLock turn(FolderOf(dbPath));
  if (!MoveIntoPlace(BuildWorkDatabase(dbPath, schemaPath), dbPath))
    throw DbError("cannot create the database " + dbPath + ": a file is there");
}

void CreateDatabaseIfMissing(const std::string& dbPath, const std::string& schemaPath) {
  FolderLock turn(FolderOf(dbPath));
  RemoveStaleWorkFiles(turn);
  const DatabaseFile found = LookAt(dbPath);
  if (found == DatabaseFile::Foreign)
    throw DbError("数据库文件不是本程序的数据库（其中没有 webservice 表），未作改动: " + dbPath);
  if (found == DatabaseFile::Program || found == DatabaseFile::Unread) return;
  // A log left beside a missing or blank file holds nothing of a database (SQLite drops it for
  // an empty file); the new database must not take its pages. No start of the program uses it:
  // they all wait for the lock before they open the file.
  RemoveLogsOf(dbPath);
  const std::string work = BuildWorkDatabase(dbPath, schemaPath);
  if (found == DatabaseFile::Blank) {
    if (std::rename(work.c_str(), dbPath.c_str()) != 0) {
      std::remove(work.c_str());
      throw DbError("cannot create the database " + dbPath);
    }
    return;
  }
  // A process that took no lock (an earlier version) may have put its database there first:
  // that one is used.
  MoveIntoPlace(work, dbPath);
}

void UpdateIndexes(Database& db, const std::string& schemaPath) {
  std::ifstream in(schemaPath, std::ios::binary);
  if (!in) return;
  static const std::string kCreate = "CREATE INDEX IF NOT EXISTS ", kDrop = "DROP INDEX IF EXISTS ";
  std::string line, statements;
  while (std::getline(in, line))
    if (line.compare(0, kCreate.size(), kCreate) == 0 || line.compare(0, kDrop.size(), kDrop) == 0)
      statements += line + "\n";
  if (statements.empty()) return;
  try {
    db.Exec("BEGIN;\n" + statements + "COMMIT;");
  } catch (const DbError&) {
    // A database that cannot take them (read-only, locked) still reads, only slower.
    try {
      db.Exec("ROLLBACK;");
    } catch (const DbError&) {
    }
  }
}

bool NarrowDatabaseFiles(const std::string& dbPath) {
  bool narrowed = false;
  for (const char* suffix : {"", "-wal", "-shm"}) narrowed = NarrowToOwner(dbPath + suffix) || narrowed;
  return narrowed;
}

std::string DatabaseFailureText(const DbError& error) {
  switch (error.Code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "数据库被其他程序锁定";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "数据库文件已损坏";
    case SQLITE_READONLY: return "数据库文件是只读的";
    default: return error.what();
  }
}

std::string DatabaseWriteProblem(Database& db) {
  try {
    if (db.ReadOnly()) return "数据库文件是只读的";
    Transaction probe(db);
    db.Exec("CREATE TABLE kovra_write_probe(x)");
    probe.Rollback();
    return {};
  } catch (const DbError& e) {
    return DatabaseFailureText(e);
  }
}

ProgramDatabase::ProgramDatabase(FailureReporter reporter) : reporter_(std::move(reporter)) {
  if (!reporter_) {
    reporter_ = [](const std::string& text, const std::string& caption) {
      std::cerr << caption << '\n' << text << std::endl;
    };
  }
  ConnectDatabase();
}

ProgramDatabase::~ProgramDatabase() = default;

std::string ProgramDatabase::DatabasePath() const { return UserDataFolder() + "kovra.db"; }

void ProgramDatabase::ConnectDatabase() {
  DatabaseKovra.Close();
  try {
    std::string path = DatabasePath();
    CreateDatabaseIfMissing(path, ShippedDataFolder() + "schema.sql");
    // Before the opening: the log files SQLite makes then take the database file's mode.
    if (NarrowDatabaseFiles(path) && !narrowingSaid_) {
      narrowingSaid_ = true;
      std::cerr << NarrowedNotice(path) << std::endl;
    }
    // Only the UI thread uses this connection (workers open their own), so SQLite need not
    // lock it around every step and column read.
    DatabaseKovra.Open(path, false, Database::Threading::OneThreadAtATime);
    UpdateIndexes(DatabaseKovra, ShippedDataFolder() + "schema.sql");
  } catch (const DbError& e) {
    DatabaseKovra.Close();
    reporter_(ConnectFailureText(e.what()), kConnectFailureCaption);
  }
}

void ProgramDatabase::EmptyLogWhenFree() {
  if (!Connected()) return;
  if (!logKeeper_) logKeeper_ = std::make_unique<WalCheckpointer>(DatabasePath());
  logKeeper_->EmptyLogWhenFree();
}

void ProgramDatabase::WatchLog(std::function<bool()> busy, std::chrono::milliseconds every) {
  logWatch_.reset();
  logBusy_ = std::move(busy);
  logSeen_.clear();
  if (!logBusy_) return;
  logWatch_ = std::make_unique<QTimer>();
  QObject::connect(logWatch_.get(), &QTimer::timeout, [this] { LookAtLog(); });
  logWatch_->start(every);
}

void ProgramDatabase::LookAtLog() {
  if (!Connected()) return;
  if (logBusy_()) {
    if (logKeeper_) logKeeper_->CancelEmptying();
    logSeen_.clear();
    return;
  }
  if (!logLimit_) {
    try {
      logLimit_ = DatabaseKovra.ScalarInt("PRAGMA journal_size_limit", -1);
    } catch (const DbError&) {
      return;
    }
  }
  struct stat st {};
  if (*logLimit_ < 0 || ::stat((DatabasePath() + "-wal").c_str(), &st) != 0 || st.st_size <= *logLimit_) {
    logSeen_.clear();
    return;
  }
  // A log that changed since the last look is still being written: its writer's own
  // checkpoints look after it (a try now would only take turns with them).
  std::string seen = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                     std::to_string(st.st_mtim.tv_nsec);
  const bool atRest = seen == logSeen_;
  logSeen_ = std::move(seen);
  if (!atRest) return;
  if (!logKeeper_) logKeeper_ = std::make_unique<WalCheckpointer>(DatabasePath());
  logKeeper_->TryEmptyLog();
}

std::unique_ptr<Database> ProgramDatabase::OpenWorkerConnection() const {
  auto db = std::make_unique<Database>();
  db->Open(DatabasePath(), false);
  return db;
}

}  // namespace kovra
