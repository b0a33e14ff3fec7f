// The site management tab of the main window: the site tree and combo, the current site,
// adding and editing sites, and the site switch sequence.
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/main/CurrentSite.h"
#include "ui/sites/SiteFtpFields.h"
#include "ui/TreeItems.h"
#include "ui/main/LinkLabel.h"
#include "sites/SiteTable.h"
#include "ui/main/MainWindow.h"
#include "ui/sites/SiteDialog.h"

namespace kovra {
namespace {

// AddWebClick puts this blank-separated list into SiteDocviewExt for a new site; an existing site
// brings its own list through ShowSiteInfo.
constexpr const char* kDefaultDocviewExt =
    "asa asp aspx cdx cer cfm dbm htm html htmls htp htpl htr htw ida idc idq mdl sht shtm shtml stm txt jsp "
    "mp3 swf rm php";

// A node of the site tree; it owns its site record.
class SiteNode : public QTreeWidgetItem {
 public:
  // The UserType tag is what AsSite tests before its static_cast, so no other kind of item in this
  // tree may carry it.
  explicit SiteNode(const WebService& site) : QTreeWidgetItem(UserType) { WebService::Assign(service, site); }
  WebService service;
};

// Gives null for a null item or one of another type. TreeViewWebsChange, SelectedSite and SiteAt
// pass on whatever the tree returns and rely on that.
SiteNode* AsSite(QTreeWidgetItem* item) {
  return item && item->type() == QTreeWidgetItem::UserType ? static_cast<SiteNode*>(item) : nullptr;
}

// A long domain or path is cut rather than widening the groups and narrowing the site tree.
QLabel* ValueLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

}  // namespace

QWidget* MainWindow::BuildSiteTab() {
  auto* tab = new QWidget(this);
  auto* layout = new QHBoxLayout(tab);

  TreeViewWebs = new QTreeWidget(tab);
  TreeViewWebs->setHeaderHidden(true);
  TreeViewWebs->setRootIsDecorated(false);
  TreeViewWebs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeViewWebs->setContextMenuPolicy(Qt::CustomContextMenu);
  TreeViewWebs->setMinimumWidth(230);
  layout->addWidget(TreeViewWebs, 3);

  auto* right = new QVBoxLayout;
  auto* buttons = new QHBoxLayout;
  SpeedButton2 = new QPushButton("增加网站", tab);
  editinfo = new QPushButton("编辑网站", tab);
  BitBtnDelFun = new QPushButton("删除网站", tab);
  buttons->addWidget(SpeedButton2);
  buttons->addWidget(editinfo);
  buttons->addWidget(BitBtnDelFun);
  buttons->addStretch(1);
  right->addLayout(buttons);

  auto* info = new QHBoxLayout;
  auto* basic = new QGroupBox("网站基本信息", tab);
  auto* basicForm = new QFormLayout(basic);
  ym = ValueLabel(basic);
  webname = ValueLabel(basic);
  basicForm->addRow("域名：", ym);
  basicForm->addRow("名称：", webname);
  info->addWidget(basic, 1);
  auto* ftp = new QGroupBox("日志下载FTP参数信息", tab);
  auto* ftpForm = new QFormLayout(ftp);
  ftpserver = ValueLabel(ftp);
  ftpuser = ValueLabel(ftp);
  ftppwd = ValueLabel(ftp);
  port = ValueLabel(ftp);
  ftpForm->addRow("存储路径：", ftpserver);
  ftpForm->addRow("用户名：", ftpuser);
  ftpForm->addRow("登陆密码：", ftppwd);
  ftpForm->addRow("端口号：", port);
  info->addWidget(ftp, 1);
  right->addLayout(info);

  auto* hints = new QGroupBox("操作提示", tab);
  auto* hintsLayout = new QVBoxLayout(hints);
  auto* memo = new QPlainTextEdit(hints);
  memo->setReadOnly(true);
  memo->setPlainText(
      "增加网站：输入新网站的域名、名称和日志下载的FTP参数。\n"
      "编辑网站：修改左边所选网站的信息（Demo网站不能修改）。\n"
      "删除网站：删除所选网站及其全部分析数据。");
  hintsLayout->addWidget(memo);
  Label4 = new LinkLabel("如何获得远程协助", hints);
  hintsLayout->addWidget(Label4, 0, Qt::AlignRight);
  right->addWidget(hints, 1);
  layout->addLayout(right, 5);

  PopupMenu3 = new QMenu(this);
  N12 = PopupMenu3->addAction("新增网站");
  N16 = PopupMenu3->addAction("编辑网站");
  N14 = PopupMenu3->addAction("删除网站");

  connect(SpeedButton2, &QPushButton::clicked, this, &MainWindow::AddWebClick);
  connect(N12, &QAction::triggered, this, &MainWindow::AddWebClick);
  connect(editinfo, &QPushButton::clicked, this, &MainWindow::editinfoClick);
  connect(N16, &QAction::triggered, this, &MainWindow::editinfoClick);
  connect(TreeViewWebs, &QTreeWidget::itemDoubleClicked, this, [this] { editinfoClick(); });
  connect(TreeViewWebs, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu3->popup(TreeViewWebs->viewport()->mapToGlobal(at)); });
  // Emptying and filling the tree in LoadSiteList also moves the current item; the flag keeps
  // those moves from being taken for a choice of site.
  connect(TreeViewWebs, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
    if (!loadingSites_) TreeViewWebsChange(node);
  });
  // Clicking the node that is already current emits no currentItemChanged, so the click itself
  // shows the site again and sets SiteEditMode back to 'u'. A click that moves the selection runs
  // the same steps twice with the same result.
  connect(TreeViewWebs, &QTreeWidget::itemClicked, this, [this] { TreeViewWebsClick(); });
  return tab;
}

// Rebuilds the tree and ComboBox7 together, in the same order, since SwitchSite takes a combo
// index as a tree index. siteListLoaded_ turns true only after every site was read; an exception
// ends in a message box and leaves it false.
void MainWindow::LoadSiteList() {
  loadingSites_ = true;
  siteListLoaded_ = false;
  try {
    ClearTree(TreeViewWebs);
    ComboBox7->clear();
    if (!programDatabase || !programDatabase->Connected()) throw DbError("the database is not connected");
    for (const WebService& site : LoadSites(programDatabase->DatabaseKovra)) {
      // AddSiteNode makes each node current and looks its name up in ComboBox7 before that name
      // has been added, so the combo's selection is settled only after the loop.
      AddSiteNode(site);
      ComboBox7->addItem(QString::fromStdString(site.NOTES));
    }
  } catch (const std::exception&) {
    loadingSites_ = false;
    ShowMessageBox("系统错误...数据库访问错误", "Kovra", BoxIcon::None, kBoxOk, this);
    return;
  }
  {
    // The last node added is still current here, and selecting it again would emit nothing.
    // Dropping the selection silently first makes the setCurrentItem below a real change that runs
    // TreeViewWebsChange, now with a full combo.
    QSignalBlocker block(TreeViewWebs);
    TreeViewWebs->setCurrentItem(nullptr);
    TreeViewWebs->clearSelection();
  }
  loadingSites_ = false;
  siteListLoaded_ = true;
  int count = TreeViewWebs->topLevelItemCount();
  // The last site is opened: with 3 sites that is index 2 in the tree and in the combo. The index
  // is set outright because TreeViewWebsChange finds the combo entry by name, which with equal
  // names could be an earlier one.
  if (count > 0) {
    TreeViewWebs->setCurrentItem(TreeViewWebs->topLevelItem(count - 1));
    SiteEditMode = 'u';
    ComboBox7->setCurrentIndex(count - 1);
  } else {
    // Without sites the user is led straight to adding one. That needs the dialog and a visible
    // window; otherwise addSiteOnShow_ records that it is still to be done.
    BitBtnDelFun->setEnabled(false);
    if (siteDialog && isVisible())
      AddWebClick();
    else
      addSiteOnShow_ = true;
  }
}

// Makes the node's site the current one for the labels, the combo and the currentSite values. A
// null node, as when the selection is cleared, changes nothing, so the previous site's values
// stay.
void MainWindow::TreeViewWebsChange(QTreeWidgetItem* node) {
  SiteNode* site = AsSite(node);
  if (!site) return;
  const WebService& s = site->service;
  ShowSiteInfo(s);
  ComboBox7->setCurrentIndex(ComboBox7->findText(QString::fromStdString(s.NOTES), Qt::MatchExactly));
  currentSiteName = s.NOTES;
  currentSiteUrl = s.Domain1;
  currentCenterId = s.CENTERID;
  SiteEditMode = 'u';
}

void MainWindow::TreeViewWebsClick() { TreeViewWebsChange(TreeViewWebs->currentItem()); }

void MainWindow::ShowSiteInfo(const WebService& s) {
  ym->setText(QString::fromStdString(s.Domain1));
  webname->setText(QString::fromStdString(s.NOTES));
  ftpserver->setText(QString::fromStdString(s.FTPServer));
  ftpuser->setText(QString::fromStdString(s.FTPUser));
  SetFtpPasswordLabel(s.FTPPassword);
  port->setText(QString::fromStdString(s.FTPPort));
  SiteDocviewExt = s.DocviewExt;
}

// The password itself is kept in ftpPassword_, and the label gets six asterisks whatever its
// length, so the label's text must not be read back as the password. An empty password shows an
// empty label.
void MainWindow::SetFtpPasswordLabel(const std::string& password) {
  ftpPassword_ = password;
  ftppwd->setText(password.empty() ? QString() : QString("******"));
}

void MainWindow::AddSiteNode(const WebService& site) {
  auto* node = new SiteNode(site);
  node->setText(0, QString::fromStdString(node->service.Domain1));
  node->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
  TreeViewWebs->addTopLevelItem(node);
  {
    // With the signal blocked, the direct call below is the one that shows the site. It also works
    // during LoadSiteList, when the signal's handler does nothing.
    QSignalBlocker block(TreeViewWebs);
    TreeViewWebs->setCurrentItem(node);
  }
  TreeViewWebsChange(node);
}

// Resets the dialog's fields, if there is a dialog, and the tab's labels to those of a blank site
// with port 21. SiteDocviewExt is emptied too, so a caller that wants the default list sets it
// afterwards.
void MainWindow::ClearSiteFields() {
  if (siteDialog) {
    for (QLineEdit* edit : {siteDialog->ym, siteDialog->webname, siteDialog->ftpserver, siteDialog->ftpuser,
                            siteDialog->ftppwd, siteDialog->port})
      edit->clear();
    siteDialog->port->setText("21");
  }
  for (QLabel* label : {ym, webname, ftpserver, ftpuser, port}) label->clear();
  SetFtpPasswordLabel("");
  port->setText("21");
  SiteDocviewExt.clear();
}

// Checks the dialog's fields in turn and stops at the first refusal, shown over the dialog.
// siteDialog must exist. It also writes to the dialog: an empty port becomes 21 and the domain is
// replaced by its root address, which stays there even if the uniqueness test then refuses.
bool MainWindow::ValidateSiteFields() {
  SiteDialog& d = *siteDialog;
  auto refuse = [&](const std::string& text, const char* caption) {
    ShowMessageBox(text, caption, BoxIcon::Critical, kBoxOk, &d);
    return false;
  };
  if (d.ym->text().isEmpty()) return refuse("域名不能为空", "错误信息");
  // The trimmed name is what is stored and what names the site's folders: blanks alone are no name.
  std::string name = Trim(d.webname->text().toStdString());
  if (name.empty()) return refuse("网站名称不能为空", "错误信息");
  // The name becomes folder names; the test runs over the GBK bytes as it always has.
  static constexpr std::string_view kForbidden = "\\/:'\"<>|?";
  if (Utf8ToGbk(name).find_first_of(kForbidden) != std::string::npos)
    return refuse("保存失败：网站名称 " + name + " 非法，不能含有如下字符" + std::string(kForbidden), "数据保存...");
  if (d.ftpserver->text().isEmpty()) return refuse("FTP存储路径不能为空", "错误信息");
  if (d.ftpuser->text().isEmpty()) return refuse("FTP用户名不能为空", "错误信息");
  if (d.ftppwd->text().isEmpty()) return refuse("FTP密码不能为空", "错误信息");
  if (d.port->text().isEmpty()) d.port->setText("21");
  if (const std::string refusal = FtpPortRefusal(d.port->text().toStdString()); !refusal.empty())
    return refuse(refusal, "错误信息");
  // The domain becomes every page address of the site and the own-domain test of the analysis.
  std::string domain = Trim(d.ym->text().toStdString());
  if (!IsSiteDomain(domain))
    return refuse("域名 " + domain + " 不是一个合法的网站域名，请输入如www.example.com的域名", "错误信息");
  // The field is rewritten before IsSiteUnique reads it, so that the address in its final form is
  // compared with the stored domains.
  d.ym->setText(QString::fromStdString(SiteRootAddress(domain)));
  if (!IsSiteUnique()) return refuse("不能和已经存在的其它网站有相同的域名或名称！", "错误信息");
  return true;
}

// A match in either the name or the domain is enough to refuse; both sides are trimmed and
// upper-cased first. In mode 'u' the selected node is passed over, or a site saved with its name
// unchanged would clash with itself. In mode 'i' every node counts.
bool MainWindow::IsSiteUnique() {
  std::string name = ToUpper(Trim(siteDialog->webname->text().toStdString()));
  std::string domain = ToUpper(Trim(siteDialog->ym->text().toStdString()));
  QTreeWidgetItem* selected = TreeViewWebs->currentItem();
  for (int i = 0; i < TreeViewWebs->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = TreeViewWebs->topLevelItem(i);
    if (SiteEditMode == 'u' && node == selected) continue;
    const WebService& s = AsSite(node)->service;
    if (ToUpper(Trim(s.NOTES)) == name || ToUpper(Trim(s.Domain1)) == domain) return false;
  }
  return true;
}

// Keeps the tree's order, so an index in the filled combo is also the index of the site's node.
void MainWindow::RefillSiteCombo(QComboBox* combo) {
  combo->clear();
  for (int i = 0; i < TreeViewWebs->topLevelItemCount(); ++i)
    combo->addItem(QString::fromStdString(AsSite(TreeViewWebs->topLevelItem(i))->service.NOTES));
}

// Does nothing during a run or without the dialog. The default extensions are set after
// ClearSiteFields, which would wipe them.
void MainWindow::AddWebClick() {
  if (RunInProgress() || !siteDialog) return;
  SiteEditMode = 'i';
  ClearSiteFields();
  SiteDocviewExt = kDefaultDocviewExt;
  {
    // A new site belongs to no node, so SelectedSite gives null from here until a node is selected
    // again. The signal is blocked because this is no choice of another site.
    QSignalBlocker block(TreeViewWebs);
    TreeViewWebs->setCurrentItem(nullptr);
    TreeViewWebs->clearSelection();
  }
  RunModal(*siteDialog);
}

// Needs no change of SiteEditMode: selecting a node has set it to 'u', and after an abandoned
// addition no node is current, so this returns early until one is chosen.
void MainWindow::editinfoClick() {
  WebService* site = SelectedSite();
  if (!site || RunInProgress() || !siteDialog) return;
  if (site->CENTERID == kDemoCenterId) {
    ShowMessageBox("Demo网站信息不能修改...", "Kovra提示", BoxIcon::Information, kBoxOk, this);
    return;
  }
  siteDialog->ym->setText(ym->text());
  siteDialog->webname->setText(webname->text());
  siteDialog->ftpuser->setText(ftpuser->text());
  // The other fields are copied from the labels, but ftppwd holds only asterisks, which would
  // otherwise be saved as the password.
  siteDialog->ftppwd->setText(QString::fromStdString(FtpPasswordLabel()));
  siteDialog->port->setText(port->text());
  siteDialog->ftpserver->setText(ftpserver->text());
  RunModal(*siteDialog);
}

void MainWindow::ComboBox7Change() {
  if (!SwitchSite(ComboBox7->currentIndex())) return;
  Reload();
}

// Returns false, with the current site unchanged, during a run or for an index outside the tree,
// such as the -1 of an empty combo. ComboBox7Change reloads only after true.
bool MainWindow::SwitchSite(int index) {
  if (RunInProgress()) return false;
  QTreeWidgetItem* node = TreeViewWebs->topLevelItem(index);
  if (!node) return false;
  {
    QSignalBlocker block(TreeViewWebs);
    TreeViewWebs->setCurrentItem(node);
  }
  // The current site's values must be in place before the page tab reloads. The blocked signal
  // above keeps this from running twice.
  TreeViewWebsChange(node);
  pageTab_->ReloadPageTab();
  return true;
}

// Points at the record inside the tree node, not at a copy: changes through it alter the node, and
// it must not be kept across LoadSiteList, which rebuilds the nodes.
WebService* MainWindow::SelectedSite() const {
  SiteNode* node = AsSite(TreeViewWebs->currentItem());
  return node ? &node->service : nullptr;
}

// The index counts the tree's top-level nodes from 0; one below 0 or past the end gives null.
WebService* MainWindow::SiteAt(int index) const {
  SiteNode* node = AsSite(TreeViewWebs->topLevelItem(index));
  return node ? &node->service : nullptr;
}

int MainWindow::SiteCount() const { return TreeViewWebs->topLevelItemCount(); }

}  // namespace kovra
