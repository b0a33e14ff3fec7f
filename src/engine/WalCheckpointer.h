#pragma once
// Copies the committed pages of a run from the write-ahead log into the database file, on a
// thread and connection of its own, so the run's writer does not stop for it after every
// day. The run's connection then makes no checkpoints itself. The worker keeps one for its
// runs: the last copy of a run (which also empties the log file) goes on after the run has
// reported its end. A reader of another program that holds an old state keeps the log from
// being emptied; the log is then emptied once it lets go (tried every second, never waiting on
// the reader, and once more when the checkpointer ends), so it does not stay at its largest.
// The program's own checkpointer (ProgramDatabase) also empties a log that another program's
// run left past its limit, one try each time the program looks while it is idle.
#include <chrono>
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
  // Empties the log file as soon as no reader holds it back, without waiting on one: for a
  // log left behind by another connection (a run that has ended, a rebuild of the file).
  void EmptyLogWhenFree();
  // One try at emptying the log, as EmptyLogWhenFree's but not repeated when a reader holds
  // it back: the caller asks again when it looks next.
  void TryEmptyLog();
  // Drops the emptying that waits to be tried (the program's own work looks after the log now).
  void CancelEmptying();
  // The log still waits to be emptied.
  bool EmptyingPending();
  // The log grows while the writer keeps writing, since it can only start over once
  // everything in it was copied. Before a new day the writer calls this: past `frames`
  // pages in the log it waits for the pass to finish, so the day's transaction starts the
  // log over. A negative limit always waits.
  void LimitLog(long long frames);
  long long LogFrames();

 private:
  void Loop();
  // An SQLITE_CHECKPOINT_ mode; without `wait` a reader or writer of the database is not
  // waited for, and the log is copied before it is cut, which happens only once no reader holds
  // pages that are not in the file yet. Returns SQLite's result.
  int Pass(int mode, bool wait);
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
  bool emptyPending_ = false;  // an emptying of the log was held back: it is tried again
  bool tryOnce_ = false;       // an emptying asked for once (TryEmptyLog)
  std::chrono::steady_clock::time_point nextTry_;
  long long logFrames_ = 0;  // pages in the log after the last pass
  long long pageSize_ = 0;   // the thread's own
  int copiedBefore_ = 0;     // the thread's own: frames of the log copied by the last pass
  std::thread thread_;
};

}  // namespace kovra
