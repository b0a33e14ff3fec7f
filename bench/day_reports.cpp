// Feeds a synthetic day through the daily statistics as the analysis would and times the
// dispatchers and GenerateDayReports (first run overwriting, second appending to it).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "daystats/DayReports.h"
#include "engine/ProgramDatabase.h"
#include "engine/RunContext.h"
#include "engine/LogReader.h"
#include "platform/Database.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Takes seconds since midnight, 0 to 86399; the last gives "23:59:59".
std::string TimeText(int s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

// Discards the status texts, so no window or event loop is needed.
struct NullPoster : kovra::StatusPoster {
  void PostStatusText(int, const std::string&) override {}
};

// One day of hits: visitors in turn, each visit a run of page views and other hits.
void PlayDay(kovra::RunContext& run, kovra::DayReports& day, long long hits) {
  // Seeded anew on each call, so the appending pass plays the same hits as the overwriting one.
  std::mt19937 gen(42);
  std::uniform_int_distribution<int> page(0, 1999), visitor(0, 19999), pagesPerVisit(1, 12);
  std::vector<std::string> urls;
  for (int i = 0; i < 2000; ++i) urls.push_back("/dir" + std::to_string(i % 40) + "/page" + std::to_string(i) + ".htm");
  kovra::LOGFIELDS f;
  long long played = 0;
  int second = 0;
  while (played < hits) {
    kovra::IPHISTORY v;
    // The two draws are independent: the third number lies in 0 to 79 and the fourth in 0 to 249,
    // which makes 20,000 possible addresses. One that comes up again starts a new visitor record.
    v.ip = "10.0." + std::to_string(visitor(gen) / 250) + "." + std::to_string(visitor(gen) % 250);
    v.region = "北京";
    v.province = "北京";
    v.country = "中国";
    v.isp = "电信";
    v.accessType = "2:ADSL";
    v.userAgent = "Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1)";
    v.visits = 1;
    const int n = pagesPerVisit(gen);
    // The second condition cuts the last visit short, so exactly `hits` page views are played.
    for (int i = 0; i < n && played < hits; ++i, ++played) {
      // The clock moves 3 seconds per hit and returns to midnight after 28,800 hits, so a longer
      // run goes round the day several times.
      second = (second + 3) % 86400;
      f.time = TimeText(second);
      f.hour = second / 3600;
      f.clientIp = v.ip;
      f.uriStem = urls[page(gen)];
      f.httpStatus = "200";
      f.bytesSent = 5000;
      f.bytesReceived = 400;
      if (i == 0) {
        v.firstHour = f.hour;
        v.visitStart = kovra::TimeOfDay(f.time);
      }
      v.lastHour = f.hour;
      v.visitEnd = kovra::TimeOfDay(f.time);
      v.visitPages += 1;
      v.pathList.push_back({f.uriStem, "页面"});
      v.lastPage = f.uriStem;
      v.lastPageFunc = "页面";
      // The dispatchers get the hit and its visitor through this context, so it must be filled
      // before the calls below.
      run.hitContext.hit = &f;
      run.hitContext.visitor = &v;
      run.hitContext.pageFunc = "页面";
      run.hitContext.statusDesc = "OK";
      day.CountHttpType(f.httpStatus);
      day.DispatchPageView(run.hitContext);
    }
    // The visitor dies at the end of this round, so the context must not keep pointing to it. The
    // calls that follow get it directly, after its path and last page are complete.
    run.hitContext.hit = nullptr;
    run.hitContext.visitor = nullptr;
    day.DispatchVisitEnd(v);
    day.DispatchVisitor(v);
    day.CountIpVisitor(v);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long long hits = argc > 1 ? std::atoll(argv[1]) : 1000000;
  // The process id keeps runs at the same time in separate folders.
  const auto dir = std::filesystem::temp_directory_path() / ("kovra-day-reports-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string dbPath = (dir / "kovra.db").string();
  kovra::CreateDatabaseFromSchema(dbPath, KOVRA_BIN_DIR "/schema.sql");
  kovra::Database db;
  db.Open(dbPath);
  NullPoster poster;
  kovra::RunContext run;
  run.db = &db;
  run.poster = &poster;
  run.currentCenterId = "1";
  run.currentRiqi = "2007/09/07";
  // The order matters: the first pass writes the day, and the second finds it in the same database
  // under the same site and date. Each pass has its own DayReports, so tallies held in that object
  // don't carry over.
  for (bool overwrite : {true, false}) {
    kovra::DayReports day(run);
    run.overwriteMode = overwrite;
    day.CreateDayTallies();
    // One transaction per day, as the run holds it (the raw visit records go in as hits come).
    kovra::Transaction tx(db);
    auto t0 = Clock::now();
    PlayDay(run, day, hits);
    const double dispatch = Seconds(t0);
    t0 = Clock::now();
    // The commit is timed with the report writing, since the transaction is finished only then.
    day.GenerateDayReports();
    tx.Commit();
    const double write = Seconds(t0);
    std::printf("%s: dispatched %lld hits in %.3f s (%.0f hits/s); day reports written in %.3f s\n",
                overwrite ? "overwrite" : "append", hits, dispatch, hits / dispatch, write);
  }
  // Closed first, so the database isn't open when its folder is removed.
  db.Close();
  std::filesystem::remove_all(dir);
  return 0;
}
