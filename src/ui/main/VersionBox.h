#pragma once
// The version box.
#include "ui/main/InfoBox.h"

namespace kovra {

class VersionBox : public InfoBox {
  Q_OBJECT

 public:
  explicit VersionBox(QWidget* parent = nullptr);
};

extern VersionBox* versionBox;

}  // namespace kovra
