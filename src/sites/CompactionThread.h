#pragma once
// Compacts the database file (CompactDatabase) on a thread and connection of its own, so the
// window that asked goes on drawing for the many seconds a large file takes. The connection
// is handed in open; `done` is called on the thread with the result and the failure's text.
// Stop() ends the rebuild early, leaving the file as it was, for a program that closes.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "sites/AnalysedData.h"

namespace kovra {

class Database;

class CompactionThread {
 public:
  using Done = std::function<void(Compaction, const std::string& error)>;
  CompactionThread(std::unique_ptr<Database> db, Done done);
  // Waits for the thread: call Stop() first not to wait for the whole rebuild.
  ~CompactionThread();
  CompactionThread(const CompactionThread&) = delete;
  CompactionThread& operator=(const CompactionThread&) = delete;

  // Any statement of the compaction, running or to come, fails at once (kFailed).
  void Stop() { stop_ = true; }

 private:
  std::unique_ptr<Database> db_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kovra
