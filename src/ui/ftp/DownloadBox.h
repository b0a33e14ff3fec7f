#pragma once
// A download box with a busy indicator; created at start-up, no operation shows it yet.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace kovra {

class DownloadBox : public QDialog {
  Q_OBJECT

 public:
  explicit DownloadBox(QWidget* parent = nullptr);

  QProgressBar* Animate1;  // busy indicator while shown
  QLabel* StaticText1;
  QLabel* StaticTextSpeed;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

extern DownloadBox* downloadBox;

}  // namespace kovra
