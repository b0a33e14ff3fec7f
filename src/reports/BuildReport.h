#pragma once
// The dispatcher: the builder that the catalog names for the request's report, run on a
// database. The report window, show_report and the exports all build through it.
#include <cstddef>
#include <string>

#include "reports/ReportTable.h"

namespace kovra {

class Database;

// The refusal of a report that cannot be built for the period, as the window shows it
// under "错误": a trend report as a day report. "" when the request is fit.
std::string ReportRefusal(const ReportRequest& request);
inline constexpr const char* kTrendDayRefusal = "趋势分析没有日报表！...";

// The threads a build of the request shares its steps with when no program has set a number:
// one for a day or a period of fewer page views (of daytotal) than kViewsForThreads, else one
// per kViewsPerThread of them, at most kMostBuildThreads and at most the machine's processors. A
// year of a busy site read on one thread keeps the user waiting over a second for its largest
// lists; on eight a year of 5.7 million page views lists its 770,000 addresses in a quarter of one.
inline constexpr double kViewsForThreads = 2000000;
inline constexpr double kViewsPerThread = 700000;
inline constexpr std::size_t kMostBuildThreads = 8;
std::size_t BuildThreads(Database& db, const ReportRequest& request);

// The table of the request: the report's columns from the catalog, then the builder's rows,
// count, chart and notices. A category, an index outside the tree or a refused request
// builds nothing (built false). A report without a builder yet gives no rows and jlzs "0".
// A builder's failure leaves what it had read; it never reaches the caller.
ReportTable BuildReport(Database& db, const ReportRequest& request);

}  // namespace kovra
