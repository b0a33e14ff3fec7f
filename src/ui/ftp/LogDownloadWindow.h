#pragma once
// The log download window: downloads one remote file (the order in currentFtpLog) over a
// connection of its own, with a gauge, kilobyte counters and the rate, and ends with the OK
// result only when the whole file has arrived. Cancel, stop and every failure end with the
// cancel result and leave no partial file: the client writes into "<file>.part", which only
// a complete transfer renames. The one exception is a part file the user chose to continue:
// it stays, with what has come, for the active retry or the next visit.
#include "ftp/FtpClient.h"

#include <QDialog>
#include <QTimer>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTextEdit;

namespace kovra {

// The order of one FTP download, written by the remote log browser.
struct ftplog {
  std::string host;
  std::string user;
  std::string password;
  int port = 0;
  std::string proxy;
  int proxyPort = 0;
  std::string remoteDir;   // bytes as the server sent them
  std::string remoteFile;  // bytes as the server sent them
  std::string localFile;
};

extern ftplog currentFtpLog;

class LogDownloadWindow : public QDialog {
  Q_OBJECT

 public:
  explicit LogDownloadWindow(QWidget* parent = nullptr);

  // Asked when an ended download left part of the file: yes continues it, no starts again.
  static constexpr char kResumeQuestion[] = "上次下载此文件未完成，是否从中断处继续下载？";

  // The size the browser's list showed, in KB: the gauge's end while the server names none.
  int FileSizeKB = 0;
  qint64 PrevBytes = 0;
  qint64 CurBytes = 0;
  bool Running = false;

  QLabel* Animate1;
  QProgressBar* CGauge1;
  QLabel* totalbytes;
  QLabel* dowmlodbytes;
  QLabel* dsl;
  QTextEdit* localdir;  // the whole path, on as many lines as the window's width leaves it
  QPushButton* Button_Cancel;
  QPushButton* stop;
  QStatusBar* StatusBar1;
  QTimer Timer1;  // the rate tick
  QTimer Timer2;  // starts the download once
  // The window's own client, a second connection beside the browser's.
  FtpClient NMFTP1;

  void FormShow();
  void Timer2Timer();
  void Timer1Timer();
  void Button_CancelClick();
  void stopClick();
  std::string StatusText() const;

  // "#,##K": thousands grouped, then "K"; 0 gives "K" alone.
  static QString FormatK(qint64 kilobytes);

  // A showing runs FormShow first, so that the window is fitted and placed at its new size.
  void setVisible(bool visible) override;

 protected:
  void reject() override;

 private:
  void NMFTP1Connect();
  void OnDirectoryChanged();
  void OnProgress(qint64 done, qint64 total);
  void OnCompleted(FtpLastAction action, bool success);
  void OnError(FtpError error);
  void StartGet();
  // Ends the visit with the failure message and the cancel result; only the first call acts.
  void Fail();
  void Finish(int result);
  void RemovePartial();
  void ShowStatus(const QString& text);

  bool finished_ = false;
  bool stopping_ = false;
  bool triedActive_ = false;
  // The answer to the resume question, asked once a visit; the active retry reuses it.
  bool resumeAsked_ = false;
  bool resumeChosen_ = false;
  bool loggedIn_ = false;
  qint64 total_ = -1;
  // The failure that ended the download, as the client reported it, for the failure message.
  std::optional<FtpFailureReport> failure_;
  QTimer abortGuard_;
  QLabel* statusText_;
};

// The last measured rate in KB per tick; kept from one download to the next.
extern int lastRateKB;

extern LogDownloadWindow* logDownloadWindow;

}  // namespace kovra
