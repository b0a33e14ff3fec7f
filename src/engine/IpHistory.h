#pragma once
#include <cstdint>
#include <string>

#include "engine/TimeOfDay.h"
#include "engine/VisitPath.h"
#include "engine/VisitorPages.h"

namespace kovra {

// A record of one of the day's tallies that a visitor found once, with the generation the
// tally had then: a tally's records stay put until it is cleared, and a clear gives it a new
// generation, so a memo of any other generation (another day, another share's tally, a
// tally emptied into the merged day) is looked up again.
struct TallyMemo {
  std::uint64_t generation = 0;  // no tally has generation 0
  void* record = nullptr;
  int number = 0;  // a number in the key beside the visitor's own texts, kept by the caller
};

// One visitor (client address) of the analysed day with its open visit. Times are read once
// from the hits' texts: milliseconds since midnight (see kNoTimeOfDay).
struct IPHISTORY {
  VisitPath pathList;              // steps of the open visit in visiting order
  int pageState = -1;              // -1 until the open visit's first page view, then 0
  int firstHour = 0;
  int lastHour = 0;
  std::string country;
  std::string province;
  std::string region;      // city for "中国", else the country; the address when unknown
  std::string ip;
  std::string lastPage;
  std::string lastPageFunc;
  int lastPageTime = kNoTimeOfDay;
  std::string lastColumnId;
  std::string columnIds;   // channel ids met by the open visit, comma-separated, each once
  int visitStart = kNoTimeOfDay;   // first hit, moved to the first page view
  int visitEnd = kNoTimeOfDay;     // latest page view (first hit while there is none)
  int lastHitTime = kNoTimeOfDay;  // latest hit that was no error hit
  int visits = 0;          // visits so far that day, the open one included
  int visitPages = 0;      // page views of the open visit
  int pages = 0;           // page views of the earlier visits
  double seconds = 0;      // summed length of the earlier visits
  std::string isp;
  std::string accessType;
  bool located = false;    // country, province and region were read from the IP table
  std::uint8_t homeEntry = 0;
  int pathSteps = 0;
  std::string userAgent;   // of the open visit's first hit
  VisitorPages pageList;   // every page of the day by URL
  TallyMemo regionRecord;  // the region family's record of `region`
  // The hour records of `isp` and of `accessType` in their families' hour tallies.
  TallyMemo ispHours;
  TallyMemo accessTypeHours;
  // The region records of its visits' class by length and of its class by visits.
  TallyMemo lengthClassRegion;
  TallyMemo countClassRegion;
  // The numbers of `region`, `province` and `country` in the page family's texts; each taken
  // only while it names that text.
  std::uint32_t pageRegionText = UINT32_MAX;
  std::uint32_t pageProvinceText = UINT32_MAX;
  std::uint32_t pageCountryText = UINT32_MAX;
};

}  // namespace kovra
