/*
 * Reads and writes the channel rows (webcolumn) and the page rows (PageAttr) of a site. Ids travel
 * as text in the records and pass through RecordId on their way into a statement. Name and URL
 * duplicates are looked for by reading the site's rows and comparing upper-cased texts here. The
 * updates and deletes that return a bool take it from the number of rows changed, so a caller
 * learns when its record has gone meanwhile.
 */
#include "sites/PageTable.h"

#include <algorithm>
#include <set>

#include "platform/Database.h"
#include "platform/Text.h"
#include "sites/SiteTable.h"

namespace kovra {

std::vector<std::unique_ptr<WebColumn>> LoadSiteColumns(Database& db, const std::string& centerId) {
  std::vector<std::unique_ptr<WebColumn>> columns;
  Statement q = db.Prepare(
      "select * from webcolumn where columnid<>centerid and centerid=? order by deepth, type, columnid");
  q.Bind(1, RecordId(centerId));
  while (q.Step()) {
    auto column = std::make_unique<WebColumn>();
    column->LoadFromRow(q);
    columns.push_back(std::move(column));
  }
  // Puts depth first and the numeric id second, so 9 comes ahead of 10. The query's type order
  // survives only between rows equal in both, because the sort is stable.
  std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) {
    if (a->DEEPTH != b->DEEPTH) return a->DEEPTH < b->DEEPTH;
    return RecordId(a->COLUMNID) < RecordId(b->COLUMNID);
  });
  return columns;
}

void InsertColumn(Database& db, WebColumn& column) {
  // GetNextId finds this transaction open and joins it, so the counter's advance and the new row
  // are committed together. If the insert throws, neither is committed, though column.COLUMNID
  // already holds the id.
  Transaction tx(db);
  column.COLUMNID = std::to_string(GetNextId(db));
  db.Run("insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values (?,?,?,?,?)", RecordId(column.COLUMNID),
         RecordId(column.CENTERID), column.NAME, column.DEEPTH, RecordId(column.PARENTID));
  tx.Commit();
}

bool RenameColumn(Database& db, const std::string& columnId, const std::string& name) {
  db.Run("update webcolumn set name=? where columnid=?", name, RecordId(columnId));
  // SQLite counts matched rows, so saving an unchanged name still returns true.
  return db.Changes() > 0;
}

bool ColumnNameExists(Database& db, const std::string& centerId, const std::string& name,
                      const std::string& exceptColumnId) {
  Statement q = db.Prepare("select name from webcolumn where centerid=? and columnid<>centerid and columnid<>?");
  q.BindAll(RecordId(centerId), RecordId(exceptColumnId));
  std::string wanted = ToUpper(name);
  while (q.Step())
    if (ToUpper(q.Text(0)) == wanted) return true;
  return false;
}

bool ColumnExists(Database& db, const std::string& centerId, const std::string& columnId) {
  return db.ScalarInt("select count(*) from webcolumn where centerid=? and columnid=?", 0, RecordId(centerId),
                      RecordId(columnId)) > 0;
}

void DeleteColumnWithPages(Database& db, const std::string& columnId) {
  Transaction tx(db);
  // Only rows that carry this very id go: pages first, then the channel. Child channels are not
  // looked for here.
  db.Run("delete from PageAttr where COLUMNID=?", RecordId(columnId));
  db.Run("delete from webcolumn where COLUMNID=?", RecordId(columnId));
  tx.Commit();
}

std::string ColumnPath(Database& db, const std::string& centerId, const WebColumn& column) {
  std::string path = column.NAME;
  // A top-level channel needs no query, as it has no ancestors to put in front.
  if (column.DEEPTH == 0) return path;
  Statement q = db.Prepare("select * from webcolumn where centerid=? and columnid=?");
  // The set starts with the channel itself, so a loop through it ends too: with 7 under 5 and 5
  // under 7, the climb adds the name of 5, meets 7 again and stops.
  std::set<std::string> seen{Trim(column.COLUMNID)};
  std::string id = Trim(column.PARENTID);
  while (id != "-1" && seen.insert(id).second) {
    q.Reset();
    q.BindAll(RecordId(centerId), RecordId(id));
    if (!q.Step()) break;
    path = Trim(q.Text("name")) + "\\" + path;
    id = Trim(q.Text("parentid"));
  }
  return path;
}

std::vector<std::string> SiteColumnNames(Database& db, const std::string& centerId) {
  std::vector<std::string> names;
  Statement q = db.Prepare("select name from webcolumn where centerid=? order by name");
  q.Bind(1, RecordId(centerId));
  while (q.Step()) names.push_back(Trim(q.Text(0)));
  return names;
}

std::string ColumnIdByName(Database& db, const std::string& centerId, const std::string& name) {
  // The order by id makes the choice the same each time when two channels share a name.
  Statement q = db.Prepare("select columnid from webcolumn where centerid=? and name=? order by columnid");
  q.BindAll(RecordId(centerId), name);
  return q.Step() ? Trim(q.Text(0)) : std::string();
}

bool SitePageExists(Database& db, const std::string& serviceId, const std::string& url) {
  Statement q = db.Prepare("select PAGE from PageAttr where SERVICEID=?");
  q.Bind(1, RecordId(serviceId));
  std::string wanted = ToUpper(url);
  while (q.Step())
    if (ToUpper(q.Text(0)) == wanted) return true;
  return false;
}

void InsertPage(Database& db, const WebPage& page) {
  db.Run("insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values (?,?,?,?)", page.PAGE,
         page.FUNCTIONALITY, RecordId(page.COLUMNID), RecordId(page.SERVICEID));
}

// The row is found by its old URL and old channel, since PAGE itself may change. COLUMNID and
// SERVICEID are not written, so an edit does not move the page.
bool UpdatePage(Database& db, const WebPage& page, const std::string& oldPage, const std::string& oldColumnId) {
  db.Run("update PageAttr set PAGE=?,FUNCTIONALITY=? where page=? and COLUMNID=?", page.PAGE, page.FUNCTIONALITY,
         oldPage, RecordId(oldColumnId));
  return db.Changes() > 0;
}

bool DeletePage(Database& db, const std::string& columnId, const std::string& page) {
  db.Run("delete from PageAttr where COLUMNID=? and page=?", RecordId(columnId), page);
  return db.Changes() > 0;
}

}  // namespace kovra
