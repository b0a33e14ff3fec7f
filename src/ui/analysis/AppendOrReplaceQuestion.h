#pragma once
// The question whether a day analysed before gets the new counts added (append) or
// replaced (overwrite). The dialog keeps the user's last choice for the next showing.
#include <QDialog>

class QLabel;
class QString;
class QPushButton;
class QRadioButton;

namespace kovra {

class AppendOrReplaceQuestion : public QDialog {
  Q_OBJECT

 public:
  explicit AppendOrReplaceQuestion(QWidget* parent = nullptr);

  QLabel* Label1;
  QRadioButton* RadioButton1;  // "追加分析数据"
  QRadioButton* RadioButton2;  // "覆盖原有数据"
  QPushButton* BitBtnADD;

  // The label shows the day text the analysis gave and, on a second line, the question.
  void SetQuestion(const QString& dayText);

  void BitBtnADDClick();
};

extern AppendOrReplaceQuestion* appendOrReplaceQuestion;

}  // namespace kovra
