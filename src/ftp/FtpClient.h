#pragma once
// FtpClient: the FTP client. Its own socket is the control connection; ListenSocket and
// DataSocket are for data connections. The client never waits: every command is sent with
// the step that is to handle its final reply line (Proceed); a step looks at the reply's
// first digit and either sends the next command with the next step or ends the operation
// with Ready, whose posted completion clears Busy and fires the events. Pauses (retries,
// keep-alive) are timers; the library runs no event loop of its own.
//
// Every wait is bounded: lookup, connect and each awaited reply by TimeOut seconds, all
// ending with ftpConnectTimeOut; a reply's time runs from its command (the welcome's from the
// connection), whatever arrives meanwhile, and a data connection's from its last progress. Whatever closes the control connection takes one path
// (DoDisconnect): a retry while a login is under way, else the final close, which fails
// what was pending.
#include "ftp/FtpReplyReader.h"
#include "ftp/FtpServerType.h"
#include "ftp/FtpSocket.h"
#include "ftp/FtpTypes.h"
#include "ftp/ListingParser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <deque>
#include <memory>

namespace kovra {

class DownloadFile;

// One reply step: a member of a client (not always the client that received the reply)
// taking the final reply line.
struct FtpStep {
  FtpClient* Obj = nullptr;
  void (FtpClient::*Fn)(const QByteArray& reply) = nullptr;

  explicit operator bool() const { return Obj != nullptr && Fn != nullptr; }
  void operator()(const QByteArray& reply) const { (Obj->*Fn)(reply); }
};

class FtpClient : public FtpSocket {
  Q_OBJECT
 public:
  static constexpr int WM_FTPQUIT = WM_USER + 2;
  static constexpr int WM_FTPREADY = WM_USER + 4;
  static constexpr char kVersion[] = "Kovra FTP 1.0";
  static constexpr char kDefaultPassword[] = "kovra@kovra.cn";
  // Bytes a resumed download asks for again: neither a 350 to REST nor the sizes show that a
  // server sends from the offset asked for, only the bytes that it sends.
  static constexpr qint64 kResumeOverlap = 4096;

  explicit FtpClient(QObject* owner = nullptr);
  ~FtpClient() override;

  // Published properties.
  QString Username = QStringLiteral("anonymous");
  QString Password = QString::fromLatin1(kDefaultPassword);
  QString Account;
  QString ProxyUsername;
  QString ProxyPassword;
  int Retries = 3;
  quint16 RetryInterval = 15;
  FtpServerType ServerType = ftpstAutoDetect;
  QString InitialDirectory;
  QString FileMask;
  bool Cache = false;
  int CacheExpire = 7;
  FtpTransferType TransferMode = BinaryTransfer;
  FtpProxyType ProxyType = proxyNone;
  QString ProxyServer;
  int ProxyPort = 21;
  bool Passive = false;

  FtpInfoEvent OnFtpInfo;
  FtpInfoNeededEvent OnFtpNeedInfo;
  FtpErrorEvent OnFtpError;
  FtpNotifyEvent OnFtpReady;
  FtpNotifyEvent OnLoggedIn;
  FtpNotifyEvent OnDirectoryChanged;
  FtpNotifyEvent OnDirectoryCreated;
  FtpNotifyEvent OnDirectoryDeleted;
  FtpNotifyEvent OnFileDeleted;
  FtpNotifyEvent OnIndexFileReceived;
  FtpNotifyEvent OnFileReceived;
  FtpNotifyEvent OnFileStored;
  FtpNotifyEvent OnListingDone;
  FtpNotifyEvent OnFileRenamed;
  FtpNotifyEvent OnFtpQuit;
  FtpNotifyEvent OnFileTransferred;
  FtpNotifyEvent OnFtpBusy;
  FtpNotifyEvent OnAborted;
  FtpNotifyEvent OnResolvedLinks;
  FtpFileFoundEvent OnFileFound;
  FtpProgressEvent OnTransferProgress;
  FtpCompletedEvent OnCompleted;

  // The current folder's entries after a listing (Refresh), and the entries of the listing
  // being received. Names are the bytes the server sent.
  RemoteFileList Files;
  RemoteFileList Folders;
  RemoteFileList NewFiles;
  RemoteFileList NewFolders;
  // The lines of the running or last listing as received, each followed by its CR LF, in
  // one text (as far as the listing's bounds keep them), and the number of lines received.
  QByteArray ListingLines;
  int ListingLineCount = 0;
  // Bounds of what one listing keeps, well above any real log folder, so that a server that
  // lists without end cannot exhaust the memory: entries, and bytes of text (of its lines, and
  // of its entries' parts). Once an entry is left out for a bound, the lines after it are
  // counted, not read.
  int ListingMaxEntries = 200000;
  qsizetype ListingMaxBytes = qsizetype(64) << 20;
  // What the running or last listing left out for its bounds: the entry that met one and every
  // line after it but empty ones; 0 when it was kept whole.
  int ListingCut() const { return ListingCut_; }
  // The last listing came from the cache.
  bool FromCache = false;
  // Bounds of the folder search: levels below the start folder, folders listed.
  int SearchMaxDepth = 16;
  int SearchMaxFolders = 5000;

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

  // Folder and file commands. Remote names are bytes as the server is to receive them.
  // Each ends with OnFtpReady, its notify event and OnCompleted; a refused command reports
  // ftpPermissionDenied first.
  void ChangeDirectory(const QByteArray& folder);
  void ChangeToParentDirectory();
  void CreateDirectory(const QByteArray& folder);
  void CreateDirectory(const QList<QByteArray>& folders);
  void DeleteDirectory(const QByteArray& folder);
  void DeleteDirectory(const QList<QByteArray>& folders);
  void RemoveFile(const QByteArray& file);
  void DeleteFile(const QList<QByteArray>& files);
  void RenameFile(const QByteArray& oldName, const QByteArray& newName);
  void RenameFile(const QList<QByteArray>& oldNames, const QList<QByteArray>& newNames);
  void MoveFile(const QByteArray& path, const QByteArray& folder);
  void MoveFile(const QList<QByteArray>& paths, const QByteArray& folder);
  // Sorts the links of Folders into folders and files by trying to enter each.
  void ResolveLinks();
  // Downloads the folder's index file and puts its descriptions into Folders and Files.
  void LoadIndexFile(const QByteArray& name);
  // SITE CHMOD with the mode the nine switches make (owner, group, others; r, w, x).
  void FileSetAttr(const QByteArray& file, bool r1, bool w1, bool x1, bool r2, bool w2, bool x2,
                   bool r3, bool w3, bool x3);
  // Lists the current folder into Files and Folders (from the cache when Cache is set and
  // the copies are fresh); ends with OnListingDone.
  void Refresh();
  // Searches the folder tree below start (the current folder when empty), reporting every
  // entry through OnFileFound; folders are listed one at a time, breadth first, within
  // SearchMaxDepth and SearchMaxFolders.
  void BuildFileList(const QByteArray& start);

  // Downloads one file. The data go to "<local>.part", which replaces local only once the
  // whole file has arrived (at least the size SIZE named: a log being written grows); an
  // existing local file, or the part file of an ended run, is resumed, overwritten or kept as
  // the niOverwrite answer says (no handler: a local file is kept, with an error; a part file
  // alone is started again). A resume asks for the last kResumeOverlap bytes it holds again
  // and goes on only when the server's data begin with them; otherwise the part is emptied and
  // the file downloaded from its first byte (ftpNotSupportResume, msgResumeMismatch). A failed
  // or stopped download leaves no part file, except one that it was resuming, which keeps what
  // has come.
  void GetFile(const QByteArray& remote, const QString& local);
  void GetFile(const QList<QByteArray>& remotes, const QStringList& locals);
  void PutFile(const QString& local, const QByteArray& remote);
  void PutFile(const QStringList& locals, const QList<QByteArray>& remotes);
  // Interrupts the running data transfer (IAC IP, IAC DM as urgent data, ABOR).
  void StopTransfer();
  // Cancels what runs: a transfer is stopped, a batch ends after its current item, a search
  // after its current folder, a login under way is given up.
  void Abort();
  // Makes this client's server send source to target's server as targetName.
  void TransferFile(const QByteArray& source, const QByteArray& targetName, FtpClient* target);
  void TransferFile(const QList<QByteArray>& sources, const QList<QByteArray>& targetNames, FtpClient* target);

  // The local file name for a remote path: its last part with separators and control
  // characters removed, decoded for display; empty for "", "." and "..".
  static QString LocalNameOf(const QByteArray& remotePath);
  // The ftp:// address of the current folder.
  QString GetUrl() const;
  // Moves to an ftp:// address: within the connection when it names the same login, else
  // by a new login (FtpUrl.cpp).
  void SetUrl(const QString& text);
  // An entry of Files with this name (case ignored).
  bool FileExists(const QByteArray& name) const;

  // Listener registry: slot 1 to 4, or -1 for a null handler or when all four are taken.
  int RegisterNotifyEvent(int kind, const FtpNotifyEvent& handler);
  int RegisterErrorEvent(const FtpErrorEvent& handler);
  int RegisterInfoEvent(const FtpInfoEvent& handler);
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
  FtpLastAction LastAction() const { return LastAction_; }
  FtpError LastFtpError() const { return LastFtpError_; }
  const QByteArray& LastReply() const { return LastReply_; }
  int RetriesLeft() const { return RetriesLeft_; }
  bool Retrying() const { return Retrying_; }
  // Whether the last completed operation did what was asked (valid from its OnFtpReady on).
  bool Succeeded() const { return Succeeded_; }
  // The last error's failure and its English text.
  const FtpFailureReport& LastFailure() const { return LastFailure_; }
  const QString& LastErrorText() const { return LastErrorText_; }
  // The running download started again from its first byte, as the data sent from the
  // resume point did not continue the part (told as ftpNotSupportResume).
  bool ResumeRestarted() const { return ResumeRestarted_; }
  // Whether the last listing or transfer failed in its data connection (not agreed, not
  // made, broken, or refused by the server with 425 or 426) rather than over the file: a
  // failure that the other data mode may not meet.
  bool DataConnectionFailed() const { return DataConnectionFailed_; }
  // Offset a resumed transfer started at; 0 outside a running download or upload.
  qint64 GetStartPoint() const;
  // Bytes of the running or last transfer's file so far, and its whole size (-1: unknown).
  qint64 BytesTransferred() const { return TransferDone; }
  qint64 TransferTotal() const { return TransferSize; }

  // The kind a SYST reply names (the reply from its fifth character, upper-cased).
  static FtpServerType ServerTypeOfSystem(const QByteArray& reply);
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
  // A failure carrying the server's last reply ("message: 550 No such file").
  FtpFailureReport ReplyFailure(FtpFailure failure) const;
  // The failure of an error reported without one: the local reason, or the last reply.
  FtpFailureReport DefaultFailure(FtpError kind) const;
  // Asks the application for a missing value when a handler is there.
  void AskFor(FtpInfoNeeded need, QString& value);
  void SetTransferMode(const QByteArray& letter, FtpStep step);
  FtpStep Step(void (FtpClient::*fn)(const QByteArray&)) { return FtpStep{this, fn}; }
  // Text of the user's (a name, a folder) as it goes into a command.
  static QByteArray CommandText(const QString& text);

  // The reply time-out may be held while a data connection carries the operation on.
  void HoldReplyTimeOut(bool hold);

  void LoginMain();
  void DidConnect(FtpSocket* sender);
  void DoDisconnect(FtpSocket* sender);
  void DoRead(FtpSocket* sender);
  void TimedOut(FtpSocket* sender);
  void UserMessageHandler(int message);
  void FtpProcess(const QByteArray& line);
  void DoRetry();
  void FinalClose();
  // A command is on its way (or the connection is up, for the welcome): its reply is due
  // within TimeOut seconds from now.
  void AwaitReply();
  void WatchReply();
  void ReplyTimedOut();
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

  // Admission of a public command: CheckStatus, then the command names itself.
  bool Admit(FtpLastAction action);
  // Runs count items one after the other under one admission; item(i) starts item i, whose
  // Ready ends it. An abort ends the batch after the running item.
  void RunBatch(FtpLastAction action, int count, std::function<void(int)> item);
  // What the completion of an operation does before its events fire.
  void BeforeCompletion(FtpLastAction action);

  // Folder and file commands.
  void fpCWD(const QByteArray& reply);
  void fpCWD2(const QByteArray& reply);
  void fpDeleteDirectory(const QByteArray& reply);
  void fpRename(const QByteArray& reply);
  void fpRename2(const QByteArray& reply);
  void fpResolveLinks(const QByteArray& reply);
  void fpResolveLinksBack(const QByteArray& reply);
  void fpChmod(const QByteArray& reply);
  void ResolveNextLink();
  void StartRename(const QByteArray& oldName, const QByteArray& newName);

  // Data connections: the port agreement, then the data command with the handlers of its kind.
  enum class DataKind { None, List, Retr, Stor };
  void PrepareData(FtpStep dataStep);
  QByteArray SetupDataPort();
  bool SetupDataPortPassive(const QByteArray& reply);
  // 425 (no data connection) and 426 (it broke): the server blames the data connection.
  static bool IsDataConnectionReply(const QByteArray& reply) {
    return reply.startsWith("425") || reply.startsWith("426");
  }
  // The six numbers of a PASV reply (inside its parentheses, or from the first digit after
  // the code): exactly six, each 0 to 255, the port not 0. Empty when the reply is not so.
  static QByteArray PassiveNumbers(const QByteArray& reply);
  void fpPreparePassive(const QByteArray& reply);
  void WireData(DataKind kind);
  // Sends the data command (LIST, RETR, STOR) and starts the wait for its connection.
  void SendDataCommand(const QByteArray& command, FtpStep step);
  void DataOpened(FtpSocket* sender);
  void DataAccepted(FtpSocket* sender);
  void DataClosedByPeer(FtpSocket* sender);
  void DataTimedOut(FtpSocket* sender);
  void DataFailed(FtpFailure failure);
  // Closes both data sockets without any event.
  void CloseData();
  // The data connection has closed and the final reply has come: the operation's end.
  void DataDone();
  // Ends the running data operation: Ready, or the next step of a folder search.
  void EndDataOperation(bool ok);
  bool StopRequested();

  // Listing.
  void StartListing();
  void fpList(const QByteArray& reply);
  void fpList2(const QByteArray& reply);
  void fpList3(const QByteArray& reply);
  void DataDoListing(FtpSocket* sender);
  void TakeListingLine(const QByteArray& line);
  // The received lists become Files and Folders (moved: a listing may be large).
  void TakeNewLists();
  void SearchNext();
  void fpSearchCwd(const QByteArray& reply);
  void SearchListed(bool ok);
  void fpSearchHome(const QByteArray& reply);

  // Downloads and uploads.
  void StartGet(const QByteArray& remote, const QString& local);
  void fpDownload(const QByteArray& reply);
  void fpDownload2(const QByteArray& reply);
  void DecideDownloadStart();
  void fpDownload4(const QByteArray& reply);
  void fpDownload5a(const QByteArray& reply);
  void fpDownload5b(const QByteArray& reply);
  void DataRetrFile(FtpSocket* sender);
  // The server's data do not continue the part: nothing more is taken, and the final reply to
  // RETR starts the download again from the first byte.
  void ResumeDiffers();
  void RestartDownload();
  void FinishDownload();
  void StartPut(const QString& local, const QByteArray& remote);
  void fpUpload(const QByteArray& reply);
  void fpUpload2(const QByteArray& reply);
  void fpUpload4(const QByteArray& reply);
  void fpUpload5a(const QByteArray& reply);
  void fpUpload5b(const QByteArray& reply);
  void DataStorFile(FtpSocket* sender);
  // Closes the local file of the running transfer. The part file of a download goes, unless
  // the download continues one that the application chose to resume: that stays for the next
  // try.
  void CloseLocalFiles();
  // A transfer's command was refused: the data connection and the local file close, the
  // error is reported with the server's reply, and the client is ready again.
  void FailTransferStep(FtpFailure failure, FtpError kind);
  // The reply to the transfer's PORT or PASV was not a success: the operation ends failed.
  void FailTransferSetup();
  void fpAbortDrain(const QByteArray& reply);
  void EndSkipped(bool success);
  void Progress();

  // Site-to-site copies; S runs every step, also those taking T's replies.
  void StartTransfer(const QByteArray& source, const QByteArray& targetName, FtpClient* target, bool batch);
  void fpTransfer(const QByteArray& reply);
  void fpTransfer2(const QByteArray& reply);
  void fpTransfer3(const QByteArray& reply);
  void fpTransfer3b(const QByteArray& reply);
  void fpTransfer4b(const QByteArray& reply);
  void fpTransfer5(const QByteArray& reply);
  void fpTransfer6(const QByteArray& reply);
  void fpTransfer8(const QByteArray& reply);
  void fpTransferAbortWait(const QByteArray& reply);
  void fpTransferFinished(bool failed);
  // The control connection of a client whose reply a step of this client awaited is gone.
  void PeerLost(FtpClient* peer);
  static void KeepGoingAfter(FtpClient* client, FtpError kind);
  // Remote bytes as a person reads them.
  static QString DisplayText(const QByteArray& bytes);

  FtpSocket* ListenSocket = nullptr;
  FtpSocket* DataSocket = nullptr;
  QTimer NoopTimer;
  QTimer RetryTimer;
  QTimer ReplyDeadline;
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
  // The verb of the last command sent (never its argument: it may be a password).
  QByteArray LastCommand_;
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
  FtpLastAction LastAction_ = ftplaNone;
  FtpError LastFtpError_ = ftpNone;
  // The failure the next DoFtpError reports; it empties it.
  FtpFailureReport PendingFailure;
  QByteArray CurrentType;
  bool Succeeded_ = false;
  QString LastErrorText_;
  FtpFailureReport LastFailure_;
  qint64 TransferDone = 0;
  qint64 TransferSize = -1;

  // The operation admitted by the running public command, for OnCompleted.
  bool Admitted = false;
  FtpLastAction Operation = ftplaNone;
  bool SkipNotify = false;

  // Commands.
  QByteArray RenameTarget;
  QByteArray RemovedDirectory;
  QByteArray LinkBase;
  int LinkIndex = 0;
  bool LinkTried = false;
  QString IndexFileName;

  // Data connection of the running listing or transfer.
  DataKind Data = DataKind::None;
  FtpStep DataStep;
  bool DataClosed = false;
  bool FinalReplySeen = false;
  bool DataCommandSent = false;
  bool DataError = false;
  bool DataConnectionFailed_ = false;
  // The server has begun the transfer (a 1xx reply, or the data connection opened).
  bool TransferBegun = false;
  QByteArray PartialListing;
  QByteArray ReceiveBuffer;
  // Bytes of the parts of the entries kept in the running listing.
  qsizetype ListingKeptBytes = 0;
  int ListingCut_ = 0;
  ListingParser Parser;

  // Folder search.
  struct SearchFolder {
    QByteArray Path;
    int Depth = 0;
  };
  bool Searching = false;
  bool SearchAborted = false;
  bool SearchTruncated = false;
  bool SearchFirstHere = false;
  std::deque<SearchFolder> SearchQueue;
  QList<QByteArray> SearchedFolders;
  SearchFolder SearchCurrent;
  QByteArray SearchHome;

  // Download and upload.
  std::unique_ptr<DownloadFile> Download;
  int UploadFd = -1;
  QByteArray SendBuffer;
  qsizetype SendOffset = 0;
  bool UploadEnded = false;
  qint64 StartPoint = 0;
  qint64 ExpectedSize = -1;
  qint64 LocalSize = -1;
  // The size of "<local>.part" left by an ended run (-1: none), and whether it is resumed.
  qint64 PartSize = -1;
  bool ResumeFromPart = false;
  bool ResumeWanted = false;
  // The part's last bytes, which a resumed download's data must begin with, and how many of
  // them have been matched; ResumeMismatched: they did not match.
  QByteArray ResumeOverlap;
  qsizetype OverlapMatched = 0;
  bool ResumeMismatched = false;
  bool ResumeRestarted_ = false;
  bool UploadResume = false;
  bool WriteFailed = false;
  // An error was reported since the running item (of a batch, or the single command) began.
  bool ItemFailed = false;
  bool NothingToDo = false;

  // Site-to-site copy (members of the source client S).
  QByteArray TransferTypeLetter;
  FtpClient* TransferTarget = nullptr;
  FtpClient* TransferSource = nullptr;
  QByteArray TransferSourceFile;
  QByteArray TransferTargetFile;
  int TransferSidesDone = 0;
  bool TransferFailed = false;
  bool TransferAborting = false;
  bool TransferRunning = false;

  std::array<FtpErrorEvent, kListenerSlots> ErrorListeners;
  std::array<FtpInfoEvent, kListenerSlots> InfoListeners;
  std::array<std::array<FtpNotifyEvent, kListenerSlots>, kListenerKinds> NotifyListeners;
};

}  // namespace kovra
