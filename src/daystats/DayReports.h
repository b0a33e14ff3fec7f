#pragma once
// The daily statistics of one run: the four dispatchers and the direct count calls that feed
// every family's tallies while a day is analysed, and GenerateDayReports, which at the end of
// the day merges the stored rows into the families (unless overwriting), then walks the
// table of families in its fixed order: write the day's rows, free the tallies, posting its
// texts as it goes. The rows are made on the caller's thread and written on the day's line
// (DayWriteLine), one family's statements while the next family's rows are made.
//
// The driver runs inside the caller's transaction on the worker's own connection (run.db);
// it never begins or commits one. Each family's writes stand in a savepoint of that
// transaction, so a family that fails leaves its stored rows as they were.
#include <array>
#include <bit>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daystats/DayFamily.h"
#include "engine/RunContext.h"

namespace kovra {

// The families in the order GenerateDayReports writes them.
const std::vector<DayFamilyRow>& DayFamilyTable();

class DayReports final : public DayStatsSink {
 public:
  // The table is DayFamilyTable() unless one is given (it must outlive the object).
  explicit DayReports(RunContext& run, const std::vector<DayFamilyRow>* table = nullptr);
  ~DayReports() override;

  void CreateDayTallies() override;
  void DispatchPageView(LogrcdRow& hit) override;
  void DispatchOtherHit(LogrcdRow& hit) override;
  void DispatchVisitEnd(IPHISTORY& visitor) override;
  void DispatchVisitor(IPHISTORY& visitor) override;
  void CountIpVisitor(IPHISTORY& visitor) override;
  void CountError(LogrcdRow& hit) override;
  void CountErrorTime(LogrcdRow& hit) override;
  void CountErrorRegion(LogrcdRow& hit, const std::string& region, const std::string& province,
                        const std::string& country) override;
  void CountHttpType(const std::string& status) override;
  void CountPageViewTime(IPHISTORY& visitor) override;
  // Writes the day and frees its tallies. A family that fails (also one that lost rows the
  // database refused) is reported by its text and the driver goes on with the next;
  // FailedFamilies() names them afterwards. Throws only when there is no database to write
  // to, or when the database ended the day's transaction.
  void GenerateDayReports() override;
  // The day's families, bound to `day`, in a sink of their own; this one starts the next day.
  std::unique_ptr<DayStatsSink> TakeDay(RunContext& day) override;
  bool CanAbsorbShards() const override { return true; }
  // The families are put together each on a thread of its own; every share must be a
  // DayReports over the same table.
  void AbsorbShards(std::span<DayStatsSink* const> shards) override;
  void ExpectShards() override;
  std::unique_ptr<GatheredRows> TakeGatheredRows() override;
  void WriteGatheredRows(std::span<std::unique_ptr<GatheredRows>> parts) override;

  // Labels of the families whose loaders or writer failed in the last GenerateDayReports.
  const std::vector<std::string>& FailedFamilies() const override { return failed_; }

  // The day's object of a family type, or nullptr (no day open, or not in the table).
  template <class F>
  F* Family() {
    for (auto& f : families_)
      if (auto* found = dynamic_cast<F*>(f.get())) return found;
    return nullptr;
  }

 private:
  // Calls the hook on every family of the day that counts it (bit of FamilyHook).
  template <class Hook>
  void EachFamily(unsigned bit, Hook&& hook);
  void EnsureDay();
  void MakeFamilies();
  // Notes which families count each hook, after families_ changed.
  void IndexHooks();
  bool RunLoaders(const DayFamilyRow& row, DayFamily& family);
  // The shares as sinks of this kind, each with a day open; throws std::logic_error.
  std::vector<DayReports*> Parts(std::span<DayStatsSink* const> shards);

  RunContext& run_;
  const std::vector<DayFamilyRow>& table_;
  std::vector<std::unique_ptr<DayFamily>> families_;  // parallel to the table; null: pending
  // Per hook bit, the places in families_ of the families that count it, in table order:
  // a hit or visit calls only those, not every family's empty hook.
  std::array<std::vector<std::size_t>, std::bit_width(unsigned{kAllHooks})> hooked_;
  std::vector<std::string> failed_;

  // While the shares are put together on another thread: which families are in (parallel
  // to the table); empty when every family is.
  void MarkIn(std::size_t family);
  void MarkAllIn();
  void AwaitFamily(std::size_t family);
  std::mutex inMutex_;
  std::condition_variable inChanged_;
  std::vector<char> familyIn_;
};

// The path texts and length of the visitor's open visit. Throws std::invalid_argument when
// visitStart or visitEnd is no time of day (the path texts are then still built).
FinishedVisit DescribeVisit(IPHISTORY& visitor);

}  // namespace kovra
