#pragma once
// The site tables as the site administration uses them: the site list, the id counter,
// inserting and updating a site, its home channel and its page-view extensions.
// Every function throws DbError on failure.
#include <string>
#include <vector>

#include "engine/SiteRecords.h"

namespace kovra {

class Database;

// The demonstration site, shipped with the program.
inline constexpr const char* kDemoCenterId = "0";

// Every site in ascending CENTERID, read with WebService::LoadFromRow.
std::vector<WebService> LoadSites(Database& db);

// The next id for a site or a channel: reads dualnew and advances it in one transaction
// (inside the caller's transaction when one is open).
long long GetNextId(Database& db);

void InsertSite(Database& db, const WebService& site);
// Updates the row whose CENTERID is the site's.
void UpdateSite(Database& db, const WebService& site);
// The top-level channel "首页" of a new site.
void InsertHomeChannel(Database& db, long long columnId, const std::string& centerId);
// The page-view extensions of the site with the domain.
void UpdateDocviewExt(Database& db, const std::string& domain, const std::string& extensions);
// True when the site's channel "首页" has at least one page.
bool HasHomePage(Database& db, const std::string& centerId);

}  // namespace kovra
