/*
 * Lets the user pick one log file, from a local folder or by an FTP download, and leaves its path
 * in LogFileName before the dialog ends with kOk. Prepare sets the folder and the site list ahead
 * of a showing; FormShow then reads the folder again and takes the FTP fields from the main
 * window. Folder changes go through SetShownFolder, which also refills the file list. The current
 * site is program-wide state: a switch here goes through the main window, and the last folder used
 * is remembered for each site id.
 */
#include "ui/analysis/LogSourceDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/main/CurrentSite.h"
#include "ui/sites/SiteFtpFields.h"
#include "ui/ftp/RemoteLogBrowser.h"
#include "ui/main/MainWindow.h"
#include "ui/services/PlainLabels.h"
#include "ui/services/ScreenFit.h"
#include "ui/QtText.h"

namespace kovra {

LogSourceDialog* logSourceDialog = nullptr;

namespace {

// Each folder row carries its absolute path under this role, since a row such as ".." does not
// name its target.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

LogSourceDialog::LogSourceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("LogSourceDialog");
  setWindowTitle("选择分析日期");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);

  auto* remote = new QGroupBox("登陆服务器下载分析数据", this);
  auto* remoteForm = new QGridLayout(remote);
  ComboBox7 = new QComboBox(remote);
  ym = new QLineEdit(remote);
  ym->setMaxLength(50);
  Edit1 = new QLineEdit(remote);
  Edit1->setMaxLength(20);
  Edit2 = new QLineEdit(remote);
  Edit2->setMaxLength(20);
  Edit2->setEchoMode(QLineEdit::Password);
  Edit3 = new QLineEdit(remote);
  Edit3->setMaxLength(20);
  BitBtn3 = new QPushButton("下载分析数据", remote);
  remoteForm->addWidget(new QLabel("网站选择：", remote), 0, 0);
  remoteForm->addWidget(ComboBox7, 0, 1, 1, 3);
  remoteForm->addWidget(new QLabel("存储路径：", remote), 1, 0);
  remoteForm->addWidget(ym, 1, 1, 1, 3);
  remoteForm->addWidget(new QLabel("用户名：", remote), 2, 0);
  remoteForm->addWidget(Edit1, 2, 1);
  remoteForm->addWidget(new QLabel("登陆密码：", remote), 2, 2);
  remoteForm->addWidget(Edit2, 2, 3);
  remoteForm->addWidget(new QLabel("端口号：", remote), 3, 0);
  remoteForm->addWidget(Edit3, 3, 1);
  remoteForm->addWidget(BitBtn3, 3, 3);
  layout->addWidget(remote);

  auto* local = new QGroupBox("从本机读取分析数据", this);
  auto* localGrid = new QGridLayout(local);
  localGrid->addWidget(new QLabel("存放目录", local), 0, 0);
  localGrid->addWidget(new QLabel("数据文件", local), 0, 1);
  FolderLabel = new QLabel(local);
  FolderLabel->setWordWrap(true);
  localGrid->addWidget(FolderLabel, 1, 0, 1, 2);
  DirectoryListBox1 = new QListWidget(local);
  FileListBox1 = new QListWidget(local);
  FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  localGrid->addWidget(DirectoryListBox1, 2, 0);
  localGrid->addWidget(FileListBox1, 2, 1);
  auto* fileForm = new QFormLayout;
  ComboBox1 = new QComboBox(local);
  ComboBox1->setEditable(true);
  ComboBox1->addItems({"*.log", "*.txt", "*.*"});
  // Set before the change signal is connected below, so the file list is not filled while the
  // dialog is still being built.
  ComboBox1->setCurrentText("*.log");
  filename = new QLineEdit("*.*", local);
  fileForm->addRow("文件类型：", ComboBox1);
  fileForm->addRow("所选文件：", filename);
  localGrid->addLayout(fileForm, 3, 0, 1, 2);
  layout->addWidget(local, 1);

  auto* buttons = new QHBoxLayout;
  BitBtn2 = new QPushButton("确认", this);
  BitBtn1 = new QPushButton("取消", this);
  buttons->addStretch(1);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  layout->addWidget(StatusBar1);

  connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { ComboBox1Change(); });
  // On activation, not on the first click: a double click on ".." climbs one folder, not two.
  connect(DirectoryListBox1, &QListWidget::itemActivated, this, &LogSourceDialog::DirectoryListBox1Click);
  // A Ctrl click that deselects a row still makes it the current one; the test for selection keeps
  // its name out of the field.
  connect(FileListBox1, &QListWidget::itemSelectionChanged, this, [this] {
    QListWidgetItem* item = FileListBox1->currentItem();
    if (item && item->isSelected()) filename->setText(item->text());
  });
  connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &LogSourceDialog::BitBtn2Click);
  connect(BitBtn1, &QPushButton::clicked, this, &LogSourceDialog::BitBtn1Click);
  // activated comes only from the user's choice, so Prepare can fill the box and set its index
  // without switching the site.
  connect(ComboBox7, &QComboBox::activated, this, [this] { ComboBox7Change(); });
  connect(BitBtn3, &QPushButton::clicked, this, &LogSourceDialog::BitBtn3Click);
  resize(538, 546);
  FitToScreen(this);
  ShowLabelsAsPlainText(this);
}

// Only fills the dialog. siteIndex is the row of the current site in sites, as a later choice
// hands its row number to SwitchSite.
void LogSourceDialog::Prepare(const std::string& logFolder, const QStringList& sites, int siteIndex) {
  SetShownFolder(StartFolder(logFolder));
  ComboBox7->clear();
  ComboBox7->addItems(sites);
  ComboBox7->setCurrentIndex(siteIndex);
}

void LogSourceDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as a restore after minimizing; reading
  // everything again then would overwrite FTP fields the user has begun to edit.
  if (!event->spontaneous()) FormShow();
}

void LogSourceDialog::FormShow() {
  // Read the folder again so that logs downloaded since the last showing appear.
  SetShownFolder(shownFolder_);
  // Replaces what was typed into the FTP fields at an earlier showing with the main window's
  // values.
  TakeSiteFtpFields();
}

std::string LogSourceDialog::StartFolder(const std::string& logFolder) const {
  // Keyed by site id, so each site reopens where its last file was chosen. A remembered folder
  // that no longer exists is passed over for logFolder.
  auto last = lastFolders_.find(currentCenterId);
  if (last != lastFolders_.end() && QFileInfo(QString::fromStdString(last->second)).isDir()) return last->second;
  return logFolder;
}

void LogSourceDialog::TakeSiteFtpFields() {
  if (!mainWindow) return;
  const FtpFields shown = mainWindow->Sites().ShownFtpFields();
  Edit1->setText(QString::fromStdString(shown.user));
  Edit2->setText(QString::fromStdString(shown.password));
  ym->setText(QString::fromStdString(shown.path));
  Edit3->setText(QString::fromStdString(shown.port));
}

// The one place that changes shownFolder_, so that the label, the folder list and the file list
// stay in step. A folder that does not exist leaves both lists empty, without even a ".." row.
void LogSourceDialog::SetShownFolder(const std::string& folder) {
  shownFolder_ = folder;
  FolderLabel->setText(QShown(folder));
  DirectoryListBox1->clear();
  QDir dir(QString::fromStdString(folder));
  if (dir.exists()) {
    // absolutePath of a folder's own path gives its parent: "/data/logs" gives "/data". The root
    // gets no ".." row.
    QString parent = QFileInfo(dir.absolutePath()).absolutePath();
    if (!dir.isRoot()) {
      auto* up = new QListWidgetItem("..", DirectoryListBox1);
      up->setData(kPathRole, parent);
    }
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      auto* item = new QListWidgetItem(sub.fileName(), DirectoryListBox1);
      item->setData(kPathRole, sub.absoluteFilePath());
    }
  }
  FillFileList();
}

void LogSourceDialog::FillFileList() {
  FileListBox1->clear();
  QStringList masks;
  // Several masks may be joined by semicolons: "*.log; *.txt" lists both kinds. "*.*" becomes "*",
  // because Qt would otherwise ask for a dot in the name and leave out files without an extension.
  for (QString mask : ComboBox1->currentText().split(';', Qt::SkipEmptyParts)) {
    mask = mask.trimmed();
    masks << (mask == "*.*" ? QString("*") : mask);
  }
  // An emptied type box lists every file rather than none.
  if (masks.isEmpty()) masks << "*";
  QDir dir(QString::fromStdString(shownFolder_));
  if (!dir.exists()) return;
  FileListBox1->addItems(dir.entryList(masks, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

std::string LogSourceDialog::StatusText() const { return StatusBar1->currentMessage().toStdString(); }

void LogSourceDialog::ComboBox1Change() { FillFileList(); }

void LogSourceDialog::DirectoryListBox1Click(QListWidgetItem* item) {
  if (item) SetShownFolder(QDir::cleanPath(item->data(kPathRole).toString()).toStdString());
}

// Gives the full path of the file named in the field, or "" when there is no such file. A relative
// name is looked up in the shown folder, while an absolute path ignores it. The starting text
// "*.*" normally names no file and so counts as nothing typed.
std::string LogSourceDialog::TypedFile() const {
  QString typed = filename->text().trimmed();
  if (typed.isEmpty()) return "";
  QFileInfo file(QDir(QString::fromStdString(shownFolder_)), typed);
  return file.isFile() ? QDir::cleanPath(file.absoluteFilePath()).toStdString() : "";
}

// Stores the path and the site's last folder before done() ends the dialog, so both are in place
// when the caller goes on.
void LogSourceDialog::Choose(const std::string& path) {
  LogFileName = path;
  lastFolders_[currentCenterId] = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
  done(kOk);
}

void LogSourceDialog::BitBtn2Click() {
  // A full path typed by the user names the file wherever it lies.
  std::string typed = TypedFile();
  if (!typed.empty() && QDir::isAbsolutePath(filename->text().trimmed())) {
    Choose(typed);
    return;
  }
  for (int i = 0; i < FileListBox1->count(); ++i) {
    QListWidgetItem* item = FileListBox1->item(i);
    if (!item->isSelected()) continue;
    std::string path = shownFolder_ + "/" + item->text().toStdString();
    // A file removed since the list was filled is skipped, and the next selected row gets its
    // turn.
    if (!QFileInfo(QString::fromStdString(path)).isFile()) continue;
    Choose(path);
    return;
  }
  if (!typed.empty()) {
    Choose(typed);
    return;
  }
  // Nothing usable was named; the dialog stays open for another try.
  ShowMessageBox("没有选择访问数据?...", "警告...", BoxIcon::Question, kBoxOk, this);
}

void LogSourceDialog::BitBtn1Click() {
  // Clears the name so that the next showing does not start with it. LogFileName keeps its earlier
  // value, so a caller must go by the dialog's result.
  filename->clear();
  done(kCancel);
}

// Escape and the title bar's close button arrive here, and so clear the field just as the cancel
// button does.
void LogSourceDialog::reject() { BitBtn1Click(); }

void LogSourceDialog::ComboBox7Change() {
  // When the switch is refused, the fields and lists stay as they are. What follows reads
  // currentCenterId and currentSiteName, so it has to come after the switch.
  if (!mainWindow || !mainWindow->SwitchSite(ComboBox7->currentIndex())) return;
  TakeSiteFtpFields();
  filename->clear();  // the name belonged to the other site's folder
  std::string folder = SiteLogFolder(currentCenterId, currentSiteName);
  // Made before it is shown, so that a site without logs yet opens on an empty folder and not on a
  // missing one.
  MakeFolders(folder);
  SetShownFolder(StartFolder(folder));
}

void LogSourceDialog::BitBtn3Click() {
  FtpFields f{ym->text().toStdString(), Edit1->text().toStdString(), Edit2->text().toStdString(),
              Edit3->text().toStdString()};
  std::string refusal = CheckFtpFields(f);
  // Written back ahead of the refusal test, so that the field shows the port as the check left it
  // in either case.
  Edit3->setText(QString::fromStdString(f.port));
  if (!refusal.empty()) {
    ShowMessageBox(refusal, "错误信息", BoxIcon::Critical, kBoxOk, this);
    return;
  }
  // The demonstration site's log folder lies in the shipped data, so the download stops before
  // that folder is handed to the browser.
  if (currentCenterId == kDemoCenterId) {
    ShowMessageBox("Demo网站不能下载访问数据", "Kovra提示信息", BoxIcon::Information, kBoxOk, this);
    return;
  }
  StatusBar1->showMessage("当前状态：正在通过FTP登陆服务器获取网站访问数据，请稍候...");
  setCursor(Qt::WaitCursor);
  std::string logFolder = SiteLogFolder(currentCenterId, currentSiteName);
  MakeFolders(logFolder);
  std::string host, folder;
  SplitFtpPath(f.path, host, folder);
  // The browser is made once and kept, so values from an earlier download are still in it; the
  // folder, file name and login are therefore set again each time.
  if (!remoteLogBrowser) remoteLogBrowser = new RemoteLogBrowser;
  RemoteLogBrowser& browser = *remoteLogBrowser;
  browser.SetLogFolder(logFolder);
  browser.SetSaveFileName("");
  browser.FtpHost = host;
  // A port that is not a number falls back to 21, the standard FTP port.
  browser.FtpPort = ToInt(Trim(f.port), 21);
  browser.FtpUser = Trim(f.user);
  browser.FtpPassword = Trim(f.password);
  if (folder != "/") browser.SetInitialDirectory(folder);
  browser.setWindowTitle(QShown("下载 < " + currentSiteName + "> 访问数据"));
  bool downloaded = RunModal(browser) == QDialog::Accepted;
  unsetCursor();
  StatusBar1->clearMessage();
  // A cancelled download leaves this dialog open. A finished one ends it without going through
  // Choose, so the site's remembered folder does not change.
  if (downloaded) {
    LogFileName = browser.DownloadedFile;
    done(kOk);
  }
}

}  // namespace kovra
