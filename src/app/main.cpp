// The program entry: program folder, application font, every window, the message loop.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <exception>

#include "daystats/DayReports.h"
#include "engine/DataModule.h"
#include "engine/ReportThread.h"
#include "platform/Services.h"
#include "ui/main/StartUp.h"
#include "ui/main/Tkovraprot.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Kovra");
  QFont font;
  font.setFamilies({"SimSun", "NSimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"});
  font.setPixelSize(12);
  app.setFont(font);
  int result = 1;
  try {
    // Everything is found beside the executable, whatever the working folder.
    kovra::SetProgramFolder(QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString());
    QDir::setCurrent(QString::fromStdString(kovra::ProgramFolder()));
    if (!kovra::CreateProgramWindows()) return 1;
    kovra::kovraprot->SetWorkerFactory([](QObject* mainWnd) -> std::unique_ptr<kovra::AnalysisWorker> {
      return std::make_unique<kovra::ReportThread>(
          mainWnd, [](kovra::RunContext& run) { return std::make_unique<kovra::DayReports>(run); },
          kovra::RunPaths::ForProgramFolder(kovra::ProgramFolder()));
    });
    kovra::kovraprot->show();
    result = app.exec();
  } catch (const std::exception& e) {
    kovra::ShowMessageBox(e.what(), "Kovra", kovra::BoxIcon::Critical);
  }
  kovra::DestroyProgramWindows();
  return result;
}
