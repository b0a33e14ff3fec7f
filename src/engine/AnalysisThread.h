#pragma once
// The analysis worker: one thread per run that reports to its receiver (the run tab) only
// through posted tag_REFRESHMSG records (RM_DONE always last) and asks the append-or-overwrite
// question through its AnswerChannel.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "engine/AnalysisRun.h"
#include "engine/AnalysisWorker.h"
#include "engine/RefreshMsg.h"
#include "platform/Database.h"

namespace kovra {

// What every worker needs: the receiver of its records, the running flag and the posting.
class WorkerThread : public AnalysisWorker {
 public:
  explicit WorkerThread(QObject* receiver);
  ~WorkerThread() override;

  bool Running() const override { return running_.load(); }
  void Wait() override;

  // A numbered record (the numbering continues from log_log's largest msgid, once per
  // process). Never throws: a record that cannot be built or posted is dropped.
  void PostStatus(const std::string& text, int kind);
  // A record carrying a number (the progress percentage); not numbered.
  void PostProgress(const std::string& text, int value, int kind);

  // The serial number of the latest numbered record of the process (0 before the first).
  static int LastMessageId();
  // Forgets the numbering so the next record reads log_log again (tests).
  static void ResetMessageIds();

 protected:
  // Starts the thread: DoTask, then RM_DONE with FinalText(), then running cleared.
  void Launch();
  virtual void DoTask() = 0;
  virtual std::string FinalText() const = 0;
  // The connection whose log_log numbers the messages; may be null.
  virtual Database* MessageDb() = 0;

  QObject* receiver_;  // every record is posted to it
  std::atomic<bool> running_{false};

 private:
  void Execute();
  std::thread thread_;
};

class AnalysisThread final : public WorkerThread, private StatusPoster {
 public:
  AnalysisThread(QObject* receiver, DayStatsFactory makeDayStats, RunPaths paths);
  ~AnalysisThread() override;

  void Start(const std::string& logPath, const WebService& site) override;
  void RequestStop() override;

  // Times the run and analyses the log; true when the log was analysed.
  bool RunAnalysis();

  // After the run: what it did, and whether it went through without a problem (analysed
  // to the end, every day written whole, not stopped).
  const AnalysisResult& Result() const { return result_; }
  bool Succeeded() const { return succeeded_; }
  bool StopRequested() const { return stopAnalysis_.load(); }
  // Threads that count the hits of the next run (see RunServices::countingShares).
  void SetCountingShares(int shares) { countingShares_ = shares; }
  // How long the next run's statements wait for another program's lock (0: the connection's
  // default of 30 seconds).
  void SetBusyTimeout(int milliseconds) { busyTimeoutMs_ = milliseconds; }

  std::string msgText;  // the latest status text of the run; RM_DONE carries it
  std::string logFilePath;

 private:
  void DoTask() override;
  std::string FinalText() const override { return msgText; }
  Database* MessageDb() override { return db_.get(); }
  void PostStatusText(int kind, const std::string& text) override { PostStatus(text, kind); }

  DayStatsFactory makeDayStats_;
  RunPaths paths_;
  WebService site_;
  // A stop also ends the run's waits for another program's lock; it outlives the connection.
  LockWaitStop lockWaitStop_;
  std::unique_ptr<Database> db_;
  // Outlives the runs: a run's last copy into the database file goes on after it ended.
  std::unique_ptr<WalCheckpointer> checkpointer_;
  std::atomic<bool> stopAnalysis_{false};
  int countingShares_ = 0;
  int busyTimeoutMs_ = 0;
  AnalysisResult result_;
  bool succeeded_ = false;
};

// "hh:mm:ss" of a duration in whole seconds; the hours are not folded into days.
std::string DurationText(long long seconds);

}  // namespace kovra
