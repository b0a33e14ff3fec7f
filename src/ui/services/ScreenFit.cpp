#include "ui/services/ScreenFit.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace kovra {

namespace {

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

  // The desktop's frame around the window; before the window manager has framed it, the
  // style's idea of a title bar and border.
  QMargins Frame() const {
    if (window_->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    if (const QWindow* handle = window_->windowHandle(); handle && !handle->frameMargins().isNull())
      return handle->frameMargins();
    QStyle* style = window_->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window_);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window_);
    return QMargins(border, title + border, border, border);
  }

  void Fit() {
    const QScreen* screen = window_->screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QMargins frame = Frame();
    const QSize room = free.size().shrunkBy(frame);
    const QSize wanted = Fixed() ? design_ : window_->size();
    if (wanted.width() <= room.width() && wanted.height() <= room.height()) {
      if (area_ && Fixed()) window_->resize(design_);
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

}  // namespace kovra
