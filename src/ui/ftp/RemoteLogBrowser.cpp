/*
 * Lets the user log in to an FTP server, browse its folders and download or delete log files
 * there. The dialog has two faces, a small connect panel and the browser, and the text of Label1
 * doubles as the state that decides between them. Showing the window starts a login; its success
 * posts an event that swaps the panel for the browser. The folder tree, file list and message log
 * share the client MFtp1, whose callbacks lock and release the toolbar and trigger new listings. A
 * download runs in a modal window with a client of its own and gets its order through
 * currentFtpLog. Closing passes through done(), which drops the connection and puts the panel back
 * for the next showing.
 */
#include "ui/ftp/RemoteLogBrowser.h"

#include "engine/ProgramDatabase.h"
#include "ftp/RemoteText.h"
#include "platform/DatabaseFiles.h"
#include "platform/ProgramFolders.h"
#include "ui/ftp/FtpFileList.h"
#include "ui/ftp/FtpMessageLog.h"
#include "ui/ftp/FtpFolderTree.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/ftp/LogDownloadWindow.h"
#include "ui/services/PlainLabels.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace kovra {

RemoteLogBrowser* remoteLogBrowser = nullptr;

namespace {

// The connect panel and the browser differ in size but are moved to the same point, so the window
// keeps its top left corner when one face replaces the other.
constexpr QSize kPanelSize(429, 136);
constexpr QSize kBrowserSize(613, 440);
constexpr QPoint kPlace(94, 122);

// A download never lands on the program's database or its companions: the rename would put a
// log in place of every analysed day, and opening the file would drop the connection's locks.
bool IsProgramDatabaseFile(const std::string& path) {
  // With no database object there is no path to compare, and the two calls below would have
  // nothing to ask.
  if (!programDatabase) return false;
  return IsFileOfDatabase(path, programDatabase->DatabasePath()) ||
         IsFileOfDatabase(path, programDatabase->DatabaseKovra.Path());
}

// Why the chosen path cannot take a download, or "". Nor does one land on a file the program
// ships with: a log in place of ip.dbf locates nobody in any later run.
std::string RefusedTarget(const std::string& path) {
  if (IsProgramDatabaseFile(path)) return "所选文件是程序的数据库文件，不能用来保存下载的日志：" + path;
  // ProgramFileAt answers with the shipped file's own path, empty when the choice hits none. If
  // that path is spelled differently from the chosen one, the message names both, so the user can
  // see which file is meant.
  const std::string own = ProgramFileAt(path, ShippedDataFolder());
  if (own.empty()) return {};
  return "所选文件是程序自带的文件，不能用来保存下载的日志：" + (own == path ? path : path + "\n（即 " + own + "）");
}

// Tells a file's type and icon from its name alone. The save dialog's own provider reads the
// first bytes of the files it shows, and a descriptor of the database closed so drops every
// lock the window's connection holds on it.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  // The using declaration above keeps the base's icon(IconType) overload visible. This override
  // would hide it otherwise, and the call here needs it.
  QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::type(info);
    // MatchExtension restricts the lookup to the name, and only the bare file name is passed; the
    // default mode may open the file to look at its contents.
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
  }
};

// Adding the content to the box's layout makes the box its parent, whatever parent it was created
// with, so the box also deletes it.
QWidget* Captioned(const char* caption, QWidget* content, QWidget* parent) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(content);
  return box;
}

}  // namespace

// Builds both faces once and leaves the browser hidden. BindClient runs near the end because it
// uses the views and the toolbar made here. No connection is opened yet: that waits for the first
// showing.
RemoteLogBrowser::RemoteLogBrowser(QWidget* parent) : QDialog(parent) {
  setObjectName("RemoteLogBrowser");
  setWindowTitle("获取远程日志文件");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);

  PanelTryFtp = new QWidget(this);
  auto* panel = new QHBoxLayout(PanelTryFtp);
  auto* picture = new QLabel(PanelTryFtp);
  picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32));
  Label1 = new QLabel(QString::fromUtf8(kConnecting), PanelTryFtp);
  BitBtn1 = new QPushButton("返回", PanelTryFtp);
  panel->addWidget(picture);
  panel->addWidget(Label1, 1);
  panel->addWidget(BitBtn1);
  top->addWidget(PanelTryFtp);

  Browser = new QWidget(this);
  auto* browser = new QVBoxLayout(Browser);
  browser->setContentsMargins(2, 2, 2, 2);
  ToolBar1 = new QToolBar(Browser);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // One row makes one toolbar action: the member that will hold it, its caption, tooltip, icon and
  // the slot it triggers. A new button needs a row here and a member in the class.
  struct Tool {
    QAction* RemoteLogBrowser::*Member;
    const char* Caption;
    const char* Hint;
    QStyle::StandardPixmap Icon;
    void (RemoteLogBrowser::*Handler)();
  };
  const Tool tools[] = {
      {&RemoteLogBrowser::ToolButton1, "建立连接", "连接...", QStyle::SP_DialogYesButton, &RemoteLogBrowser::ToolButton1Click},
      {&RemoteLogBrowser::ToolButton2, "断开连接", "断开连接", QStyle::SP_DialogNoButton, &RemoteLogBrowser::ToolButton2Click},
      {&RemoteLogBrowser::ToolButton4, "下载文件", "下载...", QStyle::SP_ArrowDown, &RemoteLogBrowser::ToolButton4Click},
      {&RemoteLogBrowser::ToolButton8, "目录向上", "向上", QStyle::SP_FileDialogToParent, &RemoteLogBrowser::ToolButton8Click},
      {&RemoteLogBrowser::ToolButton13, "刷新连接", "刷新连接", QStyle::SP_BrowserReload, &RemoteLogBrowser::ToolButton13Click},
      {&RemoteLogBrowser::ToolButton3, "删除文件", "", QStyle::SP_TrashIcon, &RemoteLogBrowser::ToolButton3Click},
      {&RemoteLogBrowser::ToolButton5, "关闭", "", QStyle::SP_DialogCloseButton, &RemoteLogBrowser::ToolButton5Click},
  };
  for (const Tool& t : tools) {
    QAction* action = ToolBar1->addAction(style()->standardIcon(t.Icon), QString::fromUtf8(t.Caption));
    // An empty hint sets no tooltip, and Qt then derives one from the action's text.
    if (*t.Hint) action->setToolTip(QString::fromUtf8(t.Hint));
    connect(action, &QAction::triggered, this, t.Handler);
    this->*t.Member = action;
  }
  browser->addWidget(ToolBar1);

  MFtpTreeView1 = new FtpFolderTree(Browser);
  MFtpListView1 = new FtpFileList(Browser);
  MFtpMessenger1 = new FtpMessageLog(Browser);
  auto* lists = new QSplitter(Qt::Horizontal, Browser);
  lists->addWidget(Captioned("服务器目录", MFtpTreeView1, lists));
  lists->addWidget(Captioned("目录内容", MFtpListView1, lists));
  lists->setStretchFactor(1, 2);
  auto* panes = new QSplitter(Qt::Vertical, Browser);
  panes->addWidget(lists);
  panes->addWidget(Captioned("连接信息", MFtpMessenger1, panes));
  panes->setStretchFactor(0, 3);
  browser->addWidget(panes, 1);
  StaticText4 = new QLabel(
      "如果日志文件列表中没有当前日期的文件，可能是目录中文件过多的原因，请删除一些以前日期的文件后再试。", Browser);
  StaticText4->setStyleSheet("color: red;");
  StaticText4->setWordWrap(true);
  // Stays hidden until a listing has been cut short; ShowListingCut fills in the text and shows
  // it. The advice in StaticText4 is fixed and stands there whenever the browser does.
  ListingCutNotice = new QLabel(Browser);
  ListingCutNotice->setStyleSheet("color: red;");
  ListingCutNotice->setWordWrap(true);
  ListingCutNotice->hide();
  browser->addWidget(ListingCutNotice);
  browser->addWidget(StaticText4);
  top->addWidget(Browser);
  Browser->hide();

  PopupMenu1 = new QMenu(this);
  // An action group is exclusive by default, so checking one view style unchecks the former.
  auto* views = new QActionGroup(this);
  struct ViewItem {
    QAction* RemoteLogBrowser::*Member;
    const char* Caption;
    TViewStyle Style;
  };
  const ViewItem items[] = {
      {&RemoteLogBrowser::LargeIcons1, "Lar&ge Icons大图标", vsIcon},
      {&RemoteLogBrowser::SmallIcons1, "S&mall Icons小图标", vsSmallIcon},
      {&RemoteLogBrowser::List1, "&List列表", vsList},
      {&RemoteLogBrowser::Details1, "&Details详细", vsReport},
  };
  for (const ViewItem& item : items) {
    QAction* action = PopupMenu1->addAction(QString::fromUtf8(item.Caption));
    action->setCheckable(true);
    views->addAction(action);
    // Copied so that the lambda holds the value itself; the loop's item is gone by the time the
    // action fires.
    const TViewStyle style = item.Style;
    connect(action, &QAction::triggered, this, [this, style] { MFtpListView1->SetViewStyle(style); });
    this->*item.Member = action;
  }
  // setChecked does not emit triggered, so this marks the menu entry without changing the list's
  // view. Entering the browser moves both to the details view.
  LargeIcons1->setChecked(true);
  PopupMenu1->addSeparator();
  connect(PopupMenu1->addAction("下载文件"), &QAction::triggered, this, &RemoteLogBrowser::ToolButton4Click);
  connect(PopupMenu1->addAction("删除文件"), &QAction::triggered, this, &RemoteLogBrowser::ToolButton3Click);
  MFtpListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(MFtpListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(MFtpListView1->mapToGlobal(at)); });
  MFtpListView1->OnDblClick = [this](FtpFileList*) { MFtpListView1DblClick(); };
  connect(BitBtn1, &QPushButton::clicked, this, &RemoteLogBrowser::BitBtn1Click);

  BindClient();
  resize(kPanelSize);
  move(kPlace);
  ShowLabelsAsPlainText(this);
}

// The views are child widgets, which QWidget's destructor deletes only after the members of this
// class, MFtp1 among them, are gone. They must therefore let go of the client here.
RemoteLogBrowser::~RemoteLogBrowser() {
  // The views leave the client's registry before the client goes.
  MFtpTreeView1->SetClient(nullptr);
  MFtpListView1->SetClient(nullptr);
  MFtpMessenger1->SetClient(nullptr);
}

// Sets the client's options, attaches the three views and installs the callbacks that drive the
// window. It runs once, from the constructor. Server, user, password and port are not final here:
// ToolButton1Click writes them before each login.
void RemoteLogBrowser::BindClient() {
  MFtp1.SetInterval(30);
  MFtp1.Retries = 0;
  MFtp1.RetryInterval = 15;
  MFtp1.FileMask = QStringLiteral("-a");
  MFtp1.Cache = true;
  MFtp1.CacheExpire = 7;
  MFtp1.TransferMode = BinaryTransfer;
  // Passive data connections work behind NAT; a refused listing retries in active mode.
  MFtp1.Passive = true;
  // The standard FTP control port, held only until ToolButton1Click puts FtpPort in its place.
  MFtp1.Port = 21;
  MFtp1.TimeOut = 20;

  MFtpTreeView1->SetClient(&MFtp1);
  MFtpListView1->SetClient(&MFtp1);
  // Together with the sort by name this lists names from last to first, for example b.log above
  // a.log.
  MFtpListView1->Ascending = false;
  MFtpListView1->SortType = stName;
  MFtpMessenger1->SetClient(&MFtp1);
  MFtpMessenger1->SetStyle(msgMFtp);
  MFtpListView1MouseMove();
  MFtpTreeView1MouseMove();
  SetBusyCursor(Qt::ArrowCursor);

  // While the client works, the toolbar is locked and the list is told to accept nothing, so that
  // no second command is started from there. OnFtpReady undoes all three steps.
  MFtp1.OnFtpBusy = [this](FtpClient*) {
    SetBusyCursor(Qt::WaitCursor);
    SetToolBarEnabled(false);
    MFtpListView1->SetAccept(false);
  };
  MFtp1.OnFtpReady = [this](FtpClient*) {
    SetToolBarEnabled(true);
    SetBusyCursor(Qt::ArrowCursor);
    MFtpListView1->SetAccept(true);
  };
  // The failed text also changes what BitBtn1 does: a click then closes the window instead of
  // entering the browser.
  MFtp1.OnFtpError = [this](FtpClient*, FtpError, const FtpFailureReport&) {
    SetToolBarEnabled(true);
    SetBusyCursor(Qt::ArrowCursor);
    Label1->setText(QString::fromUtf8(kTestFailed));
    BitBtn1->setText("返回");
  };
  MFtp1.OnLoggedIn = [this](FtpClient*) {
    SetToolBarEnabled(true);
    SetBusyCursor(Qt::ArrowCursor);
    MFtp1.Refresh();
    Label1->setText(QString::fromUtf8(kTestPassed));
    BitBtn1->setText("进入");
    // Posted rather than called, so the switch to the browser happens after this handler has
    // returned to the client. Label1 must already hold the passed text, because BitBtn1Click
    // decides by it.
    QCoreApplication::postEvent(this, new QEvent(WM_FTPLOGGEDIN));
  };
  MFtp1.OnFtpQuit = [this](FtpClient*) {
    MFtpTreeView1->SiteInfo.Clear();
    MFtpTreeView1->clear();
    MFtpListView1->Clear();
    ListingCutNotice->hide();
  };
  MFtp1.OnDirectoryChanged = [this](FtpClient*) { MFtp1.Refresh(); };
  // These events can all leave the shown listing out of date, so the loop assigns the same refresh
  // to each through a member pointer.
  for (FtpNotifyEvent FtpClient::*changed : {&FtpClient::OnAborted, &FtpClient::OnDirectoryCreated, &FtpClient::OnDirectoryDeleted,
                                           &FtpClient::OnFileDeleted, &FtpClient::OnFileRenamed, &FtpClient::OnFileStored})
    MFtp1.*changed = [this](FtpClient*) { RefreshAfterChange(); };
  // Acts on two kinds of completion: a listing updates the cut notice and may be retried, and a
  // finished deletion is reported to the user.
  MFtp1.OnCompleted = [this](FtpClient*, FtpLastAction action, bool success) {
    if (action == ftplaLIST) ShowListingCut();
    // A listing refused in passive mode is tried once more over an active connection.
    if (action == ftplaLIST && !success && MFtp1.Passive && MFtp1.LoggedIn()) {
      // Clearing Passive is also what limits the retry to one, since the condition above then
      // fails. It stays cleared until ToolButton1Click sets it for the next login. The refresh is
      // queued because the client is still inside this completion.
      MFtp1.Passive = false;
      QMetaObject::invokeMethod(this, [this] { MFtp1.Refresh(); }, Qt::QueuedConnection);
      return;
    }
    // deleting_ is set only by ToolButton3Click, so a deletion completing without it brings up no
    // message.
    if (action != ftplaRMS || !deleting_) return;
    deleting_ = false;
    // Both numbers are taken now, as the message appears later from the event loop, when
    // FilesToDelete may have been cleared or filled again. With 3 files asked and 1 error, the
    // warning says that 1 of 3 was not deleted.
    const int failed = deleteFailures_;
    const int asked = int(FilesToDelete.size());
    QMetaObject::invokeMethod(
        this,
        [this, failed, asked] {
          if (failed == 0)
            ShowMessageBox("已删除 " + std::to_string(asked) + " 个日志文件。", "日志文件...", BoxIcon::Information,
                           kBoxOk, this);
          else
            ShowMessageBox("删除 " + std::to_string(asked) + " 个日志文件时有 " + std::to_string(failed) +
                               " 个未能删除，原因见连接信息。",
                           "日志文件...", BoxIcon::Warning, kBoxOk, this);
        },
        Qt::QueuedConnection);
  };
  // Registered as a listener beside OnFtpError, so counting does not displace the handler above.
  // Each error reported while deleting_ is set counts as one failure.
  MFtp1.RegisterErrorEvent([this](FtpClient*, FtpError, const FtpFailureReport&) {
    if (deleting_) ++deleteFailures_;
  });
}

void RemoteLogBrowser::SetInitialDirectory(const std::string& folder) {
  MFtp1.InitialDirectory = QString::fromStdString(folder);
}

std::string RemoteLogBrowser::InitialDirectory() const { return MFtp1.InitialDirectory.toStdString(); }

void RemoteLogBrowser::SetToolBarEnabled(bool enabled) { ToolBar1->setEnabled(enabled); }

// Remembers the shape and applies it to the message log and the toolbar. The list and the tree
// keep their pointing hand even while the client is busy.
void RemoteLogBrowser::SetBusyCursor(Qt::CursorShape shape) {
  BusyCursor = shape;
  MFtpMessenger1MouseMove();
  ToolBar1MouseMove();
}

void RemoteLogBrowser::MFtpListView1MouseMove() { MFtpListView1->setCursor(Qt::PointingHandCursor); }

void RemoteLogBrowser::MFtpTreeView1MouseMove() {
  MFtpTreeView1->setCursor(Qt::PointingHandCursor);
  // The scroll area's viewport is what lies under the mouse.
  MFtpTreeView1->viewport()->setCursor(Qt::PointingHandCursor);
}

void RemoteLogBrowser::MFtpMessenger1MouseMove() {
  MFtpMessenger1->setCursor(BusyCursor);
  // The text area keeps a cursor of its own on its viewport; it follows the control's.
  MFtpMessenger1->viewport()->setCursor(BusyCursor);
}

void RemoteLogBrowser::ToolBar1MouseMove() { ToolBar1->setCursor(BusyCursor); }

// isVisibleTo asks whether a face would show if the dialog did, so the answer also holds while the
// dialog itself is hidden.
bool RemoteLogBrowser::Browsing() const { return Browser->isVisibleTo(this) && !PanelTryFtp->isVisibleTo(this); }

void RemoteLogBrowser::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show event comes from the window system, for instance when a minimized window is
  // restored, and must not start a login. The flag is off from entering the browser until done(),
  // so showing the browser again does not reconnect either.
  if (!event->spontaneous() && showHandlerAttached_) FormShow();
}

bool RemoteLogBrowser::event(QEvent* event) {
  if (event->type() == WM_FTPLOGGEDIN) {
    // The login's event acts as a press of BitBtn1, so entering automatically and entering by hand
    // take the same path.
    BitBtn1Click();
    return true;
  }
  return QDialog::event(event);
}

void RemoteLogBrowser::FormShow() {
  FilesToDelete.clear();
  if (Label1->text() == QString::fromUtf8(kTestPassed)) return;
  // ToolButton1Click returns at once while a control connection stands, so an old one has to be
  // dropped before a new login can start.
  if (MFtp1.ControlConnected()) MFtp1.Disconnect();
  ToolButton1Click();
}

void RemoteLogBrowser::ToolButton1Click() {
  if (MFtp1.ControlConnected()) return;
  // Locked here already, before the client reports anything; OnLoggedIn, OnFtpReady or OnFtpError
  // releases it.
  SetToolBarEnabled(false);
  SetBusyCursor(Qt::WaitCursor);
  MFtp1.SetServer(QString::fromStdString(FtpHost));
  // The port takes the low 16 bits, as the client's port is 16 bits wide.
  MFtp1.Port = quint16(FtpPort);
  MFtp1.Username = QString::fromStdString(FtpUser);
  MFtp1.Password = QString::fromStdString(FtpPassword);
  // Takes back the switch to active mode that a refused listing may have left from the session
  // before.
  MFtp1.Passive = true;
  MFtp1.Login();
}

// One button with two meanings, chosen by Label1's text: after a passed login it enters the
// browser, in any other state it closes the window as cancelled.
void RemoteLogBrowser::BitBtn1Click() {
  if (Label1->text() == QString::fromUtf8(kTestPassed)) {
    showHandlerAttached_ = false;
    PanelTryFtp->hide();
    Browser->show();
    resize(kBrowserSize);
    move(kPlace);
    MFtpListView1->SetViewStyle(vsReport);
    Details1->setChecked(true);
    return;
  }
  ShowPanel();
  done(QDialog::Rejected);
}

// Resetting Label1 matters as much as the sizes: a passed text left over would make FormShow
// return without logging in.
void RemoteLogBrowser::ShowPanel() {
  Browser->hide();
  PanelTryFtp->show();
  Label1->setText(QString::fromUtf8(kConnecting));
  resize(kPanelSize);
  move(kPlace);
}

void RemoteLogBrowser::ToolButton2Click() { MFtp1.Disconnect(); }

void RemoteLogBrowser::ToolButton8Click() { MFtp1.ChangeToParentDirectory(); }

void RemoteLogBrowser::ToolButton13Click() {
  if (!MFtp1.ControlConnected()) return;
  // Switched off before the refresh, so that the listing is asked of the server and not answered
  // from a stored one.
  MFtp1.Cache = false;
  MFtp1.Refresh();
}

void RemoteLogBrowser::RefreshAfterChange() {
  // An abort may arrive with the connection already gone, and then there is nothing to list.
  if (!MFtp1.ControlConnected()) return;
  MFtp1.Cache = false;
  // The change's own completion is still running: list once it has ended.
  QMetaObject::invokeMethod(this, [this] { MFtp1.Refresh(); }, Qt::QueuedConnection);
}

void RemoteLogBrowser::ShowListingCut() {
  const int cut = MFtp1.ListingCut();
  if (cut == 0) {
    ListingCutNotice->hide();
    return;
  }
  // Files and folders both count as shown entries. With 900 files and 100 folders kept and 50 cut,
  // the notice speaks of the first 1000 and of 50 more not shown.
  const int kept = MFtp1.Files.Count() + MFtp1.Folders.Count();
  ListingCutNotice->setText(
      QStringLiteral("该目录的条目过多，列表只显示了服务器列出的前 %1 个，另有 %2 个未显示。").arg(kept).arg(cut));
  ListingCutNotice->show();
}

void RemoteLogBrowser::MFtpListView1DblClick() {
  const std::vector<std::string>& folders = MFtpListView1->GetSelD();
  // A selected folder takes precedence over selected files: the first one is opened, and only
  // without any does the double click start a download.
  if (!folders.empty()) {
    MFtp1.ChangeDirectory(QByteArray::fromStdString(folders.front()));
    return;
  }
  ToolButton4Click();
}

// Reads the size from the list's text. "1,234 KB" loses the unit and the comma, is trimmed and
// gives 1234; a row without columns or a text that is no number gives 0. The download window uses
// the result as the gauge's end only while the server names no size.
int RemoteLogBrowser::FirstSelectedSizeKB() {
  // Only the details view has the size column.
  const TViewStyle former = MFtpListView1->ViewStyle();
  MFtpListView1->SetViewStyle(vsReport);
  const QStringList sub = MFtpListView1->SubItems(MFtpListView1->FirstSelected());
  MFtpListView1->SetViewStyle(former);
  std::string size = sub.isEmpty() ? std::string() : CutText(sub.front().toStdString(), 499);
  ReplaceAll(size, "KB", "");
  ReplaceAll(size, ",", "");
  return ToInt(Trim(size), 0);
}

void RemoteLogBrowser::ToolButton4Click() {
  // A copy, because the dialogs below run an event loop in which the selection can change. Only
  // the first selected file is downloaded.
  const std::vector<std::string> files = MFtpListView1->GetSelF();
  if (files.empty()) return;
  const std::string remote = files.front();
  QString name = QString::fromStdString(saveFileName_);
  // The name as the list shows it: two names shown alike are offered apart, and a name taken
  // already is only replaced after the save dialog's question.
  if (name.isEmpty()) name = FtpClient::LocalNameOf(MFtpListView1->FileCaption(remote).toUtf8());
  QFileDialog save(this, "Download", QString::fromStdString(logFolder_), "All Files (*)");
  save.setObjectName("SaveDialog1");
  save.setAcceptMode(QFileDialog::AcceptSave);
  save.setFileMode(QFileDialog::AnyFile);
  // A native dialog would ignore the icon provider set below, which keeps the file contents from
  // being read.
  save.setOption(QFileDialog::DontUseNativeDialog);
  NameOnlyIconProvider icons;
  save.setIconProvider(&icons);
  save.selectFile(name);
  if (RunModal(save) != QDialog::Accepted || save.selectedFiles().isEmpty()) return;
  const std::string local = save.selectedFiles().front().toStdString();
  // Checked before anything is transferred. DownloadedFile is cleared too, so that the owner does
  // not take an earlier download for the result of this one.
  if (const std::string refusal = RefusedTarget(local); !refusal.empty()) {
    ShowMessageBox(refusal, "日志文件下载...", BoxIcon::Warning, kBoxOk, this);
    DownloadedFile.clear();
    saveFileName_.clear();
    return;
  }

  SetToolBarEnabled(false);
  SetBusyCursor(Qt::WaitCursor);
  // Created at the first download and reused afterwards; its own FormShow resets the state of the
  // previous visit.
  if (!logDownloadWindow) logDownloadWindow = new LogDownloadWindow;
  logDownloadWindow->FileSizeKB = FirstSelectedSizeKB();
  // Size and order must be in place before the window is shown, as showing it reads currentFtpLog
  // and starts the transfer shortly after. The folder is the one MFtp1 is in now, because the
  // second client logs in afresh and has to change into it.
  currentFtpLog = ftplog{FtpHost, FtpUser, FtpPassword, FtpPort, "", 0, MFtp1.Directory().toStdString(), remote, local};
  const int result = RunModal(*logDownloadWindow);
  // The transfer ran on the other client, so no callback of MFtp1 releases the toolbar and the
  // cursor; it is done by hand.
  SetToolBarEnabled(true);
  SetBusyCursor(Qt::ArrowCursor);
  if (result == QDialog::Accepted) {
    ShowMessageBox("日志文件成功下载到..." + local, "日志文件下载...", BoxIcon::Information, kBoxOk, this);
    // Set before done(), so the owner finds the path when the dialog returns accepted. After a
    // failed or stopped download the browser stays open with the path empty.
    DownloadedFile = local;
    saveFileName_.clear();
    done(QDialog::Accepted);
    return;
  }
  DownloadedFile.clear();
  saveFileName_.clear();
}

void RemoteLogBrowser::ToolButton3Click() {
  const std::vector<std::string>& files = MFtpListView1->GetSelF();
  if (files.empty()) return;
  if (ShowMessageBox("是否确认删除选定的日志文件？", "日志文件...", BoxIcon::Question, kBoxYes | kBoxNo, this) != kBoxYes)
    return;
  // Kept as a copy, since the selection is cleared below and the completion handler needs the
  // number of files asked for.
  FilesToDelete = files;
  QList<QByteArray> names;
  for (const std::string& file : FilesToDelete) names << QByteArray::fromStdString(file);
  // The counter and the flag are set before the command goes out, so that an error raised during
  // the call itself is counted.
  deleteFailures_ = 0;
  deleting_ = true;
  MFtp1.DeleteFile(names);
  MFtpListView1->SelectAll(false);
}

void RemoteLogBrowser::ToolButton5Click() {
  MFtp1.Disconnect();
  done(QDialog::Rejected);
}

// The title bar's close button and Escape also arrive here, through QDialog::reject.
void RemoteLogBrowser::done(int result) {
  // Every way of closing leaves the window ready for a new login at its next showing.
  showHandlerAttached_ = true;
  // Without a control connection a login may still be under way, and Abort ends that attempt.
  if (MFtp1.ControlConnected())
    MFtp1.Disconnect();
  else
    MFtp1.Abort();
  // The client's quit clears them as well, but only once its posted message arrives.
  MFtpTreeView1->SiteInfo.Clear();
  MFtpTreeView1->clear();
  MFtpListView1->Clear();
  ListingCutNotice->hide();
  ShowPanel();
  BitBtn1->setText("返回");
  // Comes last, because it hides the dialog and ends its modal run; by then the panel, the texts
  // and the views are already reset.
  QDialog::done(result);
}

}  // namespace kovra
