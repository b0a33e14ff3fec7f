#include "sites/SiteFolders.h"

#include <filesystem>
#include <system_error>

#include "engine/ProgramDatabase.h"
#include "engine/MatchingFiles.h"
#include "reports/ReportPeriod.h"
#include "sites/SiteTable.h"

namespace kovra {

std::string SiteLogFolder(const std::string& centerId, const std::string& siteName) {
  if (centerId == kDemoCenterId) return ShippedDataFolder() + "sample";
  return LogFolderOf(siteName);
}

std::string LogFolderOf(const std::string& siteName) { return UserDataFolder() + "LogFiles/" + siteName + "_LogFiles"; }

std::string SiteReportFolder(const std::string& siteName) { return ReportFolderOf(UserDataFolder(), siteName); }

bool MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::u8path(path), ec);
  return std::filesystem::is_directory(std::filesystem::u8path(path), ec);
}

void RemoveSiteFolder(const std::string& folder) {
  DeleteMatchingFiles(folder + "/*.*");
  std::error_code ec;
  std::filesystem::remove(std::filesystem::u8path(folder), ec);
}

}  // namespace kovra
