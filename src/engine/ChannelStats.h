#pragma once
// Channel statistics: one ColumnRcd per channel, counted for the hit's channel and every
// ancestor up to the top, so a channel's figures include those of its sub-channels. The
// ancestor chains are fixed when the channels are loaded.
#include <memory>
#include <string_view>

#include "engine/RunContext.h"

namespace kovra {

class Database;

inline constexpr const char* kUnknownColumnName = "未知";
inline constexpr const char* kWholeSiteColumnName = "整个网站分析";
inline constexpr const char* kHomeColumnName = "首页";

// Calls f(item) for each comma-separated item of the list, trimmed; empty items are skipped.
template <class F>
void ForEachColumnItem(std::string_view list, F&& f) {
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = TrimView(list.substr(0, comma));
    if (!item.empty()) f(item);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}
// The comma list holds the item as a whole item.
bool HasColumnItem(std::string_view list, std::string_view item);
// A channel id of the site's tree is a non-negative integer.
bool IsChannelNumber(std::string_view id);

// Reads the site's channels (parents before children) and makes their empty records.
// Database errors propagate.
void LoadColumns(RunContext& ctx, Database& db);
// Adds one channel row as LoadColumns does: the whole-site row becomes "-" + its id named
// "未知" at depth 0; the channel named "首页" gives homeColumnId; the parent is linked from the
// channels added before.
void AddColumn(RunContext& ctx, std::unique_ptr<WebColumn> column);
// Fixes every record's ancestor chain from the channel tree; run after the last AddColumn.
void LinkColumnAncestors(RunContext& ctx);
// The channel of a non-negative integer id, or null.
const WebColumn* FindColumn(const RunContext& ctx, std::string_view id);

// A non-error hit: its page view and hour, region and page tallies for each channel id of
// the hit and their ancestors.
void CountColumnHit(RunContext& ctx, LogrcdRow& hit);
void CountColumnTime(RunContext& ctx, ColumnRcd& rcd, const LogrcdRow& hit);
void CountColumnRegion(RunContext& ctx, ColumnRcd& rcd, const LogrcdRow& hit);
void CountColumnPage(RunContext& ctx, ColumnRcd& rcd, const LogrcdRow& hit);
// Seconds between the previous page view and the new one, for the previous page's channels.
void CountColumnSeconds(RunContext& ctx, IPHISTORY& visitor);
void CountColumnTimeVisit(RunContext& ctx, ColumnRcd& rcd, int firstHour, int lastHour);
void CountColumnRegionVisit(RunContext& ctx, ColumnRcd& rcd, const std::string& region, const std::string& province,
                            const std::string& country);

// Counters to zero and tallies emptied; name, depth and id stay.
void ResetColumnRcd(ColumnRcd& rcd);
// Resets every record for the next day (records of unknown ids stay).
void ResetColumnTally(RunContext& ctx);

}  // namespace kovra
