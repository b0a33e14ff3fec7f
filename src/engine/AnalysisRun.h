#pragma once
// The analysis of one access log for one site: the log is read record by record and cut
// into days; each day is counted, handed to the daily statistics at its end and recorded
// in log_file and reportlog. Every analysed day is one transaction: a stopped or failed
// day leaves no trace, finished days stay. The statements run on the run's writer thread,
// in order, so a finished day is written while the next one is counted.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/AnswerChannel.h"
#include "engine/RunContext.h"
#include "engine/LogReader.h"
#include "platform/ProgramFolders.h"

struct sqlite3;

namespace kovra {

class CountingShards;
class ShareDayAbsorb;
class Database;
class RunWriter;
class Transaction;
class WalCheckpointer;

// Where a run finds its files.
struct RunPaths {
  std::string database;     // kovra.db
  std::string ipTable;      // ip.dbf
  std::string accessTypes;  // rur.ini
  // kovra.db in the user's data folder; ip.dbf and rur.ini among the shipped data.
  static RunPaths ForFolders(const ProgramFolders& folders);
};

// Makes the daily statistics of a run (they live in a module above the engine).
using DayStatsFactory = std::function<std::unique_ptr<DayStatsSink>(RunContext&)>;

// Counters that live as long as the process, shared by its runs (one run at a time).
struct RunCounters {
  std::atomic<std::int64_t> recordCounter{1};  // paces the line-count messages; never reset
  std::string lastPercentText;                 // the last progress text posted
};
RunCounters& ProcessRunCounters();

// What the worker hands the run besides the site.
struct RunServices {
  Database* db = nullptr;  // the worker's own connection
  StatusPoster* poster = nullptr;
  // Progress, line counts and the question are posted through these.
  std::function<void(const std::string& text, int value, int kind)> postProgress;
  AnswerChannel* answers = nullptr;
  const std::atomic<bool>* stop = nullptr;
  DayStatsFactory makeDayStats;
  RunPaths paths;
  // Copies the run's log into the database file in the background; without one the run
  // makes its own and waits for its last pass at the end.
  WalCheckpointer* checkpointer = nullptr;
  // Threads that count the hits, each for its share of the client addresses; 0 chooses by
  // the machine's processors, 1 counts on the run's own thread.
  int countingShares = 0;
  // Hits between two hand-overs of the rows the shares keep for the writer; 0: the default.
  std::uint64_t shareRowsEvery = 0;
};

// A day of the run that did not come out whole: the labels of the families that could not
// be written (the rest of the day was committed), or why the day was not written at all.
struct DayProblem {
  std::string day;
  std::string what;
};

// What became of the days a run handed to its writer, in the order they were written.
// The writer's thread fills it; the run reads it once the writer is done.
class DayLedger {
 public:
  void Committed(const std::string& day, const std::vector<std::string>& failedFamilies);
  void NotWritten(const std::string& day, const std::string& why);

  // The committed days joined by ",".
  std::string CommittedDates() const;
  std::vector<DayProblem> FailedFamilies() const;
  std::vector<DayProblem> FailedDays() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> committed_;
  std::vector<DayProblem> failedFamilies_;
  std::vector<DayProblem> failedDays_;
};

// The line count is looked at every 100 records and posted when the last post is 50 ms old:
// the window's label keeps up without a record to take every few microseconds.
inline constexpr int kLineCountEvery = 100;
inline constexpr int kLineCountMilliseconds = 50;

class AnalysisRun {
 public:
  // Loads everything the run needs for the site (channels, switches, settings, IP table,
  // own domains). Database errors propagate.
  AnalysisRun(const WebService& site, RunServices services);
  ~AnalysisRun();
  AnalysisRun(const AnalysisRun&) = delete;
  AnalysisRun& operator=(const AnalysisRun&) = delete;

  // 1 the log was read to its end, -1 stopped by the user, 0 failed (nothing readable, no
  // regular file, the log was cut or written over while it was read, the site was deleted
  // meanwhile, or the last day could not be written). A log that grew while it was read is
  // read to its end, but its last day is not written (StillWrittenDay).
  int ProcessLogFile(const std::string& path);
  // The last day of a log that was still being written, left unwritten; empty otherwise.
  const std::string& StillWrittenDay() const { return stillWrittenDay_; }

  RunContext& Context() { return ctx_; }
  std::int64_t LineCount() const { return lineCount_; }
  std::int64_t RejectedRecords() const { return rejected_; }
  // Records passed over because their date came before the day being analysed.
  std::int64_t EarlierRecords() const { return earlier_; }
  // The days opened so far, joined by ","; which of them were written, the ledger says.
  const std::string& AnalysedDates() const { return ctx_.analysedDates; }
  // Shared so that it outlives the run: the writer settles the last days as the run ends.
  std::shared_ptr<const DayLedger> Ledger() const { return ledger_; }
  // The run posted why it could not go on (a log it could not open, a day that could not
  // begin, exhausted memory): no further text is needed.
  bool FailureReported() const { return failureReported_ || ctx_.fatalError; }

 private:
  // kFatal: the run cannot go on (memory exhausted, or the writer could not begin a day).
  enum class DayClose { kWritten, kFailed, kFatal };

  // SQLite's hook after each commit on the run's connection (the writer's thread).
  static int LogCommitted(void* run, sqlite3* db, const char* schema, int frames);
  void BeginDay();
  // Opens the day of the record: the question for an analysed day, then (on the writer) the
  // transaction and the overwrite deletion. False when a stop came during the question.
  bool OpenDay(const std::string& day);
  // Closes the current day: its visitors are summed up here and the day is handed to the
  // writer, which writes and commits it. Throws when the day cannot be handed over.
  void EndDay(bool endOfFile);
  // EndDay with its failures reported; a day that fails is rolled back whole. At the end of
  // the file it waits for the writer and tells how the last day went.
  DayClose CloseDay(bool endOfFile);
  // On the writer: the day's reports, its log_file and reportlog rows, the commit.
  // lastOfRun: the log ends with this day, so its commit asks for the run's last copy of the
  // log at once rather than for a pass that the last one would follow.
  // absorb: the shares' day still going into the sink, or none.
  DayClose WriteDay(RunContext& day, DayStatsSink* sink, bool lastOfRun,
                    std::unique_ptr<ShareDayAbsorb>* absorb = nullptr);
  // On the writer: memory ran out for the day; it is rolled back and the run ends.
  DayClose OutOfMemoryDay(RunContext& day);
  bool DayWasAnalysed();
  // Says that the log was cut or written over while it was read; the open day is rolled back
  // with the run. The result of ProcessLogFile: 0.
  int CutOrRewrittenLog(const std::string& path);
  // The log grew while it was read: its writer is still at its last day, which is rolled
  // back with the run and named. The result of ProcessLogFile: 1, or 0 when the writer failed.
  int StillWrittenLog();
  // A connection for this thread's own reads while the writer holds the run's connection.
  Database& ReadConnection();
  // True when the writer could not go on and the run must end.
  bool WriterFailed();
  bool Stopped() const { return services_.stop && services_.stop->load(); }

  RunServices services_;
  RunContext ctx_;
  std::unique_ptr<DayStatsSink> dayStats_;
  LogReader reader_;
  std::unique_ptr<Database> readDb_;
  bool readDbFailed_ = false;
  // The open day's transaction; touched only by jobs on the writer's thread.
  std::unique_ptr<Transaction> writerTransaction_;
  std::atomic<int> lastDay_{0};  // DayClose of the last day the writer finished
  bool lastPassAsked_ = false;    // the writer's; read once it has ended
  long long logRestartFrames_ = 0;  // the writer's: the log's limit in pages of this file
  std::atomic<long long> logFrames_{0};  // pages in the log after the connection's last commit
  long long logFramesAtPass_ = 0;   // the writer's: ... when it last asked for a copy
  std::chrono::steady_clock::time_point passAskedAt_;  // the writer's: ... and when
  std::unique_ptr<WalCheckpointer> ownCheckpointer_;
  WalCheckpointer* checkpointer_ = nullptr;
  std::unique_ptr<RunWriter> writer_;
  std::int64_t lineCount_ = 0;
  std::int64_t rejected_ = 0;
  std::int64_t earlier_ = 0;
  std::shared_ptr<DayLedger> ledger_ = std::make_shared<DayLedger>();
  bool failureReported_ = false;
  std::string stillWrittenDay_;
  // Why the open day cannot be written (the replaced day's old records could not be deleted);
  // empty while it can. The writer's.
  std::string dayFailure_;
  // Stopped before the contexts and statistics they read from.
  std::unique_ptr<CountingShards> shards_;
};

// The result of one run for its worker.
struct AnalysisResult {
  bool analysed = false;         // also true when the user stopped the run
  bool stopped = false;          // the user stopped it before the log's end
  bool failureReported = false;  // a failed run posted why; it needs no "unknown error"
  // The days written, joined by ","; a stopped run's open day is not one of them.
  std::string analysedDates;
  std::int64_t lineCount = 0;
  std::vector<DayProblem> failedFamilies;  // written days some of whose families failed
  std::vector<DayProblem> failedDays;      // days that were not written
  // The last day of a log that was still being written, not written for that; empty otherwise.
  std::string stillWrittenDay;
  // Analysed, and every day the run wrote came out whole (a still written last day aside).
  bool Finished() const { return analysed && failedFamilies.empty() && failedDays.empty(); }
  // Finished, and every day the run opened was written.
  bool Clean() const { return Finished() && stillWrittenDay.empty(); }
};

// The line that names the last day of a log still being written, which was not analysed.
std::string StillWrittenText(const std::string& day);

// The lines that close a run with problems: one naming the families that failed for which
// days, one naming the days that were not written and why. Empty when there were none.
std::vector<std::string> ProblemTexts(const AnalysisResult& result);

// Loads the site row by the site's id, checks that the database takes writes, and analyses
// the log; posts its failure texts.
AnalysisResult AnalyzeLogFile(const std::string& path, const WebService& site, RunServices services);

}  // namespace kovra
