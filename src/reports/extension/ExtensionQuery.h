#pragma once
// The query of an extension report, held by the drill of its parent's catalog row: one item of
// the parent (a channel, an error code, a page...) by its regions, hours or pages. The one
// extension builder (ExtensionReports.cpp) walks it; a new drill-down is one drill in the catalog.
#include <vector>

namespace kovra {

// How the item becomes the value bound to the filter column.
enum class ExtKeyKind { Text, VisitCount, VisitLength, Channel };
// How a selected column becomes a cell; Percent takes the value column against the total,
// PageFunction the page address when the stored function is "-".
enum class ExtCellKind { Text, Count, Seconds, Percent, PageFunction, HourRange };
struct ExtCell {
  ExtCellKind kind;
  int column = 0;
};
// Ranked rows charted as the first ten horizontal bars, or hours charted as 24 vertical bars.
enum class ExtShape { TopTen, Hours };

struct ExtensionQuery {
  const char* name = "";  // the builder's name, as show_report and the tests know it
  // select <columns> from <from> where centerid=? and riqi>=? and riqi<=? and <filter>=?
  //   group by <groupBy> order by <orderBy>; columns are numbered from 0. Rows with equal
  //   counts list by their key texts, the same order on every machine.
  const char* columns = "";
  const char* from = "";
  const char* filter = "";
  const char* groupBy = "";
  const char* orderBy = "";
  const char* total = nullptr;  // "select <total> where centerid=? and riqi..."; nullptr: no percent
  ExtKeyKind key = ExtKeyKind::Text;
  std::vector<ExtCell> cells{};
  int valueColumn = 1;  // percent and chart value
  bool labelBeforeQuery = false;
  ExtShape shape = ExtShape::TopTen;
  const char* stem = "";
  const char* chartTitle = "";
};

}  // namespace kovra
