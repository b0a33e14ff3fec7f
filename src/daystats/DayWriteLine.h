#pragma once
// The thread that runs the statements of a day's families in order while the driver makes
// their rows.
#include <functional>
#include <memory>
#include <vector>

#include "daystats/DaySql.h"

namespace kovra {

class RunContext;

// The statements of a day's families on a thread of their own. While the driver writes the
// day, it makes the rows of each family on its own thread and hands them over here with the
// family's deletes, so that walking one family's tallies and making its rows overlaps the
// statements of the families before it. Everything runs in the order it came.
//
// A family's statements stand between Begin() and End(). Inside the day's transaction they
// stand in a savepoint: a statement that fails (or a writer that failed on the caller's
// side, End(true)) costs the family its statements, which the savepoint undoes, and its
// statements not yet run are dropped; the next family goes on. A family that lost rows the
// database refused also ends as failed. When the database ended the whole transaction, the
// line runs nothing more and Wait() throws.
class DayWriteLine {
 public:
  // For the run's site and day on run.db; sets run.writeLine until it ends. Without a
  // thread of its own (ownThread false, or none to be had) everything runs where it is
  // handed over, by the same rules.
  explicit DayWriteLine(RunContext& run, bool ownThread = true);
  // Runs what was handed over, then ends the thread.
  ~DayWriteLine();
  DayWriteLine(const DayWriteLine&) = delete;
  DayWriteLine& operator=(const DayWriteLine&) = delete;

  void Begin();
  // done(ok) is called on the line's thread once the family's statements ended.
  void End(bool failedHere, std::function<void(bool ok)> done);
  // Calls f on the line's thread in its place of the order (a text to post).
  void Call(std::function<void()> f);
  // Statements handed over outside a family (rows kept while counting) run as a step run
  // guarded: a failure among those handed over before this call stops the rest of them and
  // is dropped here (running out of memory is noted at Wait()); what comes after runs.
  void Forgive();
  // Waits until everything handed over ran. Throws DbError when the database ended the
  // day's transaction, std::bad_alloc when memory ran out on the line.
  void Wait();

 private:
  friend class DaySql;

  RunContext& run_;
  DaySql::SiteDay site_;
  std::unique_ptr<DaySql::Runner> runner_;
  std::vector<std::unique_ptr<DaySql::PendingRows>> pending_;
  std::unique_ptr<DaySql::Sender> thread_;  // last: it ends before the rest goes
};

}  // namespace kovra
