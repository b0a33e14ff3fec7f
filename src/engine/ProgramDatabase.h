#pragma once
// The program database: the one database of the program, kovra.db in the user's data folder.
// Only the UI thread uses DatabaseKovra (opened without SQLite's locking); a worker thread
// opens its own connection to the same file with OpenWorkerConnection(). A missing or blank
// database is created from schema.sql (CreateDatabaseIfMissing).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Database.h"
#include "platform/ProgramFolders.h"

class QTimer;

namespace kovra {

class WalCheckpointer;

// The program's folders (LocateProgramFolders), set once at start-up; each ends in '/'.
const ProgramFolders& CurrentFolders();
void SetProgramFolders(ProgramFolders folders);
// One folder for everything, as in the build tree (tests and harnesses with their own home).
void SetProgramFolder(std::string folder);
// What the program ships with: schema.sql, ip.dbf, rur.ini, reportmodels/, help/, sample/.
const std::string& ShippedDataFolder();
// What the user makes: kovra.db, LogFiles/, Report/.
const std::string& UserDataFolder();
// The program's own help page (shipped in help/), at the anchor; links open it instead of
// outside web pages.
std::string HelpPageUrl(const std::string& anchor);

class ProgramDatabase {
 public:
  // Reports a connection failure to the user (the start-up installs a message box; the
  // default writes to stderr). Arguments: text, caption.
  using FailureReporter = std::function<void(const std::string&, const std::string&)>;

  explicit ProgramDatabase(FailureReporter reporter = {});
  ~ProgramDatabase();

  // (Re)opens DatabaseKovra; a failure is reported, and the module stays unconnected. Before
  // it opens, a database that others could read is narrowed, and the run's log (stderr) says
  // so once.
  void ConnectDatabase();
  bool Connected() const { return DatabaseKovra.IsOpen(); }
  std::string DatabasePath() const;
  // A new connection to the same file, for a worker thread. Throws DbError.
  std::unique_ptr<Database> OpenWorkerConnection() const;

  // Empties the file's write-ahead log as soon as no other program's reader holds it back,
  // on a thread of its own, and once more when the program ends: after a run or a rebuild of
  // the file that a reader kept the log from being emptied.
  void EmptyLogWhenFree();

  // How often the idle program looks at the log (WatchLog).
  static constexpr std::chrono::milliseconds kLogWatchEvery{2000};
  // While the program is idle, a log past its limit (the connection's journal_size_limit) that
  // nothing writes to any more, as another program's run leaves it when a reader held it back,
  // is emptied by the checkpointer of EmptyLogWhenFree: looked at every `every` on the calling
  // thread's event loop (the size and time of the file, nothing more there), one try each time,
  // which never waits on a reader. `busy` says when the program's own run or deletion is under
  // way: the run's checkpointer looks after the log then and a deletion's rebuild is not to be
  // disturbed, so nothing is tried and an emptying that waits is dropped. An empty function
  // ends the watch.
  void WatchLog(std::function<bool()> busy, std::chrono::milliseconds every = kLogWatchEvery);

  Database DatabaseKovra;

 private:
  void LookAtLog();

  FailureReporter reporter_;
  bool narrowingSaid_ = false;
  std::unique_ptr<WalCheckpointer> logKeeper_;  // made when first needed
  std::function<bool()> logBusy_;
  std::unique_ptr<QTimer> logWatch_;
  std::optional<long long> logLimit_;  // read from the connection when first needed; < 0: none
  std::string logSeen_;                // the log's size and time when it was last looked at
};

// The text of the box shown when the database cannot be opened.
std::string ConnectFailureText(const std::string& errorMessage);
inline constexpr const char* kConnectFailureCaption = "系统初始化...";

// Page size of a database this program creates. Larger pages than SQLite's 4 KiB mean fewer
// pages and log frames for the day tables a run writes in bulk; an existing file keeps its own.
inline constexpr int kNewDatabasePageSize = 16384;

// Creates a database file at the path from the schema script (tables and fixed rows), with
// pages of kNewDatabasePageSize bytes. It is built in a work file of its own beside the path and
// appears at the path only whole; a file already at the path is never replaced (DbError). The
// file, and the log files that follow its mode, can be read by their owner only: the sites' FTP
// passwords are in it.
void CreateDatabaseFromSchema(const std::string& dbPath, const std::string& schemaPath);
// Creates the database as CreateDatabaseFromSchema does when the path holds no file, or a
// regular file with nothing in it to lose: zero bytes (left by a full disk or a failed copy) or
// a database without any table (left by two starts that made it at once in an earlier version).
// A database of the program (of an earlier version too) is left to be opened, as is a file that
// cannot be read, damaged or not, for its opening to say why. A database without the program's
// site table (webservice), or a link to one without tables, is refused (DbError) before anything
// can change its bytes. Starts of the program on the same folder take turns here: the second
// finds the first one's database; a work file of the program (a hidden name of its own) found
// meanwhile is one that a start which died left behind, and is removed.
void CreateDatabaseIfMissing(const std::string& dbPath, const std::string& schemaPath);
// Brings the indexes of a database made by an earlier version up to the schema script's: runs
// every line of the script that starts "CREATE INDEX IF NOT EXISTS" or "DROP INDEX IF EXISTS"
// (an index that a wider one replaced), in one transaction. A database that cannot take them
// (read-only, locked) is left as it is and only reads slower.
void UpdateIndexes(Database& db, const std::string& schemaPath);

// Narrows the database at the path and its -wal and -shm files to their owner when others may
// read them; true when any was narrowed. Called once CreateDatabaseIfMissing let the file be
// opened (another program's database is refused there and keeps its mode), before the
// connection opens, so the log files SQLite makes take the narrowed mode. Only files that are not
// links: a link's target keeps its mode. No file is opened outside SQLite, so the locks of a
// connection already open to it (another thread's, another process's) stay.
bool NarrowDatabaseFiles(const std::string& dbPath);

// What a database failure means to the user: "数据库被其他程序锁定" for a lock held past the
// busy time-out, "数据库文件已损坏" for a damaged file, "数据库文件是只读的" for one that
// cannot be written, else SQLite's own message.
std::string DatabaseFailureText(const DbError& error);
// Why the connection cannot take an analysis's writes, in DatabaseFailureText's words; empty
// when it can. It takes the write lock and makes a change that it takes back, so a database
// that opened read-only, a file that refuses writes and a lock held by another program all
// show before anything is analysed.
std::string DatabaseWriteProblem(Database& db);

extern ProgramDatabase* programDatabase;

// The program's connection while it is open; null before the start-up opened it, or after it
// failed to.
inline Database* ConnectedDatabase() {
  return programDatabase && programDatabase->Connected() ? &programDatabase->DatabaseKovra : nullptr;
}

}  // namespace kovra
