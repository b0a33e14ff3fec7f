/*
 * Collects Qt's messages in one list shared by the whole process while a guard lives. The
 * constructor puts Hold in place of the current handler, and the destructor puts that handler back
 * and replays the list to it in order of arrival. A fatal message ends the process inside Hold, so
 * the messages held before it are never replayed.
 */
#include "app/DisplayGuard.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kovra {
namespace {

struct HeldMessage {
  QtMsgType type;
  // A context's texts are the source's own, which outlive the guard.
  const char* file;
  int line;
  const char* function;
  const char* category;
  QString text;
};

std::vector<HeldMessage>& Held() {
  static std::vector<HeldMessage> held;
  return held;
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    Held().push_back({type, context.file, context.line, context.function, context.category, text});
    return;
  }
  const char* display = std::getenv("DISPLAY");
  const std::string which = display && *display ? std::string("DISPLAY=") + display : "DISPLAY is not set";
  std::fprintf(stderr,
               "kovra: Kovra needs a graphical display and could not open one (%s): start it in a desktop "
               "session, or as xvfb-run kovra\n",
               which.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

DisplayGuard::DisplayGuard() : previous_(qInstallMessageHandler(&Hold)) {}

DisplayGuard::~DisplayGuard() {
  // Restored before the replay, since a message logged during the loop would otherwise reach Hold
  // and grow the vector being walked.
  qInstallMessageHandler(previous_);
  for (const HeldMessage& m : Held()) {
    const QMessageLogContext context(m.file, m.line, m.function, m.category);
    if (previous_) previous_(m.type, context, m.text);
  }
  Held().clear();
}

}  // namespace kovra
