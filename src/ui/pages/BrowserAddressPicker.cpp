/*
 * Shows a list of addresses with their window titles and writes the chosen one into the page
 * dialog's URL field. Each show refills the list from OpenBrowserAddresses, which returns nothing
 * here, so the list stays empty. OpenAbove has to run before the dialog is shown, because it
 * changes window flags and the transient parent.
 */
#include "ui/pages/BrowserAddressPicker.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/Services.h"
#include "ui/pages/PageDialog.h"
#include "ui/pages/WebAddress.h"
#include "ui/services/PlainLabels.h"
#include "ui/QtText.h"

namespace kovra {

BrowserAddressPicker* browserAddressPicker = nullptr;

std::vector<BrowserAddress> OpenBrowserAddresses() { return {}; }

BrowserAddressPicker::BrowserAddressPicker(QWidget* parent) : QDialog(parent) {
  setObjectName("BrowserAddressPicker");
  setWindowTitle("获取网页地址");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("网站域名:", this));
  Edit1 = new QLineEdit(this);
  Edit1->setReadOnly(true);
  top->addWidget(Edit1, 1);
  SpeedButton3 = new QPushButton("点击这里浏览网站", this);
  top->addWidget(SpeedButton3);
  layout->addLayout(top);
  ListView1 = new QTreeWidget(this);
  ListView1->setHeaderLabels({"网页url地址", "窗口标题"});
  ListView1->setColumnWidth(0, 300);
  ListView1->setColumnWidth(1, 200);
  ListView1->setRootIsDecorated(false);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(ListView1, 1);
  auto* chosen = new QHBoxLayout;
  chosen->addWidget(new QLabel("选择网页：", this));
  Label2 = new QLabel(this);
  chosen->addWidget(Label2, 1);
  layout->addLayout(chosen);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  SpeedButton2 = new QPushButton("刷新", this);
  SpeedButton1 = new QPushButton("选择网址", this);
  BitBtn1 = new QPushButton("返回", this);
  buttons->addWidget(SpeedButton2);
  buttons->addWidget(SpeedButton1);
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  connect(SpeedButton3, &QPushButton::clicked, this, &BrowserAddressPicker::SpeedButton3Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &BrowserAddressPicker::Refresh);
  connect(SpeedButton1, &QPushButton::clicked, this, &BrowserAddressPicker::SpeedButton1Click);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  // The slots take no arguments, so Qt drops the item and column of the signal and both handlers
  // work from the list's current row.
  connect(ListView1, &QTreeWidget::itemClicked, this, &BrowserAddressPicker::ListView1Click);
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &BrowserAddressPicker::SpeedButton1Click);
  resize(540, 320);
  ShowLabelsAsPlainText(this);
}

void BrowserAddressPicker::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Refresh();
}

void BrowserAddressPicker::Refresh() {
  // Clearing deletes the rows, so no row is current afterwards and an earlier choice is lost;
  // Label2 is emptied to match.
  ListView1->clear();
  Label2->clear();
  for (const BrowserAddress& a : OpenBrowserAddresses()) {
    auto* row = new QTreeWidgetItem(ListView1);
    row->setText(0, QString::fromStdString(a.address));
    row->setText(1, QString::fromStdString(a.title));
  }
}

void BrowserAddressPicker::ListView1Click() {
  if (QTreeWidgetItem* row = ListView1->currentItem()) Label2->setText(QShown(S(row->text(0))));
}

void BrowserAddressPicker::SpeedButton1Click() {
  QTreeWidgetItem* row = ListView1->currentItem();
  // A row can be current without being selected, for instance after a Ctrl+click deselects it, so
  // both are tested.
  if (!row || !row->isSelected()) {
    ShowMessageBox("还没有选择网址...", "Kovra提示信息", BoxIcon::Information, kBoxOk, this);
    return;
  }
  // Takes the text of the row itself, not Label2, which holds it after QShown. Without a page
  // dialog the picker still closes as accepted.
  if (pageDialog) pageDialog->page1->setText(row->text(0));
  accept();
}

void BrowserAddressPicker::OpenAbove(QWidget* opener) {
  QWidget* owner = opener ? opener->window() : nullptr;
  // Changing a window flag hides a visible widget and may replace its native window, so this comes
  // before showing and before winId(). A null opener clears the flag left from an earlier use.
  setWindowFlag(Qt::WindowStaysOnTopHint, owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  if (!owner) return;
  // The window system keeps a window above the one it is transient for.
  winId();
  // winId() creates the native window if there is none yet; before that windowHandle() can be
  // null, so both windows are forced into being before they are linked.
  owner->winId();
  windowHandle()->setTransientParent(owner->windowHandle());
}

void BrowserAddressPicker::SpeedButton3Click() { OpenWebAddress(Edit1->text().toStdString(), this); }

}  // namespace kovra
