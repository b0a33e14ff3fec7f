/*
 * Builds a small dialog with two radio buttons and one confirming button. The answer stays in the
 * buttons: a caller sets the day with SetQuestion, runs the dialog and, once it is accepted, reads
 * which one is checked. Closing the window by its title bar rejects the dialog instead.
 */
#include "ui/analysis/AppendOrReplaceQuestion.h"
#include "ui/services/PlainLabels.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kovra {

AppendOrReplaceQuestion* appendOrReplaceQuestion = nullptr;

AppendOrReplaceQuestion::AppendOrReplaceQuestion(QWidget* parent) : QDialog(parent) {
  setObjectName("AppendOrReplaceQuestion");
  setWindowTitle("分析状态选择");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* GroupBox1 = new QGroupBox(this);
  auto* inner = new QVBoxLayout(GroupBox1);
  Label1 = new QLabel("今天的报表已经生成过，请选择追加或覆盖？", GroupBox1);
  Label1->setWordWrap(true);
  Label1->setMinimumWidth(300);
  RadioButton1 = new QRadioButton("追加分析数据", GroupBox1);
  RadioButton2 = new QRadioButton("覆盖原有数据", GroupBox1);
  // Set only here, so replacing is the choice at the first showing; later showings of the same
  // object start from what the user left checked.
  RadioButton2->setChecked(true);
  inner->addWidget(Label1);
  inner->addWidget(RadioButton1);
  inner->addWidget(RadioButton2);
  layout->addWidget(GroupBox1);
  BitBtnADD = new QPushButton("确定", this);
  BitBtnADD->setDefault(true);
  layout->addWidget(BitBtnADD, 0, Qt::AlignCenter);
  connect(BitBtnADD, &QPushButton::clicked, this, &AppendOrReplaceQuestion::BitBtnADDClick);
  ShowLabelsAsPlainText(this);
}

void AppendOrReplaceQuestion::SetQuestion(const QString& dayText) {
  Label1->setText(dayText + "\n该日的数据已经分析过，请选择追加或覆盖。");
}

void AppendOrReplaceQuestion::BitBtnADDClick() { accept(); }

}  // namespace kovra
