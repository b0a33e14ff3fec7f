#pragma once
// The writer of a run: the statements of an analysis run on a thread of their own, in the
// order the analysis submitted them, on the run's connection. The analysis goes on counting
// the next day while the last one is written; it uses the connection itself only after
// Drain(), when nothing is waiting.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace kovra {

class Database;

// One piece of work for the writer. A job handles its own failures; only running out of
// memory leaves it, and the writer then notes it for the run.
class WriteJob {
 public:
  virtual ~WriteJob() = default;
  virtual void Run(Database& db) = 0;
};

template <class F>
class FunctionJob final : public WriteJob {
 public:
  explicit FunctionJob(F f) : f_(std::move(f)) {}
  void Run(Database& db) override { f_(db); }

 private:
  F f_;
};

class RunWriter {
 public:
  // Submit waits while maxWaiting jobs wait, so a writer that falls behind bounds the memory
  // of what waits for it. A job of a day's visitor records holds some tens of megabytes. Eight
  // jobs leave the 5-million-line day's peak where two do (863 MB against 857 MB), while two
  // held a run counted on one thread back at each day's end (9.4 s against 7.8 s for a
  // million lines over 7 days).
  explicit RunWriter(Database& db, std::size_t maxWaiting = kMaxWaiting);
  static constexpr std::size_t kMaxWaiting = 8;
  // Runs everything submitted, then ends the thread.
  ~RunWriter();
  RunWriter(const RunWriter&) = delete;
  RunWriter& operator=(const RunWriter&) = delete;

  // Queues the job. Called on the writer's own thread (a job that writes more rows) it runs
  // at once, so it keeps its place in the order.
  void Submit(std::unique_ptr<WriteJob> job);
  template <class F>
  void Submit(F f) {
    Submit(std::unique_ptr<WriteJob>(new FunctionJob<F>(std::move(f))));
  }
  // Waits until every job submitted so far has run.
  void Drain();
  // Whether nothing waits or runs at the moment.
  bool Idle();
  // Waits until at most `waiting` jobs that count as days wait or run.
  void WaitForDays(int waiting);
  // How many jobs that count as days wait or run at the moment.
  int DaysPending();
  // Day jobs are counted from Submit until they have run.
  void SubmitDay(std::unique_ptr<WriteJob> job);
  template <class F>
  void SubmitDay(F f) {
    SubmitDay(std::unique_ptr<WriteJob>(new FunctionJob<F>(std::move(f))));
  }

  bool OnWriterThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // A writer that cannot go on (a day that could not begin, memory exhausted) runs no more
  // jobs; what waits is dropped, and the run ends at its next record.
  void Break() { broken_ = true; }
  bool Broken() const { return broken_.load(std::memory_order_relaxed); }
  // Breaks the writer for exhausted memory; `posted`: the run's text was posted already.
  void NoteOutOfMemory(bool posted = false) {
    if (posted) outOfMemoryPosted_ = true;
    outOfMemory_ = true;
    broken_ = true;
  }
  bool OutOfMemory() const { return outOfMemory_.load(); }
  bool OutOfMemoryPosted() const { return outOfMemoryPosted_.load(); }

 private:
  struct Item {
    std::unique_ptr<WriteJob> job;
    bool day = false;
  };
  void Push(Item item);
  void Loop();
  void RunOne(WriteJob& job);

  Database& db_;
  const std::size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable wake_;     // the writer: a job or the end
  std::condition_variable progress_; // submitters: room, a day written, nothing left
  std::deque<Item> queue_;
  bool busy_ = false;
  bool closing_ = false;
  int days_ = 0;  // day jobs waiting or running
  std::atomic<bool> broken_{false};
  std::atomic<bool> outOfMemory_{false};
  std::atomic<bool> outOfMemoryPosted_{false};
  std::thread thread_;
};

}  // namespace kovra
