#pragma once
// A label that acts as a link: blue and underlined, red while the mouse is over it.
#include <QLabel>

namespace kovra {

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
  void SetHover(bool hover);
  bool Hover() const { return hover_; }

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool hover_ = false;
};

}  // namespace kovra
