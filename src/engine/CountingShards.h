#pragma once
// Counts a day's hits on several threads. Every client address belongs to one share, and a
// share counts the hits of its addresses in log order, into a context and daily statistics
// of its own, exactly as the run would on one thread: visitors and visits never cross
// shares. At the day's end the shares are put together into the run's context and the day's
// statistics (hits are numbered in log order, so texts and first additions come out as one
// thread would have made them), and the run closes the day as usual.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/AnalysisRun.h"
#include "platform/HashedStore.h"

namespace kovra {

class CountingShards {
 public:
  // Shares for the run's context (after its site, settings, channels and statistics were
  // loaded); each share counts with copies of them. Nothing is
  // started when count < 2, when the run's statistics cannot take in shares or when the
  // system gives no threads: Active() is false and the run counts on its own thread.
  // rowsEvery: hits between two hand-overs of the shares' rows (0: kRowsGatherHits).
  CountingShards(RunContext& run, const DayStatsFactory& makeDayStats, int count, std::uint64_t rowsEvery = 0);
  // Stops the shares, also in the middle of a day; what they counted is dropped.
  ~CountingShards();
  CountingShards(const CountingShards&) = delete;
  CountingShards& operator=(const CountingShards&) = delete;

  bool Active() const { return !shares_.empty(); }
  // The number of shares for a machine with this many processors (1: none).
  static int ForProcessors(unsigned processors);

  // Before a day's first hit: the shares take the day, the mode and the channels of the
  // run's context and start empty.
  void StartDay();
  // Hands the record to the share of its client address and leaves a spent record of that
  // share in its place: only the pointers change hands, the texts stay where they are.
  // hitNumber grows with every record of the run.
  void Route(std::unique_ptr<LOGFIELDS>& record, std::uint64_t hitNumber);
  // Waits until every hit handed over was counted, lets the shares close their visitors' day,
  // then adds the shares' day totals and channels to the run's context, whose own visitor
  // list stays empty. Throws std::bad_alloc.
  void CloseDay();

  // The shares' counted statistics of a day, taken out of the shares.
  struct SharesDay {
    std::vector<std::unique_ptr<RunContext>> contexts;  // what the statistics are bound to
    std::vector<std::unique_ptr<DayStatsSink>> stats;
  };
  // After CloseDay(): the shares' statistics of the day, to be absorbed into the day's
  // statistics (DayStatsSink::AbsorbShards); the shares hold no day until StartDay().
  SharesDay TakeDays();
  // A share ran out of memory (it said so); the run ends.
  bool Failed() const { return failed_.load(); }

 private:
  // Every this many hits the rows that the shares keep for the writer (visitor records) are
  // put together and handed over, so what a day holds grows with its keys, not its lines.
  static constexpr std::uint64_t kRowsGatherHits = 1u << 17;
  // ... and every this many while the writer has nothing to do (at the start of a run), so
  // it starts on them before the first day is counted.
  static constexpr std::uint64_t kIdleWriterGatherHits = 1u << 13;

  struct Batch {
    std::vector<std::unique_ptr<LOGFIELDS>> records = NewRecords(kBatchRecords);
    std::vector<std::uint64_t> numbers = std::vector<std::uint64_t>(kBatchRecords);
    std::size_t count = 0;
    std::uint64_t gather = 0;  // after these records the share takes its rows out for it
  };
  struct Share {
    RunContext ctx;
    std::unique_ptr<DayStatsSink> stats;
    std::vector<std::unique_ptr<Batch>> batches;  // the router's; at most kBatches
    std::mutex mutex;
    std::condition_variable work;  // the share: a batch is ready, or closing
    std::condition_variable spent; // the router: a batch is free, or the share is idle
    std::deque<Batch*> ready;
    std::vector<Batch*> free;
    Batch* filling = nullptr;  // the router's
    bool busy = false;
    bool closing = false;
    std::thread thread;
  };

  void Count(Share& share);
  // Ends every share's thread; batches not yet counted are dropped.
  void Stop();
  // Waits until every hit handed over was counted (the shares are idle afterwards).
  void WaitForShares();
  // Each share closes its own visitors' day on a thread of its own, numbering the additions
  // of each visitor by its place in the order of all the day's visitors, as one thread would
  // close them; the visitors are freed.
  void EndDayInShares();
  // Asks every share for its rows for the writer after the hits handed to it so far. The
  // shares go on counting: each takes its rows out when it reaches that point, and the last
  // one hands all of them to the writer.
  void StartGather();
  // On a share's thread, at the gather's point.
  void GiveGatheredRows(Share& share, std::uint64_t gather);
  // Hands the batch being filled to its share.
  void Hand(Share& share);
  // Gives the share a free batch to fill, waiting for one when all kBatches are in use.
  void TakeFreeBatch(Share& share);

  struct AddressShare {
    std::string address;
    std::uint32_t share;
  };

  RunContext& run_;
  std::vector<std::unique_ptr<Share>> shares_;
  // The share of each client address of the day: a new address goes to the share that was
  // handed the fewest hits so far, so one busy address does not leave a share behind the
  // others. Addresses compare without regard to case, as the visitors do.
  HashedStore<AddressShare> shareOf_;
  std::vector<std::uint64_t> routed_;  // hits of the day handed to each share
  // New addresses go to the first open_ shares. While the writer still has a day before this
  // one to write, the count of this day need not be fast: it goes to kBusyWriterShares shares,
  // which count it with fewer copies of the day's keys (less memory, less processor time for
  // the same wall time), and to all of them once the writer has caught up.
  static constexpr std::size_t kBusyWriterShares = 2;
  std::size_t open_ = 0;
  std::atomic<bool> failed_{false};
  const std::uint64_t rowsEvery_;
  std::uint64_t routedSinceGather_ = 0;
  std::uint64_t gathers_ = 0;  // gathers started
  // The rows of each gather that not every share has given yet.
  struct Gathering {
    std::vector<std::unique_ptr<GatheredRows>> parts;
    std::size_t given = 0;
  };
  std::mutex gatherMutex_;
  std::map<std::uint64_t, Gathering> gathering_;
  std::uint64_t hitsEnd_ = 0;  // after the number of the last hit routed
};

// Takes the shares' statistics of a day into the day's statistics on a thread of its own,
// so that the run counts the next day meanwhile; the writer waits for it before it writes
// the day. Without a thread to be had the statistics are taken in at once.
class ShareDayAbsorb {
 public:
  ShareDayAbsorb(DayStatsSink& day, CountingShards::SharesDay shares);
  // Waits for the thread.
  ~ShareDayAbsorb();
  ShareDayAbsorb(const ShareDayAbsorb&) = delete;
  ShareDayAbsorb& operator=(const ShareDayAbsorb&) = delete;

  // Waits until the shares' day is in; false when memory ran out on the way. The day's
  // statistics may be written meanwhile (see DayStatsSink::ExpectShards); they stand only
  // when this says true.
  bool Wait();

 private:
  void Absorb() noexcept;

  DayStatsSink& day_;
  CountingShards::SharesDay shares_;
  bool outOfMemory_ = false;  // written by the thread before it ends
  std::thread thread_;
};

}  // namespace kovra
