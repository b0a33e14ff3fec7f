#pragma once
// The extension reports: one item of a main report (a channel, an error code, a page, a
// client address, a visit class, a referring site, an engine, a keyword, an access type or a
// provider) seen by its regions, its hours or its pages. Seventeen builders, each the query of a
// drill in the parent's catalog row (ExtensionQuery.h): twelve ranked lists charted as their
// first ten horizontal bars and five 24-hour profiles charted as 24 vertical bars. One routine
// reads the day tables with the item bound, never written into a statement, and touches no widget.
#include <string>
#include <vector>

#include "reports/ListSorting.h"
#include "reports/ReportTable.h"

namespace kovra {

class Database;

// One extension report wanted. period carries the parent report's period, site and folders,
// with period.index the parent ReportIndex (bbindex).
struct ExtensionRequest {
  ReportRequest period;
  std::string dimension;  // bbmc, trimmed: "地区", "时段" or "页面"
  std::string item;       // bbnr
};

// The builder the parent report and the dimension choose; "" when none.
std::string ExtBuilderName(int parentIndex, const std::string& dimension);

// The rows, jlzs and chart of the report (built false when no builder serves the request).
// A database failure leaves the rows read so far and says why in status; a visit-class text
// that is no class and a channel the site does not have give an empty list.
ReportTable BuildExtReport(Database& db, const ExtensionRequest& request);

// Column kinds for the header-click sort, as the parent's drill of that dimension gives them:
// row number, counts and percents are numbers; names, hour ranges, addresses and durations
// are text.
SortKind ExtColumnSortKind(int parentIndex, const std::string& dimension, int column);

// The number of list columns the page and the workbook export for the parent: that of its
// drills' extension reports (4 or 5); 5 for a report without any.
int ExtColumnCount(int parentIndex);

// The address "显示URL" and a double click open for a row: a web address of the row as it
// stands, a page path of the site under its root address ("http://domain/"); "" (nothing to
// open) for region names, hour ranges and every list that holds no address.
std::string ExtRowAddress(int parentIndex, const std::string& dimension, const ReportRow& row,
                          const std::string& siteRoot);
// Whether a double click in the parent's extension lists opens the row's address: some drill of
// the parent lists addresses.
bool ExtOpensRowAddress(int parentIndex);

// The site's root address ("http://domain/"); "" when the site has none or it cannot be read.
std::string SiteRootOf(Database& db, const std::string& centerId);

}  // namespace kovra
