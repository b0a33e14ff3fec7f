#pragma once
// Copying and deleting every regular file that matches a wildcard path: a site's deletion
// empties its report and log folders this way.
#include <string>

namespace kovra {

// Copies every regular file matching the pattern ("folder/*.*", '*' and '?' wildcards in the
// name part) into the destination folder (the text up to its last '/'). Sources are opened
// read-only; false when a source or destination cannot be opened or an I/O error occurs.
bool CopyMatchingFiles(const std::string& sourcePattern, const std::string& destination);
// Deletes every regular file matching the pattern; false only when nothing matched.
// The working folder is never changed.
bool DeleteMatchingFiles(const std::string& pattern);

}  // namespace kovra
