#include "app/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "daystats/DayReports.h"
#include "engine/ProgramDatabase.h"
#include "engine/IpTable.h"
#include "engine/AnalysisThread.h"
#include "platform/ProgramFolders.h"
#include "platform/Services.h"
#include "ui/main/StartUp.h"
#include "ui/main/MainWindow.h"

namespace kovra {
namespace {

// The executable's folder without the application object, as that object finds it.
std::string ExecutableFolder(const char* argv0) {
  std::error_code failed;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) exe = std::filesystem::absolute(argv0 ? argv0 : "", failed);
  return exe.parent_path().string();
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
  static constexpr char kUsage[] = "Usage: kovra [--help | --version]\n";
  // Anything else is refused before the application exists: it would be ignored with a
  // display and end in Qt's abort without one.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version" || arg == "--help" || arg == "-h") continue;
    // The desktop's session manager restarts the program with Qt's session option and its id.
    if (arg == "-session" && i + 1 < argc) {
      ++i;
      continue;
    }
    err << "kovra: " << (arg.empty() || arg[0] != '-' ? "unexpected argument" : "unknown option") << " '" << arg
        << "'\n"
        << kUsage;
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      out << "Kovra " KOVRA_VERSION "\n";
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      out << kUsage
          << "Kovra " KOVRA_VERSION ", a web server access log analyser with a Chinese interface; it needs a "
             "graphical display.\n"
          << "Data folder (kovra.db, LogFiles/, Report/): "
          << LocateProgramFolders(ExecutableFolder(argv[0])).user << "\n";
      return 0;
    }
  }
  return std::nullopt;
}

bool StartKovra() {
  // The folders are found from the executable's, whatever the working folder: beside it in
  // the build tree, the user's own when installed.
  SetProgramFolders(LocateProgramFolders(QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString()));
  const ProgramFolders& folders = CurrentFolders();
  // A data folder that is not the user's alone is not used: another user could replace the
  // database. Said on standard error too, for a start from a terminal.
  if (std::string refusal; !PrepareUserFolders(folders, &refusal)) {
    std::cerr << "Kovra: " << refusal << std::endl;
    ShowMessageBox(refusal, "系统初始化...", BoxIcon::Critical);
    return false;
  }
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(folders.settings));
  QDir::setCurrent(QString::fromStdString(folders.user));
  PreloadIpTable(RunPaths::ForFolders(folders).ipTable);
  if (!CreateProgramWindows()) return false;
  mainWindow->Run().SetWorkerFactory([](QObject* runTab) -> std::unique_ptr<AnalysisWorker> {
    return std::make_unique<AnalysisThread>(
        runTab, [](RunContext& run) { return std::make_unique<DayReports>(run); },
        RunPaths::ForFolders(CurrentFolders()));
  });
  mainWindow->show();
  return true;
}

}  // namespace kovra
