#pragma once
// The about box.
#include "ui/main/InfoBox.h"

namespace kovra {

class AboutBox : public InfoBox {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);
};

extern AboutBox* aboutBox;

}  // namespace kovra
