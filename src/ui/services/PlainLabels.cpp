/*
 * Sets the format in two steps, because findChildren searches descendants at every depth but
 * leaves out the window itself.
 */
#include "ui/services/PlainLabels.h"

#include <QLabel>

namespace kovra {

void ShowLabelsAsPlainText(QWidget* window) {
  if (auto* label = qobject_cast<QLabel*>(window)) label->setTextFormat(Qt::PlainText);
  for (QLabel* label : window->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

}  // namespace kovra
