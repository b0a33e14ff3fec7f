#pragma once
// What a window draws, read back for the widget tests: texts that do not fit the widget or the
// part of it its parents leave visible, and the colours of a list row as painted.
#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

namespace kovra::test {

// The part of the widget its ancestors up to the window leave visible, in the widget's own
// coordinates.
inline QRect VisiblePart(const QWidget* w) {
  QRect visible = w->rect();
  const QWidget* child = w;
  QPoint offset(0, 0);
  for (const QWidget* parent = w->parentWidget(); parent && !child->isWindow(); child = parent,
                     parent = parent->parentWidget()) {
    offset += child->pos();
    visible &= parent->rect().translated(-offset);
  }
  return visible;
}

// The width the widget has for its text, or -1 when it shows none to check.
inline int TextRoom(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty() || label->wordWrap()) return -1;
    return label->contentsRect().width() - 2 * std::max(0, label->margin()) - std::max(0, label->indent());
  }
  if (auto* combo = qobject_cast<const QComboBox*>(w)) {
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.currentText = combo->currentText();
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).width();
  }
  if (auto* button = qobject_cast<const QPushButton*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button).width();
  }
  if (auto* edit = qobject_cast<const QDateEdit*>(w)) {
    const QLineEdit* line = edit->findChild<QLineEdit*>();
    return line ? line->width() - 4 : -1;  // the line edit keeps two pixels each side
  }
  return -1;
}

inline QString ShownTextOf(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return QString(button->text()).remove('&');
  if (auto* edit = qobject_cast<const QDateEdit*>(w)) return edit->text();
  return {};
}

// Each visible label, combo box, push button and date box below root whose text is wider than
// the room the widget has, or whose widget its parents cut: "name: text (needs N, has M)".
inline std::vector<std::string> CutTexts(const QWidget* root) {
  std::vector<std::string> cut;
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->window() != root->window()) continue;
    if (qobject_cast<const QDateEdit*>(w->parentWidget())) continue;  // the date box's own line edit
    const int room = TextRoom(w);
    if (room < 0) continue;
    const QString text = ShownTextOf(w);
    const int needs = w->fontMetrics().horizontalAdvance(text);
    const int visible = VisiblePart(w).width();
    const int has = std::min(room, room - (w->width() - visible));
    const int tall = std::min(w->height(), VisiblePart(w).height());
    if (needs > has || tall < w->fontMetrics().ascent()) {
      const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
      cut.push_back((name + ": " + text).toStdString() + " (needs " + std::to_string(needs) + ", has " +
                    std::to_string(has) + ", height " + std::to_string(tall) + ")");
    }
  }
  return cut;
}

// How many pixels of a row's part of the list (rowRect, in the viewport) are painted in each colour.
inline std::map<QRgb, int> RowColours(QTreeView* list, const QRect& rowRect) {
  const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The cells only: past the last column the list draws its own background.
  QRect row = rowRect.intersected(image.rect());
  row.setRight(std::min(row.right(), list->header()->length() - list->header()->offset() - 1));
  std::map<QRgb, int> colours;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x) ++colours[image.pixel(x, y) & 0xffffff];
  return colours;
}

}  // namespace kovra::test
