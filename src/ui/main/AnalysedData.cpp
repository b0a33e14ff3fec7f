/*
 * Deletes a site's analysed data, either for a range of days or together with the site's own row.
 * Both functions share one loop over the day tables and keep all their deletes in one transaction,
 * so a partial removal is not committed.
 */
#include "ui/main/AnalysedData.h"

#include "platform/Database.h"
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
    // The bounds come as a pair: with them the condition needs three placeholders, without them
    // one.
    if (start) q.Bind(2, *start).Bind(3, *end);
    q.Run();
  }
}

}  // namespace

void DeleteAnalysedRange(Database& db, const std::string& centerId, const std::string& start,
                         const std::string& end) {
  Transaction tx(db);
  // Both bounds are included, so an equal start and end remove that single day.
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
  // Must stay the last delete, because the count read next decides whether the site existed.
  db.Run("delete from webservice where centerid=?", id);
  if (db.Changes() == 0) return false;  // rolled back: the site was not there
  tx.Commit();
  return true;
}

}  // namespace kovra
