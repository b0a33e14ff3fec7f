#include "app/Program.h"

#include <QCoreApplication>
#include <QDir>

#include "daystats/DayReports.h"
#include "engine/DataModule.h"
#include "engine/IpTable.h"
#include "engine/ReportThread.h"
#include "ui/main/StartUp.h"
#include "ui/main/Tkovraprot.h"

namespace kovra {

bool StartKovra() {
  // Everything is found beside the executable, whatever the working folder.
  SetProgramFolder(QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString());
  QDir::setCurrent(QString::fromStdString(ProgramFolder()));
  PreloadIpTable(RunPaths::ForProgramFolder(ProgramFolder()).ipTable);
  if (!CreateProgramWindows()) return false;
  kovraprot->SetWorkerFactory([](QObject* mainWnd) -> std::unique_ptr<AnalysisWorker> {
    return std::make_unique<ReportThread>(
        mainWnd, [](RunContext& run) { return std::make_unique<DayReports>(run); },
        RunPaths::ForProgramFolder(ProgramFolder()));
  });
  kovraprot->show();
  return true;
}

}  // namespace kovra
