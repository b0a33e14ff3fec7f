/*
 * Turns a QLabel into a clickable link: enter and leave events switch the colour through SetHover,
 * and a left release emits clicked. Each handler then passes its event on to QLabel.
 */
#include "ui/main/LinkLabel.h"
#include "ui/services/PlainLabels.h"

#include <QMouseEvent>

namespace kovra {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  SetHover(false);
  ShowLabelsAsPlainText(this);
}

void LinkLabel::SetHover(bool hover) {
  hover_ = hover;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, hover ? Qt::red : Qt::blue);
  setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  SetHover(true);
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  SetHover(false);
  QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the label before the release does not count as a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

}  // namespace kovra
