#pragma once
// The days a site has data for, as the date lists and the site checks of the windows see
// them: rows of daytotal with page views. Every function throws DbError on failure; the
// callers decide what a failure means.
#include <string>
#include <vector>

namespace kovra {

class Database;

// Distinct trimmed years, months of a year, days of a month with page views, ascending.
std::vector<std::string> AnalysedYears(Database& db, const std::string& centerId);
std::vector<std::string> AnalysedMonths(Database& db, const std::string& centerId, const std::string& year);
std::vector<std::string> AnalysedDays(Database& db, const std::string& centerId, const std::string& year,
                                      const std::string& month);

// True when the site has any day with page views.
bool HasAnalysedDays(Database& db, const std::string& centerId);
// True when the site has a day with page views in [start, end] (texts compared as texts).
bool HasAnalysedDaysIn(Database& db, const std::string& centerId, const std::string& start, const std::string& end);
// The latest day with page views; "" when there is none.
std::string LatestAnalysedDay(Database& db, const std::string& centerId);

// The name of the site with the id; "" when there is no such site.
std::string SiteNameOf(Database& db, const std::string& centerId);

}  // namespace kovra
