/*
 * Decides whether a path names a database, one of SQLite's side files or a work file beside it.
 * Existing files are compared by identity, so links and other spellings match; absent ones by
 * folder and name.
 */
#include "platform/DatabaseFiles.h"

#include <sys/stat.h>

#include <filesystem>

namespace kovra {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A bare file name lies in the current folder; a folder that cannot be examined matches nothing.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::filesystem::path first = a.has_parent_path() ? a.parent_path() : ".";
  const std::filesystem::path second = b.has_parent_path() ? b.parent_path() : ".";
  struct stat x {}, y {};
  return ::stat(first.c_str(), &x) == 0 && ::stat(second.c_str(), &y) == 0 && SameFile(x, y);
}

}  // namespace

bool IsFileOfDatabase(const std::string& path, const std::string& databasePath) {
  if (path.empty() || databasePath.empty()) return false;
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  const std::filesystem::path given(path);
  const std::filesystem::path database(databasePath);
  const std::string name = given.filename().string();
  const bool sameFolder = SameFolder(given, database);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    struct stat file {};
    if (::stat((databasePath + suffix).c_str(), &file) == 0) {
      if (exists && SameFile(file, target)) return true;
    } else if (sameFolder && name == database.filename().string() + suffix) {
      // A side file not yet created is still claimed, by its exact name.
      return true;
    }
  }
  // Work files are recognised by prefix alone, whether or not they exist.
  return sameFolder && std::string_view(name).substr(0, kDatabaseWorkPrefix.size()) == kDatabaseWorkPrefix;
}

}  // namespace kovra
