#pragma once
// The log download progress window; created at start-up, shown by the remote log browser.
#include <QDialog>

namespace kovra {

class TTLogdownload : public QDialog {
  Q_OBJECT

 public:
  explicit TTLogdownload(QWidget* parent = nullptr);
};

extern TTLogdownload* TLogdownload;

}  // namespace kovra
