/*
 * Lets the user enter or change one site's domain, name and FTP access, and stores the result. A
 * save runs through confirmation, SiteTab's field checks and the name length check, then inserts
 * or updates depending on the tab's SiteEditMode. The row goes to the database first, then to the
 * site tree, and last to the labels of the tab. The extension list is not a field here: it lives
 * in the tab's SiteDocviewExt, which BitBtnPVClick edits and SiteFromDialog reads back. The FTP
 * test works on the typed values and needs no saved site.
 */
#include "ui/sites/SiteDialog.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/main/CurrentSite.h"
#include "ui/sites/SiteFtpFields.h"
#include "sites/SiteTable.h"
#include "ui/ftp/RemoteLogBrowser.h"
#include "ui/sites/PageExtensionsDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/services/PlainLabels.h"
#include "ui/QtText.h"

namespace kovra {

SiteDialog* siteDialog = nullptr;

namespace {

// Pairs an input with its status bar hint. The member pointer lets one constant table serve any
// SiteDialog instance, both for installing the event filter and for looking up the hint.
struct FieldHint {
  QLineEdit* SiteDialog::*field;
  const char* hint;
};
const FieldHint kHints[] = {
    {&SiteDialog::ym, "网站域名，如http://www.example.com/"},
    {&SiteDialog::webname, "网站名称，如Kovra示例网站"},
    {&SiteDialog::ftpserver, "日志文件FTP存储路径，如ftp.example.com/W3SVC23"},
    {&SiteDialog::ftpuser, "FTP登陆用户名"},
    {&SiteDialog::ftppwd, "FTP登陆密码"},
    {&SiteDialog::port, "FTP服务端口，默认为21"},
};

}  // namespace

SiteDialog::SiteDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("SiteDialog");
  setWindowTitle("网站信息");
  auto* layout = new QVBoxLayout(this);

  auto* basic = new QGroupBox("基本信息", this);
  auto* basicForm = new QFormLayout(basic);
  ym = new QLineEdit(basic);
  webname = new QLineEdit(basic);
  basicForm->addRow("域名：", ym);
  basicForm->addRow("名称：", webname);
  layout->addWidget(basic);

  auto* ftp = new QGroupBox("日志下载 FTP 参数", this);
  auto* ftpForm = new QFormLayout(ftp);
  ftpserver = new QLineEdit(ftp);
  ftpuser = new QLineEdit(ftp);
  ftppwd = new QLineEdit(ftp);
  ftppwd->setEchoMode(QLineEdit::PasswordEchoOnEdit);
  port = new QLineEdit("21", ftp);
  BitBtn_Try = new QPushButton("测试", ftp);
  BitBtn_Try->setToolTip("FTP设置测试");
  ftpForm->addRow("存储路径：", ftpserver);
  ftpForm->addRow("用户名：", ftpuser);
  ftpForm->addRow("密码：", ftppwd);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(port);
  portRow->addWidget(BitBtn_Try);
  ftpForm->addRow("端口号：", portRow);
  layout->addWidget(ftp);

  auto* buttons = new QHBoxLayout;
  BitBtnPV = new QPushButton("统计对象设置", this);
  BitBtnPV->setToolTip("设置属于Page View 文档类别");
  BitBtnSAVE = new QPushButton("保存", this);
  BitBtn1 = new QPushButton("返回", this);
  buttons->addWidget(BitBtnPV);
  buttons->addStretch(1);
  buttons->addWidget(BitBtnSAVE);
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  layout->addWidget(StatusBar1);

  // Has to come after the six inputs are created, because it follows the member pointers in kHints
  // to live widgets.
  for (const FieldHint& h : kHints) (this->*h.field)->installEventFilter(this);
  connect(BitBtnSAVE, &QPushButton::clicked, this, &SiteDialog::BitBtnSAVEClick);
  connect(BitBtnPV, &QPushButton::clicked, this, &SiteDialog::BitBtnPVClick);
  connect(BitBtn_Try, &QPushButton::clicked, this, &SiteDialog::BitBtn_TryClick);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(420);
  ShowLabelsAsPlainText(this);
}

std::string SiteDialog::StatusText() const { return StatusBar1->currentMessage().toStdString(); }

// Shows an input's hint while it has the focus and clears it on leaving. The event is passed on to
// QDialog in either case, so the input still handles its own focus change.
bool SiteDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    for (const FieldHint& h : kHints) {
      if (watched != this->*h.field) continue;
      if (event->type() == QEvent::FocusOut) {
        StatusBar1->clearMessage();
      } else {
        StatusBar1->showMessage(h.hint);
        // Entering an empty storage path offers the trimmed domain as a start. A path that already
        // has text is left alone, and so is the field when no domain has been typed.
        if (h.field == &SiteDialog::ftpserver && Trim(TextOf(ftpserver)).empty() && !Trim(TextOf(ym)).empty())
          ftpserver->setText(QString::fromStdString(Trim(TextOf(ym))));
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void SiteDialog::BitBtnSAVEClick() {
  SiteTab& sites = mainWindow->Sites();
  if (ShowMessageBox("确认保存参数设置吗......？", "存盘确认", BoxIcon::Question, kBoxYes | kBoxNo, this) != kBoxYes)
    return;
  // Besides checking, this rewrites inputs: an empty port becomes "21" and the domain becomes its
  // root address. It must run before the site record is built from the inputs.
  if (!sites.ValidateSiteFields()) return;
  // The name names the site's folders: a name they cannot take would be saved, and every
  // analysis and export of the site would then fail.
  if (const std::size_t longest = LongestSiteName(); Trim(TextOf(webname)).size() > longest) {
    ShowMessageBox("保存失败：网站名称太长，不能用作网站文件夹的名称。网站名称最多" + std::to_string(longest) +
                       "字节（一个汉字占3字节）。",
                   "数据保存...", BoxIcon::Critical, kBoxOk, this);
    return;
  }
  // SiteEditMode is read before the save, because SaveNewSite changes it to 'u' by way of
  // SiteAdded.
  bool saved = sites.SiteEditMode == 'i' ? SaveNewSite() : SaveEditedSite();
  if (!saved) return;
  // Reached after a successful save; the tab takes over the texts and the password so that the
  // next edit starts from them.
  sites.ShowSavedFields(ym->text(), webname->text(), ftpuser->text(), ftppwd->text().toStdString(), port->text(),
                        ftpserver->text());
  accept();
}

namespace {

// Builds the record from the trimmed inputs plus the tab's current extension list. The ids stay
// unset; the two save methods fill them in.
WebService SiteFromDialog(const SiteDialog& d) {
  WebService s;
  s.Domain1 = Trim(TextOf(d.ym));
  s.NOTES = Trim(TextOf(d.webname));
  s.FTPServer = Trim(TextOf(d.ftpserver));
  s.FTPUser = Trim(TextOf(d.ftpuser));
  s.FTPPassword = Trim(TextOf(d.ftppwd));
  s.FTPPort = Trim(TextOf(d.port));
  s.DocviewExt = mainWindow->Sites().SiteDocviewExt;
  return s;
}

}  // namespace

// A refused or failed save keeps the dialog open; success is announced only after the row
// is stored.
bool SiteDialog::SaveNewSite() {
  Database& db = programDatabase->DatabaseKovra;
  WebService s = SiteFromDialog(*this);
  try {
    // Both ids get the same fresh number. It is fetched before the insert, so a failure here
    // leaves nothing stored.
    s.CENTERID = s.SERVICEID = std::to_string(GetNextId(db));
  } catch (const std::exception&) {
    ShowMessageBox("error:table dual not exists!", "错误信息", BoxIcon::Critical, kBoxOk, this);
    return false;
  }
  try {
    InsertSite(db, s);
  } catch (const std::exception& e) {
    ShowMessageBox(std::string("网站保存失败：") + e.what(), "错误信息", BoxIcon::Critical, kBoxOk, this);
    return false;
  }
  // Adds and selects the new node, which also switches SiteEditMode to 'u'. It waits for the
  // insert, so the tree does not show a site that was refused.
  mainWindow->Sites().SiteAdded(s);
  std::string unmade;
  // MakeFolders stands first in the condition so that the second folder is tried even when the
  // first one failed. The message names the first failure.
  for (const std::string& folder : {SiteReportFolder(s.NOTES), SiteLogFolder(s.CENTERID, s.NOTES)})
    if (!MakeFolders(folder) && unmade.empty()) unmade = folder;
  // The site stands without its home channel when this fails; the channel can be added later.
  try {
    // The channel takes an id of its own from GetNextId and points to the site through CENTERID.
    InsertHomeChannel(db, GetNextId(db), s.CENTERID);
  } catch (const std::exception&) {
  }
  if (unmade.empty())
    ShowMessageBox("网站添加成功...", "Kovra提示信息", BoxIcon::Information, kBoxOk, this);
  else
    ShowMessageBox("网站已添加，但不能创建文件夹 " + unmade + "，该网站的日志和报表不能保存。", "Kovra提示信息",
                   BoxIcon::Warning, kBoxOk, this);
  return true;
}

bool SiteDialog::SaveEditedSite() {
  SiteTab& sites = mainWindow->Sites();
  WebService* stored = sites.SelectedSite();
  if (!stored) return true;
  WebService s = SiteFromDialog(*this);
  // The ids come from the selected record, since the dialog does not show them; they tie the
  // changed fields to the existing site.
  s.CENTERID = s.SERVICEID = stored->CENTERID;
  try {
    UpdateSite(programDatabase->DatabaseKovra, s);
  } catch (const std::exception& e) {
    ShowMessageBox(std::string("网站信息修改失败：") + e.what(), "错误信息", BoxIcon::Critical, kBoxOk, this);
    return false;
  }
  // Updates the tree's record after the database accepted the change, so a failed update leaves
  // the old values in both.
  sites.SelectedSiteSaved(s);
  ShowMessageBox("网站信息修改成功...", "Kovra提示信息", BoxIcon::Information, kBoxOk, this);
  return true;
}

void SiteDialog::BitBtnPVClick() {
  // Created on first use and kept for later runs, which is why the list is loaded again before
  // each one.
  if (!pageExtensionsDialog) pageExtensionsDialog = new PageExtensionsDialog;
  pageExtensionsDialog->SetDocviewExt(mainWindow->Sites().SiteDocviewExt);
  // For a new site this copy is what carries the chosen list into SiteFromDialog; cancelling
  // leaves SiteDocviewExt as it was.
  if (RunModal(*pageExtensionsDialog) == PageExtensionsDialog::kOk)
    mainWindow->Sites().SiteDocviewExt = pageExtensionsDialog->ExtList;
}

void SiteDialog::BitBtn_TryClick() {
  FtpFields f{TextOf(ftpserver), TextOf(ftpuser), TextOf(ftppwd), TextOf(port)};
  std::string refusal = CheckFtpFields(f);
  // CheckFtpFields may have filled an empty port with "21", so the port is written back before a
  // refusal is shown.
  port->setText(QString::fromStdString(f.port));
  if (!refusal.empty()) {
    ShowMessageBox(refusal, "错误信息", BoxIcon::Critical, kBoxOk, this);
    return;
  }
  std::string host, folder;
  // For "ftp.example.com/W3SVC23" the host is "ftp.example.com" and the folder "W3SVC23". A path
  // without a folder gives "/", for which no initial directory is set below.
  SplitFtpPath(f.path, host, folder);
  std::string logFolder = LogFolderOf(Trim(TextOf(webname)));
  MakeFolders(logFolder);
  if (!remoteLogBrowser) remoteLogBrowser = new RemoteLogBrowser;
  RemoteLogBrowser& browser = *remoteLogBrowser;
  browser.SetLogFolder(logFolder);
  browser.FtpHost = host;
  browser.FtpPort = ToInt(Trim(f.port), 21);
  browser.FtpUser = Trim(f.user);
  browser.FtpPassword = Trim(f.password);
  if (folder != "/") browser.SetInitialDirectory(folder);
  browser.SetSaveFileName("");
  RunModal(browser);
}

}  // namespace kovra
