#pragma once
// Steps of a report build that run on several threads when there is enough to share: filling
// many rows, sorting many items, merging the parts a period was read in. Each waits for its
// threads before it returns, and each gives what the same step on one thread gives.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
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
// Sets the threads of the steps that start after it, from 1 to 8 (the most a build chooses),
// for every build; 0 lets each build choose again.
inline void SetStepThreads(std::size_t threads) {
  StepThreadSetting() = threads == 0 ? 0 : std::clamp<std::size_t>(threads, 1, 8);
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
// the calling thread at once. What a task on another thread throws (a year's groups may not
// find the memory) is kept and thrown again by Join() on the calling thread, so the build
// fails as it would on one thread instead of ending the program.
class StepTasks {
 public:
  StepTasks() = default;
  StepTasks(const StepTasks&) = delete;
  StepTasks& operator=(const StepTasks&) = delete;
  // Waits for the threads; a failure not taken by Join() is dropped (the caller is already
  // leaving with one of its own).
  ~StepTasks() { JoinThreads(); }

  template <typename Task>
  void Start(Task task) {
    try {
      threads_.emplace_back([this, task]() mutable {
        try {
          task();
        } catch (...) {
          Keep(std::current_exception());
        }
      });
    } catch (const std::system_error&) {
      task();
    }
  }
  // Waits for every task, then throws the first failure of a task on another thread.
  void Join() {
    JoinThreads();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void JoinThreads() {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
  void Keep(std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::exception_ptr failure_;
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
  others.Join();
}

// Calls task(0), ..., task(count - 1) at the same time, task(0) on the calling thread, and
// returns when all have ended.
template <typename Task>
void RunEach(std::size_t count, Task task) {
  StepTasks others;
  for (std::size_t t = 1; t < count; ++t) others.Start([&task, t] { task(t); });
  if (count > 0) task(0);
  others.Join();
}

// The items from first to last sorted by less (a strict weak order) as std::sort sorts them;
// items that less holds equal may stand in another order. On several threads the items are
// dealt into one bucket a thread by splitters taken from an even sample (items equal to a
// splitter all go to the bucket after it), each bucket is sorted on its own, and the buckets
// lie one after another: no merge after the sorts, which on one thread would take as long as
// the sorts themselves.
template <typename Iterator, typename Less>
void SortInParallel(Iterator first, Iterator last, Less less) {
  using T = typename std::iterator_traits<Iterator>::value_type;
  static_assert(std::is_nothrow_move_constructible_v<T>);
  const auto count = static_cast<std::size_t>(last - first);
  // A bucket's number is kept in a byte per item.
  const std::size_t buckets = std::clamp<std::size_t>(count / kItemsPerThread, 1, std::min<std::size_t>(StepThreads(), 255));
  if (buckets <= 1) {
    std::sort(first, last, less);
    return;
  }
  constexpr std::size_t kSamplesPerBucket = 64;
  std::vector<T> splitters;
  {
    std::vector<T> sample;
    const std::size_t samples = buckets * kSamplesPerBucket;
    for (std::size_t s = 0; s < samples; ++s) sample.push_back(first[(2 * s + 1) * count / (2 * samples)]);
    std::sort(sample.begin(), sample.end(), less);
    for (std::size_t b = 1; b < buckets; ++b) splitters.push_back(std::move(sample[b * kSamplesPerBucket]));
  }
  // Each range counts its items per bucket, then moves them to their bucket's place in order.
  const std::size_t share = (count + buckets - 1) / buckets;
  const auto rangeBegin = [&](std::size_t r) { return std::min(count, r * share); };
  std::vector<unsigned char> bucketOf(count);
  std::vector<std::size_t> place(buckets * buckets, 0);  // [range * buckets + bucket]
  RunEach(buckets, [&](std::size_t r) {
    for (std::size_t i = rangeBegin(r); i < rangeBegin(r + 1); ++i) {
      const auto b = static_cast<std::size_t>(
          std::upper_bound(splitters.begin(), splitters.end(), first[i], less) - splitters.begin());
      bucketOf[i] = static_cast<unsigned char>(b);
      ++place[r * buckets + b];
    }
  });
  std::vector<std::size_t> bucketBegin(buckets + 1, 0);
  std::size_t at = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucketBegin[b] = at;
    for (std::size_t r = 0; r < buckets; ++r) {
      const std::size_t n = place[r * buckets + b];
      place[r * buckets + b] = at;
      at += n;
    }
  }
  bucketBegin[buckets] = count;
  std::allocator<T> allocator;
  T* const buffer = allocator.allocate(count);
  RunEach(buckets, [&](std::size_t r) {
    std::size_t* next = place.data() + r * buckets;
    for (std::size_t i = rangeBegin(r); i < rangeBegin(r + 1); ++i)
      ::new (static_cast<void*>(buffer + next[bucketOf[i]]++)) T(std::move(first[i]));
  });
  RunEach(buckets, [&](std::size_t b) {
    T* const begin = buffer + bucketBegin[b];
    T* const end = buffer + bucketBegin[b + 1];
    std::sort(begin, end, less);
    std::move(begin, end, first + static_cast<std::ptrdiff_t>(bucketBegin[b]));
    std::destroy(begin, end);
  });
  allocator.deallocate(buffer, count);
}

template <typename T, typename Less>
void SortInParallel(std::vector<T>& items, Less less) {
  SortInParallel(items.begin(), items.end(), less);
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
    mergers.Join();
  }
}

}  // namespace kovra
