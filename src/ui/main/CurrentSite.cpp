#include "ui/main/CurrentSite.h"

#include <filesystem>
#include <system_error>

#include "engine/DataModule.h"
#include "platform/Text.h"
#include "reports/ReportPeriod.h"

namespace kovra {

std::string currentCenterId;
std::string currentSiteName;
std::string currentSiteUrl = "http://localhost/";

std::string SiteLogFolder(const std::string& centerId, const std::string& siteName) {
  if (centerId == kDemoCenterId) return ProgramFolder() + "sample";
  return ProgramFolder() + "LogFiles/" + siteName + "_LogFiles";
}

std::string SiteReportFolder(const std::string& siteName) { return ReportFolderOf(ProgramFolder(), siteName); }

bool MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::u8path(path), ec);
  return std::filesystem::is_directory(std::filesystem::u8path(path), ec);
}

}  // namespace kovra
