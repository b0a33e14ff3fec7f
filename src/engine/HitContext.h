#pragma once
// The hit being processed, as the classification hands it to the visits, the channel
// statistics and the daily statistics.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/TextPool.h"
#include "engine/TimeOfDay.h"
#include "platform/Text.h"

namespace kovra {

struct LOGFIELDS;   // engine/LogReader.h: one parsed log line
struct IPHISTORY;   // engine/IpHistory.h

inline std::array<std::uint32_t, 16> FuncTextsNone() {
  std::array<std::uint32_t, 16> none;
  none.fill(TextPool::kNone);
  return none;
}

// The hit being processed. One instance lives for the whole run and every hit overwrites it.
struct LogrcdRow {
  LOGFIELDS* hit = nullptr;       // not owned
  int time = kNoTimeOfDay;        // the hit's time, read once from its text
  IPHISTORY* visitor = nullptr;   // not owned; error hits leave the previous hit's visitor
  std::string statusFlag;         // "0" marks an error status; "1" for a code not in table status
  std::string statusDesc;         // STATUSDESC, or "状态码尚未定义:" + the code
  // The status text the two above were found for, and the size of the status list then:
  // most hits repeat the status of the hit before. SIZE_MAX until the first lookup.
  std::string statusOf;
  std::size_t statusListSize = SIZE_MAX;
  bool statusAboveZero = false;  // statusOf reads as a number above 0
  std::string SERVICEID;
  std::string CENTERID;
  std::string columnId;           // channel id(s), comma-separated; "-" + site id for a non-page hit
  std::string pageFunc;           // FUNCTIONALITY, "首页", "不算浏览数网页" or "未定义网页"
  // A page view's URL and page function in the run's visitorTexts, kept once per hit for its
  // visit's path and its visitor's pages; TextPool::kNone for any other hit.
  std::uint32_t pageText = TextPool::kNone;
  std::uint32_t funcText = TextPool::kNone;
  // Numbers of page functions in visitorTexts, kept across hits in slots chosen by a few of
  // their bytes: a day has a handful of functions. Only taken while it names the same text.
  std::array<std::uint32_t, 16> funcTexts = FuncTextsNone();
  // HashNoCase of the page view's URL, worked out with pageText for the tallies that count
  // the page; valid while pageText is.
  std::size_t pageHash = 0;
};

// The hit's URL with its hash, for the tallies keyed by page.
HashedText PageKey(const LogrcdRow& row);

}  // namespace kovra
