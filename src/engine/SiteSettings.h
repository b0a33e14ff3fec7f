#pragma once
// What the analysis of one site needs from the database besides the site row: page rules,
// HTTP status descriptions, search-engine rules and the page-view extensions.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/PageRuleMatcher.h"
#include "engine/SiteRecords.h"
#include "platform/KeyedList.h"

namespace kovra {

class Database;

// One page rule.
struct WebDir {
  std::string PAGE;  // pattern without its '*' marks, lower case
  std::string COLUMNID;
  std::string FUNCTIONALITY;
  std::string matchKind = "1";  // "0" equal, "1" starts with, "2" ends with, "3" contains
  std::string SERVICEID;
  std::string PAGEID;
};

struct STATUS {
  std::string code;
  std::string STATUSDESC;
  std::string flag;  // "0" marks a status counted as an error
  std::string cs;
};

struct USearchEngine {
  std::string LOGNAME;
  std::string contactor;
  std::string PWD;
};

// Fills a STATUS from the current row of table status (each text trimmed).
void ReadStatusRow(STATUS& status, const Statement& row);

class LogCFG {
 public:
  LogCFG();
  // A copy indexes its own page rules (the index points into the rules it belongs to).
  LogCFG(const LogCFG& other);
  LogCFG& operator=(const LogCFG& other);
  LogCFG(LogCFG&&) = default;
  LogCFG& operator=(LogCFG&&) = default;

  // Loads everything for one site. Database errors propagate (DbError).
  void LoadConfig(Database& db, WebService& service);

  // The first rule (in descending COLUMNID order) that matches the URL; without one the
  // default rule ("-" + CENTERID, no function). Returns whether a rule matched.
  bool MatchPage(std::string_view url, std::string& matchedColumnId, std::string& matchedPageFunc) const;
  // The engine and the raw (percent-encoded) keyword of a search referrer. When an engine's
  // address occurs but no keyword, searchEngineName keeps that engine's name and false is returned.
  bool MatchSearchEngine(std::string_view referrer, std::string& searchEngineName,
                         std::string& searchKeyword) const;
  const STATUS* FindStatus(std::string_view code) const { return statusList.Find(code); }
  bool IsPageViewExt(std::string_view ext) const;

  WebService* service = nullptr;  // not owned
  std::vector<WebDir> pageRules;  // descending COLUMNID order
  KeyedList<STATUS> statusList;
  std::vector<USearchEngine> searchEngines;  // sorted by contactor, case-insensitively
  KeyedList<bool> pageViewExts;
  WebDir defaultRule;

 private:
  // Every hit asks for its extension: those of up to eight bytes are kept folded to lower
  // case in one word each, in slots found by that word.
  struct ShortExt {
    std::uint64_t folded = 0;
    std::size_t size = SIZE_MAX;  // SIZE_MAX: an empty slot
  };
  void IndexPageViewExts();

  PageRuleMatcher matcher_;  // indexes pageRules; rebuilt whenever they are loaded
  std::vector<ShortExt> shortExts_;  // a power of two in size, at most a quarter used
  int shortExtShift_ = 64;
  std::size_t indexedExts_ = SIZE_MAX;  // pageViewExts.Size() when shortExts_ was made
};

}  // namespace kovra
