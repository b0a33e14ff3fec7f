#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kovra {

class RunContext;
struct LogrcdRow;   // engine/HitContext.h
struct IPHISTORY;   // engine/IpHistory.h

// Rows that a share of the day took out for the writer (see DayStatsSink::TakeGatheredRows);
// what they hold is the statistics' own business.
class GatheredRows {
 public:
  virtual ~GatheredRows() = default;
};

// Every call the engine makes into the daily statistics. Each operation catches and reports
// its own failures; the engine still calls each one inside a handler of its own.
class DayStatsSink {
 public:
  virtual ~DayStatsSink() = default;

  // Start of each analysed day: fresh tallies, dayTotal zeroed.
  virtual void CreateDayTallies() = 0;
  // A page-view hit / a hit that is neither an error nor a page view.
  virtual void DispatchPageView(LogrcdRow& hit) = 0;
  virtual void DispatchOtherHit(LogrcdRow& hit) = 0;
  // A visit has ended (a new visit of the visitor begins, or the day ends). Calls back
  // RunContext::CountColumnVisit for each channel id of the visit.
  virtual void DispatchVisitEnd(IPHISTORY& visitor) = 0;
  // Once per visitor at the day's end, after its last visit was closed.
  virtual void DispatchVisitor(IPHISTORY& visitor) = 0;
  virtual void CountIpVisitor(IPHISTORY& visitor) = 0;
  // Error hits: the three counters of the error family.
  virtual void CountError(LogrcdRow& hit) = 0;
  virtual void CountErrorTime(LogrcdRow& hit) = 0;
  virtual void CountErrorRegion(LogrcdRow& hit, const std::string& region, const std::string& province,
                                const std::string& country) = 0;
  // Every counted hit with a status greater than 0.
  virtual void CountHttpType(const std::string& status) = 0;
  // A visitor moved on to its next page view: time spent on lastPage (visitEnd - lastPageTime).
  virtual void CountPageViewTime(IPHISTORY& visitor) = 0;
  // End of the day: merge, write and free every family.
  virtual void GenerateDayReports() = 0;
  // Labels of the families that the last GenerateDayReports could not write.
  virtual const std::vector<std::string>& FailedFamilies() const {
    static const std::vector<std::string> none;
    return none;
  }
  // Hands the counted day over to be written elsewhere: a sink bound to `day` (the day's own
  // context) that holds the day's tallies, while this one starts empty for the next day.
  // nullptr when this sink can only write in place.
  virtual std::unique_ptr<DayStatsSink> TakeDay(RunContext& day) { return nullptr; }
  // Whether this sink can take in the days that other sinks of its kind counted beside it
  // (each over its own share of the visitors).
  virtual bool CanAbsorbShards() const { return false; }
  // Takes the shares' tallies into this sink's day, as if this sink had counted every hit
  // itself; the shares are left empty. Only the hits' part of the day: the day's end (each
  // visitor's last visit) is counted into this sink afterwards. Throws std::bad_alloc.
  virtual void AbsorbShards(std::span<DayStatsSink* const> shards) {}
  // Says that AbsorbShards is about to run on another thread while GenerateDayReports may
  // already start: the sink then waits for each part of the day to be in before it writes
  // that part. Called before either starts.
  virtual void ExpectShards() {}
  // Rows a share keeps for the writer during the day (rows written as the day is counted,
  // not at its end): those of the hits it counted so far, taken out of it. Called on the
  // share's own thread; nullptr when it keeps none. Throws std::bad_alloc.
  virtual std::unique_ptr<GatheredRows> TakeGatheredRows() { return nullptr; }
  // Hands the rows that every share took out at one point of the day (each share's rows of
  // the hits routed to it before that point) to the writer in the order of their hits.
  // Throws std::bad_alloc.
  virtual void WriteGatheredRows(std::span<std::unique_ptr<GatheredRows>> parts) {}
};

}  // namespace kovra
