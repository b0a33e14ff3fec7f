#pragma once
// The channel and page tables as the page management uses them: a site's channels, their
// names and paths, and the defined pages (PageAttr). Every function throws DbError on
// failure; names and URLs are compared without regard to ASCII letter case.
#include <memory>
#include <string>
#include <vector>

#include "engine/SiteRecords.h"

namespace kovra {

class Database;

// The site's channels but the row whose COLUMNID equals the site id, parents ahead of their
// children: by DEEPTH, then COLUMNID, both as numbers.
std::vector<std::unique_ptr<WebColumn>> LoadSiteColumns(Database& db, const std::string& centerId);

// A new channel row with a fresh id from the site and channel counter (in one transaction);
// the id is written into the channel.
void InsertColumn(Database& db, WebColumn& column);
// Renames the channel; false when no row has the id.
bool RenameColumn(Database& db, const std::string& columnId, const std::string& name);
// True when another channel of the site (not exceptColumnId) has the name.
bool ColumnNameExists(Database& db, const std::string& centerId, const std::string& name,
                      const std::string& exceptColumnId = {});
// True when the channel row exists for the site.
bool ColumnExists(Database& db, const std::string& centerId, const std::string& columnId);
// Deletes the channel with every page defined under it, in one transaction.
void DeleteColumnWithPages(Database& db, const std::string& columnId);

// The channel's name with its ancestors' in front ("A\B"), climbing parent ids to "-1" or a
// missing row; a loop of parent ids ends the climb.
std::string ColumnPath(Database& db, const std::string& centerId, const WebColumn& column);

// Channel names of the site in name order (the home channel included).
std::vector<std::string> SiteColumnNames(Database& db, const std::string& centerId);
// The id of the site's first channel with the name, or "" when there is none.
std::string ColumnIdByName(Database& db, const std::string& centerId, const std::string& name);

// True when one of the site's stored pages has the URL.
bool SitePageExists(Database& db, const std::string& serviceId, const std::string& url);
void InsertPage(Database& db, const WebPage& page);
// Rewrites PAGE and FUNCTIONALITY of the rows with the old URL in the old channel; false
// when there is no such row.
bool UpdatePage(Database& db, const WebPage& page, const std::string& oldPage, const std::string& oldColumnId);
// Deletes the page's rows in its channel; false when there was none.
bool DeletePage(Database& db, const std::string& columnId, const std::string& page);

}  // namespace kovra
