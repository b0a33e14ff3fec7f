#include "reports/BuildReport.h"

#include <exception>

#include "reports/ReportCatalog.h"

namespace kovra {

std::vector<std::string> ReportTable::ShownColumns() const {
  std::vector<std::string> shown = columns;
  for (const auto& [position, caption] : captionOverrides)
    if (position >= 0 && position < static_cast<int>(shown.size())) shown[static_cast<std::size_t>(position)] = caption;
  return shown;
}

std::string ReportRefusal(const ReportRequest& request) {
  if (request.IsDay() && IsTrendReport(request.index)) return kTrendDayRefusal;
  return "";
}

ReportTable BuildReport(Database& db, const ReportRequest& request) {
  const ReportNode* node = ReportNodeAt(request.index);
  if (!node || node->category || !ReportRefusal(request).empty()) return {};
  ReportTable table;
  if (node->builder) {
    try {
      table = node->builder(db, request);
    } catch (const std::exception&) {
      // Builders catch their own statement failures; anything else still shows an empty report.
      table = ReportTable{};
    }
  }
  table.columns.clear();
  for (const ReportColumn& c : node->columns) table.columns.push_back(c.caption);
  if (table.jlzs.empty()) table.jlzs = std::to_string(table.rows.size());
  table.built = true;
  return table;
}

}  // namespace kovra
