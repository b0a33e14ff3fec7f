#pragma once
// The support box.
#include "ui/main/InfoBox.h"

namespace kovra {

class SupportBox : public InfoBox {
  Q_OBJECT

 public:
  explicit SupportBox(QWidget* parent = nullptr);
};

extern SupportBox* supportBox;

}  // namespace kovra
