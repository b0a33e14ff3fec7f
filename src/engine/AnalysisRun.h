#pragma once
// The analysis of one access log for one site: the log is read record by record and cut
// into days; each day is counted, handed to the daily statistics at its end and recorded
// in log_file and reportlog. Every analysed day is one transaction: a stopped or failed
// day leaves no trace, finished days stay.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/AnswerChannel.h"
#include "engine/HitContext.h"
#include "engine/LogReader.h"

namespace kovra {

class Database;
class Transaction;

// Where a run finds its files.
struct RunPaths {
  std::string database;     // kovra.db
  std::string ipTable;      // ip.dbf
  std::string accessTypes;  // rur.ini
  static RunPaths ForProgramFolder(const std::string& folder);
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
};

inline constexpr int kLineCountEvery = 100;

class CLogFile {
 public:
  // Loads everything the run needs for the site (channels, switches, settings, IP table,
  // own domains). Database errors propagate.
  CLogFile(const WebService& site, RunServices services);
  ~CLogFile();
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // 1 the log was read to its end, -1 stopped by the user, 0 failed (nothing readable,
  // or the last day could not be written).
  int ProcessLogFile(const std::string& path);

  RunContext& Context() { return ctx_; }
  std::int64_t LineCount() const { return lineCount_; }
  std::int64_t RejectedRecords() const { return rejected_; }
  const std::string& AnalysedDates() const { return ctx_.analysedDates; }

 private:
  void BeginDay();
  // Opens the day of the record: the question for an analysed day, the transaction, the
  // overwrite deletion. False when a stop came during the question.
  bool OpenDay(const std::string& day);
  // Closes the current day and commits it; throws when its reports or rows fail.
  void EndDay(bool endOfFile);
  // EndDay with its failures reported; a failed day is rolled back whole.
  enum class DayClose { kWritten, kFailed, kOutOfMemory };
  DayClose CloseDay(bool endOfFile);
  void WriteDayRows();
  bool DayWasAnalysed();
  bool Stopped() const { return services_.stop && services_.stop->load(); }

  RunServices services_;
  RunContext ctx_;
  std::unique_ptr<DayStatsSink> dayStats_;
  logreclas reader_;
  std::unique_ptr<Transaction> dayTransaction_;
  std::int64_t lineCount_ = 0;
  std::int64_t rejected_ = 0;
};

// The result of one run for its worker.
struct AnalysisResult {
  bool analysed = false;  // also true when the user stopped the run
  std::string analysedDates;
  std::int64_t lineCount = 0;
};

// Loads the site row by the site's id and analyses the log; posts its failure texts.
AnalysisResult AnalyzeLogFile(const std::string& path, const WebService& site, RunServices services);

}  // namespace kovra
