#pragma once
// Runs a step that touches no widget (an export of a year's list) on a thread of its own, while
// the window's thread goes on drawing: the wait cursor shows, and the user's input (mouse, keys)
// is dropped, not queued, until the step ends. A window closed meanwhile (its title bar, the
// window manager, the main window ending the program) is not dropped: the close is held, and
// carried out once the handler has dealt with the step's result (HeldCloses).
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/HandOff.h"
#include "ui/BusyCursor.h"

namespace kovra {

// The windows whose close came while a step ran aside, in the order they came. Whatever is
// still held when this ends is closed then, so that no close is lost on any way out.
class HeldCloses {
 public:
  HeldCloses() = default;
  HeldCloses(const HeldCloses&) = delete;
  HeldCloses& operator=(const HeldCloses&) = delete;
  ~HeldCloses() { CarryOut(); }

  void Hold(QWidget* window) {
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.emplace_back(window);
  }
  bool Empty() const { return windows_.empty(); }

  // Closes the held windows. False when they were the program's last shown windows: the
  // program is ending (a tooltip or a popup does not keep it).
  bool CarryOut() {
    if (windows_.empty()) return true;
    std::vector<QPointer<QWidget>> windows;
    windows.swap(windows_);
    for (const QPointer<QWidget>& window : windows)
      if (window) window->close();
    for (const QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Popup)
        return true;
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> windows_;
};

class InputDropper : public QObject {
 public:
  explicit InputDropper(HeldCloses& closes) : closes_(closes) { QApplication::instance()->installEventFilter(this); }
  ~InputDropper() override { QApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::ContextMenu: event->ignore(); return true;
      case QEvent::Close: {
        // The window system's close reaches the window's widget through the platform window,
        // which passes it on: it is held there.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        if (widget->isWindow()) closes_.Hold(widget);
        event->ignore();
        return true;
      }
      default: return false;
    }
  }

 private:
  HeldCloses& closes_;
};

template <typename Step>
std::invoke_result_t<Step&> RunAside(Step step, HeldCloses& closes) {
  const BusyCursor busy;
  const InputDropper dropper(closes);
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
