#pragma once
// The version box.
#include "ui/main/InfoBox.h"

namespace kovra {

class Tlogv : public InfoBox {
  Q_OBJECT

 public:
  explicit Tlogv(QWidget* parent = nullptr);
};

extern Tlogv* logv;

}  // namespace kovra
