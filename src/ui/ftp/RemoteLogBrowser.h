#pragma once
// The remote log browser. The site dialog's FTP test and the log source dialog set the
// server, the login, the initial remote folder and the local log folder before showing it
// modally. While its client logs in it is a small connecting panel, so it doubles as a login
// test; logged in, it grows into a browser: folder tree, file list and message log, all on
// one client. A completed download ends it with the OK result and DownloadedFile.
#include "ftp/FtpClient.h"

#include <QDialog>
#include <QEvent>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace kovra {

class FtpFileList;
class FtpMessageLog;
class FtpFolderTree;

class RemoteLogBrowser : public QDialog {
  Q_OBJECT

 public:
  // Posted to the window itself once its client has logged in: it then enters the browsing.
  static constexpr QEvent::Type WM_FTPLOGGEDIN = QEvent::Type(0x81F4);
  static constexpr char kConnecting[] = "正在建立FTP连接..............";
  static constexpr char kTestPassed[] = "FTP 测试成功！......";
  static constexpr char kTestFailed[] = "FTP连接测试失败！......";

  explicit RemoteLogBrowser(QWidget* parent = nullptr);
  ~RemoteLogBrowser() override;

  std::string FtpHost;
  int FtpPort = 0;
  std::string FtpUser;
  std::string FtpPassword;
  // Local path of the file downloaded in this visit; "" without one.
  std::string DownloadedFile;
  std::vector<std::string> FilesToDelete;
  // The hourglass while the client is busy, the default cursor otherwise; the message log and
  // the toolbar show it.
  Qt::CursorShape BusyCursor = Qt::ArrowCursor;

  // The remote folder the FTP client starts in.
  void SetInitialDirectory(const std::string& folder);
  std::string InitialDirectory() const;
  // Start folder of the save dialog (the site's log folder) and its file name.
  void SetLogFolder(const std::string& folder) { logFolder_ = folder; }
  const std::string& LogFolder() const { return logFolder_; }
  void SetSaveFileName(const std::string& name) { saveFileName_ = name; }
  const std::string& SaveFileName() const { return saveFileName_; }

  FtpClient MFtp1;
  QWidget* PanelTryFtp;
  QLabel* Label1;
  QPushButton* BitBtn1;
  QWidget* Browser;
  QToolBar* ToolBar1;
  QAction* ToolButton1;
  QAction* ToolButton2;
  QAction* ToolButton4;
  QAction* ToolButton8;
  QAction* ToolButton13;
  QAction* ToolButton3;
  QAction* ToolButton5;
  FtpFolderTree* MFtpTreeView1;
  FtpFileList* MFtpListView1;
  FtpMessageLog* MFtpMessenger1;
  QLabel* StaticText4;
  // Shown while the list holds a listing cut at the client's bounds.
  QLabel* ListingCutNotice;
  QMenu* PopupMenu1;
  QAction* LargeIcons1;
  QAction* SmallIcons1;
  QAction* List1;
  QAction* Details1;

  void FormShow();
  void ToolButton1Click();
  void BitBtn1Click();
  void ToolButton2Click();
  void ToolButton8Click();
  void ToolButton13Click();
  void MFtpListView1DblClick();
  void ToolButton4Click();
  void ToolButton3Click();
  void ToolButton5Click();
  // The cursors of the controls: the hand over the file list and the tree, BusyCursor over
  // the message log and the toolbar. Applied when the window is built and whenever
  // BusyCursor changes, so the shape is there before the mouse arrives.
  void MFtpListView1MouseMove();
  void MFtpTreeView1MouseMove();
  void MFtpMessenger1MouseMove();
  void ToolBar1MouseMove();
  // The panel shows the browser (false while connecting, failed or closed).
  bool Browsing() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  void done(int result) override;

 private:
  void BindClient();
  void SetToolBarEnabled(bool enabled);
  void SetBusyCursor(Qt::CursorShape shape);
  void ShowPanel();
  void RefreshAfterChange();
  // The notice follows the last listing: shown when the client kept only part of it.
  void ShowListingCut();
  // The size the list shows for the first selected row, in KB (0 when it shows none).
  int FirstSelectedSizeKB();

  std::string logFolder_;
  std::string saveFileName_;
  bool showHandlerAttached_ = true;
  int deleteFailures_ = 0;
  bool deleting_ = false;
};

extern RemoteLogBrowser* remoteLogBrowser;

}  // namespace kovra
