#include "app/Program.h"

#include <QCoreApplication>
#include <QDir>

#include "daystats/DayReports.h"
#include "engine/DataModule.h"
#include "engine/IpTable.h"
#include "engine/AnalysisThread.h"
#include "ui/main/StartUp.h"
#include "ui/main/MainWindow.h"

namespace kovra {

bool StartKovra() {
  // Everything is found beside the executable, whatever the working folder.
  SetProgramFolder(QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString());
  QDir::setCurrent(QString::fromStdString(ProgramFolder()));
  PreloadIpTable(RunPaths::ForProgramFolder(ProgramFolder()).ipTable);
  if (!CreateProgramWindows()) return false;
  mainWindow->SetWorkerFactory([](QObject* mainWnd) -> std::unique_ptr<AnalysisWorker> {
    return std::make_unique<AnalysisThread>(
        mainWnd, [](RunContext& run) { return std::make_unique<DayReports>(run); },
        RunPaths::ForProgramFolder(ProgramFolder()));
  });
  mainWindow->show();
  return true;
}

}  // namespace kovra
