#include "app/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include "daystats/DayReports.h"
#include "engine/ProgramDatabase.h"
#include "engine/IpTable.h"
#include "engine/AnalysisThread.h"
#include "platform/ProgramFolders.h"
#include "ui/main/StartUp.h"
#include "ui/main/MainWindow.h"

namespace kovra {

bool StartKovra() {
  // The folders are found from the executable's, whatever the working folder: beside it in
  // the build tree, the user's own when installed.
  SetProgramFolders(LocateProgramFolders(QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString()));
  const ProgramFolders& folders = CurrentFolders();
  PrepareUserFolders(folders);
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(folders.settings));
  QDir::setCurrent(QString::fromStdString(folders.user));
  PreloadIpTable(RunPaths::ForFolders(folders).ipTable);
  if (!CreateProgramWindows()) return false;
  mainWindow->SetWorkerFactory([](QObject* mainWnd) -> std::unique_ptr<AnalysisWorker> {
    return std::make_unique<AnalysisThread>(
        mainWnd, [](RunContext& run) { return std::make_unique<DayReports>(run); },
        RunPaths::ForFolders(CurrentFolders()));
  });
  mainWindow->show();
  return true;
}

}  // namespace kovra
