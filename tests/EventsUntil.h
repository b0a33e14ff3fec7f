#pragma once
// Waiting in a test for what the event loop brings about: timers, queued calls, posted records.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace kovra {

// Processes events until the condition holds; false after the time limit.
inline bool ProcessEventsUntil(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace kovra
