// Feeds page views to the raw visit records alone, in one day transaction as the run holds
// it, and prints the insert rate per slice of the day so a slowdown as the table grows shows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "daystats/ActionStats.h"
#include "daystats/DayReports.h"
#include "engine/ProgramDatabase.h"
#include "engine/RunContext.h"
#include "engine/LogReader.h"
#include "platform/Database.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const long long hits = argc > 1 ? std::atoll(argv[1]) : 1000000;
  // The lower bound of 1 keeps the modulus below from being zero when fewer than ten hits are
  // asked for. With 25 hits the slice is 2, so the last row appears only in the total.
  const long long slice = std::max(1LL, hits / 10);
  // The process id in the name keeps simultaneous runs in separate folders.
  const auto dir = std::filesystem::temp_directory_path() / ("kovra-visitor-records-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string dbPath = (dir / "kovra.db").string();
  kovra::CreateDatabaseFromSchema(dbPath, KOVRA_BIN_DIR "/schema.sql");
  kovra::Database db;
  db.Open(dbPath);
  kovra::RunContext run;
  run.db = &db;
  run.currentCenterId = "1";
  run.currentRiqi = "2007/09/07";
  // The day reports receive a pointer to this one-row table, so it is declared before them and
  // outlives them.
  const std::vector<kovra::DayFamilyRow> table = {kovra::ActionFamilyRow()};
  kovra::DayReports day(run, &table);
  day.CreateDayTallies();
  kovra::IPHISTORY v;
  v.region = "北京";
  kovra::LOGFIELDS f;
  f.clientIp = "10.0.1.2";
  f.httpStatus = "200";
  f.referer = "http://www.example.com/search?q=kovra";
  // The context keeps pointers to these two records, so the changes made to f in the loop reach
  // the next dispatch without setting the context again.
  run.hitContext.hit = &f;
  run.hitContext.visitor = &v;
  run.hitContext.pageFunc = "页面";
  kovra::Transaction tx(db);
  auto t0 = Clock::now();
  const auto start = t0;
  for (long long i = 0; i < hits; ++i) {
    f.time = "10:00:00";
    // As 40 divides 2000, the page number fixes the directory, giving 2000 distinct addresses: i =
    // 2041 yields dir1/page41.
    f.uriStem = "http://www.demo.com/dir" + std::to_string(i % 40) + "/page" + std::to_string(i % 2000) + ".htm";
    day.DispatchPageView(run.hitContext);
    if ((i + 1) % slice == 0) {
      const double s = std::chrono::duration<double>(Clock::now() - t0).count();
      std::printf("rows %lld..%lld: %.0f rows/s\n", i + 1 - slice, i + 1, slice / s);
      // Restarting after the print keeps its cost out of the next slice.
      t0 = Clock::now();
    }
  }
  // The commit falls inside the total time but in no slice, so the overall rate can be lower than
  // the slice rates suggest.
  tx.Commit();
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%lld rows in %.3f s (%.0f rows/s), %lld stored\n", hits, total, hits / total,
              db.ScalarInt("select count(*) from dayvisitorrcd", 0));
  // The database is closed before its folder is deleted.
  db.Close();
  std::filesystem::remove_all(dir);
  return 0;
}
