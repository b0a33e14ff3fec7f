/*
 * Names, reads and ages the text copies of remote folder listings kept in one disk folder. A
 * caller builds a path with GetCacheFilename and hands it to LoadFromCache, which applies the age
 * test in Stale and then fills the list line by line; CleanCache walks the folder and deletes by
 * the same test. Ages are differences of whole day numbers between a file's local write date and
 * Today(), so the hour plays no part.
 */
#include "ftp/ListingCache.h"

#include "ftp/ListingParser.h"

#include <sys/stat.h>
#include <time.h>

#include <QStandardPaths>
#include <filesystem>
#include <fstream>

#include "ftp/ListingDate.h"
#include "ftp/RemoteText.h"
#include "platform/Text.h"

namespace kovra {

namespace {

// The local calendar day on which the file was last written, as a day number; false when it
// cannot be read.
bool LastWriteDay(const std::string& file, int& day) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return false;
  struct tm local;
  if (!localtime_r(&st.st_mtime, &local)) return false;
  day = optimizedEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return true;
}

// Takes the '\r' off too, so copies with CRLF line ends give the same values.
bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

// Orders like the calendar but cannot be subtracted to get an age: 20060301 - 20060228 is 73, not
// 1.
int BuildDateValue(QDate date) { return date.year() * 10000 + date.month() * 100 + date.day(); }

std::string ListingCache::DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString() +
         "/ftpcache/";
}

ListingCache::ListingCache(std::string folder, QDate today)
    : folder_(std::move(folder)), today_(today) {
  // GetCacheFilename appends the key directly, so the slash must be there. An empty folder stays
  // empty, as a lone "/" would mean the root.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
}

std::string ListingCache::GetCacheFilename(std::string_view server, std::string_view user,
                                           std::string_view path, int port,
                                           bool folderList) const {
  std::string key = std::string(server) + "[" + std::to_string(port) + "]-";
  const std::string lowerUser = ToLower(user);
  // Just the comparison ignores case; the key keeps the user as typed. All anonymous logins to one
  // server and port share their copies.
  if (lowerUser != "ftp" && lowerUser != "anonymous") key += "(" + std::string(user) + ")-";
  key += path;
  return folder_ + ReplaceInvalidChars(key, '~') + (folderList ? ".cached.ELP" : ".cachef.ELP");
}

bool ListingCache::Stale(const std::string& file, int days) const {
  if (days <= 0) return false;
  int written = 0;
  // A file whose date cannot be read counts as old: it is not loaded, and CleanCache tries to
  // delete it.
  if (!LastWriteDay(file, written)) return true;
  const QDate today = Today();
  return optimizedEncodeDate(today.year(), today.month(), today.day()) - written >= days;
}

bool ListingCache::LoadFromCache(const std::string& file, RemoteFileList& list,
                                 int days) const {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || Stale(file, days)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  list.Clear();
  std::string line;
  if (!ReadLine(in, line)) return false;
  const auto count = UnformatInteger(line);
  if (!count || *count < 0) return false;
  // A count larger than the file holds ends at the first missing line, and the entry being read
  // then is dropped.
  for (std::int64_t i = 0; i < *count; ++i) {
    RemoteFileInfo e;
    // The order of these fields is the file format.
    for (std::string* part : {&e.FileName, &e.Attrib, &e.DateTime, &e.Size, &e.SymbolLink,
                              &e.Owner, &e.Group, &e.Description})
      if (!ReadLine(in, *part)) return false;
    // A copy written by hand or by an older program may hold names that cannot be files.
    if (IsFileName(e.FileName)) list.Add(e);
  }
  return true;
}

int ListingCache::CleanCache(bool folders, bool files, int days) const {
  if ((!folders && !files) || days <= 0) return 0;
  int deleted = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    const bool kind = (folders && name.find(".cached") != std::string::npos) ||
                      (files && name.find(".cachef") != std::string::npos);
    if (!kind || !entry.is_regular_file(ec)) continue;
    const std::string path = entry.path().string();
    if (Stale(path, days) && std::filesystem::remove(path, ec)) ++deleted;
  }
  return deleted;
}

}  // namespace kovra
