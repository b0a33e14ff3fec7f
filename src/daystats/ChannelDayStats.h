#pragma once
// Channel day reports (频道分析): the run's channel records (RunContext::columnTally, counted by
// the engine) written at the end of each day into daycolumntotal, one row per channel, and
// daycolumnregion, daycolumntime and daycolumnpage, per channel and region, hour or page
// (bytes 21, 22 and 23). The whole-site channel ("-" + an id) has a total row only.
//
// A stored COLUMNID is matched to its channel as a number, so the whole-site channel of
// site 0, "-0", stored as 0, still finds its row. Rows of channels that have no record are
// neither merged nor deleted. The run resets the records after the day; nothing to free here.
#include <string>

#include "daystats/DayFamily.h"

namespace kovra {

class ChannelFamily final : public DayFamily {
 public:
  using DayFamily::DayFamily;

  // Adds the stored daycolumntotal rows to the matching channel records.
  void LoadColumnTotalDay();
  // Add the stored detail rows to the lists of the matching channels (not the whole-site one).
  void LoadColumnRegionDay();
  void LoadColumnTimeDay();
  void LoadColumnPageDay();
  // Per channel in list order: its switched-on detail tables, then its total row.
  void GenerateColumnDayReports();

  void WriteColumnRegionDay(DaySql& sql, ColumnRcd& rcd);
  void WriteColumnTimeDay(DaySql& sql, ColumnRcd& rcd);
  void WriteColumnPageDay(DaySql& sql, ColumnRcd& rcd);
  void WriteColumnTotalDay(DaySql& sql, ColumnRcd& rcd);
};

// The whole-site channel and the site's other pseudo channels carry ids that begin with "-".
bool IsWholeSiteColumn(const ColumnRcd& rcd);

DayFamilyRow ChannelFamilyRow();

}  // namespace kovra
