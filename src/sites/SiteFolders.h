#pragma once
// Where a site's files lie: the logs it analyses and the reports written for it, below the
// user's data folder; the demonstration site's logs come with the program.
#include <cstddef>
#include <string>

namespace kovra {

// The shipped data's "sample" for the demonstration site, else LogFolderOf(siteName).
std::string SiteLogFolder(const std::string& centerId, const std::string& siteName);
// User's data folder + "LogFiles/" + name + "_LogFiles", the name as given.
std::string LogFolderOf(const std::string& siteName);
// User's data folder + "Report/" + trimmed name + "_Report".
std::string SiteReportFolder(const std::string& siteName);
// The longest site name, in bytes of its UTF-8 form (a Chinese character takes three), whose
// log and report folders the file system under the data folder can name.
std::size_t LongestSiteName();
// Creates the folder with its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// Removes the plain files of a deleted site's folder, then the folder when nothing else is
// left in it (a subfolder and its files stay).
void RemoveSiteFolder(const std::string& folder);

}  // namespace kovra
