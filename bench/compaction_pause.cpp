// Deleting a month through the main window, offscreen, on a database of the size asked for:
// prints how long the window's thread was away from its event loop at most (the largest gap
// between the ticks of a 10 ms timer) from the click to the completion box, the wall and
// processor seconds of that span, and the file's size before and after.
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/DayTables.h"
#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "platform/Services.h"
#include "ui/main/MainWindow.h"
#include "ui/main/StartUp.h"

namespace fs = std::filesystem;
using namespace kovra;

namespace {

// A widget of the main window's tabs, found by its name: the tabs keep their members.
template <class T>
T* Part(const char* name) {
  return mainWindow->findChild<T*>(QLatin1String(name));
}

using Clock = std::chrono::steady_clock;

double ProcessorSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Megabytes(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : double(size) / 1e6;
}

// Site 30 with August 2007 (31 days) and 2007/09/01 to 2007/09/12: one row of every day table
// a day, and the day's visitor records of about 520 bytes each, to the size asked for.
void FillDatabase(const std::string& path, int megabytes) {
  Database db;
  db.Open(path);
  db.Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
          " values (30,30,'新闻网','f','http://www.news.cn/','u','p',21,'htm');"
          "insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values (10,30,'首页',0,-1);");
  std::vector<std::string> days;
  for (int d = 1; d <= 31; ++d) days.push_back("2007/08/" + std::string(d < 10 ? "0" : "") + std::to_string(d));
  for (int d = 1; d <= 12; ++d) days.push_back("2007/09/" + std::string(d < 10 ? "0" : "") + std::to_string(d));
  const long long rowsPerDay = static_cast<long long>(megabytes) * 1'000'000 / (560 * static_cast<long long>(days.size()));
  for (const std::string& day : days) {
    Transaction tx(db);
    for (const char* table : kDayTables)
      db.Run(std::string("insert into ") + table + "(CENTERID,RIQI) values (30,?)", day);
    db.Run("update daytotal set PAGEVIEW=3, CYEAR=?, CMONTH=?, CDAY=? where CENTERID=30 and RIQI=?", day.substr(0, 4),
           day.substr(5, 2), day.substr(8, 2), day);
    db.Run("insert into reportlog(CENTERID,log_date,flag) values (30,?,'1')", day);
    db.Run("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
           "insert into dayvisitorrcd(CENTERID,RIQI,PAGE) select 30,?,hex(randomblob(250)) from n",
           rowsPerDay, day);
    tx.Commit();
  }
  db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 1200;
  const std::string seed = argc > 2 ? argv[2] : "";

  char folderTemplate[] = "/tmp/kovra-compaction-bench-XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = std::string(folderTemplate) + "/";
  fs::copy_file(fs::path(KOVRA_BIN_DIR) / "schema.sql", folder + "schema.sql");
  SetProgramFolder(folder);
  const std::string db = folder + "kovra.db";
  // A database made once can be kept (the second argument) and copied for the next runs.
  if (!seed.empty() && fs::exists(seed)) {
    fs::copy_file(seed, db);
  } else {
    CreateDatabaseFromSchema(db, folder + "schema.sql");
    FillDatabase(db, megabytes);
    if (!seed.empty()) fs::copy_file(db, seed);
  }
  const double before = Megabytes(db);

  QApplication::setQuitOnLastWindowClosed(false);
  Clock::time_point boxShown{};
  QEventLoop untilTheBox;
  SetBoxResponder([&](const BoxRequest& box) {
    if (box.caption == "删除完成") {
      boxShown = Clock::now();
      QMetaObject::invokeMethod(&untilTheBox, &QEventLoop::quit, Qt::QueuedConnection);
      std::printf("box: %s\n", box.text.c_str());
    }
    return (box.buttons & kBoxYes) ? int(kBoxYes) : int(kBoxOk);
  });
  if (!CreateProgramWindows()) return 1;
  mainWindow->show();
  mainWindow->SwitchSite(1);
  Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheet3"));
  Part<QComboBox>("ComboBox5")->setCurrentText("2007");
  Part<QComboBox>("ComboBox6")->setCurrentText("09");
  QApplication::processEvents();

  Clock::time_point lastTick = Clock::now();
  double longestGap = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longestGap = std::max(longestGap, std::chrono::duration<double>(now - lastTick).count());
    lastTick = now;
  });
  ticks.start(10);
  const Clock::time_point click = Clock::now();
  lastTick = click;
  const double processor = ProcessorSeconds();
  const double windowProcessor = ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID);
  QTest::mouseClick(Part<QPushButton>("SpeedButton9"), Qt::LeftButton);
  untilTheBox.exec();
  // The gap the box itself ended.
  const double gapAtBox = std::chrono::duration<double>(boxShown - lastTick).count();
  longestGap = std::max(longestGap, gapAtBox);
  const double wall = std::chrono::duration<double>(boxShown - click).count();
  std::printf("database %.0f MB -> %.0f MB (-wal %.0f MB); click to box: wall %.2f s, processor %.2f s "
              "(the window's thread %.2f s); longest time away from the event loop: %.3f s\n",
              before, Megabytes(db), Megabytes(db + "-wal"), wall, ProcessorSeconds() - processor,
              ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID) - windowProcessor, longestGap);
  std::fflush(stdout);
  ticks.stop();
  DestroyProgramWindows();
  std::error_code ec;
  fs::remove_all(folderTemplate, ec);
  return 0;
}
