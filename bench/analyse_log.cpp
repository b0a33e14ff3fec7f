// Runs one analysis exactly as the main window does (worker thread, posted records, the
// append-or-overwrite question answered from the command line) and prints every record.
//
//   analyse_log [--home DIR] [--site ID] [--answer append|overwrite] [--shares N] LOG
//
// DIR is the program folder of the run: kovra.db is created there from the schema when
// missing or empty; ip.dbf and rur.ini come from DIR when present, else from the program's data.
// Without --home the run uses the program's own folders, as the program would find them.
// --shares sets the threads that count the hits (1: the run's own thread; default: by the
// machine's processors).
#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "daystats/DayReports.h"
#include "engine/ProgramDatabase.h"
#include "engine/IpTable.h"
#include "engine/AnalysisThread.h"
#include "HarnessFolders.h"
#include "platform/Database.h"

using namespace kovra;

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The file in the run's home when it is there, else the program's shipped one.
std::string Pick(const std::string& home, const std::string& shipped, const char* name) {
  std::string local = home + name;
  return Exists(local) ? local : shipped + name;
}

class Printer : public QObject {
 public:
  Printer(AnalysisWorker*& worker, bool overwrite) : worker_(worker), overwrite_(overwrite) {}

 protected:
  void customEvent(QEvent* e) override {
    RefreshMsgEvent* refresh = RefreshMsgEvent::Received(e);
    if (!refresh) return;
    auto msg = refresh->Take();
    if (!msg) return;
    std::printf("%d\t%s\n", msg->kind, msg->text.c_str());
    if (msg->kind == RM_ASKAPPEND && worker_) worker_->Answers().Answer(overwrite_);
    if (msg->kind == RM_DONE) QCoreApplication::quit();
  }

 private:
  AnalysisWorker*& worker_;
  bool overwrite_;
};

int Usage() {
  std::fprintf(stderr, "usage: analyse_log [--home DIR] [--site ID] [--answer append|overwrite] [--shares N] LOG\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string home, site = "0", log;
  bool overwrite = true;
  int shares = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--home" && i + 1 < argc) {
      home = argv[++i];
    } else if (a == "--site" && i + 1 < argc) {
      site = argv[++i];
    } else if (a == "--answer" && i + 1 < argc) {
      std::string v = argv[++i];
      if (v != "append" && v != "overwrite") return Usage();
      overwrite = v == "overwrite";
    } else if (a == "--shares" && i + 1 < argc) {
      shares = std::atoi(argv[++i]);
      if (shares < 1) return Usage();
    } else if (!a.empty() && a[0] != '-' && log.empty()) {
      log = a;
    } else {
      return Usage();
    }
  }
  if (log.empty()) return Usage();
  QCoreApplication app(argc, argv);
  const ProgramFolders program = ProgramFoldersOfHarness();
  if (home.empty()) {
    if (!PrepareHarnessFolders(program, "analyse_log")) return 1;
    home = program.user;
    SetProgramFolders(program);
  } else {
    if (home.back() != '/') home += '/';
    SetProgramFolder(home);
  }

  RunPaths paths{home + "kovra.db", Pick(home, program.shipped, "ip.dbf"), Pick(home, program.shipped, "rur.ini")};
  PreloadIpTable(paths.ipTable);  // as the program does at its start
  WebService service;
  try {
    CreateDatabaseIfMissing(paths.database, Pick(home, program.shipped, "schema.sql"));
    NarrowDatabaseFiles(paths.database);
    Database db;
    db.Open(paths.database);
    Statement q = db.Prepare("select * from webservice where CENTERID=?");
    q.Bind(1, std::stoll(site));
    if (!q.Step()) {
      std::fprintf(stderr, "analyse_log: no site %s in %s\n", site.c_str(), paths.database.c_str());
      return 1;
    }
    WebService::LoadFromRow(service, q);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "analyse_log: %s\n", e.what());
    return 1;
  }

  AnalysisWorker* current = nullptr;
  Printer printer(current, overwrite);
  AnalysisThread worker(
      &printer, [](RunContext& run) { return std::make_unique<DayReports>(run); }, paths);
  current = &worker;
  worker.SetCountingShares(shares);
  const auto start = std::chrono::steady_clock::now();
  worker.Start(log, service);
  app.exec();
  worker.Wait();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long long n = worker.Result().lineCount;
  std::printf("analysed %lld records in %.3f s (%.0f records/s)\n", n, seconds, seconds > 0 ? n / seconds : 0.0);
  // Non-zero for any run that did not go through whole: a failure, or days and families
  // that could not be written.
  return worker.Succeeded() ? 0 : 1;
}
