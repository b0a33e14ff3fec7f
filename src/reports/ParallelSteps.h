#pragma once
// Steps of a report build that run on several threads when there is enough to share: filling
// many rows, sorting many items, merging the parts a period was read in. Each waits for its
// threads before it returns, and each gives what the same step on one thread gives.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kovra {

// Below this many items a step runs on the calling thread alone.
inline constexpr std::size_t kItemsPerThread = 20000;

// The threads a step shares its work with, the calling thread included. Unless a program sets
// a number, a build takes one, or more for a long period (BuildThreads in BuildReport.h): for a
// month, on a machine whose processors are busy, the readers' own connections and caches, the
// fresh memory of each part and the merges that copy every group again cost several times the
// processor time the threads save in wall time; a year's rows cost about the same either way.
inline std::atomic<std::size_t>& StepThreadSetting() {
  static std::atomic<std::size_t> threads{0};  // 0: chosen per build
  return threads;
}
// The number a build chose for the steps it runs on this thread; 0 outside such a build.
inline std::size_t& BuildStepThreads() {
  thread_local std::size_t threads = 0;
  return threads;
}
inline std::size_t StepThreads() {
  const std::size_t set = StepThreadSetting().load(std::memory_order_relaxed);
  if (set != 0) return set;
  return std::max<std::size_t>(1, BuildStepThreads());
}
// Sets the threads of the steps that start after it, from 1 to 4, for every build; 0 lets
// each build choose again.
inline void SetStepThreads(std::size_t threads) {
  StepThreadSetting() = threads == 0 ? 0 : std::clamp<std::size_t>(threads, 1, 4);
}
// Whether the threads are chosen per build (no program has set a number).
inline bool StepThreadsPerBuild() { return StepThreadSetting().load(std::memory_order_relaxed) == 0; }

// Sets the threads of the steps run on this thread while it lives, the number before restored.
class BuildThreadsScope {
 public:
  explicit BuildThreadsScope(std::size_t threads) : before_(BuildStepThreads()) { BuildStepThreads() = threads; }
  ~BuildThreadsScope() { BuildStepThreads() = before_; }
  BuildThreadsScope(const BuildThreadsScope&) = delete;
  BuildThreadsScope& operator=(const BuildThreadsScope&) = delete;

 private:
  std::size_t before_;
};

// The threads of one step, joined when it ends. A task whose thread cannot be started runs on
// the calling thread at once.
class StepTasks {
 public:
  StepTasks() = default;
  StepTasks(const StepTasks&) = delete;
  StepTasks& operator=(const StepTasks&) = delete;
  ~StepTasks() { Join(); }

  template <typename Task>
  void Start(Task task) {
    try {
      threads_.emplace_back(task);
    } catch (const std::system_error&) {
      task();
    }
  }
  void Join() {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

// Calls work(begin, end) for consecutive ranges that cover 0..count, at the same time on up to
// StepThreads() threads, each range at least perThread long; work must only touch what belongs
// to its range. The first range runs on the calling thread.
template <typename Work>
void ForEachRange(std::size_t count, Work work, std::size_t perThread = kItemsPerThread) {
  const std::size_t threads = std::clamp<std::size_t>(count / std::max<std::size_t>(1, perThread), 1, StepThreads());
  if (threads <= 1) {
    work(std::size_t{0}, count);
    return;
  }
  const std::size_t share = (count + threads - 1) / threads;
  StepTasks others;
  for (std::size_t t = 1; t < threads; ++t) {
    const std::size_t begin = std::min(count, t * share), end = std::min(count, begin + share);
    others.Start([&work, begin, end] { work(begin, end); });
  }
  work(std::size_t{0}, std::min(count, share));
}

// The items sorted by less (a strict weak order) as std::sort sorts them, its ranges sorted at
// the same time and then merged; items that less holds equal may stand in another order.
template <typename T, typename Less>
void SortInParallel(std::vector<T>& items, Less less) {
  const std::size_t threads = std::clamp<std::size_t>(items.size() / kItemsPerThread, 1, StepThreads());
  if (threads <= 1) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  std::vector<std::size_t> bounds;
  const std::size_t share = (items.size() + threads - 1) / threads;
  for (std::size_t b = 0; b < items.size(); b += share) bounds.push_back(b);
  bounds.push_back(items.size());
  {
    StepTasks sorters;
    for (std::size_t r = 1; r + 1 < bounds.size(); ++r)
      sorters.Start([&, r] { std::sort(items.begin() + bounds[r], items.begin() + bounds[r + 1], less); });
    std::sort(items.begin(), items.begin() + bounds[1], less);
  }
  // Neighbouring ranges merged pairwise, the pairs of a round at the same time.
  std::vector<T> buffer(items.size());
  while (bounds.size() > 2) {
    std::vector<std::size_t> merged;
    StepTasks mergers;
    for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
      merged.push_back(bounds[r]);
      if (r + 2 >= bounds.size()) {  // a range without a partner is copied as it is
        mergers.Start([&, r] {
          std::move(items.begin() + bounds[r], items.begin() + bounds[r + 1], buffer.begin() + bounds[r]);
        });
        continue;
      }
      mergers.Start([&, r] {
        std::merge(std::make_move_iterator(items.begin() + bounds[r]),
                   std::make_move_iterator(items.begin() + bounds[r + 1]),
                   std::make_move_iterator(items.begin() + bounds[r + 1]),
                   std::make_move_iterator(items.begin() + bounds[r + 2]), buffer.begin() + bounds[r], less);
      });
    }
    mergers.Join();
    merged.push_back(items.size());
    bounds = std::move(merged);
    items.swap(buffer);
  }
}

// Merges parts[1..] into parts[0] as merge(into, later) merges one later part into an earlier
// one; neighbours are merged pairwise, the pairs of a round at the same time, so what an
// earlier part holds stays ahead of what a later one adds. The parts after the first are left
// as merge leaves them.
template <typename T, typename Merge>
void MergeInOrder(std::vector<T>& parts, Merge merge) {
  for (std::size_t step = 1; step < parts.size(); step *= 2) {
    StepTasks mergers;
    for (std::size_t into = 2 * step; into + step < parts.size(); into += 2 * step)
      mergers.Start([&, into] { merge(parts[into], std::move(parts[into + step])); });
    merge(parts[0], std::move(parts[step]));  // the calling thread takes the first pair
  }
}

}  // namespace kovra
