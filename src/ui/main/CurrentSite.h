#pragma once
// The current site of the windows and the folders that belong to a site. The current site
// is written only when a site node becomes selected (MainWindow::TreeViewWebsChange);
// a running analysis works on its own copy of the site.
#include <string>

#include "engine/DataModule.h"  // ProgramFolder, HelpPageUrl

namespace kovra {

inline constexpr const char* kDemoCenterId = "0";

extern std::string currentCenterId;
extern std::string currentSiteName;
extern std::string currentSiteUrl;

// programFolder + "sample" for the demonstration site, else programFolder + "LogFiles/" +
// name + "_LogFiles".
std::string SiteLogFolder(const std::string& centerId, const std::string& siteName);
// programFolder + "Report/" + trimmed name + "_Report".
std::string SiteReportFolder(const std::string& siteName);
// Creates the folder with its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

}  // namespace kovra
