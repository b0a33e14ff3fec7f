/*
 * Collects the address and description of one page and hands them to SavePageDef. SetTreeNode has
 * to run before the dialog is shown: it fills target_ from the tree, and the save later works from
 * target_ and the edit fields, not from the tree nodes. While the dialog is visible the page
 * commands of the main window are off; hiding it sets them again, whichever button closed it.
 */
#include "ui/pages/PageDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/main/CurrentSite.h"
#include "ui/pages/BrowserAddressPicker.h"
#include "ui/main/MainWindow.h"
#include "ui/pages/WebAddress.h"
#include "ui/services/PlainLabels.h"

namespace kovra {

PageDialog* pageDialog = nullptr;

namespace {

constexpr PageDefTexts kTexts = {"要增加的网页已经存在...", "要修改的网页地址和其它已经存在的网页地址同名...",
                                 "网页定义添加成功...", "网页定义修改成功..."};

}  // namespace

PageDialog::PageDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("PageDialog");
  setWindowTitle("网页定义");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  auto* note = new QPlainTextEdit(this);
  note->setReadOnly(true);
  note->setPlainText(
      "1、点击“浏览网站”打开网站，在浏览器中点击进入要定义的网页；\n"
      "2、点击“获取网址”，选择该网页的地址（也可以直接输入网页地址）；\n"
      "3、输入网页的功能描述。");
  note->setMaximumHeight(70);
  layout->addWidget(note);
  auto* form = new QFormLayout;
  Edit1 = new QLineEdit(this);
  // Site and channel are shown for reference only; both come from target_, so typing cannot
  // redirect the save.
  Edit1->setEnabled(false);
  chennal1 = new QLineEdit(this);
  chennal1->setEnabled(false);
  page1 = new QLineEdit(this);
  page1->setMaxLength(128);
  pagefuc1 = new QLineEdit(this);
  pagefuc1->setMaxLength(128);
  form->addRow("网站域名:", Edit1);
  form->addRow("所属频道:", chennal1);
  form->addRow("URL地址:", page1);
  form->addRow("功能描述:", pagefuc1);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  SpeedButton1 = new QPushButton("浏览网站", this);
  SpeedButton2 = new QPushButton("获取网址", this);
  BitBtnOK2 = new QPushButton("保存", this);
  // As the default button it also answers the Enter key in the edit fields.
  BitBtnOK2->setDefault(true);
  BitBtn1 = new QPushButton("退出", this);
  buttons->addWidget(SpeedButton1);
  buttons->addWidget(SpeedButton2);
  buttons->addStretch(1);
  buttons->addWidget(BitBtnOK2);
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  connect(SpeedButton1, &QPushButton::clicked, this, &PageDialog::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &PageDialog::SpeedButton2Click);
  connect(BitBtnOK2, &QPushButton::clicked, this, &PageDialog::BitBtnOK2Click);
  connect(BitBtn1, &QPushButton::clicked, this, &PageDialog::BitBtn1Click);
  resize(460, 260);
  ShowLabelsAsPlainText(this);
}

void PageDialog::SetTreeNode(QTreeWidgetItem* channelNode) {
  const QTreeWidgetItem* selected = mainWindow ? mainWindow->Pages().SelectedNode() : nullptr;
  // The returned mode can differ from pageDefAddMode: an edit with no fitting page selected comes
  // back as 1. The branch below therefore tests target_.mode and not the global.
  target_ = PageDefTargetFromTree(channelNode, selected, pageDefAddMode, currentSiteUrl);
  chennal1->setText(QString::fromStdString(target_.columnName));
  // A new page starts with the channel's name as its description; for an edit the stored
  // description replaces it below.
  pagefuc1->setText(QString::fromStdString(target_.columnName));
  if (target_.mode == 1) {
    page1->clear();
  } else {
    page1->setText(QString::fromStdString(target_.oldPage));
    pagefuc1->setText(QString::fromStdString(target_.oldFunctionality));
  }
  Edit1->setText(QString::fromStdString(target_.siteUrl));
}

void PageDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  DisablePageCommands();
  Edit1->setText(QString::fromStdString(target_.siteUrl));
}

void PageDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  RestorePageCommands();
}

void PageDialog::SpeedButton1Click() { OpenWebAddress(target_.siteUrl, this); }

void PageDialog::SpeedButton2Click() {
  if (!browserAddressPicker) return;
  browserAddressPicker->Edit1->setText(QString::fromStdString(target_.siteUrl));
  browserAddressPicker->OpenAbove(this);
  RunModal(*browserAddressPicker);
}

void PageDialog::BitBtnOK2Click() {
  std::string url = Trim(page1->text().toStdString());
  if (!CheckPageUrl(url, this)) return;
  // A blank description is replaced by the channel's name, in the field too, so the user sees what
  // is saved.
  if (Trim(pagefuc1->text().toStdString()).empty()) pagefuc1->setText(chennal1->text());
  // A refused save returns false and leaves the dialog open with its input, so the URL can be
  // corrected.
  if (SavePageDef(target_, url, Trim(pagefuc1->text().toStdString()), kTexts, this)) close();
}

void PageDialog::BitBtn1Click() { close(); }

}  // namespace kovra
