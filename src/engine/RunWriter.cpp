/*
 * Runs submitted jobs one at a time, in order, on a background thread. Submitters queue under
 * mutex_ and signal wake_; the loop runs each job unlocked, then signals progress_, on which
 * full-queue submitters, Drain and WaitForDays wait. Once broken, it still takes jobs off the
 * queue without running them, so those waits end.
 */
#include "engine/RunWriter.h"

#include <new>

namespace kovra {

// A limit of 0 becomes 1, or Push would wait forever for room. thread_ is declared last, so the
// mutex, queue and flags exist before Loop uses them.
RunWriter::RunWriter(Database& db, std::size_t maxWaiting)
    : db_(db), maxWaiting_(maxWaiting < 1 ? 1 : maxWaiting), thread_([this] { Loop(); }) {}

RunWriter::~RunWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RunWriter::RunOne(WriteJob& job) {
  if (Broken()) return;
  try {
    job.Run(db_);
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory();
  } catch (...) {
    // A job reports its own failures; what still escapes costs that job only.
  }
}

void RunWriter::Push(Item item) {
  // Waiting for room here would deadlock, as only this thread empties the queue.
  if (OnWriterThread()) {
    RunOne(*item.job);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this] { return queue_.size() < maxWaiting_; });
  if (item.day) ++days_;
  queue_.push_back(std::move(item));
  lock.unlock();
  wake_.notify_one();
}

void RunWriter::Submit(std::unique_ptr<WriteJob> job) {
  if (job) Push(Item{std::move(job), false});
}

void RunWriter::SubmitDay(std::unique_ptr<WriteJob> job) {
  if (job) Push(Item{std::move(job), true});
}

void RunWriter::Drain() {
  if (OnWriterThread()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool RunWriter::Idle() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.empty() && !busy_;
}

int RunWriter::DaysPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return days_;
}

void RunWriter::WaitForDays(int waiting) {
  if (OnWriterThread()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this, waiting] { return days_ <= waiting; });
}

void RunWriter::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, and everything ran
    Item item = std::move(queue_.front());
    queue_.pop_front();
    // Set before unlocking, so Drain cannot see an empty queue and return while the job still
    // runs.
    busy_ = true;
    lock.unlock();
    progress_.notify_all();  // room for a submitter
    RunOne(*item.job);
    item.job.reset();  // a day's tallies are freed here, on the writer
    lock.lock();
    busy_ = false;
    if (item.day) --days_;
    progress_.notify_all();
  }
}

}  // namespace kovra
