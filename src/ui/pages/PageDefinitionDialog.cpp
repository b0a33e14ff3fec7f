/*
 * Adds one page definition to the current site from a URL, a channel and a description. Each show
 * refills the channel list from the database, choosing a channel looks up its id into
 * pageDefColumnId, and saving hands that id with the texts to SavePageDef. The id must follow the
 * combo box, so each path that changes or resets the selection also sets or clears it.
 */
#include "ui/pages/PageDefinitionDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/main/CurrentSite.h"
#include "ui/pages/PageDialogSave.h"
#include "sites/PageTable.h"
#include "ui/pages/WebAddress.h"
#include "ui/services/PlainLabels.h"
#include "ui/QtText.h"

namespace kovra {

PageDefinitionDialog* pageDefinitionDialog = nullptr;

PageDefinitionDialog::PageDefinitionDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("PageDefinitionDialog");
  setWindowTitle("网页定义");
  // Keeps the instructions and fields in view above the browser that "浏览网页" opens.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  auto* note = new QPlainTextEdit(this);
  note->setReadOnly(true);
  note->setPlainText(
      "1、点击“浏览网页”打开该网页；\n"
      "2、从“所属频道”中选择网页所属的频道，如果没有合适的频道，请先在网页管理中增加频道；\n"
      "3、输入网页的功能描述。");
  note->setMaximumHeight(70);
  layout->addWidget(note);
  auto* form = new QFormLayout;
  page1 = new QLineEdit(this);
  page1->setMaxLength(250);
  chennal1 = new QComboBox(this);
  pagefuc1 = new QLineEdit(this);
  pagefuc1->setMaxLength(128);
  form->addRow("URL地址:", page1);
  form->addRow("所属频道:", chennal1);
  form->addRow("功能描述:", pagefuc1);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  SpeedButton1 = new QPushButton("浏览网页", this);
  BitBtnOK2 = new QPushButton("保存", this);
  BitBtnOK2->setDefault(true);
  BitBtn1 = new QPushButton("退出", this);
  buttons->addWidget(SpeedButton1);
  buttons->addStretch(1);
  buttons->addWidget(BitBtnOK2);
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  connect(chennal1, &QComboBox::currentIndexChanged, this, &PageDefinitionDialog::chennal1Change);
  connect(SpeedButton1, &QPushButton::clicked, this, &PageDefinitionDialog::SpeedButton1Click);
  connect(BitBtnOK2, &QPushButton::clicked, this, &PageDefinitionDialog::BitBtnOK2Click);
  connect(BitBtn1, &QPushButton::clicked, this, &PageDefinitionDialog::BitBtn1Click);
  resize(460, 240);
  ShowLabelsAsPlainText(this);
}

void PageDefinitionDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Resets the channel choice; the URL and description fields keep their contents.
void PageDefinitionDialog::FormShow() {
  {
    // Clearing the combo and adding its first item change the current index; unblocked, that would
    // run chennal1Change and its database lookup in the middle of the refill.
    QSignalBlocker block(chennal1);
    chennal1->clear();
    chennal1->addItem(kChooseChannelText);
    try {
      if (programDatabase && programDatabase->Connected())
        for (const std::string& name : SiteColumnNames(programDatabase->DatabaseKovra, currentCenterId))
          chennal1->addItem(QString::fromStdString(name));
    } catch (const std::exception&) {
      // the list stays as far as it was filled
    }
    chennal1->setCurrentIndex(0);
  }
  // With the signals blocked chennal1Change did not run, so the id of the previous choice is
  // dropped by hand.
  pageDefColumnId.clear();
}

void PageDefinitionDialog::chennal1Change() {
  std::string name = Trim(chennal1->currentText().toStdString());
  // Cleared before anything else, so the early returns for the prompt entry, a closed database or
  // a failed lookup leave no id of the previous channel behind.
  pageDefColumnId.clear();
  if (name == kChooseChannelText) return;
  try {
    if (!programDatabase || !programDatabase->Connected()) return;
    pageDefColumnId = ColumnIdByName(programDatabase->DatabaseKovra, currentCenterId, name);
  } catch (const std::exception&) {
    return;
  }
  // A channel that was found puts its name into the description, replacing what was typed there;
  // choose the channel first and then refine the text.
  if (!pageDefColumnId.empty()) pagefuc1->setText(QString::fromStdString(name));
}

void PageDefinitionDialog::SpeedButton1Click() { OpenWebAddress(Trim(TextOf(page1)), this); }

void PageDefinitionDialog::BitBtnOK2Click() {
  std::string url = Trim(TextOf(page1));
  if (!CheckPageUrl(url, this)) return;
  // The prompt is recognised by its text, the same constant that FormShow adds as entry 0.
  if (Trim(chennal1->currentText().toStdString()) == kChooseChannelText) {
    ShowMessageBox("你还没有选择网页所属频道", "错误信息", BoxIcon::Critical, kBoxOk, this);
    pageDefColumnId.clear();
    return;
  }
  // An empty description falls back to the channel name. It is written into the field, which the
  // save below reads again.
  if (Trim(TextOf(pagefuc1)).empty()) pagefuc1->setText(chennal1->currentText());
  PageDefTarget target;
  // Mode 1 adds a page; mode 0 would edit one, as in the home page dialog.
  target.mode = 1;
  target.columnId = pageDefColumnId;
  target.centerId = currentCenterId;
  target.columnName = Trim(chennal1->currentText().toStdString());
  target.updatesTree = false;
  // The second and fourth texts belong to editing, which this dialog does not do, so they are
  // empty.
  constexpr PageDefTexts kTexts = {"要增加的网页已经存在...", "", "网页定义添加成功...", ""};
  // Closes as accepted after a successful save; otherwise the entries stay for correction.
  if (SavePageDef(target, url, Trim(TextOf(pagefuc1)), kTexts, this)) accept();
}

void PageDefinitionDialog::BitBtn1Click() { reject(); }

}  // namespace kovra
