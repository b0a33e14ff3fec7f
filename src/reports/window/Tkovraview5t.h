#pragma once
// The visit path window; created at start-up and filled in by the report browser.
#include <QDialog>

namespace kovra {

class Tkovraview5t : public QDialog {
  Q_OBJECT

 public:
  explicit Tkovraview5t(QWidget* parent = nullptr);
};

extern Tkovraview5t* kovraview5t;

}  // namespace kovra
