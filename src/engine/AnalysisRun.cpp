#include "engine/AnalysisRun.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>
#include <thread>

#include "engine/ChannelStats.h"
#include "engine/CountingShards.h"
#include "engine/ProgramDatabase.h"
#include "engine/HitClassifier.h"
#include "engine/RecordPump.h"
#include "engine/RefreshMsg.h"
#include "engine/RunWriter.h"
#include "engine/DateText.h"
#include "engine/SiteRecords.h"
#include "engine/Visitors.h"
#include "engine/WalCheckpointer.h"
#include "platform/Database.h"
#include "platform/DatabaseFiles.h"
#include "platform/FreedMemory.h"
#include "platform/Text.h"

namespace kovra {

inline constexpr const char* kCannotOpenText = "没有文件名，不能不能初始化";
inline constexpr const char* kNoRecordsText = "日志文件中没有可分析的记录，未生成任何日期的分析数据...";
inline constexpr const char* kReportsFailedText = "生成报表时发生未知错误...";
inline constexpr const char* kUnknownFailure = "未知错误";
inline constexpr const char* kSiteDeleted = "网站已被删除";
inline constexpr const char* kSiteDeletedText = "网站已被删除，分析停止";
// Past this many bytes of pages in the write-ahead log a new day waits for the copy into the
// file, so the log starts over rather than growing with every day of a long log.
inline constexpr long long kLogRestartBytes = 256LL << 20;
// The log is copied into the file once it has grown by this part of that limit since the last
// copy, or this long after it, and after the last day: a small day waits for the days after
// it. A copy also makes the days before it safe from a power loss (the log is synced first).
inline constexpr long long kLogPassParts = 16;
inline constexpr std::chrono::seconds kLogPassEvery(1);

RunPaths RunPaths::ForFolders(const ProgramFolders& folders) {
  return RunPaths{folders.user + "kovra.db", folders.shipped + "ip.dbf", folders.shipped + "rur.ini"};
}

RunCounters& ProcessRunCounters() {
  static RunCounters counters;
  return counters;
}

namespace {

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

// "2026/11/02（时段分析、地区分析）；2026/11/03（...）"
std::string DayList(const std::vector<DayProblem>& days) {
  std::string out;
  for (const DayProblem& d : days) {
    if (!out.empty()) out += "；";
    out += d.day + "（" + d.what + "）";
  }
  return out;
}

// What a path that is no regular file names, for the line that refuses it.
const char* SpecialFileText(unsigned type) {
  switch (type) {
    case S_IFIFO: return "管道";
    case S_IFCHR: return "字符设备";
    case S_IFBLK: return "块设备";
    case S_IFSOCK: return "套接字";
    default: return "特殊文件";
  }
}

// The line that says why the log could not be read.
std::string OpenFailureText(const std::string& path, int error, unsigned refusedType) {
  if (path.empty()) return kCannotOpenText;
  if (refusedType != 0) return "所选路径不是普通文件（" + std::string(SpecialFileText(refusedType)) + "）：" + path;
  if (error == ENOENT) return "日志文件不存在：" + path;
  if (error == EISDIR) return "所选路径是一个文件夹：" + path;
  return "无法读取日志文件：" + path + " (" + std::generic_category().message(error) + ")";
}

// Such a file is never opened as a log: closing a descriptor of it would drop every lock this
// process holds on it, and another connection would take the live files for unused.
bool IsDatabaseFile(const std::string& path, const Database* db) { return db && IsFileOfDatabase(path, db->Path()); }

}  // namespace

void DayLedger::Committed(const std::string& day, const std::vector<std::string>& failedFamilies) {
  std::lock_guard<std::mutex> lock(mutex_);
  committed_.push_back(day);
  if (!failedFamilies.empty()) failedFamilies_.push_back({day, Joined(failedFamilies, "、")});
}

void DayLedger::NotWritten(const std::string& day, const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  failedDays_.push_back({day, why});
}

std::string DayLedger::CommittedDates() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Joined(committed_, ",");
}

std::vector<DayProblem> DayLedger::FailedFamilies() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failedFamilies_;
}

std::vector<DayProblem> DayLedger::FailedDays() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failedDays_;
}

std::string StillWrittenText(const std::string& day) { return "日志文件仍在写入，最后一天 " + day + " 没有分析"; }

std::vector<std::string> ProblemTexts(const AnalysisResult& result) {
  std::vector<std::string> texts;
  if (!result.failedFamilies.empty())
    texts.push_back("以下日期的部分报表未能生成：" + DayList(result.failedFamilies));
  if (!result.failedDays.empty()) texts.push_back("以下日期的分析数据未能写入：" + DayList(result.failedDays));
  return texts;
}

AnalysisRun::AnalysisRun(const WebService& site, RunServices services) : services_(std::move(services)) {
  if (!services_.db) throw DbError("analysis: no database connection");
  Database& db = *services_.db;
  ctx_.site = site;
  ctx_.site.analysisDate = site.analysisDate;
  ctx_.currentCenterId = Trim(site.CENTERID);
  ctx_.currentSiteName = site.NOTES;
  ctx_.currentSiteUrl = site.Domain1;
  ctx_.db = &db;
  ctx_.poster = services_.poster;
  ctx_.hitContext.SERVICEID = site.SERVICEID;
  ctx_.hitContext.CENTERID = site.CENTERID;

  ctx_.ipTable.table = LoadIpTable(services_.paths.ipTable, [this](const std::string& text) {
    ctx_.Post(StatusPoster::RM_LOG, text);
  });
  ctx_.ipTable.accessTypes = AccessTypeList::FromIni(services_.paths.accessTypes);
  LoadColumns(ctx_, db);
  LoadNeedReport(ctx_.needReport, db, ToInt64(ctx_.currentCenterId, 0));
  if (services_.makeDayStats) dayStats_ = services_.makeDayStats(ctx_);
  ctx_.dayStats = dayStats_.get();
  BeginDay();
  ctx_.siteConfig.LoadConfig(db, ctx_.site);

  ctx_.Post(StatusPoster::RM_STATUS, ctx_.site.NOTES + ": 开始格式化域名...");
  // The site's own addresses, in both schemes; referrers from them are no outside referrers.
  Statement q = db.Prepare("select domain1 from webservice where centerid=?");
  q.Bind(1, ToInt64(ctx_.currentCenterId, -1));
  while (q.Step()) {
    std::string d = NormalizeDomain(Trim(q.Text(0)));
    if (d.empty()) continue;
    ctx_.ownDomains.Add(d, true);
    if (d.rfind("HTTP://", 0) == 0) ctx_.ownDomains.Add("HTTPS://" + d.substr(7), true);
    if (d.rfind("HTTPS://", 0) == 0) ctx_.ownDomains.Add("HTTP://" + d.substr(8), true);
  }
  const int shares = services_.countingShares > 0
                         ? services_.countingShares
                         : CountingShards::ForProcessors(std::thread::hardware_concurrency());
  auto shards = std::make_unique<CountingShards>(ctx_, services_.makeDayStats, shares, services_.shareRowsEvery);
  if (shards->Active()) shards_ = std::move(shards);

  checkpointer_ = services_.checkpointer;
  if (!checkpointer_) {
    ownCheckpointer_ = std::make_unique<WalCheckpointer>(db.Path());
    checkpointer_ = ownCheckpointer_.get();
  }
  if (checkpointer_->Active()) db.Exec("PRAGMA wal_autocheckpoint=0");
  writer_ = std::make_unique<RunWriter>(db);
  ctx_.writer = writer_.get();
  // Told the log's length at each commit (nothing is written yet); the destructor takes the
  // hook off, so it is set only once nothing here can throw.
  if (checkpointer_->Active()) sqlite3_wal_hook(db.Handle(), &AnalysisRun::LogCommitted, this);
}

AnalysisRun::~AnalysisRun() {
  shards_.reset();
  // The writer finishes what it was given (days handed over are committed), then an open
  // day (stopped or failed) is rolled back whole by its transaction's destructor.
  ctx_.writer = nullptr;
  writer_.reset();
  writerTransaction_.reset();
  if (checkpointer_ && checkpointer_->Active()) {
    sqlite3_wal_hook(services_.db->Handle(), nullptr, nullptr);  // the connection outlives the run
    try {
      services_.db->Exec("PRAGMA wal_autocheckpoint=1000");
    } catch (...) {
    }
    if (!lastPassAsked_) checkpointer_->RequestLast();
  }
  ownCheckpointer_.reset();  // a run's own checkpointer finishes its last pass here
  reader_.Close();
}

int AnalysisRun::LogCommitted(void* run, sqlite3*, const char*, int frames) {
  static_cast<AnalysisRun*>(run)->logFrames_ = frames;
  return SQLITE_OK;
}

void AnalysisRun::BeginDay() {
  if (ctx_.dayStats) ctx_.dayStats->CreateDayTallies();
  ctx_.dayTotal = DAYTOTALREPORT{};
}

Database& AnalysisRun::ReadConnection() {
  const std::string& path = services_.db->Path();
  if (!readDb_ && !readDbFailed_ && !path.empty() && path != ":memory:") {
    try {
      auto db = std::make_unique<Database>();
      db->Open(path, false, Database::Threading::OneThreadAtATime);
      readDb_ = std::move(db);
    } catch (const DbError&) {
      readDbFailed_ = true;
    }
  }
  if (readDb_) return *readDb_;
  // No second connection: the run's own, once the writer has nothing left.
  writer_->Drain();
  return *services_.db;
}

bool AnalysisRun::DayWasAnalysed() {
  // The writer may still be writing the day before; days only move on, so this day's rows
  // are none of its business.
  try {
    return ReadConnection().ScalarInt(
               "select count(*) from reportlog where centerid=? and log_date=? and (flag='1' or flag='4')", 0,
               ToInt64(ctx_.currentCenterId, -1), ctx_.currentRiqi) > 0;
  } catch (const DbError&) {
    return false;  // the question is skipped; the mode stays as it is
  }
}

bool AnalysisRun::OpenDay(const std::string& day) {
  ctx_.currentRiqi = day;
  ctx_.site.analysisDate = day;
  ctx_.Post(StatusPoster::RM_LOG, "正在分析" + day + "日的日志...");
  if (Stopped()) return false;
  if (services_.answers && DayWasAnalysed()) {
    if (!services_.answers->Ask()) return false;
    ctx_.Post(RM_ASKAPPEND, "正在分析" + day + "日的日志...");
    if (!services_.answers->Await()) return false;
  }
  if (services_.answers) ctx_.overwriteMode = services_.answers->Overwrite();
  if (Stopped()) return false;
  if (shards_) shards_->StartDay();
  const bool overwrite = ctx_.overwriteMode;
  const long long centerId = ToInt64(ctx_.currentCenterId, -1);
  writer_->Submit([this, overwrite, centerId, day](Database& db) {
    writerTransaction_.reset();
    dayFailure_.clear();
    if (logRestartFrames_ == 0) {
      // Files made before new files got larger pages keep their own size.
      long long pageSize = 4096;
      try {
        pageSize = std::max(512LL, db.ScalarInt("PRAGMA page_size", 4096));
      } catch (const DbError&) {
      }
      logRestartFrames_ = kLogRestartBytes / pageSize;
    }
    checkpointer_->LimitLog(logRestartFrames_);
    try {
      writerTransaction_ = std::make_unique<Transaction>(db);
    } catch (const DbError& e) {
      // Nothing of the day may be written outside its transaction: the run ends here.
      const std::string why = DatabaseFailureText(e);
      ledger_->NotWritten(day, why);
      // A stop that ended the wait for another program's lock is no failure to tell.
      if (!Stopped()) ctx_.Post(StatusPoster::RM_LOG, "无法开始写入" + day + "日的分析数据：" + why + "，分析中止...");
      writer_->Break();
      return;
    }
    if (!overwrite) return;
    try {
      db.Run("delete from dayvisitorrcd where centerid=? and riqi=?", centerId, day);
    } catch (const DbError& e) {
      // The day's old records would stand beside the new ones: the day is rolled back now,
      // its rows are not written (they go only into an open transaction) and WriteDay says so.
      dayFailure_ = DatabaseFailureText(e);
      writerTransaction_.reset();
    }
  });
  return true;
}

namespace {

void WriteDayRows(RunContext& day) {
  Database& db = *day.db;
  const std::string now = DateTimeText(CivilTime::Now(), true);
  const long long serviceId = ToInt64(day.site.SERVICEID, ToInt64(day.currentCenterId, -1));
  const char* condition = " where SERVICEID=? and log_date=? and log_flag<>'1' and log_file=''";
  bool present =
      db.ScalarInt(std::string("select count(*) from log_file") + condition, 0, serviceId, day.currentRiqi) > 0;
  if (!present) {
    db.Run("insert into log_file(SERVICEID,log_date,TRN_EndTime,log_file,log_flag) values (?,?,?,'','1')", serviceId,
           day.currentRiqi, now);
  } else {
    db.Run(std::string("update log_file set TRN_EndTime=?,log_flag='1'") + condition, now, serviceId,
           day.currentRiqi);
  }
  db.Run("insert into reportlog(CENTERID,log_date,flag,notes) values (?,?,'1',?)", serviceId, day.currentRiqi,
         day.overwriteMode ? "覆盖指定分析完毕" : "追加指定分析完毕");
}

// Asked inside the day's transaction, which holds the database's write lock: another program
// that deletes the site either did so before, or waits until the day is committed.
bool SiteStillThere(RunContext& day) {
  return day.db->ScalarInt("select count(*) from webservice where centerid=?", 0,
                           ToInt64(day.currentCenterId, -1)) > 0;
}

}  // namespace

void AnalysisRun::EndDay(bool endOfFile) {
  ctx_.Post(StatusPoster::RM_LOG,
            endOfFile ? "正在汇总用户访问信息..." : "正在汇总" + ctx_.currentRiqi + "用户访问信息...");
  if (shards_) {
    shards_->CloseDay();
    if (shards_->Failed()) {
      ctx_.fatalError = true;  // the share said so
      throw std::bad_alloc();
    }
  }
  EndDayVisitors(ctx_);
  ctx_.Post(StatusPoster::RM_LOG, endOfFile ? "日志文件正确分析完毕,开始生成日报表"
                                            : "日志文件正确分析完毕,开始生成" + ctx_.currentRiqi + "日报表");
  ctx_.Post(StatusPoster::RM_STATUS, "正在生成日报表....");

  // The day's own context: what its reports read while the run counts the next day.
  auto day = std::make_unique<RunContext>();
  day->site = ctx_.site;
  day->currentCenterId = ctx_.currentCenterId;
  day->currentSiteName = ctx_.currentSiteName;
  day->currentSiteUrl = ctx_.currentSiteUrl;
  day->db = ctx_.db;
  day->poster = ctx_.poster;
  day->needReport = ctx_.needReport;
  day->currentRiqi = ctx_.currentRiqi;
  day->overwriteMode = ctx_.overwriteMode;
  day->dayTotal = ctx_.dayTotal;
  std::unique_ptr<DayStatsSink> sink = ctx_.dayStats ? ctx_.dayStats->TakeDay(*day) : nullptr;
  if (sink || !ctx_.dayStats) {
    day->columnTally = std::move(ctx_.columnTally);
    ctx_.columnTally = day->columnTally.EmptyCopy();
    // The shares' statistics are put together beside the writer and the next day's count,
    // and beside the day's first writes. Members go in reverse order: the putting together
    // ends before the statistics it fills, and they before the context they are bound to.
    struct DayToWrite {
      std::unique_ptr<RunContext> day;
      std::unique_ptr<DayStatsSink> sink;
      std::unique_ptr<ShareDayAbsorb> absorb;
    };
    auto write = std::make_unique<DayToWrite>(DayToWrite{std::move(day), std::move(sink), nullptr});
    if (shards_ && write->sink) write->absorb = std::make_unique<ShareDayAbsorb>(*write->sink, shards_->TakeDays());
    // One day waits for the writer at most: the tallies of two days are all a run holds.
    writer_->WaitForDays(0);
    writer_->SubmitDay([this, write = std::move(write), endOfFile](Database&) {
      lastDay_ = static_cast<int>(WriteDay(*write->day, write->sink.get(), endOfFile, &write->absorb));
      write->absorb.reset();
    });
  } else {
    if (shards_) {
      std::vector<DayStatsSink*> parts;
      CountingShards::SharesDay shares = shards_->TakeDays();
      for (auto& stats : shares.stats) parts.push_back(stats.get());
      ctx_.dayStats->AbsorbShards(parts);
    }
    // Statistics that write only in place are written from the run's context while this
    // thread waits.
    writer_->SubmitDay(
        [this, endOfFile](Database&) { lastDay_ = static_cast<int>(WriteDay(ctx_, ctx_.dayStats, endOfFile)); });
    writer_->Drain();
    ResetColumnTally(ctx_);
  }
}

AnalysisRun::DayClose AnalysisRun::OutOfMemoryDay(RunContext& day) {
  writerTransaction_.reset();
  writer_->NoteOutOfMemory();
  try {
    ledger_->NotWritten(day.currentRiqi, "系统内存不足");
  } catch (...) {
  }
  return DayClose::kFatal;
}

AnalysisRun::DayClose AnalysisRun::WriteDay(RunContext& day, DayStatsSink* sink, bool lastOfRun,
                                     std::unique_ptr<ShareDayAbsorb>* absorb) {
  // The shares' day goes into the sink while its first families are written: the day stands
  // only when all of it went in.
  auto absorbed = [absorb] {
    if (!absorb || !*absorb) return true;
    const bool whole = (*absorb)->Wait();
    absorb->reset();  // the shares' contexts go before the day is committed
    return whole;
  };
  // A day that fails is rolled back whole: the ledger and a line say which and why. After a
  // stop (which ends a wait for another program's lock) the end of the run says it all.
  auto notWritten = [&](const std::string& why, const std::string& text) {
    writerTransaction_.reset();
    try {
      ledger_->NotWritten(day.currentRiqi, why);
      if (!Stopped()) day.Post(StatusPoster::RM_LOG, text);
    } catch (...) {
    }
    return DayClose::kFailed;
  };
  if (!writerTransaction_) {
    if (!absorbed()) return OutOfMemoryDay(day);
    if (!dayFailure_.empty())
      return notWritten(dayFailure_, day.currentRiqi + "日的分析数据未能写入：" + dayFailure_ + "...");
    ledger_->NotWritten(day.currentRiqi, kUnknownFailure);
    return DayClose::kFailed;
  }
  // The database ended the day's transaction (a full disk, an I/O error): nothing of the
  // day may be written outside it.
  if (!day.db->InTransaction()) {
    if (!absorbed()) return OutOfMemoryDay(day);
    return notWritten(kUnknownFailure, kReportsFailedText);
  }
  try {
    if (sink) sink->GenerateDayReports();
    if (!absorbed()) return OutOfMemoryDay(day);
    WriteDayRows(day);
    if (!SiteStillThere(day)) {
      // Rows of a site that no longer exists could be neither shown nor deleted.
      notWritten(kSiteDeleted, kSiteDeletedText);
      writer_->Break();
      return DayClose::kFatal;
    }
    writerTransaction_->Commit();
    writerTransaction_.reset();
    ledger_->Committed(day.currentRiqi, sink ? sink->FailedFamilies() : std::vector<std::string>{});
    // A pass copies the latest of each page: the pages that several small days changed again
    // (the ends of every table and index) are copied once, not once a day.
    const long long frames = logFrames_.load();
    const auto now = std::chrono::steady_clock::now();
    if (lastOfRun) {
      checkpointer_->RequestLast();
      lastPassAsked_ = true;
    } else if (frames < logFramesAtPass_ || frames - logFramesAtPass_ >= logRestartFrames_ / kLogPassParts ||
               frames >= logRestartFrames_ || now - passAskedAt_ >= kLogPassEvery) {
      checkpointer_->Request();
      logFramesAtPass_ = frames;
      passAskedAt_ = now;
    }
    if (day.fatalError) writer_->NoteOutOfMemory(true);  // a family ran out of memory and said so
    return DayClose::kWritten;
  } catch (const std::bad_alloc&) {
    return OutOfMemoryDay(day);
  } catch (const DbError& e) {
    const std::string why = DatabaseFailureText(e);
    return notWritten(why, day.currentRiqi + "日的分析数据未能写入：" + why + "...");
  } catch (...) {
    return notWritten(kUnknownFailure, kReportsFailedText);
  }
}

bool AnalysisRun::WriterFailed() {
  if (!writer_->Broken()) return false;
  if (!writer_->OutOfMemory()) {
    failureReported_ = true;  // the writer posted why it could not go on
    return true;
  }
  if (writer_->OutOfMemoryPosted()) {
    ctx_.fatalError = true;
  } else {
    NoteOutOfMemory(ctx_);
  }
  return true;
}

namespace {

// Each day of a run frees its statistics once written, and the next day takes as much again:
// pages kept for ten seconds are taken again instead of being given back and faulted in anew
// (a fifth to a third of a week's log's processor time on a busy machine). A day past a
// million lines grows its statistics to its end and takes little of what it frees again, so
// from then on the run gives pages back as the program does elsewhere, or its peak grows by
// what it freed.
constexpr int kRunFreedPagesMilliseconds = 10000;
constexpr std::int64_t kLargeDayLines = 1000000;

}  // namespace

int AnalysisRun::ProcessLogFile(const std::string& path) {
  RunCounters& counters = ProcessRunCounters();
  lineCount_ = 0;
  FreedPagesHold freedPages(kRunFreedPagesMilliseconds);
  std::int64_t dayLines = 0;
  bool firstRecord = true;
  auto progress = [this](const std::string& text, int value, int kind) {
    if (services_.postProgress) services_.postProgress(text, value, kind);
  };

  if (IsDatabaseFile(path, ctx_.db)) {
    ctx_.Post(StatusPoster::RM_LOG, "所选文件是程序的数据库文件，不能作为日志分析：" + path);
    failureReported_ = true;
    return 0;
  }
  // A log that cannot be opened says so before the gauge and the line count are reset.
  if (!reader_.Open(path, LogReader::kRunChunkSize, true) && !reader_.IsOpen()) {
    ctx_.Post(StatusPoster::RM_LOG, OpenFailureText(path, reader_.OpenError(), reader_.RefusedType()));
    failureReported_ = true;
    return 0;
  }
  progress("0%", 0, RM_PROGRESSSTART);
  ctx_.Post(RM_LINESRESET, "行数：");
  ctx_.Post(StatusPoster::RM_STATUS, "正在分析日志文件" + path + "...");
  const std::int64_t fileSize = reader_.FileSize();

  long long lastPercent = -1;
  std::chrono::steady_clock::time_point lastLinesPost{};
  // The log is parsed a batch ahead on a thread of its own.
  auto pump = std::make_unique<RecordPump>(reader_);
  while (true) {
    LOGFIELDS* record = nullptr;
    std::int64_t position = 0;
    try {
      record = pump->Next(position);
    } catch (const std::bad_alloc&) {
      NoteOutOfMemory(ctx_);
    }
    if (Stopped()) return -1;
    if (ctx_.fatalError || WriterFailed()) return 0;
    if (!record) break;

    const std::string& date = record->date;
    if (firstRecord) {
      ctx_.analysedDates = date;
      firstRecord = false;
      if (!OpenDay(date)) return -1;
    } else if (date != ctx_.currentRiqi) {
      if (date < ctx_.currentRiqi) {  // a late record of a day already closed
        ++earlier_;
        continue;
      }
      // A log written over from its start while it was read: the day's last records and the
      // day that seems to follow may be another log's lines, so the day is not written.
      if (reader_.StartWrittenOver()) return CutOrRewrittenLog(path);
      // A day that cannot be written is rolled back whole; the run goes on with the next one.
      if (CloseDay(false) == DayClose::kFatal) return Stopped() ? -1 : 0;
      BeginDay();
      ctx_.analysedDates += "," + date;
      if (!OpenDay(date)) return -1;
      dayLines = 0;
    }
    if (++dayLines == kLargeDayLines) freedPages.Release();

    ++counters.recordCounter;
    ++lineCount_;
    if (fileSize > 0) {
      // The text is built only when the whole percentage moves on.
      // A log that grows while it is read is read past its size at the start.
      long long percent = std::min<std::int64_t>(100, position * 100 / fileSize);
      if (percent != lastPercent) {
        lastPercent = percent;
        std::string text = std::to_string(percent) + "％";
        if (text != counters.lastPercentText) {
          progress(text, static_cast<int>(percent), RM_PROGRESS);
          counters.lastPercentText = text;
        }
      }
    }
    if (counters.recordCounter % kLineCountEvery == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastLinesPost >= std::chrono::milliseconds(kLineCountMilliseconds)) {
        lastLinesPost = now;
        ctx_.Post(RM_LINES, std::to_string(lineCount_));
      }
    }
    if (!shards_) {
      ProcessHit(ctx_, *record);
    } else if (shards_->Failed()) {
      ctx_.fatalError = true;  // the share said so; the loop ends at the next record
    } else {
      shards_->Route(pump->Taken(), static_cast<std::uint64_t>(lineCount_));
    }
  }

  pump.reset();
  // A log cut short or written over by another program while it was read: the day being
  // read lacks its rest or holds another log's lines, so it is not written (its transaction
  // is rolled back with the run).
  if (reader_.CutOrRewritten()) return CutOrRewrittenLog(path);
  const bool stillWritten = reader_.GrewWhileRead();
  rejected_ = reader_.RejectedDates();
  const std::int64_t dropped = reader_.DroppedLines();
  reader_.Close();
  progress("100％", 100, RM_PROGRESS);
  counters.lastPercentText = "100％";
  ctx_.Post(RM_LINES, std::to_string(lineCount_));
  if (rejected_ > 0)
    ctx_.Post(StatusPoster::RM_LOG, "有" + std::to_string(rejected_) + "条记录的日期无效，已跳过...");
  if (earlier_ > 0)
    ctx_.Post(StatusPoster::RM_LOG,
              "有" + std::to_string(earlier_) + "条记录的日期早于正在分析的日期，已跳过...");
  if (dropped > 0)
    ctx_.Post(StatusPoster::RM_LOG, "有" + std::to_string(dropped) + "行不能识别为访问记录，已跳过...");
  if (firstRecord) {
    ctx_.analysedDates.clear();
    ctx_.Post(StatusPoster::RM_LOG, kNoRecordsText);
    failureReported_ = true;
    return 0;
  }
  if (stillWritten) return StillWrittenLog();
  // A last day that was not written is in the ledger; the log was read to its end.
  if (CloseDay(true) != DayClose::kFatal) return 1;
  // The writer failed because a stop ended its wait for another program's lock.
  return Stopped() ? -1 : 0;
}

int AnalysisRun::StillWrittenLog() {
  // The days before were handed to the writer whole; the open one is rolled back with the
  // run, as a stopped run's is.
  writer_->Drain();
  if (WriterFailed()) return 0;
  stillWrittenDay_ = ctx_.currentRiqi;
  ctx_.Post(StatusPoster::RM_LOG, StillWrittenText(stillWrittenDay_));
  return 1;
}

int AnalysisRun::CutOrRewrittenLog(const std::string& path) {
  ctx_.Post(StatusPoster::RM_LOG, "日志文件在分析过程中被截断或替换：" + path);
  failureReported_ = true;
  return 0;
}

AnalysisRun::DayClose AnalysisRun::CloseDay(bool endOfFile) {
  try {
    EndDay(endOfFile);
    if (!endOfFile) return DayClose::kWritten;  // the writer reports how it went
    writer_->Drain();
    if (WriterFailed()) return DayClose::kFatal;
    return static_cast<DayClose>(lastDay_.load());
  } catch (const std::bad_alloc&) {
    writer_->Submit([this](Database&) { writerTransaction_.reset(); });
    NoteOutOfMemory(ctx_);
    return DayClose::kFatal;
  } catch (...) {
    writer_->Submit([this](Database&) { writerTransaction_.reset(); });
    ledger_->NotWritten(ctx_.currentRiqi, kUnknownFailure);
    ctx_.Post(StatusPoster::RM_LOG, kReportsFailedText);
    return DayClose::kFailed;
  }
}

AnalysisResult AnalyzeLogFile(const std::string& path, const WebService& site, RunServices services) {
  AnalysisResult result;
  StatusPoster* poster = services.poster;
  auto post = [poster](const std::string& text) {
    if (poster) poster->PostStatusText(StatusPoster::RM_LOG, text);
  };
  if (services.db) {
    // A database that cannot be written is found before the log is read, not day by day.
    const std::string problem = DatabaseWriteProblem(*services.db);
    if (!problem.empty() && services.stop && services.stop->load()) {
      // The stop ended the wait for another program's lock: a stop before the first record.
      result.analysed = true;
      result.stopped = true;
      return result;
    }
    if (!problem.empty()) {
      post("数据库不能写入：" + problem + "（" + services.db->Path() + "），未进行分析...");
      result.failureReported = true;
      return result;
    }
  }
  WebService row = site;
  try {
    Statement q = services.db->Prepare("select * from webservice where serviceid=?");
    q.Bind(1, ToInt64(site.CENTERID, -1));
    if (q.Step()) {
      WebService::LoadFromRow(row, q);
      row.analysisDate = site.analysisDate;
    }
  } catch (const DbError& e) {
    post("系统错误...数据库访问错误...");
    post(DatabaseFailureText(e));
    result.failureReported = true;
    return result;
  } catch (const std::exception&) {
    post("系统错误...数据库访问错误...");
    result.failureReported = true;
    return result;
  }
  int processed = 0;
  bool returned = false;
  std::shared_ptr<const DayLedger> ledger;
  try {
    AnalysisRun log(row, std::move(services));
    ledger = log.Ledger();
    processed = log.ProcessLogFile(path);
    returned = true;
    result.analysed = processed != 0;
    result.stopped = processed == -1;
    result.failureReported = processed == 0 && log.FailureReported();
    result.lineCount = log.LineCount();
    result.stillWrittenDay = log.StillWrittenDay();
  } catch (const std::bad_alloc&) {
    post("系统内存不足");
    result.failureReported = true;
  } catch (const DbError& e) {
    // A lock or a damaged file met while loading the site's records: named, not "unknown".
    post("分析或产生报表过程遇到数据库错误：" + DatabaseFailureText(e) + "...");
    result.failureReported = true;
  } catch (...) {
    post(returned && processed != 0 ? "释放资源时遇到未知错误..." : "分析或产生报表过程遇到未知错误...");
  }
  // The run is gone and its writer with it: the ledger holds every day it settled.
  if (ledger) {
    result.analysedDates = ledger->CommittedDates();
    result.failedFamilies = ledger->FailedFamilies();
    result.failedDays = ledger->FailedDays();
  }
  return result;
}

}  // namespace kovra
