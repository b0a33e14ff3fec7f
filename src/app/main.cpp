// The program entry: the application, the program's start, the message loop.
#include <QApplication>
#include <exception>

#include "app/Program.h"
#include "platform/Services.h"
#include "ui/main/StartUp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Kovra");
  kovra::SetUpApplication(app);
  int result = 1;
  try {
    if (kovra::StartKovra()) result = app.exec();
  } catch (const std::exception& e) {
    kovra::ShowMessageBox(e.what(), "Kovra", kovra::BoxIcon::Critical);
  }
  kovra::DestroyProgramWindows();
  return result;
}
