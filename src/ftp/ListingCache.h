#pragma once
// Copies of remote folder listings on disk: one file per server, port, user, folder and kind
// (the folder's folders or its files), read instead of listing the folder again while it is
// fresh, and cleaned when old. This program writes no copies itself (SaveToCache is empty);
// it reads and cleans those present. The folder is the user's own cache folder, never a
// system one.
//
// A copy is text, one value a line: the number of entries, then eight lines per entry: name,
// attributes, date text, size, link, owner, group, description.
#include <QDate>
#include <string>
#include <string_view>

#include "ftp/RemoteFileList.h"

namespace kovra {

// year * 10000 + month * 100 + day.
int BuildDateValue(QDate date);

class ListingCache {
 public:
  // The per-user cache location of the program followed by "ftpcache/".
  static std::string DefaultFolder();

  // Copies in folder (made when missing); their age is counted against today, or when no
  // date is given against the local date at each call.
  explicit ListingCache(std::string folder = DefaultFolder(), QDate today = QDate());

  const std::string& CacheFolder() const { return folder_; }
  int CacheToday() const { return BuildDateValue(Today()); }

  // The folder followed by the key server "[" port "]-" ["(" user ")-"] path made into one
  // file name (ReplaceInvalidChars with "~"), then ".cached.ELP" for the folder list or
  // ".cachef.ELP" for the file list. The user part is left out for "ftp" and "anonymous".
  std::string GetCacheFilename(std::string_view server, std::string_view user,
                               std::string_view path, int port, bool folderList) const;

  // Replaces the list with the copy in file and returns true, unless the file is missing,
  // or days > 0 and it was last written days or more calendar days before today (then the
  // list is left as it was). A copy that breaks off gives false with the entries read so far;
  // entries whose names hold control characters are left out.
  bool LoadFromCache(const std::string& file, RemoteFileList& list, int days) const;

  // Writes nothing: the client calls it after each listing, and no copy is ever made.
  void SaveToCache(const std::string& file, const RemoteFileList& list) const {}

  // Deletes the folder-list copies (folders set) and the file-list copies (files set) that
  // are days or more calendar days old; days <= 0 deletes nothing. Returns how many went.
  int CleanCache(bool folders, bool files, int days) const;

 private:
  QDate Today() const { return today_.isValid() ? today_ : QDate::currentDate(); }
  bool Stale(const std::string& file, int days) const;

  std::string folder_;
  QDate today_;
};

}  // namespace kovra
