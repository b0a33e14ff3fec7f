#pragma once
// Runs a step that touches no widget (an export of a year's list) on a thread of its own, while
// the window's thread goes on drawing: the wait cursor shows, and the user's input (mouse, keys,
// a window closed) is dropped, not queued, until the step ends. Returns the step's result.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <exception>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/HandOff.h"
#include "ui/BusyCursor.h"

namespace kovra {

class InputDropper : public QObject {
 public:
  InputDropper() { QApplication::instance()->installEventFilter(this); }
  ~InputDropper() override { QApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::Close: event->ignore(); return true;
      default: return false;
    }
  }
};

template <typename Step>
std::invoke_result_t<Step&> RunAside(Step step) {
  const BusyCursor busy;
  const InputDropper dropper;
  std::invoke_result_t<Step&> result{};
  std::exception_ptr failure;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      result = step();
    } catch (...) {
      failure = std::current_exception();
    }
    PostCall(&loop, [&loop] { loop.quit(); });
  });
  loop.exec();
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace kovra
