#pragma once
// The current site of the windows. It is written only when a site node becomes selected
// (SiteTab::TreeViewWebsChange); a running analysis works on its own copy of the site.
// Where a site's folders are is the sites module's (sites/SiteFolders.h).
#include <string>

#include "sites/SiteFolders.h"
#include "sites/SiteTable.h"  // kDemoCenterId

namespace kovra {

extern std::string currentCenterId;
extern std::string currentSiteName;
extern std::string currentSiteUrl;

}  // namespace kovra
