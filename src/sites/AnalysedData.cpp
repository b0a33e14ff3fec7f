#include "sites/AnalysedData.h"

#include <sqlite3.h>

#include <optional>
#include <utility>

#include "engine/DayTables.h"
#include "engine/SiteRecords.h"
#include "platform/Database.h"
#include "platform/DiskSpace.h"

namespace kovra {
namespace {

// Table names are kDayTables' constants, never user text.
void DeleteFromDayTables(Database& db, const std::string& where, long long centerId, const std::string* start,
                         const std::string* end) {
  for (const char* table : kDayTables) {
    if (!db.TableExists(table)) continue;
    Statement q = db.Prepare(std::string("delete from ") + table + " where " + where);
    q.Bind(1, centerId);
    if (start) q.Bind(2, *start).Bind(3, *end);
    q.Run();
  }
}

std::function<void()>& RebuiltHook() {
  static std::function<void()> hook;
  return hook;
}

enum class CheckpointResult { kDone, kBusy };

// Copies the write-ahead log into the file and cuts it to nothing; kBusy when a connection
// that still reads or writes an older state kept it from doing so.
CheckpointResult Checkpoint(Database& db) {
  Statement q = db.Prepare("PRAGMA wal_checkpoint(TRUNCATE)");
  return q.Step() && q.Int(0) != 0 ? CheckpointResult::kBusy : CheckpointResult::kDone;
}

// The connection's wait for other connections, shortened while it lives.
class BusyWait {
 public:
  // Through the connection's own setting, so a wait that a stop can end stays one.
  BusyWait(Database& db, int milliseconds) : db_(db), before_(db.BusyTimeout()) { db_.SetBusyTimeout(milliseconds); }
  ~BusyWait() { db_.SetBusyTimeout(before_); }
  BusyWait(const BusyWait&) = delete;
  BusyWait& operator=(const BusyWait&) = delete;

 private:
  Database& db_;
  int before_;
};

}  // namespace

void DeleteAnalysedRange(Database& db, const std::string& centerId, const std::string& start,
                         const std::string& end) {
  Transaction tx(db);
  DeleteFromDayTables(db, "centerid=? and riqi>=? and riqi<=?", RecordId(centerId), &start, &end);
  db.Run("delete from reportlog where centerid=? and log_date>=? and log_date<=?", RecordId(centerId), start, end);
  tx.Commit();
}

bool DeleteSiteRows(Database& db, const std::string& centerId) {
  Transaction tx(db);
  long long id = RecordId(centerId);
  DeleteFromDayTables(db, "centerid=?", id, nullptr, nullptr);
  db.Run("delete from reportlog where centerid=?", id);
  db.Run("delete from webcolumn where centerid=?", id);
  db.Run("delete from pageattr where serviceid=?", id);
  db.Run("delete from webservice where centerid=?", id);
  if (db.Changes() == 0) return false;  // rolled back: the site was not there
  tx.Commit();
  return true;
}

Compaction CompactDatabase(Database& db, std::string* error) {
  // Another program may read or write the file; the window waits this long for it, never
  // the connection's usual half minute.
  constexpr int kWaitMs = 500;
  std::optional<BusyWait> wait;
  try {
    const long long pageSize = db.ScalarInt("PRAGMA page_size", 4096);
    const long long used = (db.ScalarInt("PRAGMA page_count", 0) - db.ScalarInt("PRAGMA freelist_count", 0)) * pageSize;
    // The rebuilt file passes through the write-ahead log beside the database.
    if (auto free = FreeDiskBytes(db.Path()); free && *free < used + 16 * 1024 * 1024) return Compaction::kNoRoom;
    wait.emplace(db, kWaitMs);
    // The rebuild goes into the log whole and only comes back into the file once no
    // connection reads an older state: with a reader attached it would double the disk use.
    // Emptying the log first tells whether one is there.
    if (Checkpoint(db) == CheckpointResult::kBusy) return Compaction::kBusy;
    db.Exec("VACUUM");
    if (RebuiltHook()) RebuiltHook()();
    // A reader that began meanwhile keeps the rebuilt copy in the log until it ends.
    if (Checkpoint(db) == CheckpointResult::kBusy) return Compaction::kDeferred;
    return Compaction::kDone;
  } catch (const DbError& e) {
    if ((e.Code() & 0xff) == SQLITE_BUSY) return Compaction::kBusy;
    if (error) *error = e.what();
    return Compaction::kFailed;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return Compaction::kFailed;
  }
}

std::string CompactionNote(Compaction result, const std::string& error) {
  constexpr const char* kKept = "删除的数据所占的空间留给以后的分析数据使用。";
  switch (result) {
    case Compaction::kDone:
      return "";
    case Compaction::kDeferred:
      return "\n数据库文件已压缩；其他程序正在读取数据库文件，压缩释放的空间在它读完后还给磁盘。";
    case Compaction::kBusy:
      return std::string("\n其他程序正在读写数据库文件，数据库文件没有压缩；") + kKept;
    case Compaction::kNoRoom:
      return std::string("\n数据库文件所在磁盘的剩余空间不足，数据库文件没有压缩；") + kKept;
    case Compaction::kFailed:
      return "\n数据库文件没有压缩（" + error + "）；" + kKept;
  }
  return "";
}

void SetCompactionRebuiltHook(std::function<void()> hook) { RebuiltHook() = std::move(hook); }

}  // namespace kovra
