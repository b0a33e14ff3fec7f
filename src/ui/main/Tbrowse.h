#pragma once
// The address picker of the page dialogs.
#include <QDialog>

namespace kovra {

class Tbrowse : public QDialog {
  Q_OBJECT

 public:
  explicit Tbrowse(QWidget* parent = nullptr);
};

extern Tbrowse* browse;

}  // namespace kovra
