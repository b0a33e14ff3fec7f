#pragma once
// TMFtp: the FTP client. Its own socket is the control connection; ListenSocket and
// DataSocket are for data connections. The client never waits: every command is sent with
// the step that is to handle its final reply line (Proceed); a step looks at the reply's
// first digit and either sends the next command with the next step or ends the operation
// with Ready, whose posted completion clears Busy and fires the events. Pauses (retries,
// keep-alive) are timers; the library runs no event loop of its own.
//
// Every wait is bounded: lookup, connect and each awaited reply by TimeOut seconds, all
// ending with ftpConnectTimeOut. Whatever closes the control connection takes one path
// (DoDisconnect): a retry while a login is under way, else the final close, which fails
// what was pending.
#include "ftp/FtpReplyReader.h"
#include "ftp/FtpServerType.h"
#include "ftp/FtpSocket.h"
#include "ftp/FtpTypes.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <array>

namespace kovra {

// One reply step: a member of a client (not always the client that received the reply)
// taking the final reply line.
struct FtpStep {
  TMFtp* Obj = nullptr;
  void (TMFtp::*Fn)(const QByteArray& reply) = nullptr;

  explicit operator bool() const { return Obj != nullptr && Fn != nullptr; }
  void operator()(const QByteArray& reply) const { (Obj->*Fn)(reply); }
};

class TMFtp : public TMSocket {
  Q_OBJECT
 public:
  static constexpr int WM_FTPQUIT = WM_USER + 2;
  static constexpr int WM_FTPREADY = WM_USER + 4;
  static constexpr char kVersion[] = "Kovra FTP 1.0";
  static constexpr char kDefaultPassword[] = "kovra@kovra.cn";

  explicit TMFtp(QObject* owner = nullptr);
  ~TMFtp() override;

  // Published properties.
  QString Username = QStringLiteral("anonymous");
  QString Password = QString::fromLatin1(kDefaultPassword);
  QString Account;
  QString ProxyUsername;
  QString ProxyPassword;
  int Retries = 3;
  quint16 RetryInterval = 15;
  TMFtpServerType ServerType = ftpstAutoDetect;
  QString InitialDirectory;
  QString FileMask;
  bool Cache = false;
  int CacheExpire = 7;
  TMFtpTransferType TransferMode = BinaryTransfer;
  TMFtpProxyType ProxyType = proxyNone;
  QString ProxyServer;
  int ProxyPort = 21;
  bool Passive = false;

  TMFtpInfoEvent OnFtpInfo;
  TMFtpInfoNeededEvent OnFtpNeedInfo;
  TMFtpErrorEvent OnFtpError;
  TMFtpNotifyEvent OnFtpReady;
  TMFtpNotifyEvent OnLoggedIn;
  TMFtpNotifyEvent OnDirectoryChanged;
  TMFtpNotifyEvent OnDirectoryCreated;
  TMFtpNotifyEvent OnDirectoryDeleted;
  TMFtpNotifyEvent OnFileDeleted;
  TMFtpNotifyEvent OnIndexFileReceived;
  TMFtpNotifyEvent OnFileReceived;
  TMFtpNotifyEvent OnFileStored;
  TMFtpNotifyEvent OnListingDone;
  TMFtpNotifyEvent OnFileRenamed;
  TMFtpNotifyEvent OnFtpQuit;
  TMFtpNotifyEvent OnFileTransferred;
  TMFtpNotifyEvent OnFtpBusy;
  TMFtpNotifyEvent OnAborted;
  TMFtpNotifyEvent OnResolvedLinks;

  void SetRetries(int retries) { Retries = retries; }
  quint16 GetInterval() const { return static_cast<quint16>(NoopTimer.interval() / 1000); }
  void SetInterval(quint16 seconds) { NoopTimer.setInterval(int(seconds) * 1000); }
  QString Version() const { return QString::fromLatin1(kVersion); }

  // Connects and logs in; the outcome arrives as OnLoggedIn or OnFtpError. May be called
  // while not connected; a running attempt or connection is replaced.
  void Login();
  // Sends a command of the caller's own with a step of its own, or with the general step
  // (a reply not beginning with "2" is ftpPermissionDenied). An empty command ends what
  // runs.
  void IssueCommand(const QByteArray& command, FtpStep step = {});
  // Asks the server to end the session; the close that follows is final (OnFtpQuit).
  void Quit();

  // Listener registry: slot 1 to 4, or -1 for a null handler or when all four are taken.
  int RegisterNotifyEvent(int kind, const TMFtpNotifyEvent& handler);
  int RegisterErrorEvent(const TMFtpErrorEvent& handler);
  int RegisterInfoEvent(const TMFtpInfoEvent& handler);
  void UnRegisterNotifyEvent(int kind, int slot);
  void UnRegisterErrorEvent(int slot);
  void UnRegisterInfoEvent(int slot);
  void CallNEvents(int kind);

  // The keep-alive tick: a NOOP while logged in, idle and NOOP is understood.
  void NTimerTimer();

  // State the controls and forms read.
  bool Busy() const { return busy_; }
  bool ControlConnected() const { return ControlConnected_; }
  bool LoggedIn() const { return LoggedIn_; }
  // The current remote folder as the server wrote it (bytes as sent).
  const QByteArray& Directory() const { return Directory_; }
  bool CanResume() const { return CanResume_; }
  bool NoopSupported() const { return NoopSupported_; }
  TMFtpLastAction LastAction() const { return LastAction_; }
  FtpError LastFtpError() const { return LastFtpError_; }
  const QByteArray& LastReply() const { return LastReply_; }
  int RetriesLeft() const { return RetriesLeft_; }
  bool Retrying() const { return Retrying_; }

  // The kind a SYST reply names (the reply from its fifth character, upper-cased).
  static TMFtpServerType ServerTypeOfSystem(const QByteArray& reply);
  // The folder quoted in a reply ("" inside the quotes stands for one quote); empty when
  // the reply quotes none.
  static QByteArray QuotedFolder(const QByteArray& reply);
  // The text inside the first parentheses of a reply, the whole reply when it has none.
  static QByteArray ExtractParenthesized(const QByteArray& reply);
  // The line as a trace shows it: the argument of PASS and ACCT, in any case, is hidden.
  static QString TraceText(const QByteArray& line);

 protected:
  void LookupNameDone() override;

  // The reply machine and what the commands of the client share.
  bool Proceed(const QByteArray& command, FtpStep step);
  void Ready();
  bool CheckStatus();
  bool CheckError();
  void FatalError(FtpError kind);
  void DoFtpInfo(FtpInfo info, const QString& text);
  void DoFtpError(FtpError kind);
  // Asks the application for a missing value when a handler is there.
  void AskFor(TMFtpInfoNeeded need, QString& value);
  void SetTransferMode(const QByteArray& letter, FtpStep step);
  FtpStep Step(void (TMFtp::*fn)(const QByteArray&)) { return FtpStep{this, fn}; }
  // Text of the user's (a name, a folder) as it goes into a command.
  static QByteArray CommandText(const QString& text);

  // The reply time-out may be held while a data connection carries the operation on.
  void HoldReplyTimeOut(bool hold);

  void LoginMain();
  void DidConnect(TMSocket* sender);
  void DoDisconnect(TMSocket* sender);
  void DoRead(TMSocket* sender);
  void TimedOut(TMSocket* sender);
  void UserMessageHandler(int message);
  void FtpProcess(const QByteArray& line);
  void DoRetry();
  void FinalClose();
  void WatchReply();
  void RestoreTarget();
  void AfterLogin();
  void FireNotify(int kind);

  // Login and server detection.
  void fpLogin(const QByteArray& reply);
  void fpLogin2(const QByteArray& reply);
  void fpLogin3(const QByteArray& reply);
  void fpLogin4(const QByteArray& reply);
  void fpLogin5(const QByteArray& reply);
  void fpLoginProxyHost(const QByteArray& reply);
  void fpLoginProxyOpen(const QByteArray& reply);
  void fpLoginProxySite(const QByteArray& reply);
  void fpLoginProxySite2(const QByteArray& reply);
  void fpLoginProxySite3(const QByteArray& reply);
  void fpTestSystemType(const QByteArray& reply);
  void fpTestREST(const QByteArray& reply);
  void fpSetinitialDirectory(const QByteArray& reply);
  void fpSetinitialDirectory2(const QByteArray& reply);
  void fpNOOP(const QByteArray& reply);
  void fpProcessGeneral(const QByteArray& reply);
  void fpQuit(const QByteArray& reply);

  TMSocket* ListenSocket = nullptr;
  TMSocket* DataSocket = nullptr;
  QTimer NoopTimer;
  QTimer RetryTimer;
  FtpReplyReader Reader;

  bool busy_ = false;
  bool Retrying_ = false;
  bool ItemPending = false;
  bool EndOnReady = true;
  bool AbortPending = false;
  // Runs after an item of a batch has ended (ItemPending cleared): the next item.
  std::function<void()> BatchStep;
  QString TargetServer;
  int TargetPort = 0;
  bool ServerIsProxy = false;
  bool CanResume_ = false;
  bool NoopSupported_ = true;
  bool SizeSupported = true;
  int RetriesLeft_ = 0;
  QString LocalFile;
  QByteArray RemoteFile;
  QByteArray Directory_;
  FtpStep NextStep;
  QByteArray LastReply_;
  bool LoggedIn_ = false;
  bool ControlConnected_ = false;
  bool OperationOk = false;
  bool Processing = false;
  bool TransferStopping = false;
  bool RetryStopped = false;
  // A command was sent and its final (not 1xx) reply has not come yet.
  bool ReplyAwaited = false;
  bool ReplyTimeOutHeld = false;
  // Counts connection attempts, so that work of an attempt stops when a handler it called
  // has started the next one (a Login from OnFtpError).
  int Attempt = 0;
  TMFtpLastAction LastAction_ = ftplaNone;
  FtpError LastFtpError_ = ftpNone;
  QString ErrorText;
  QByteArray CurrentType;

  std::array<TMFtpErrorEvent, kListenerSlots> ErrorListeners;
  std::array<TMFtpInfoEvent, kListenerSlots> InfoListeners;
  std::array<std::array<TMFtpNotifyEvent, kListenerSlots>, kListenerKinds> NotifyListeners;
};

}  // namespace kovra
