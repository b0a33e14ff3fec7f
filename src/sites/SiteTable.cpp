/*
 * Reads and writes the site rows (webservice), the shared id counter (dualnew) and the home
 * channel "首页". A new site takes an id from GetNextId before its row and its home channel are
 * inserted with it; these calls open no transaction of their own, so a caller that wants them to
 * stand or fall together opens one around them.
 */
#include "sites/SiteTable.h"

#include <optional>

#include "platform/Database.h"
#include "platform/Text.h"

namespace kovra {

std::vector<WebService> LoadSites(Database& db) {
  std::vector<WebService> sites;
  Statement q = db.Prepare("select * from webservice order by centerid");
  while (q.Step()) {
    WebService s;
    WebService::LoadFromRow(s, q);
    sites.push_back(std::move(s));
  }
  return sites;
}

long long GetNextId(Database& db) {
  std::optional<Transaction> tx;
  // Opens a transaction only when the caller has none; otherwise the caller's commit decides
  // whether the advance stays. A counter at 41 returns 41 and is left at 42.
  if (!db.InTransaction()) tx.emplace(db);
  Statement q = db.Prepare("select nextval as nextid from dualnew");
  if (!q.Step() || q.IsNull(0)) throw DbError("table dualnew holds no counter");
  long long id = q.Int("nextid");
  // Lets go of the select before the counter row is written and the transaction committed.
  q = Statement();
  db.Run("update dualnew set nextval = nextval + 1");
  if (db.Changes() != 1) throw DbError("table dualnew must hold one row");
  if (tx) tx->Commit();
  return id;
}

void InsertSite(Database& db, const WebService& s) {
  db.Run("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,"
         "DocviewExt) values (?,?,?,?,?,?,?,?,?)",
         ToInt64(s.CENTERID), ToInt64(s.CENTERID), s.NOTES, s.FTPServer, s.Domain1, s.FTPUser, s.FTPPassword,
         ToInt64(s.FTPPort), s.DocviewExt);
}

void UpdateSite(Database& db, const WebService& s) {
  db.Run("update webservice set NOTES=?,FTPSERVER=?,DOMAIN1=?,FTPUSER=?,FTPPASSWORD=?,FTPPORT=?,DocviewExt=? "
         "where centerid=?",
         s.NOTES, s.FTPServer, s.Domain1, s.FTPUser, s.FTPPassword, ToInt64(s.FTPPort), s.DocviewExt,
         ToInt64(s.CENTERID));
  // SQLite counts matched rows even when no value differs, so zero means the site's row is gone,
  // not that nothing was edited.
  if (db.Changes() == 0) throw DbError("the site " + s.CENTERID + " is no longer stored");
}

void InsertHomeChannel(Database& db, long long columnId, const std::string& centerId) {
  db.Run("insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values (?,?,'首页',0,-1)", columnId,
         ToInt64(centerId));
}

void UpdateDocviewExt(Database& db, const std::string& domain, const std::string& extensions) {
  db.Run("update webservice set DocviewExt=? where DOMAIN1=?", extensions, domain);
}

bool HasHomePage(Database& db, const std::string& centerId) {
  Statement q = db.Prepare(
      "select a.* from pageattr a, webcolumn b where a.columnid=b.columnid and b.name='首页' and b.centerid=?");
  q.Bind(1, ToInt64(centerId));
  return q.Step();
}

}  // namespace kovra
