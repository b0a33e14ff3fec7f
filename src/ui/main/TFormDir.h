#pragma once
// The folder dialog of the page definitions.
#include <QDialog>

namespace kovra {

class TFormDir : public QDialog {
  Q_OBJECT

 public:
  explicit TFormDir(QWidget* parent = nullptr);
};

extern TFormDir* FormDir;

}  // namespace kovra
