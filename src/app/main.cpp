// The program entry: the command line's questions, the application, the program's start, the
// message loop.
#include <QApplication>
#include <exception>
#include <iostream>
#include <optional>

#include "app/DisplayGuard.h"
#include "app/Program.h"
#include "platform/Services.h"
#include "ui/main/StartUp.h"

int main(int argc, char** argv) {
  // Answered before the application exists, which needs a display.
  if (const auto answered = kovra::AnswerCommandLine(argc, argv, std::cout, std::cerr)) return *answered;
  std::optional<QApplication> made;
  {
    const kovra::DisplayGuard guard;  // no display: a line of ours and exit code 1, not Qt's abort
    made.emplace(argc, argv);
  }
  QApplication& app = *made;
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
