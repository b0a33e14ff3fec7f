#include "engine/AnalysisThread.h"

#include <chrono>
#include <mutex>

#include "engine/DateText.h"
#include "engine/WalCheckpointer.h"
#include "platform/Database.h"

namespace kovra {
namespace {

// Page cache of the run's connection. A day's inserts append to the ends of its tables and
// indexes, so a few pages per tree are all it touches again: 8 MB writes no more to the log
// than 64 MB did, and keeps 56 MB out of the run's peak.
constexpr int kRunCacheMegabytes = 8;

std::mutex firstIdMutex;           // guards only the first look-up in log_log
std::atomic<int> nextMsgId{0};     // the latest number given; 0 before the first record
// The run's thread and its writer both post: a record is numbered and posted in one step, so
// the window receives the numbers in order. Every record of the worker is posted under it,
// so the posts of all its threads are ordered by a lock that ThreadSanitizer sees (Qt's own
// queue lock it cannot see).
std::mutex postMutex;

// Numbers a record: the first of the process continues from log_log's largest msgid.
int NextMessageId(Database* db) {
  if (nextMsgId.load() == 0) {
    std::lock_guard<std::mutex> lock(firstIdMutex);
    if (nextMsgId.load() == 0 && db) {
      try {
        nextMsgId = static_cast<int>(db->ScalarInt("select max(msgid) as nextid from log_log", 0));
      } catch (...) {
        // no log_log: count from 0
      }
    }
  }
  return ++nextMsgId;
}

}  // namespace

std::string DurationText(long long seconds) {
  if (seconds < 0) seconds = -seconds;
  return ZeroPad(seconds / 3600, 2) + ":" + ZeroPad(seconds / 60 % 60, 2) + ":" + ZeroPad(seconds % 60, 2);
}

WorkerThread::WorkerThread(QObject* receiver) : AnalysisWorker(nullptr), receiver_(receiver) {}

WorkerThread::~WorkerThread() {
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
}

void WorkerThread::Wait() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

int WorkerThread::LastMessageId() { return nextMsgId.load(); }

void WorkerThread::ResetMessageIds() { nextMsgId = 0; }

void WorkerThread::PostStatus(const std::string& text, int kind) {
  try {
    auto msg = MakeRefreshMsg(text, kind);
    std::lock_guard<std::mutex> lock(postMutex);
    msg->msgId = NextMessageId(MessageDb());
    kovra::PostRefreshMsg(receiver_, std::move(msg));
  } catch (...) {
    // That one message is lost; the run goes on.
  }
}

void WorkerThread::PostProgress(const std::string& text, int value, int kind) {
  auto msg = MakeRefreshMsg(text, kind, value);
  std::lock_guard<std::mutex> lock(postMutex);
  kovra::PostRefreshMsg(receiver_, std::move(msg));
}

void WorkerThread::Launch() {
  running_ = true;
  thread_ = std::thread([this] { Execute(); });
}

void WorkerThread::Execute() {
  // Whatever fails, the window hears RM_DONE before running is cleared.
  struct DoneGuard {
    WorkerThread& self;
    ~DoneGuard() {
      std::string text;
      try {
        text = self.FinalText();
      } catch (...) {
      }
      self.PostStatus(text, RM_DONE);
      self.running_ = false;
      emit self.finished();
    }
  } guard{*this};
  try {
    DoTask();
  } catch (...) {
  }
}

AnalysisThread::AnalysisThread(QObject* receiver, DayStatsFactory makeDayStats, RunPaths paths)
    : WorkerThread(receiver), makeDayStats_(std::move(makeDayStats)), paths_(std::move(paths)) {}

AnalysisThread::~AnalysisThread() { Wait(); }

void AnalysisThread::Start(const std::string& logPath, const WebService& site) {
  if (Running()) return;
  logFilePath = logPath;
  site_ = site;
  answers_.Reset();
  stopAnalysis_ = false;
  lockWaitStop_.Reset();
  Launch();
}

void AnalysisThread::RequestStop() {
  stopAnalysis_ = true;
  answers_.Abandon();
  lockWaitStop_.Stop();
}

bool AnalysisThread::RunAnalysis() {
  const auto start = std::chrono::system_clock::now();
  const CivilTime startTime = CivilTime::Now();
  try {
    // The connection first: the numbering of the first message reads log_log through it.
    bool connected = true;
    try {
      db_ = std::make_unique<Database>();
      // The run's own connection, used by this thread alone while the run lasts.
      db_->Open(paths_.database, false, Database::Threading::OneThreadAtATime);
      db_->TuneForBulkWrites(kRunCacheMegabytes);
      if (busyTimeoutMs_ > 0) db_->SetBusyTimeout(busyTimeoutMs_);
      db_->StopLockWaitsWith(&lockWaitStop_);
    } catch (const DbError&) {
      db_.reset();
      connected = false;
    }
    msgText = "正在分析访问数据...";
    PostStatus(msgText, RM_LOG);
    if (!connected) {
      msgText = "系统错误...数据库访问错误...";
      PostStatus(msgText, RM_LOG);
      return false;
    }
    RunServices services;
    services.db = db_.get();
    services.poster = this;
    services.postProgress = [this](const std::string& text, int value, int kind) {
      PostProgress(text, value, kind);
    };
    services.answers = &answers_;
    services.stop = &stopAnalysis_;
    services.makeDayStats = makeDayStats_;
    services.paths = paths_;
    services.countingShares = countingShares_;
    if (!checkpointer_) checkpointer_ = std::make_unique<WalCheckpointer>(paths_.database);
    services.checkpointer = checkpointer_.get();
    result_ = AnalyzeLogFile(logFilePath, site_, std::move(services));
    // Days whose families failed, or that were not written: the run names them.
    if (!stopAnalysis_) {
      for (const std::string& text : ProblemTexts(result_)) {
        msgText = text;
        PostStatus(msgText, RM_LOG);
      }
    }
    if (!result_.analysed) {
      msgText = "未知错误出现在分析访问数据过程中...";
      // A failure the run explained itself needs no such text.
      if (!stopAnalysis_ && !result_.failureReported) PostStatus(msgText, RM_LOG);
      return false;
    }
    if (!stopAnalysis_ && result_.Clean()) {
      msgText = "访问数据正常分析完毕...";
      PostStatus(msgText, RM_LOG);
    }
    const CivilTime endTime = CivilTime::Now();
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - start).count();
    msgText = "开始分析时间：" + DateTimeText(startTime, true);
    PostStatus(msgText, RM_LOG);
    msgText = "结束分析时间：" + DateTimeText(endTime, true);
    PostStatus(msgText, RM_LOG);
    msgText = "总分析时长:" + DurationText(seconds);
    PostStatus(msgText, RM_LOG);
    // A stopped run ends without the completion text, whatever its days.
    return result_.Finished() || stopAnalysis_;
  } catch (...) {
    msgText = "未知错误出现在分析访问数据过程中...";
    PostStatus(msgText, RM_LOG);
    return false;
  }
}

void AnalysisThread::DoTask() {
  const bool ok = RunAnalysis();
  succeeded_ = ok && !stopAnalysis_ && result_.Clean();
  try {
    if (stopAnalysis_) {
      // What stands after a stop: the days finished before it.
      msgText = "访问数据分析已停止。生成如下日期的分析数据:" + result_.analysedDates;
    } else {
      msgText = (ok ? "访问数据文件分析完毕。生成如下日期的分析数据:"
                    : "访问数据分析完毕,但是有错误发生。生成如下日期的分析数据:") +
                result_.analysedDates;
      // The end box also says which day of a log still being written is missing.
      if (!result_.stillWrittenDay.empty()) msgText += "\n" + StillWrittenText(result_.stillWrittenDay);
    }
    PostStatus(msgText, RM_LOG);
  } catch (...) {
    msgText = "未知错误出现在(AnalysisThread::DoTask)...";
    PostStatus(msgText, RM_STATUS);
  }
}

}  // namespace kovra
