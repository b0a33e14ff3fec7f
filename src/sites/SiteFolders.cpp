/*
 * Builds the paths of a site's log and report folders from its name, and makes or removes such
 * folders. LongestSiteName runs the same path builders with an empty name to learn what they add,
 * so its limit follows them when a suffix changes.
 */
#include "sites/SiteFolders.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "engine/ProgramDatabase.h"
#include "engine/MatchingFiles.h"
#include "reports/ReportPeriod.h"
#include "sites/SiteTable.h"

namespace kovra {
namespace {

// The longest name a folder inside path may take, asked of the nearest folder that exists
// (LogFiles/ and Report/ come with the first site); unlimited when the file system has no limit.
long LongestNameIn(std::filesystem::path path) {
  std::error_code ec;
  while (!std::filesystem::is_directory(path, ec) && path.has_relative_path()) path = path.parent_path();
  // pathconf returns -1 both for "no limit" and for a failure; only errno, cleared beforehand,
  // tells them apart.
  errno = 0;
  const long longest = ::pathconf(path.c_str(), _PC_NAME_MAX);
  if (longest >= 0) return longest;
  return errno ? NAME_MAX : LONG_MAX;
}

}  // namespace

std::string SiteLogFolder(const std::string& centerId, const std::string& siteName) {
  if (centerId == kDemoCenterId) return ShippedDataFolder() + "sample";
  return LogFolderOf(siteName);
}

std::string LogFolderOf(const std::string& siteName) { return UserDataFolder() + "LogFiles/" + siteName + "_LogFiles"; }

std::string SiteReportFolder(const std::string& siteName) { return ReportFolderOf(UserDataFolder(), siteName); }

std::size_t LongestSiteName() {
  long longest = LONG_MAX;
  for (const std::string& folder : {LogFolderOf(""), SiteReportFolder("")}) {
    const std::filesystem::path path = std::filesystem::u8path(folder);
    // With an empty name the last part is the bare suffix: "_LogFiles" takes 9 bytes, so a limit
    // of 255 leaves 246 for the name. The smaller result of the two folders counts.
    const long suffix = static_cast<long>(path.filename().native().size());
    longest = std::min(longest, LongestNameIn(path.parent_path()) - suffix);
  }
  return static_cast<std::size_t>(std::max(longest, 0L));
}

bool MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::u8path(path), ec);
  // Asks for the folder itself, because create_directories returns false also when it was there
  // already.
  return std::filesystem::is_directory(std::filesystem::u8path(path), ec);
}

void RemoveSiteFolder(const std::string& folder) {
  DeleteMatchingFiles(folder + "/*.*");
  std::error_code ec;
  // A folder that still holds something is not removed; the error goes to ec and is dropped.
  std::filesystem::remove(std::filesystem::u8path(folder), ec);
}

}  // namespace kovra
