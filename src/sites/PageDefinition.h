#pragma once
// The save of a page definition, as the page dialogs make it: the page they work on, kept by
// ids (a tree rebuild may free the nodes while a dialog is open), the URL check, and the
// insert or update with its refusals. Names and URLs compare without regard to ASCII case.
#include <string>

#include "engine/SiteRecords.h"

namespace kovra {

class Database;

struct PageDefTarget {
  int mode = 1;  // 1 adds, 0 edits
  std::string columnId;
  std::string centerId;
  std::string columnName;
  std::string siteUrl;
  // Edit mode: the page as it was loaded.
  std::string oldPage;
  std::string oldColumnId;
  std::string oldFunctionality;
  // The main window's tree and list follow the save (the report windows' dialog leaves them
  // to the next rebuild).
  bool updatesTree = true;
};

// Why a trimmed page URL cannot be stored (empty, "'" or ","); nullptr when it can.
const char* PageUrlRefusal(const std::string& url);

// The row a save writes: added under the target's channel, edited in the page's own.
WebPage PageOfTarget(const PageDefTarget& target, const std::string& url, const std::string& functionality);

enum class PageSave {
  kNoChannel,  // the channel no longer exists: nothing stored
  kExists,     // the URL is another stored page of the site: nothing stored
  kAdded,
  kUpdated,
  kGone,  // the edited page is no longer stored: nothing changed
};
// Inserts or updates the page (from PageOfTarget). Throws DbError.
PageSave SavePage(Database& db, const PageDefTarget& target, const WebPage& page);

}  // namespace kovra
