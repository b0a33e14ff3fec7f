/*
 * Builds one report table for a request: the catalog gives the columns and the builder, and the
 * request's period decides how many threads share the work. BuildReport turns away categories and
 * refused requests first, so a table with built still false means nothing was run.
 */
#include "reports/BuildReport.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "platform/Database.h"
#include "reports/ParallelSteps.h"
#include "reports/ReportCatalog.h"

namespace kovra {

std::vector<std::string> ReportTable::ShownColumns() const {
  std::vector<std::string> shown = columns;
  // Only the returned copy changes; a position outside the columns is skipped.
  for (const auto& [position, caption] : captionOverrides)
    if (position >= 0 && position < static_cast<int>(shown.size())) shown[static_cast<std::size_t>(position)] = caption;
  return shown;
}

std::string ReportRefusal(const ReportRequest& request) {
  if (request.IsDay() && IsTrendReport(request.index)) return kTrendDayRefusal;
  return "";
}

std::size_t BuildThreads(Database& db, const ReportRequest& request) {
  if (request.IsDay()) return 1;
  double views = 0;
  try {
    Statement st = db.Prepare("select sum(pageview) from daytotal where centerid=? and riqi>=? and riqi<=?");
    st.BindAll(request.CenterIdValue(), request.start, request.end);
    if (st.Step()) views = st.Real(0);
  } catch (const DbError&) {
    return 1;
  }
  if (views < kViewsForThreads) return 1;
  // hardware_concurrency may return 0; the floor of 1 keeps clamp's upper bound from falling below
  // its lower one.
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  // 2,100,000 views give 3 threads; 5,700,000 give 8, or 4 on a machine with four processors.
  return std::clamp<std::size_t>(static_cast<std::size_t>(views / kViewsPerThread), 1, std::min<std::size_t>(kMostBuildThreads, processors));
}

ReportTable BuildReport(Database& db, const ReportRequest& request) {
  const ReportNode* node = ReportNodeAt(request.index);
  if (!node || node->category || !ReportRefusal(request).empty()) return {};
  ReportTable table;
  if (node->builder) {
    const BuildThreadsScope threads(StepThreadsPerBuild() ? BuildThreads(db, request) : 0);
    try {
      table = node->builder(db, request);
    } catch (const std::exception&) {
      // Builders catch their own statement failures; anything else still shows an empty report.
      table = ReportTable{};
    }
  }
  // Filled after the builder ran, so a missing or failed builder still yields the catalog's
  // headings.
  table.columns.clear();
  for (const ReportColumn& c : node->columns) table.columns.push_back(c.caption);
  if (table.jlzs.empty()) table.jlzs = std::to_string(table.rows.size());
  table.built = true;
  return table;
}

}  // namespace kovra
