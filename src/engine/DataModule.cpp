#include "engine/DataModule.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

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

void CreateDatabaseFromSchema(const std::string& dbPath, const std::string& schemaPath) {
  std::ifstream in(schemaPath, std::ios::binary);
  if (!in) throw DbError("cannot read the database schema " + schemaPath);
  std::stringstream script;
  script << in.rdbuf();
  // Build into a work file and move it into place, so a failure never leaves half a database.
  std::string work = dbPath + ".new";
  std::remove(work.c_str());
  std::remove((work + "-wal").c_str());
  std::remove((work + "-shm").c_str());
  // Made empty by us with the owner's mode: SQLite keeps an existing file's mode and gives
  // its -wal and -shm files the same.
  const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw DbError("cannot create the database " + dbPath);
  ::fchmod(fd, 0600);
  ::close(fd);
  {
    Database db;
    db.Open(work, true, Database::Threading::Shared, kNewDatabasePageSize);
    try {
      db.Exec(script.str());
      db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (...) {
      db.Close();
      std::remove(work.c_str());
      throw;
    }
  }
  std::remove((work + "-wal").c_str());
  std::remove((work + "-shm").c_str());
  if (std::rename(work.c_str(), dbPath.c_str()) != 0) {
    std::remove(work.c_str());
    throw DbError("cannot create the database " + dbPath);
  }
}

void CreateDatabaseIfMissing(const std::string& dbPath, const std::string& schemaPath) {
  struct stat st {};
  if (::stat(dbPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return;
  // A log left beside a missing or empty file belongs to no database (SQLite drops it for an
  // empty file); the new database must not take its pages.
  std::remove((dbPath + "-wal").c_str());
  std::remove((dbPath + "-shm").c_str());
  CreateDatabaseFromSchema(dbPath, schemaPath);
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
    if (NarrowDatabaseFiles(path) && !narrowingSaid_) {
      narrowingSaid_ = true;
      std::cerr << "Kovra: " << path << " 可被其他用户读取，已改为仅本人可读写" << std::endl;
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

std::unique_ptr<Database> ProgramDatabase::OpenWorkerConnection() const {
  auto db = std::make_unique<Database>();
  db->Open(DatabasePath(), false);
  return db;
}

}  // namespace kovra
