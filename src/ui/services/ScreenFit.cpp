#include "ui/services/ScreenFit.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace kovra {

namespace {

// The desktop's frame around the window; before the window manager has framed it, the style's
// idea of a title bar and border.
QMargins FrameOf(const QWidget* window) {
  if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
  if (const QWindow* handle = window->windowHandle(); handle && !handle->frameMargins().isNull())
    return handle->frameMargins();
  QStyle* style = window->style();
  const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
  const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  return QMargins(border, title + border, border, border);
}

class ScreenFit : public QObject {
 public:
  explicit ScreenFit(QWidget* window) : QObject(window), window_(window) {
    if (window->minimumSize() == window->maximumSize()) design_ = window->maximumSize();
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window shown again after a minimise has been placed already.
    if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous()) Fit();
    return false;
  }

 private:
  bool Fixed() const { return design_.isValid(); }

  void Fit() {
    const QScreen* screen = window_->screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QMargins frame = FrameOf(window_);
    const QSize room = free.size().shrunkBy(frame);
    const QSize wanted = Fixed() ? design_ : window_->size();
    if (wanted.width() <= room.width() && wanted.height() <= room.height()) {
      if (area_ && Fixed()) window_->resize(design_);
      // A place the window was given before, on another screen or at another size, may leave
      // part of it outside; a window not yet placed is placed by its opener or the desktop.
      if (window_->testAttribute(Qt::WA_Moved)) KeepInside(free, window_->size().grownBy(frame));
      ScrollHome();
      return;
    }
    const QSize least = Fixed() ? design_ : window_->minimumSize().expandedTo(window_->minimumSizeHint());
    if (!area_ && (least.width() > room.width() || least.height() > room.height())) Wrap();
    // Room for the scroll bars, so that what is narrower than the screen needs no scrolling.
    const int bar = area_ ? window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_) : 0;
    QSize size = wanted;
    if (wanted.height() > room.height()) size.rwidth() += bar;
    if (wanted.width() > room.width()) size.rheight() += bar;
    size = size.boundedTo(room);
    window_->resize(size);
    const QSize outer = size.grownBy(frame);
    window_->move(free.left() + std::max(0, (free.width() - outer.width()) / 2),
                  free.top() + std::max(0, (free.height() - outer.height()) / 2));
    ScrollHome();
  }

  // Moves the window, frame and all, the least way that puts it inside the free area.
  void KeepInside(const QRect& free, const QSize& outer) {
    const QPoint at = window_->pos();
    const QPoint inside(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - outer.width())),
                        std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height())));
    if (inside != at) window_->move(inside);
  }

  // Where the user scrolled to in an earlier showing is no place to open at. The control that
  // had the keys then may now be out of sight: the window gives them as at its first showing.
  void ScrollHome() {
    if (!area_) return;
    area_->horizontalScrollBar()->setValue(0);
    area_->verticalScrollBar()->setValue(0);
    QWidget* focus = window_->focusWidget();
    if (!focus || !area_->widget()->isAncestorOf(focus)) return;
    const QRect place(focus->mapTo(area_->widget(), QPoint(0, 0)), focus->size());
    if (!area_->viewport()->rect().contains(place)) focus->clearFocus();
  }

  // Moves the window's content into a scroll area that fills the window.
  void Wrap() {
    auto* content = new QWidget;
    content->setObjectName("ScreenFitContent");
    content->setAutoFillBackground(true);
    content->setBackgroundRole(QPalette::Window);
    area_ = new QScrollArea(window_);
    area_->setObjectName("ScreenFitArea");
    area_->setFrameShape(QFrame::NoFrame);
    if (QLayout* layout = window_->layout()) {
      // Takes the layout over with the widgets it manages, and the least size the window had.
      content->setMinimumSize(window_->minimumSize());
      content->setLayout(layout);
      area_->setWidgetResizable(true);
    } else {
      const QObjectList children = window_->children();  // a copy: each move changes the list
      for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w == area_ || w->isWindow()) continue;
        const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        const QRect place = w->geometry();
        w->setParent(content);
        w->setGeometry(place);
        w->setVisible(!hidden);
      }
      content->resize(design_);
    }
    area_->setWidget(content);
    // A window that follows the mouse over its background still sees it there.
    if (window_->hasMouseTracking())
      for (QWidget* w : {static_cast<QWidget*>(content), area_->viewport(), static_cast<QWidget*>(area_)})
        w->setMouseTracking(true);
    auto* fill = new QVBoxLayout(window_);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(area_);
    window_->setMinimumSize(0, 0);
    if (Fixed()) {
      const int bar = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
      window_->setMaximumSize(design_.grownBy(QMargins(0, 0, bar, bar)));
    }
    area_->show();
  }

  QWidget* window_;
  QSize design_;
  QScrollArea* area_ = nullptr;
};

}  // namespace

void FitToScreen(QWidget* window) { new ScreenFit(window); }

QSize RoomOnScreen(const QWidget* window) {
  const QScreen* screen = window->screen();
  return screen ? screen->availableGeometry().size().shrunkBy(FrameOf(window)) : QSize();
}

}  // namespace kovra
