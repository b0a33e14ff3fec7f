/*
 * Keeps the list of sites as a tree whose nodes own the site records, and runs adding, editing,
 * selecting and deleting them. A selection ends in TreeViewWebsChange, which fills the labels,
 * tells the frame, sets the global current site and puts SiteEditMode to 'u'; AddWebClick sets it
 * to 'i'. SiteDialog relies on that mode, on shown_ and on SiteDocviewExt, and reports back
 * through SiteAdded or SelectedSiteSaved. Code that selects a node blocks the tree's signals and
 * calls TreeViewWebsChange itself, so that the work runs once.
 */
#include "ui/sites/SiteTab.h"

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
#include "ui/ObjectNames.h"
#include "ui/QtText.h"
#include "ui/TreeItems.h"
#include "ui/main/LinkLabel.h"
#include "sites/AnalysedData.h"
#include "sites/CompactionThread.h"
#include "sites/SiteTable.h"
#include "ui/main/TabFrame.h"
#include "ui/sites/SiteDialog.h"

namespace kovra {
namespace {

// The starting list for a new site, set by AddWebClick. Entries are separated by single blanks,
// because the extensions dialog splits at each blank.
constexpr const char* kDefaultDocviewExt =
    "asa asp aspx cdx cer cfm dbm htm html htmls htp htpl htr htw ida idc idq mdl sht shtm shtml stm txt jsp "
    "mp3 swf rm php";

// A node of the site tree; it owns its site record.
class SiteNode : public QTreeWidgetItem {
 public:
  // UserType is the mark by which AsSite recognises these nodes.
  explicit SiteNode(const WebService& site) : QTreeWidgetItem(UserType) { WebService::Assign(service, site); }
  WebService service;
};

// Gives null for no item or another item type. The cast rests on the type number alone, so no
// other class of node in this tree may use UserType.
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

SiteTab::SiteTab(TabFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  QWidget* tab = this;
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

  connect(SpeedButton2, &QPushButton::clicked, this, &SiteTab::AddWebClick);
  connect(N12, &QAction::triggered, this, &SiteTab::AddWebClick);
  connect(editinfo, &QPushButton::clicked, this, &SiteTab::editinfoClick);
  connect(N16, &QAction::triggered, this, &SiteTab::editinfoClick);
  connect(TreeViewWebs, &QTreeWidget::itemDoubleClicked, this, [this] { editinfoClick(); });
  connect(TreeViewWebs, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu3->popup(TreeViewWebs->viewport()->mapToGlobal(at)); });
  // Skipped while LoadSiteList rebuilds the tree, when nodes come and go before a final selection
  // is made.
  connect(TreeViewWebs, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
    if (!loadingSites_) TreeViewWebsChange(node);
  });
  // Clicking the node that is already current does not emit currentItemChanged, so the click is
  // handled too and shows the site again.
  connect(TreeViewWebs, &QTreeWidget::itemClicked, this, [this] { TreeViewWebsClick(); });
  connect(Label4, &LinkLabel::clicked, this, &SiteTab::Label4Click);
  connect(BitBtnDelFun, &QPushButton::clicked, this, &SiteTab::BitBtnDelFunClick);
  connect(N14, &QAction::triggered, this, &SiteTab::BitBtnDelFunClick);
  NameObjects({{TreeViewWebs, "TreeViewWebs"}, {PopupMenu3, "PopupMenu3"}, {N12, "N12"}, {N14, "N14"}, {N16, "N16"},
               {SpeedButton2, "SpeedButton2"}, {editinfo, "editinfo"}, {BitBtnDelFun, "BitBtnDelFun"}, {ym, "ym"},
               {webname, "webname"}, {ftpserver, "ftpserver"}, {ftpuser, "ftpuser"}, {ftppwd, "ftppwd"},
               {port, "port"}, {Label4, "Label4"}});
}

void SiteTab::Label4Click() { OpenOrTell(HelpPageUrl("remote"), this); }

void SiteTab::WindowShown() {
  // With no site stored, the user is asked for one once the window is on screen.
  if (addSiteOnShow_) {
    addSiteOnShow_ = false;
    // Queued, so the modal dialog opens from the event loop after this call has returned. The flag
    // is cleared first, so the request is made once.
    QMetaObject::invokeMethod(this, &SiteTab::AddWebClick, Qt::QueuedConnection);
  }
}

// Reads the kept values rather than the labels, because the password label holds stars.
FtpFields SiteTab::ShownFtpFields() const {
  return {Trim(shown_.server), Trim(shown_.user), Trim(ftpPassword_), Trim(shown_.port)};
}

void SiteTab::SetSiteSwitchEnabled(bool enabled) { TreeViewWebs->setEnabled(enabled); }

void SiteTab::ClearSites() { ClearTree(TreeViewWebs); }

// -1 when no site is selected, as after AddWebClick.
int SiteTab::SelectedIndex() const { return TreeViewWebs->indexOfTopLevelItem(TreeViewWebs->currentItem()); }

// The names come in tree order, so a position in this list is also a valid index for SiteAt and
// SelectSite.
QStringList SiteTab::SiteNames() const {
  QStringList names;
  for (int i = 0; i < SiteCount(); ++i) names << QShown(SiteAt(i)->NOTES);
  return names;
}

void SiteTab::SiteAdded(const WebService& site) {
  // This selects the new node as well, so the labels and the global current site already belong to
  // it when the frame is told below.
  AddSiteNode(site);
  BitBtnDelFun->setEnabled(true);
  frame_.SitesChanged();
}

void SiteTab::SelectedSiteSaved(const WebService& site) {
  QTreeWidgetItem* node = TreeViewWebs->currentItem();
  WebService* stored = SelectedSite();
  if (!stored) return;
  // Overwrites the record inside the node, so pointers handed out by SelectedSite stay valid and
  // see the new values.
  WebService::Assign(*stored, site);
  node->setText(0, QShown(site.Domain1));
  BitBtnDelFun->setEnabled(true);
  frame_.SitesChanged();
}

void SiteTab::ShowSavedFields(const QString& domain, const QString& name, const QString& user,
                              const std::string& password, const QString& portText, const QString& server) {
  // ShownSite takes the server before the user, unlike this method's parameters; swapping them
  // would compile without complaint, as both are strings.
  ShowFields({S(domain), S(name), S(server), S(user), S(portText)}, password);
}

// Keeps the plain values in shown_ and puts their display form on the labels. Editing and the FTP
// fields read shown_, so what QShown does to a text for display cannot get into a saved site.
void SiteTab::ShowFields(ShownSite site, const std::string& password) {
  shown_ = std::move(site);
  ym->setText(QShown(shown_.domain));
  webname->setText(QShown(shown_.name));
  ftpserver->setText(QShown(shown_.server));
  ftpuser->setText(QShown(shown_.user));
  port->setText(QShown(shown_.port));
  SetFtpPasswordLabel(password);
}

// Rebuilds the tree from the database and selects the last site. loadingSites_ silences the
// selection handler meanwhile and has to be reset on both ways out; siteListLoaded_ becomes true
// on success alone.
void SiteTab::LoadSiteList() {
  loadingSites_ = true;
  siteListLoaded_ = false;
  try {
    ClearTree(TreeViewWebs);
    frame_.SitesChanged();
    if (!programDatabase || !programDatabase->Connected()) throw DbError("the database is not connected");
    for (const WebService& site : LoadSites(programDatabase->DatabaseKovra)) {
      AddSiteNode(site);
    }
  } catch (const std::exception&) {
    loadingSites_ = false;
    ShowMessageBox("系统错误...数据库访问错误", "Kovra", BoxIcon::None, kBoxOk, this);
    return;
  }
  {
    // AddSiteNode has left the last node current, and selecting it again would emit nothing.
    // Clearing the selection silently makes the setCurrentItem below a real change that runs the
    // handler.
    QSignalBlocker block(TreeViewWebs);
    TreeViewWebs->setCurrentItem(nullptr);
    TreeViewWebs->clearSelection();
  }
  loadingSites_ = false;
  siteListLoaded_ = true;
  int count = TreeViewWebs->topLevelItemCount();
  if (count > 0) {
    // The last of the loaded sites: with three sites this is index 2.
    TreeViewWebs->setCurrentItem(TreeViewWebs->topLevelItem(count - 1));
    SiteEditMode = 'u';
  } else {
    BitBtnDelFun->setEnabled(false);
    // The add dialog opens at once if it exists and the window is visible; otherwise WindowShown
    // opens it later.
    if (siteDialog && window()->isVisible())
      AddWebClick();
    else
      addSiteOnShow_ = true;
  }
}

// The common end of each selection. A null node returns early and leaves labels, globals and mode
// untouched, so clearing the selection does not blank the tab.
void SiteTab::TreeViewWebsChange(QTreeWidgetItem* node) {
  SiteNode* site = AsSite(node);
  if (!site) return;
  const WebService& s = site->service;
  ShowSiteInfo(s);
  // The global current site still names the previous one during this call; it is set just below.
  frame_.SitesChanged();
  currentSiteName = s.NOTES;
  currentSiteUrl = s.Domain1;
  currentCenterId = s.CENTERID;
  SiteEditMode = 'u';
}

void SiteTab::TreeViewWebsClick() { TreeViewWebsChange(TreeViewWebs->currentItem()); }

// Also replaces SiteDocviewExt, so the extensions dialog and the next save work with the list of
// the site on display.
void SiteTab::ShowSiteInfo(const WebService& s) {
  ShowFields({s.Domain1, s.NOTES, s.FTPServer, s.FTPUser, s.FTPPort}, s.FTPPassword);
  SiteDocviewExt = s.DocviewExt;
}

// Keeps the real password aside and shows six stars whatever its length, or nothing when it is
// empty.
void SiteTab::SetFtpPasswordLabel(const std::string& password) {
  ftpPassword_ = password;
  ftppwd->setText(password.empty() ? QString() : QString("******"));
}

void SiteTab::AddSiteNode(const WebService& site) {
  auto* node = new SiteNode(site);
  node->setText(0, QShown(node->service.Domain1));
  node->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
  TreeViewWebs->addTopLevelItem(node);
  {
    // With signals blocked, the direct call below is the one run of the selection work, and it
    // also happens during loading, when the handler is switched off.
    QSignalBlocker block(TreeViewWebs);
    TreeViewWebs->setCurrentItem(node);
  }
  TreeViewWebsChange(node);
}

void SiteTab::ClearSiteFields() {
  if (siteDialog) {
    for (QLineEdit* edit : {siteDialog->ym, siteDialog->webname, siteDialog->ftpserver, siteDialog->ftpuser,
                            siteDialog->ftppwd, siteDialog->port})
      edit->clear();
    // Clearing empties the port as well, so its default is put back afterwards.
    siteDialog->port->setText("21");
  }
  ShowFields({"", "", "", "", "21"}, "");
  SiteDocviewExt.clear();
}

// Stops at the first refusal and shows its message over the dialog. Later checks count on earlier
// ones, and the port and domain inputs may be rewritten on the way, even if a later check refuses.
bool SiteTab::ValidateSiteFields() {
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
  // The domain gets its stored form before IsSiteUnique, so that like is compared with like.
  d.ym->setText(QString::fromStdString(SiteRootAddress(domain)));
  if (!IsSiteUnique()) return refuse("不能和已经存在的其它网站有相同的域名或名称！", "错误信息");
  return true;
}

// A clash in either the name or the domain is enough, ignoring case and outer blanks: "Shop" and "
// SHOP " count as the same name.
bool SiteTab::IsSiteUnique() {
  std::string name = ToUpper(Trim(siteDialog->webname->text().toStdString()));
  std::string domain = ToUpper(Trim(siteDialog->ym->text().toStdString()));
  QTreeWidgetItem* selected = TreeViewWebs->currentItem();
  for (int i = 0; i < TreeViewWebs->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = TreeViewWebs->topLevelItem(i);
    // An edited site would otherwise clash with itself. When adding, no node is skipped.
    if (SiteEditMode == 'u' && node == selected) continue;
    const WebService& s = AsSite(node)->service;
    if (ToUpper(Trim(s.NOTES)) == name || ToUpper(Trim(s.Domain1)) == domain) return false;
  }
  return true;
}

void SiteTab::AddWebClick() {
  if (frame_.RunInProgress() || !siteDialog) return;
  // The mode stays 'i' even if the dialog is cancelled, until a site is selected again and
  // TreeViewWebsChange sets 'u'.
  SiteEditMode = 'i';
  ClearSiteFields();
  // Must follow ClearSiteFields, which empties this list.
  SiteDocviewExt = kDefaultDocviewExt;
  {
    QSignalBlocker block(TreeViewWebs);
    TreeViewWebs->setCurrentItem(nullptr);
    TreeViewWebs->clearSelection();
  }
  RunModal(*siteDialog);
}

void SiteTab::editinfoClick() {
  WebService* site = SelectedSite();
  if (!site || frame_.RunInProgress() || !siteDialog) return;
  // The demo site is recognised by its id, so its name and domain play no part in the refusal.
  if (site->CENTERID == kDemoCenterId) {
    ShowMessageBox("Demo网站信息不能修改...", "Kovra提示", BoxIcon::Information, kBoxOk, this);
    return;
  }
  // The dialog is reused and may hold the texts of an earlier run, so the six inputs are filled
  // again from the values on display.
  siteDialog->ym->setText(Q(shown_.domain));
  siteDialog->webname->setText(Q(shown_.name));
  siteDialog->ftpuser->setText(Q(shown_.user));
  siteDialog->ftppwd->setText(Q(FtpPasswordLabel()));
  siteDialog->port->setText(Q(shown_.port));
  siteDialog->ftpserver->setText(Q(shown_.server));
  RunModal(*siteDialog);
}

// Returns false for an index outside the tree and keeps the present selection. Choosing the
// current site again still refreshes it, because TreeViewWebsChange is called directly.
bool SiteTab::SelectSite(int index) {
  QTreeWidgetItem* node = TreeViewWebs->topLevelItem(index);
  if (!node) return false;
  {
    QSignalBlocker block(TreeViewWebs);
    TreeViewWebs->setCurrentItem(node);
  }
  TreeViewWebsChange(node);
  return true;
}

// The pointer leads into the tree node: it is null without a selection and dangles once the node
// is deleted or the tree cleared, so it should not be kept across a reload.
WebService* SiteTab::SelectedSite() const {
  SiteNode* node = AsSite(TreeViewWebs->currentItem());
  return node ? &node->service : nullptr;
}

WebService* SiteTab::SiteAt(int index) const {
  SiteNode* node = AsSite(TreeViewWebs->topLevelItem(index));
  return node ? &node->service : nullptr;
}

int SiteTab::SiteCount() const { return TreeViewWebs->topLevelItemCount(); }

void SiteTab::BitBtnDelFunClick() {
  WebService* site = SelectedSite();
  if (!site || frame_.RunInProgress() || frame_.Compacting()) return;
  if (site->CENTERID == kDemoCenterId) {
    ShowMessageBox("Demo网站信息不能删除...", "Kovra提示", BoxIcon::Information, kBoxOk, this);
    return;
  }
  if (ShowMessageBox("确认要删除吗？", "删除...", BoxIcon::Question, kBoxYes | kBoxNo, this) != kBoxYes) return;
  // Id and folder names are copied now, since the callbacks capture values and the record is freed
  // before the folders are removed.
  const std::string centerId = site->CENTERID;
  const std::string reportFolder = SiteReportFolder(site->NOTES);
  const std::string logFolder = SiteLogFolder(centerId, site->NOTES);

  // Node i stays the same site while the deletion runs: the site tree and the site box wait.
  const int index = TreeViewWebs->indexOfTopLevelItem(TreeViewWebs->currentItem());
  frame_.DeleteThenCompact([centerId](Database& db) { return DeleteSiteRows(db, centerId); },
                    [this, index, reportFolder, logFolder](const CompactionOutcome& outcome) {
                      // Without deleted rows the node and the folders stay. If the rows went but
                      // the compaction failed, the site is still removed and the note carries the
                      // outcome.
                      if (!outcome.deleted) {
                        ShowMessageBox("网站删除失败，网站及其数据未作改动！......", "删除", BoxIcon::Critical, kBoxOk,
                                       this);
                        return;
                      }
                      SiteRowsDeleted(index, reportFolder, logFolder,
                                      CompactionNote(outcome.compaction, outcome.error));
                    });
}

void SiteTab::SiteRowsDeleted(int index, const std::string& reportFolder, const std::string& logFolder,
                                 const std::string& note) {
  {
    // Taking out the current node can make Qt pick another one; the block keeps that from running
    // the selection work halfway through the removal.
    QSignalBlocker block(TreeViewWebs);
    delete TreeViewWebs->takeTopLevelItem(index);  // frees the site record
  }
  frame_.SitesChanged();
  // The rows are gone; only now the files go.
  RemoveSiteFolder(reportFolder);
  RemoveSiteFolder(logFolder);
  ShowMessageBox("网站正确删除！......" + note, "删除", BoxIcon::Information, kBoxOk, this);
  // With no site left, the current site's id and name and the fields are emptied before the frame
  // is told, and then the user is asked for a new site.
  if (SiteCount() == 0) {
    BitBtnDelFun->setEnabled(false);
    currentCenterId.clear();
    currentSiteName.clear();
    ClearSiteFields();
    frame_.NoSiteLeft();
    AddWebClick();
    return;
  }
  // The next site moves into the freed index, except at the end: deleting index 2 of three leaves
  // two, and min(2, 1) selects index 1.
  frame_.SwitchSite(std::min(index, SiteCount() - 1));
  frame_.Reload();
}

}  // namespace kovra
