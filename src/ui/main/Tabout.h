#pragma once
// The about box.
#include "ui/main/InfoBox.h"

namespace kovra {

class Tabout : public InfoBox {
  Q_OBJECT

 public:
  explicit Tabout(QWidget* parent = nullptr);
};

extern Tabout* about;

}  // namespace kovra
