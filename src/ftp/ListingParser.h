#pragma once
// One line of a directory listing (a LIST reply line without its CR LF) to the fields of one
// remote file. Which columns hold what depends on the kind of server; EPLF lines ("+...")
// are read whatever the kind. The parser never throws: a line that is no entry gives false.
//
// A line is no entry either when its name is empty or longer than kMaxNameBytes. An entry
// whose name cannot be a file in a local folder (see IsFileName) is left out and counted.
#include <QDate>
#include <string>
#include <string_view>

#include "ftp/FtpServerType.h"

namespace kovra {

struct ListingEntry {
  std::string name;        // as the server sent it (bytes), without the link part
  std::string size;        // the size column as listed; "0" for DOS folders and EPLF without s
  std::string date;        // the library's date text (ListingDate.h)
  std::string link;        // "-> target" of a symbolic link; the identifier of an EPLF line
  std::string attributes;  // the permission column of a Unix line
  std::string owner;
  std::string group;
  bool isFolder = false;
};

inline constexpr std::size_t kMaxNameBytes = 999;

// One parser per client: a VMS name too long for its line waits here for the next line.
class ListingParser {
 public:
  // Dates without a year are placed relative to today: the given date, read once (the local
  // date is a read of the time zone, too dear for every line of a long listing).
  explicit ListingParser(QDate today = QDate::currentDate()) : today_(today) {}

  // Fills entry (every field, from empty) from the line; true when it describes a file or
  // folder. The folders "." and ".." are entries too; the caller drops them. Any other entry
  // whose name is no file name gives false and counts in LeftOut.
  bool ParseListingLine(FtpServerType type, std::string_view line, ListingEntry& entry);

  // Forgets a VMS name still waiting for its line and the count; for a new listing, whose
  // lines are read as of today (its first day, should it run past midnight).
  void Reset(QDate today) {
    PendingVmsLine.clear();
    leftOut_ = 0;
    today_ = today;
  }
  // Entries left out since the last Reset because their names cannot be files.
  int LeftOut() const { return leftOut_; }

 private:
  bool ParseVms(std::string_view line, ListingEntry& entry);
  QDate Today() const { return today_; }

  std::string PendingVmsLine;
  QDate today_;
  int leftOut_ = 0;
};

// Whether a remote name can be a file in a local folder: not empty, not "." or "..", no "/",
// "\\" or control character in it (such a name, sent back in a command or joined to a local
// folder, would reach somewhere else).
bool IsFileName(std::string_view name);

// An EPLF line: "+" facts separated by ",", a tab, the name. Facts: "/" folder, "r" file,
// "s" size, "m" modification time (Unix seconds), "i" identifier (to entry.link). True when
// the name is not empty.
bool ParseEPLFLine(std::string_view line, ListingEntry& entry);

// Field n (from 0) of a line whose fields are separated by runs of blanks (only blanks: a tab
// is an ordinary character); empty past the last field.
std::string_view ExtractField(std::string_view line, int n);

// For a link text "-> target": true when the target is a folder. A target with a file
// extension (".../access.log", "libc.so.6") or naming a known file ("readme", "copying") is
// a file; anything else, and a target ending in "/", a folder.
bool CheckSymLink(std::string_view linkText);

}  // namespace kovra
