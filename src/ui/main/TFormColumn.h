#pragma once
// The channel dialog of the page management.
#include <QDialog>

namespace kovra {

class TFormColumn : public QDialog {
  Q_OBJECT

 public:
  explicit TFormColumn(QWidget* parent = nullptr);
};

extern TFormColumn* FormColumn;

}  // namespace kovra
