#pragma once
// The hour family (时段分析): per hour of the day the page views, the bytes, the visits present
// and begun in the hour and the visit time that falls into it; table daytime.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct TIMEDAYREPORT : DayTraffic {
  int PERIOD = 0;
};

// Splits the whole seconds between two times of day (milliseconds since midnight) over the
// hours from the earlier to the later: credit(hour, seconds) for each hour's part, and the
// parts add up to the whole seconds between the two (milliseconds dropped). Hours that get 0
// seconds are not named.
template <typename Credit>
void SplitVisitMilliseconds(int startMs, int endMs, Credit&& credit) {
  constexpr long long kHourMs = 3600LL * 1000;
  const long long a = std::min(startMs, endMs);
  const long long b = std::max(startMs, endMs);
  // Each hour gets the whole seconds up to its end minus those up to its start, both counted
  // from the visit's start, so the parts add up to the whole seconds of the visit.
  for (long long h = a / kHourMs; h <= b / kHourMs; ++h) {
    const long long from = std::max(a, h * kHourMs);
    const long long to = std::min(b, (h + 1) * kHourMs);
    const long long part = (to - a) / 1000 - (from - a) / 1000;
    if (part > 0) credit(static_cast<int>(h), part);
  }
}

class HourFamily final : public DayFamily {
 public:
  static constexpr const char* kCountFailureText = "时段分析报表发生错误...";

  using DayFamily::DayFamily;

  void PageView(LogrcdRow& hit) override;
  void OtherHit(LogrcdRow& hit) override;
  void VisitEnd(const FinishedVisit& visit) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  void CountTimePageView(const LogrcdRow& hit);
  void CountTimeHit(const LogrcdRow& hit);
  // A visit counts once in every hour from firstHour to lastHour that has a record, and as
  // begun in firstHour; no record is made.
  void CountTimeVisitHours(int firstHour, int lastHour);
  // The visit's seconds, split over the hours from visitStart to visitEnd; each hour that
  // has a record gets its part, an hour without one gets nothing.
  // Times in milliseconds since midnight.
  void SplitTimeVisitSeconds(int visitStartMs, int visitEndMs);

  void LoadTimeDay();
  void WriteTimeDay();
  void FreeTimeTally() { timeTally.Clear(); }

  // Key: the hour in decimal without a leading zero.
  DayTally<TIMEDAYREPORT> timeTally;

 private:
  // A visit hour whose record this share did not hold when the visit ended: counted when
  // the shares are put together, if another share's record was added before then.
  struct PendingHour {
    std::uint64_t stamp = 0;
    int hour = 0;
    int visits = 0;         // the visit present in the hour (1), or only its seconds (0)
    bool first = false;     // the visit began in the hour
    long long seconds = 0;  // the visit's part of the hour
  };
  std::vector<PendingHour> pendingHours_;
  // The day's hour records: every hit and visit looks one up.
  NumberedRecords<TIMEDAYREPORT, 24> byHour_;

 private:
  void CountHit(const LogrcdRow& hit, bool pageView);
  // The record of the hour, or nullptr.
  TIMEDAYREPORT* FindHour(int hour);
};

DayFamilyRow HourFamilyRow();

}  // namespace kovra
