#pragma once
// The query of a ranked-list report, held by the report's catalog row: what it reads, how it
// sums and orders the rows, how each selected column becomes a cell, and its chart. The one
// ranked builder (RankedListReports.cpp) walks it; a new ranked report is one catalog row.
#include <vector>

#include "reports/VisitClasses.h"

namespace kovra {

// How a selected column becomes a cell. Percent takes the query's value column.
enum class RankedCellKind { Text, Count, Seconds, Megabytes, Percent, ClassText };
struct RankedCell {
  RankedCellKind kind;
  int column = 0;
};

// What labels a chart bar: the first column's text, a page cut before its query, the running
// number, or the row's class text.
enum class BarLabel { Column, PageBeforeQuery, RunningNumber, ClassText };

struct RankedQuery {
  // select <keys>,<sums> from <from> where centerid=? and riqi..., summed by the keys and put in
  // the order of <orderBy> ("2 desc,1": SQL's column numbers; ties by the key texts, the same
  // order on every machine). Cells number the columns from 0 in the order keys, then sums.
  const char* keys = "";
  const char* sums = "";
  const char* from = "";
  const char* orderBy = "";
  // "select <total> where centerid=? and riqi..."; nullptr for a list without a percent.
  const char* total = nullptr;
  std::vector<RankedCell> cells{};
  int valueColumn = 0;  // percent and bar value
  BarLabel label = BarLabel::Column;
  bool barInMegabytes = false;
  VisitClassTable classes = VisitClassTable::Counts;
  const char* stem = "";        // the chart picture's file name
  const char* chartTitle = "";
};

}  // namespace kovra
