#include "sites/AnalysedData.h"

#include "platform/Database.h"
#include "platform/DiskSpace.h"
#include "platform/Text.h"

namespace kovra {
namespace {

long long Id(const std::string& text) { return ToInt64(Trim(text), -1); }

// Table names are the constants above, never user text.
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

}  // namespace

void DeleteAnalysedRange(Database& db, const std::string& centerId, const std::string& start,
                         const std::string& end) {
  Transaction tx(db);
  DeleteFromDayTables(db, "centerid=? and riqi>=? and riqi<=?", Id(centerId), &start, &end);
  db.Run("delete from reportlog where centerid=? and log_date>=? and log_date<=?", Id(centerId), start, end);
  tx.Commit();
}

bool DeleteSiteRows(Database& db, const std::string& centerId) {
  Transaction tx(db);
  long long id = Id(centerId);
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
  try {
    const long long pageSize = db.ScalarInt("PRAGMA page_size", 4096);
    const long long used = (db.ScalarInt("PRAGMA page_count", 0) - db.ScalarInt("PRAGMA freelist_count", 0)) * pageSize;
    // The rebuilt file passes through the write-ahead log beside the database.
    if (auto free = FreeDiskBytes(db.Path()); free && *free < used + 16 * 1024 * 1024) return Compaction::kNoRoom;
    db.Exec("VACUUM");
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return Compaction::kDone;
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
    case Compaction::kNoRoom:
      return std::string("\n数据库文件所在磁盘的剩余空间不足，数据库文件没有压缩；") + kKept;
    case Compaction::kFailed:
      return "\n数据库文件没有压缩（" + error + "）；" + kKept;
  }
  return "";
}

}  // namespace kovra
