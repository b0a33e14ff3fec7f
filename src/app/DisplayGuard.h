#pragma once
// Qt ends the process with an abort, and a core, when it cannot open a display, after its own
// advice to reinstall. While the guard lives (around the making of the application) Qt's
// messages are held back: a fatal one ends the program with one line of ours on standard error
// and exit code 1; the others are passed on, as they came, when the guard ends.
#include <QtMessageHandler>

namespace kovra {

class DisplayGuard {
 public:
  DisplayGuard();
  ~DisplayGuard();
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace kovra
