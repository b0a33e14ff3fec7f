/*
 * Converts stored columns into the values the loaders merge and keeps the traffic counters of a
 * record. CountHit and Add accumulate, while ReadStored overwrites all six counters, so it belongs
 * on a fresh DayTraffic that is then added to another.
 */
#include "daystats/DayFamily.h"

#include <algorithm>

#include "engine/LogReader.h"
#include "platform/Text.h"

namespace kovra {

std::string StoredText(const Statement& row, const char* column) { return Trim(row.TextView(column)); }

std::uint64_t StoredBytes(const Statement& row, const char* column) {
  const long long v = row.Int(column);
  // Cast directly, a stored -1 would wrap to 18446744073709551615.
  return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

int StoredCount(const Statement& row, const char* column) { return static_cast<int>(row.Int(column)); }

void DayTraffic::CountHit(const LOGFIELDS& hit, bool pageView) {
  if (pageView) ++PAGEVIEW;
  // Clamped before the cast for the same reason: a negative size adds nothing.
  FSBYTES += static_cast<std::uint64_t>(std::max<std::int64_t>(hit.bytesSent, 0));
  JSBYTES += static_cast<std::uint64_t>(std::max<std::int64_t>(hit.bytesReceived, 0));
}

void DayTraffic::ReadStored(const Statement& row) {
  VISITOR = StoredCount(row, "VISITOR");
  PAGEVIEW = StoredCount(row, "PAGEVIEW");
  SESSION1 = StoredCount(row, "SESSION1");
  VISITORTIME = row.Real("VISITORTIME");
  FSBYTES = StoredBytes(row, "FSBYTES");
  JSBYTES = StoredBytes(row, "JSBYTES");
}

void DayTraffic::Add(const DayTraffic& o) {
  PAGEVIEW += o.PAGEVIEW;
  VISITOR += o.VISITOR;
  SESSION1 += o.SESSION1;
  VISITORTIME += o.VISITORTIME;
  FSBYTES += o.FSBYTES;
  JSBYTES += o.JSBYTES;
}

}  // namespace kovra
