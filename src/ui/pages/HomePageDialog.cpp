/*
 * Edits the file name of a site's home page and saves it as a page address made of the site
 * address and that name. SetTreeNode comes first: it fixes the target and fills the name box, and
 * the test and save buttons then work on that stored target. Both buttons pass the name through
 * CheckedFileName. While the dialog is visible the page commands are held back, since it is not
 * modal.
 */
#include "ui/pages/HomePageDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/MainWindow.h"
#include "ui/pages/WebAddress.h"
#include "ui/services/PlainLabels.h"

namespace kovra {

HomePageDialog* homePageDialog = nullptr;

namespace {

// Suggestions for the combo box, which is editable, so other names can be typed.
constexpr const char* kFileNames[] = {"index.asp",    "index.htm",     "index.shtml", "index.html",
                                      "index.php",    "index.jsp",     "default.asp", "default.htm",
                                      "default.html", "default.shtml", "default.php", "default.jsp"};

// In order: address exists on adding, address exists on editing, added, changed.
constexpr PageDefTexts kTexts = {"要增加的首页已经存在...", "要修改的首页和其它已经存在的网页地址同名...",
                                 "首页定义添加成功...", "首页定义修改成功..."};

}  // namespace

HomePageDialog::HomePageDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("HomePageDialog");
  setWindowTitle("首页定义");
  auto* layout = new QVBoxLayout(this);
  auto* note = new QPlainTextEdit(this);
  note->setReadOnly(true);
  note->setPlainText(
      "网站首页是网站默认文档的磁盘文件名，如default.asp、index.htm，而不是一个URL网址。");
  note->setMaximumHeight(60);
  layout->addWidget(note);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("网站首页文件名：", this));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setEditable(true);
  for (const char* name : kFileNames) ComboBox1->addItem(name);
  // The first item added to an empty combo becomes current, which would leave "index.asp" in the
  // box as if the user had entered it.
  ComboBox1->setEditText("");
  row->addWidget(ComboBox1, 1);
  SpeedButton1 = new QPushButton("测试", this);
  row->addWidget(SpeedButton1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtnOK2 = new QPushButton("保存", this);
  BitBtnOK2->setDefault(true);
  BitBtn1 = new QPushButton("退出", this);
  buttons->addWidget(BitBtnOK2);
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  connect(SpeedButton1, &QPushButton::clicked, this, &HomePageDialog::SpeedButton1Click);
  connect(BitBtnOK2, &QPushButton::clicked, this, &HomePageDialog::BitBtnOK2Click);
  connect(BitBtn1, &QPushButton::clicked, this, &HomePageDialog::BitBtn1Click);
  resize(420, 160);
  ShowLabelsAsPlainText(this);
}

// Takes the add or edit mode and the site address from the globals at the time of the call, so
// call it again whenever they or the selected page change.
void HomePageDialog::SetTreeNode(QTreeWidgetItem* channelNode) {
  const QTreeWidgetItem* selected = mainWindow ? mainWindow->Pages().SelectedNode() : nullptr;
  target_ = PageDefTargetFromTree(channelNode, selected, pageDefAddMode, currentSiteUrl);
  std::string name;
  // Mode 0 edits an existing page, so the box starts with what follows its last slash: in
  // "/news/index.htm" that slash is at 5 and substr(6) gives "index.htm". In other modes the box
  // starts empty.
  if (target_.mode == 0) {
    name = Trim(target_.oldPage);
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  }
  ComboBox1->setEditText(QString::fromStdString(name));
}

void HomePageDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  DisablePageCommands();
}

// Saving, leaving and the window's close button all hide the dialog, so undoing the block here
// covers each of them.
void HomePageDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  RestorePageCommands();
}

std::optional<std::string> HomePageDialog::CheckedFileName() {
  std::string name = Trim(ComboBox1->currentText().toStdString());
  const char* refusal = nullptr;
  // The first matching rule wins. The empty test has to stay ahead of name.front(), which is
  // undefined on an empty string. Just a leading slash is refused, so "/index.asp" fails while a
  // slash further in passes.
  if (name.empty())
    refusal = "网站首页文件名不能为空";
  else if (name.find('\'') != std::string::npos)
    refusal = "网站首页文件名中不能有\"'\"字符";
  else if (name.find(',') != std::string::npos)
    refusal = "网站首页文件名中不能有\",\"字符";
  else if (name.front() == '/' || StartsWithNoCase(name, "http://") || StartsWithNoCase(name, "https://"))
    refusal = "不是一个合法的文件名";
  if (!refusal) return name;
  ShowMessageBox(refusal, "错误信息", BoxIcon::Critical, kBoxOk, this);
  return std::nullopt;
}

void HomePageDialog::SpeedButton1Click() {
  if (auto name = CheckedFileName()) OpenWebAddress(target_.siteUrl + *name, this);
}

void HomePageDialog::BitBtnOK2Click() {
  auto name = CheckedFileName();
  if (!name) return;
  // A save that returns false leaves the dialog open with the name still in the box.
  if (SavePageDef(target_, target_.siteUrl + *name, "首页", kTexts, this)) close();
}

void HomePageDialog::BitBtn1Click() { close(); }

}  // namespace kovra
