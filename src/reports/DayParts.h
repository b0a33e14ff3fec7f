#pragma once
// A period's day rows read on several connections at once. A month of the big day tables
// holds hundreds of thousands of rows, and one connection steps through them on one thread;
// so the days are cut into consecutive parts, each part is read on a connection of its own
// (WAL lets readers run side by side), and the caller merges what the parts read in the parts'
// order: what an earlier part met first stays first, as with one reader. A day is never cut.
#include <cstddef>
#include <functional>
#include <vector>

#include "reports/ReportPeriod.h"

namespace kovra {

class Database;

// Page views (of daytotal) that make a part worth a connection of its own.
inline constexpr double kViewsPerDayPart = 200000;

// The days of the site from start to end cut into at most maxParts consecutive ranges of whole
// days, in order, the first starting at days.start and the last ending at days.end. The cuts
// give the parts about the same share of the site's page views, so a busy month inside a quiet
// year is cut as finely as the month alone; a part gets at least viewsPerPart of them. One
// part (the days as given) when the period is one day, the views are too few or cannot be
// read, or the parts could not be read side by side (see ReadDayParts).
std::vector<DayRange> SplitDays(Database& db, long long site, const DayRange& days, std::size_t maxParts,
                                double viewsPerPart = kViewsPerDayPart);

// How many parts a period is cut into at most: the readers that run side by side.
std::size_t DayPartReaders();

// Calls read(connection, the part's days, the part's position) for every part: the first part
// on db on this thread, the others at the same time on read connections of their own. Every
// part is read on db, one after another, when db is inside a transaction (other connections
// would not see its changes) or has no file; a part whose connection cannot be opened is read
// on db after the others. Returns when every part is read. read must not throw; it writes
// only to what belongs to its part.
void ReadDayParts(Database& db, const std::vector<DayRange>& parts,
                  const std::function<void(Database&, const DayRange&, std::size_t)>& read);

}  // namespace kovra
