#pragma once
// The report window. The report query tab writes its hidden labels (period kind, report
// name, start and end day, report index, site id and name) and its site combo before
// showing it modally; the report browser fills in the rest.
#include <QDialog>

class QComboBox;
class QLabel;

namespace kovra {

class Tkovraview3t : public QDialog {
  Q_OBJECT

 public:
  explicit Tkovraview3t(QWidget* parent = nullptr);

  QLabel* bblx;     // period kind: "日", "月" or "任意时间段"
  QLabel* bbmc;     // report name
  QLabel* ksrq;     // start day
  QLabel* jsrq;     // end day
  QLabel* bbindex;  // report index
  QLabel* wzym;     // site id
  QLabel* wz;       // site name
  QLabel* nn;       // date text after "时间："
  QLabel* bb;       // report name after "当前报表："
  QComboBox* ComboBox7;
};

extern Tkovraview3t* kovraview3t;

}  // namespace kovra
