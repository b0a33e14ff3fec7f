/*
 * Asks for one channel name and reports the outcome through the result code alone; storing the
 * name is left to the caller. The same dialog object can be shown again, so showEvent puts the
 * focus back in the name field.
 */
#include "ui/pages/ChannelDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/services/PlainLabels.h"

namespace kovra {

ChannelDialog* channelDialog = nullptr;

ChannelDialog::ChannelDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ChannelDialog");
  setWindowTitle("频道...");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("频道名称：", this));
  chanelEdit = new QLineEdit(this);
  chanelEdit->setMaxLength(50);
  row->addWidget(chanelEdit, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtnOK3 = new QPushButton("确认", this);
  BitBtnOK3->setDefault(true);
  BitBtn1 = new QPushButton("退出", this);
  buttons->addWidget(BitBtnOK3);
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  connect(BitBtnOK3, &QPushButton::clicked, this, &ChannelDialog::BitBtnOK3Click);
  connect(BitBtn1, &QPushButton::clicked, this, &ChannelDialog::BitBtn1Click);
  resize(320, 100);
  ShowLabelsAsPlainText(this);
}

void ChannelDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  chanelEdit->setFocus();
}

void ChannelDialog::BitBtnOK3Click() {
  // Tests a trimmed copy, so a name of blanks counts as empty while the field keeps the text as
  // typed.
  if (Trim(chanelEdit->text().toStdString()).empty()) {
    ShowMessageBox("频道名称不能为空", "错误信息", BoxIcon::Critical, kBoxOk, this);
    return;
  }
  done(kConfirmed);
}

// Escape or the window's close button ends with QDialog's 0 instead of kCancelled (2), so callers
// must test for kConfirmed.
void ChannelDialog::BitBtn1Click() { done(kCancelled); }

}  // namespace kovra
