/*
 * Edits one site's blank-separated extension list in a modal dialog. SetDocviewExt fills ListBox1,
 * the add and delete handlers change just that list, and BitBtnADDClick joins it back into ExtList
 * and closes with kOk. The dialog object is reused, so the caller has to load it before each run
 * and read ExtList after kOk. While a site is being edited, confirming also writes the list to the
 * database.
 */
#include "ui/sites/PageExtensionsDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "sites/SiteTable.h"
#include "ui/main/MainWindow.h"
#include "ui/services/PlainLabels.h"

namespace kovra {

PageExtensionsDialog* pageExtensionsDialog = nullptr;

PageExtensionsDialog::PageExtensionsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("PageExtensionsDialog");
  setWindowTitle("属于pageview");
  auto* layout = new QGridLayout(this);
  ListBox1 = new QListWidget(this);
  // Entries are sorted as they are added, so ExtList comes out sorted too: loading "htm asp" and
  // confirming gives "asp htm ".
  ListBox1->setSortingEnabled(true);
  ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(ListBox1, 0, 0, 5, 1);
  layout->addWidget(new QLabel("扩展名：", this), 0, 1);
  Edit1 = new QLineEdit(this);
  layout->addWidget(Edit1, 1, 1);
  BitBtn1 = new QPushButton("增加", this);
  BitBtnADD = new QPushButton("确认", this);
  BitBtnDELETE = new QPushButton("删 除", this);
  BitBtnExit = new QPushButton("返回", this);
  layout->addWidget(BitBtn1, 2, 1);
  layout->addWidget(BitBtnDELETE, 3, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(BitBtnADD);
  bottom->addWidget(BitBtnExit);
  layout->addLayout(bottom, 5, 0, 1, 2);

  PopupMenu1 = new QMenu(this);
  QAction* N1 = PopupMenu1->addAction("删除对象");
  QAction* N2 = PopupMenu1->addAction("退出返回");
  connect(N1, &QAction::triggered, this, &PageExtensionsDialog::BitBtnDELETEClick);
  connect(N2, &QAction::triggered, this, &PageExtensionsDialog::BitBtnExitClick);
  connect(ListBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ListBox1->mapToGlobal(at)); });
  connect(BitBtn1, &QPushButton::clicked, this, &PageExtensionsDialog::BitBtn1Click);
  connect(BitBtnDELETE, &QPushButton::clicked, this, &PageExtensionsDialog::BitBtnDELETEClick);
  connect(BitBtnADD, &QPushButton::clicked, this, &PageExtensionsDialog::BitBtnADDClick);
  connect(BitBtnExit, &QPushButton::clicked, this, &PageExtensionsDialog::BitBtnExitClick);
  ShowLabelsAsPlainText(this);
}

void PageExtensionsDialog::SetDocviewExt(const std::string& text) {
  ListBox1->clear();
  // Trimming drops the trailing blank that BitBtnADDClick writes; otherwise a stored "asp htm "
  // would load with an empty last entry.
  std::string list = Trim(text);
  if (list.empty()) return;
  for (const std::string& ext : Split(list, ' ')) ListBox1->addItem(QString::fromStdString(ext));
}

void PageExtensionsDialog::BitBtn1Click() {
  std::string ext = Trim(Edit1->text().toStdString());
  if (ext.empty()) {
    ShowMessageBox("没有输入要增加的后缀名", "增加...", BoxIcon::Question, kBoxOk, this);
    return;
  }
  for (int i = 0; i < ListBox1->count(); ++i) {
    // The comparison is case-sensitive, so "HTM" can stand beside "htm".
    if (Trim(ListBox1->item(i)->text().toStdString()) == ext) {
      ShowMessageBox("此对象已在表中，不能够再增加....", "增加...", BoxIcon::Question, kBoxOk, this);
      return;
    }
  }
  ListBox1->addItem(QString::fromStdString(ext));
}

void PageExtensionsDialog::BitBtnDELETEClick() {
  QListWidgetItem* item = ListBox1->currentItem();
  // In Qt a row can be current without being selected, so both are checked before anything is
  // deleted.
  if (!item || !item->isSelected()) {
    ShowMessageBox("没有选择要删除的后缀名", "删除...", BoxIcon::Question, kBoxOk, this);
    return;
  }
  // The item's destructor also takes it out of ListBox1, so no separate removal is needed.
  delete item;
}

void PageExtensionsDialog::BitBtnADDClick() {
  ExtList.clear();
  for (int i = 0; i < ListBox1->count(); ++i) ExtList += ListBox1->item(i)->text().toStdString() + " ";
  // While a site is edited the list is stored at once, whatever the site dialog does next.
  if (mainWindow && mainWindow->Sites().SiteEditMode == 'u') {
    if (WebService* site = mainWindow->Sites().SelectedSite()) {
      try {
        // The database comes first: if it throws, the two assignments below are skipped and the
        // record in the site tree keeps its old list.
        UpdateDocviewExt(programDatabase->DatabaseKovra, site->Domain1, ExtList);
        mainWindow->Sites().SiteDocviewExt = ExtList;
        site->DocviewExt = ExtList;
      } catch (const std::exception&) {
      }
    }
  }
  done(kOk);
}

void PageExtensionsDialog::BitBtnExitClick() { done(kCancel); }

// Escape and the window's close button arrive here, so they end with kCancel (2) like the return
// button, not with QDialog's own 0.
void PageExtensionsDialog::reject() { done(kCancel); }

}  // namespace kovra
