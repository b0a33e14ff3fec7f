#pragma once
// What the report window's row buttons, double-click and menus do with the selected row, as
// decisions: the extension report to open (with its subject, title and columns), the path
// view, an address for the browser, the page-definition dialog, or a refusal to show. The
// window only carries them out.
#include <string>
#include <vector>

#include "platform/Services.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportTable.h"

namespace kovra {

// The inputs of the extension report window for one item of a main report.
struct DrillDown {
  int parentIndex = -1;    // bbindex
  std::string dimension;   // bbmc: "地区", "时段" or "页面"
  std::string item;        // bbnr
  std::string subject;     // nr: the subject prefix and the item
  std::string title;       // its Panel3
  std::vector<ReportColumn> columns;
  bool urlButton = false;  // its BitBtn5 "显示URL"
  std::string listHint;
};

enum class RowActionKind { Nothing, Refuse, Extension, PathView, OpenUrl, DefinePage };

struct RowAction {
  RowActionKind kind = RowActionKind::Nothing;
  std::string message, caption;  // Refuse
  BoxIcon icon = BoxIcon::Question;
  DrillDown drill;               // Extension
  std::string url;               // OpenUrl, DefinePage, PathView (the address path)
  std::string description;       // PathView (the description path)
};

// The drill buttons: region (BitBtn4), hour (BitBtn5), page (BitBtn6), each the report's
// drill of that dimension in the catalog; nothing for a report without it. row is null when
// nothing is selected.
RowAction RegionButton(int index, const ReportRow* row);
RowAction HourButton(int index, const ReportRow* row);
RowAction PageButton(int index, const ReportRow* row);
// The open buttons BitBtn7, BitBtn8, BitBtn9 (number 7, 8 or 9). Only http and https
// addresses are opened; any other text opens nothing.
RowAction OpenButton(int number, int index, const ReportRow* row);
// "网页定义" (BitBtn11) for the site: the demonstration site and pages already defined,
// error pages or pages that are no page views are refused.
RowAction DefinePageButton(int index, const ReportRow* row, const std::string& centerId);

// The menu a row's right click offers: 1 (raw-record actions), 2 (drill-down and row
// actions) or 0 for none.
int RowMenuOf(int index, bool rowSelected);

// The explanation of a summary row, with its blue heading as ReportCatalog's
// SplitIntroduction cuts it; the hint when the row is none of the 25.
std::string SummaryExplanation(int row);
inline constexpr const char* kExplanationHint = "    单击选择具体统计项目查看统计项说明";

}  // namespace kovra
