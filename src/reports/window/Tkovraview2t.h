#pragma once
// The summary list window of the report browser; created at start-up and filled in by the report browser.
#include <QDialog>

namespace kovra {

class Tkovraview2t : public QDialog {
  Q_OBJECT

 public:
  explicit Tkovraview2t(QWidget* parent = nullptr);
};

extern Tkovraview2t* kovraview2t;

}  // namespace kovra
