#pragma once
// Copies the committed pages of a run from the write-ahead log into the database file, on a
// thread and connection of its own, so the run's writer does not stop for it after every
// day. The run's connection then makes no checkpoints itself. The worker keeps one for its
// runs: the last copy of a run (which also empties the log file) goes on after the run has
// reported its end.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kovra {

class Database;

class WalCheckpointer {
 public:
  // Opens a connection to the file; without one (no file, a memory database) Active() is
  // false and the run's connection keeps checkpointing as usual.
  explicit WalCheckpointer(const std::string& path);
  // Finishes a pass that was asked for, then the thread ends.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  bool Active() const { return db_ != nullptr; }
  // After a commit: a pass is made soon.
  void Request();
  // After the last commit of a run: a pass that also empties the log file.
  void RequestLast();
  // The log grows while the writer keeps writing, since it can only start over once
  // everything in it was copied. Before a new day the writer calls this: past `frames`
  // pages in the log it waits for the pass to finish, so the day's transaction starts the
  // log over. A negative limit always waits.
  void LimitLog(long long frames);
  long long LogFrames();

 private:
  void Loop();
  void Pass(int mode);  // an SQLITE_CHECKPOINT_ mode
  // Lets the system drop its cached copy of the log's first `frames` pages, once copied.
  void ForgetCopiedFrames(int frames);

  std::unique_ptr<Database> db_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool requested_ = false;
  bool last_ = false;  // the requested pass empties the log
  bool busy_ = false;
  bool closing_ = false;
  long long logFrames_ = 0;  // pages in the log after the last pass
  long long pageSize_ = 0;   // the thread's own
  int copiedBefore_ = 0;     // the thread's own: frames of the log copied by the last pass
  std::thread thread_;
};

}  // namespace kovra
