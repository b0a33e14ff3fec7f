#pragma once
// The page definition dialog of the page management.
#include <QDialog>

namespace kovra {

class TFormPageDef : public QDialog {
  Q_OBJECT

 public:
  explicit TFormPageDef(QWidget* parent = nullptr);
};

extern TFormPageDef* FormPageDef;

}  // namespace kovra
