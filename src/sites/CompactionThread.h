#pragma once
// A deletion of analysed data and the compaction of the database file that follows it
// (CompactDatabase), on a thread and connection of their own, so that the window that asked
// goes on drawing for the many seconds a large file takes. The connection is handed in open;
// `done` is called on the thread with the outcome. Stop() ends the work early at its next
// step, leaving the file as it was, for a program that closes.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Database.h"
#include "sites/AnalysedData.h"

namespace kovra {

struct CompactionOutcome {
  bool deleted = false;  // the deletion was made (then the compaction was tried)
  Compaction compaction = Compaction::kFailed;
  std::string error;     // why the compaction failed
};

class CompactionThread {
 public:
  // The deletion throws (DbError) or returns false to make no change; no compaction follows.
  using Deletion = std::function<bool(Database&)>;
  using Done = std::function<void(const CompactionOutcome&)>;
  CompactionThread(std::unique_ptr<Database> db, Deletion deletion, Done done);
  // Waits for the thread: call Stop() first not to wait for the whole rebuild.
  ~CompactionThread();
  CompactionThread(const CompactionThread&) = delete;
  CompactionThread& operator=(const CompactionThread&) = delete;

  // Any statement still to run, or running, fails at its next row, and a wait for another
  // program's lock ends: a deletion not yet made is not made, a rebuild is given up (kFailed).
  void Stop();

 private:
  LockWaitStop lockWait_;  // outlives the connection
  std::unique_ptr<Database> db_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kovra
