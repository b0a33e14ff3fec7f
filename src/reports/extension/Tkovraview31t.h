#pragma once
// The extension report window; created at start-up, shown by the report window.
#include <QDialog>

namespace kovra {

class Tkovraview31t : public QDialog {
  Q_OBJECT

 public:
  explicit Tkovraview31t(QWidget* parent = nullptr);
};

extern Tkovraview31t* kovraview31t;

}  // namespace kovra
