#pragma once
// The support box.
#include "ui/main/InfoBox.h"

namespace kovra {

class Tsupport : public InfoBox {
  Q_OBJECT

 public:
  explicit Tsupport(QWidget* parent = nullptr);
};

extern Tsupport* support;

}  // namespace kovra
