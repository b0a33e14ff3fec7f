#pragma once
// The home-page definition dialog of the page management.
#include <QDialog>

namespace kovra {

class Thomepagedy : public QDialog {
  Q_OBJECT

 public:
  explicit Thomepagedy(QWidget* parent = nullptr);
};

extern Thomepagedy* homepagedy;

}  // namespace kovra
