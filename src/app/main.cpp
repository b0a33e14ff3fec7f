// The program entry: the command line's questions, the application, the program's start, the
// message loop.
#include <QApplication>
#include <exception>
#include <iostream>

#include "app/Program.h"
#include "platform/Services.h"
#include "ui/main/StartUp.h"

int main(int argc, char** argv) {
  // Answered before the application exists, which needs a display.
  if (const auto answered = kovra::AnswerCommandLine(argc, argv, std::cout, std::cerr)) return *answered;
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
