#include "ftp/FtpClient.h"

#include "ftp/DownloadFile.h"

#include "ftp/RemoteText.h"

#include <string_view>

namespace kovra {

namespace {

struct SocketErrorRow {
  int FirstCode;
  int LastCode;
  FtpError Kind;
  const char* Text;
};

// WinSock codes of the control connection and what the client reports for them.
constexpr SocketErrorRow kSocketErrors[] = {
    {10013, 10013, ftpInvalidAddress, msgInvalidAddress},
    {10022, 10022, ftpInternalError, ""},
    {10024, 10024, ftpOutofSockets, msgOutOfSocket},
    {10049, 10049, ftpAddressNotAvailable, msgNotAvail},
    {10050, 10050, ftpNetworkDown, msgNetworkDown},
    {10051, 10051, ftpNetworkUnreachable, msgNetworkUR},
    {10052, 10052, ftpGeneralWinsockError, msgGeneralE},
    {10055, 10055, ftpGeneralWinsockError, msgGeneralE},
    {10053, 10053, ftpConnAborted, msgAborted},
    {10054, 10054, ftpConnReset, msgReset},
    {10060, 10060, ftpConnectTimeOut, msgTimeOut},
    {10061, 10061, ftpConnectionRefused, msgRefuse},
    {10065, 10065, ftpHostUnreachable, msgHostUR},
    {11001, 11004, ftpAddressResolutionError, msgARE},
};

QString Decoded(const QByteArray& bytes) {
  return DisplayName(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

TMFtp::TMFtp(QObject* owner) : TMSocket(owner) {
  NoopTimer.setInterval(30000);
  connect(&NoopTimer, &QTimer::timeout, this, &TMFtp::NTimerTimer);
  RetryTimer.setSingleShot(true);
  connect(&RetryTimer, &QTimer::timeout, this, [this] {
    if (RetryStopped) {
      Retrying_ = false;
      FinalClose();
    } else {
      LoginMain();
    }
  });
  ListenSocket = new TMSocket(this);
  DataSocket = new TMSocket(this);
  OnMessage = [this](int message) { UserMessageHandler(message); };
  OnConnected = [this](TMSocket* sender) { DidConnect(sender); };
  OnDisconnected = [this](TMSocket* sender) { DoDisconnect(sender); };
  OnRead = [this](TMSocket* sender) { DoRead(sender); };
  OnTimeOut = [this](TMSocket* sender) { TimedOut(sender); };
  Port = 21;
}

TMFtp::~TMFtp() {
  NoopTimer.stop();
  RetryTimer.stop();
  delete DataSocket;
  delete ListenSocket;
}

bool TMFtp::Proceed(const QByteArray& command, FtpStep step) {
  if (command.contains('\r') || command.contains('\n') || command.contains('\0')) {
    // A line break inside a command would smuggle a second command to the server.
    ErrorText = QString::fromLatin1(msgBadCommand);
    if (LoggedIn_) {
      DoFtpError(ftpProtocolError);
      Ready();
    } else {
      RetriesLeft_ = -1;
      FatalError(ftpProtocolError);
    }
    return false;
  }
  const QByteArray line = command + "\r\n";
  DoFtpInfo(ftpTraceOut, Decoded(line));
  Write(line);
  if (CheckError()) return false;
  if (!IsConnected) return false;
  // Nothing runs between the write and arming the step, so no reply can come first.
  NextStep = step;
  ReplyAwaited = true;
  WatchReply();
  return true;
}

void TMFtp::Ready() {
  NextStep = {};
  PostMessage(WM_FTPREADY);
}

bool TMFtp::CheckStatus() {
  if (!ControlConnected_) {
    OperationOk = false;
    DoFtpInfo(ftpServerDisconnected, QString());
    return false;
  }
  // A login under way holds the connection as an operation does.
  if (busy_ || !LoggedIn_) {
    OperationOk = false;
    DoFtpInfo(ftpAlreadyBusy, QString());
    return false;
  }
  busy_ = true;
  FireNotify(lkFtpBusy);
  OperationOk = true;
  NoopTimer.stop();
  LastFtpError_ = ftpNone;
  return true;
}

bool TMFtp::CheckError() {
  const int code = LastError;
  if (code == 0 || code == wsa::NotSocket || code == wsa::NotConnected) {
    LastFtpError_ = ftpNone;
    return false;
  }
  LastFtpError_ = ftpInternalError;
  ErrorText = QString::fromLatin1(msgUnexpected) + QString::number(code) + QLatin1Char(')');
  for (const SocketErrorRow& row : kSocketErrors) {
    if (code >= row.FirstCode && code <= row.LastCode) {
      LastFtpError_ = row.Kind;
      ErrorText = QString::fromLatin1(row.Text);
      break;
    }
  }
  FatalError(LastFtpError_);
  return true;
}

void TMFtp::FatalError(FtpError kind) {
  LastFtpError_ = kind;
  const int attempt = Attempt;
  DoFtpError(kind);
  if (attempt != Attempt) return;
  CloseData();
  CloseLocalFiles(false);
  if (IsConnected) {
    Disconnect();
  } else {
    // A lookup or connect that failed or timed out: the attempt ends here, without a close.
    AbandonAttempt();
    RestoreTarget();
  }
}

void TMFtp::DoFtpInfo(FtpInfo info, const QString& text) {
  QString shown = text;
  if (info == ftpTraceOut) shown = TraceText(text.toUtf8());
  if (shown.isEmpty()) {
    switch (info) {
      case ftpServerDisconnected: shown = QString::fromLatin1(msgEDisconnected); break;
      case ftpAlreadyBusy: shown = QString::fromLatin1(msgBusy); break;
      case ftpLoggedIn: shown = QString::fromLatin1(msgLogin); break;
      case ftpNotSupportResume: shown = QString::fromLatin1(msgNResume); break;
      case ftpSearchStopped: shown = QString::fromLatin1(msgSearchStopped); break;
      default: break;
    }
  }
  if (OnFtpInfo) {
    const TMFtpInfoEvent handler = OnFtpInfo;
    handler(this, info, shown);
  }
  for (const TMFtpInfoEvent& listener : InfoListeners) {
    if (!listener) continue;
    const TMFtpInfoEvent handler = listener;
    handler(this, info, shown);
  }
}

void TMFtp::DoFtpError(FtpError kind) {
  OperationOk = false;
  ItemFailed = true;
  LastFtpError_ = kind;
  const QString text = ErrorText;
  ErrorText.clear();
  LastErrorText_ = text;
  if (OnFtpError) {
    const TMFtpErrorEvent handler = OnFtpError;
    handler(this, kind, text);
  }
  for (const TMFtpErrorEvent& listener : ErrorListeners) {
    if (!listener) continue;
    const TMFtpErrorEvent handler = listener;
    handler(this, kind, text);
  }
}

void TMFtp::AskFor(TMFtpInfoNeeded need, QString& value) {
  if (!OnFtpNeedInfo) return;
  const TMFtpInfoNeededEvent handler = OnFtpNeedInfo;
  handler(this, need, value);
}

void TMFtp::SetTransferMode(const QByteArray& letter, FtpStep step) {
  if (letter != CurrentType) {
    CurrentType = letter;
    Proceed("TYPE " + letter, step);
  } else if (step) {
    step("299");
  }
}

QByteArray TMFtp::CommandText(const QString& text) { return text.toUtf8(); }

void TMFtp::HoldReplyTimeOut(bool hold) {
  ReplyTimeOutHeld = hold;
  WatchReply();
}

void TMFtp::WatchReply() {
  if (!IsConnected) return;
  SetTimeout(ReplyAwaited && !ReplyTimeOutHeld ? TimeOut : 0);
}

void TMFtp::TimedOut(TMSocket*) {
  ErrorText = QString::fromLatin1(msgTimeOut);
  FatalError(ftpConnectTimeOut);
}

void TMFtp::DoRead(TMSocket*) {
  if (Processing) return;
  char buffer[FtpReplyReader::kMaxLine];
  for (;;) {
    const qint64 received = RecvBuf(buffer, sizeof buffer);
    if (CheckError()) return;
    const QByteArray chunk(buffer, received);
    DoFtpInfo(ftpTraceIn, Decoded(chunk));
    if (received == 0) break;
    Reader.Append(chunk);
    QByteArray line;
    for (;;) {
      const FtpReplyReader::Take taken = Reader.TakeLine(line);
      if (taken == FtpReplyReader::Take::None) break;
      if (taken == FtpReplyReader::Take::TooLong) {
        ErrorText = QString::fromLatin1(msgLongReply);
        FatalError(ftpProtocolError);
        return;
      }
      Processing = true;
      FtpProcess(line);
      Processing = false;
      // A step that ended the connection ends the reading: what follows is not for it.
      if (!IsConnected) return;
    }
  }
  WatchReply();
}

void TMFtp::FtpProcess(const QByteArray& line) {
  if (!Reader.IsFinal(line)) return;
  LastReply_ = line;
  // After a preliminary (1xx) reply the final one is still to come.
  if (line[0] != '1') ReplyAwaited = false;
  if (NextStep) {
    const FtpStep step = NextStep;
    step(line);
  }
}

void TMFtp::UserMessageHandler(int message) {
  if (message == WM_FTPQUIT) {
    busy_ = false;
    NoopTimer.stop();
    LoggedIn_ = false;
    FireNotify(lkFtpQuit);
    return;
  }
  if (message != WM_FTPREADY) return;
  if (EndOnReady) {
    busy_ = false;
    BatchStep = nullptr;
    if (ControlConnected_ && NoopTimer.interval() > 0) NoopTimer.start();
  } else {
    ItemPending = false;
  }
  if (TransferStopping) {
    CloseData();
    TransferStopping = false;
  }

  struct Completion {
    TMFtpLastAction Action;
    bool OnlyAtEnd;  // inside a batch the item's end fires nothing
    int Kind;
  };
  static constexpr Completion kCompletions[] = {
      {ftplaLOGIN, false, lkLoggedIn},
      {ftplaCWD, false, lkDirectoryChanged},
      {ftplaCDUP, false, lkDirectoryChanged},
      {ftplaMKD, true, lkDirectoryCreated},
      {ftplaMKDS, true, lkDirectoryCreated},
      {ftplaRMD, true, lkDirectoryDeleted},
      {ftplaRMDS, true, lkDirectoryDeleted},
      {ftplaRM, true, lkFileDeleted},
      {ftplaRMS, true, lkFileDeleted},
      {ftplaGET, true, lkFileReceived},
      {ftplaGETS, true, lkFileReceived},
      {ftplaPUT, true, lkFileStored},
      {ftplaPUTS, true, lkFileStored},
      {ftplaREN, true, lkFileRenamed},
      {ftplaRENS, true, lkFileRenamed},
      {ftplaLIST, true, lkListingDone},
      {ftplaGETIndexFile, true, lkIndexFileReceived},
      {ftplaResolveLinks, true, lkResolvedLinks},
      {ftplaTransfer, true, lkFileTransferred},
      {ftplaTransfers, true, lkFileTransferred},
  };
  const bool ending = EndOnReady;
  const bool admitted = ending && Admitted;
  const TMFtpLastAction operation = Operation;
  if (ending) {
    Admitted = false;
    Operation = ftplaNone;
    Succeeded_ = OperationOk;
    BeforeCompletion(LastAction_);
    // A transfer that failed is reported by its error and OnCompleted, never as received.
    static constexpr TMFtpLastAction kOnlyOnSuccess[] = {ftplaGET, ftplaPUT, ftplaGETIndexFile, ftplaTransfer};
    for (const TMFtpLastAction action : kOnlyOnSuccess) {
      if (LastAction_ == action && !Succeeded_) SkipNotify = true;
    }
    if (AbortPending) {
      AbortPending = false;
      FireNotify(lkAborted);
    }
    FireNotify(lkFtpReady);
  }
  for (const Completion& row : kCompletions) {
    if (row.Action != LastAction_) continue;
    if (row.OnlyAtEnd && !ending) break;
    LastAction_ = ftplaNone;
    if (row.Action == ftplaLOGIN) {
      LoggedIn_ = true;
      RetryStopped = true;
    }
    if (!SkipNotify) FireNotify(row.Kind);
    break;
  }
  if (ending) {
    SkipNotify = false;
    if (admitted && OnCompleted) {
      const TMFtpCompletedEvent handler = OnCompleted;
      handler(this, operation, Succeeded_);
    }
  }
  if (!ending && !ItemPending && BatchStep) {
    const std::function<void()> next = BatchStep;
    next();
  }
}

void TMFtp::FireNotify(int kind) {
  static constexpr TMFtpNotifyEvent TMFtp::*kPublished[kListenerKinds] = {
      nullptr,
      &TMFtp::OnDirectoryChanged,
      &TMFtp::OnDirectoryCreated,
      &TMFtp::OnDirectoryDeleted,
      &TMFtp::OnFileDeleted,
      &TMFtp::OnFileReceived,
      &TMFtp::OnFileRenamed,
      &TMFtp::OnFileStored,
      &TMFtp::OnFtpQuit,
      &TMFtp::OnFtpReady,
      &TMFtp::OnListingDone,
      &TMFtp::OnLoggedIn,
      &TMFtp::OnFtpBusy,
      &TMFtp::OnAborted,
      &TMFtp::OnIndexFileReceived,
      &TMFtp::OnResolvedLinks,
      &TMFtp::OnFileTransferred,
  };
  if (kind <= 0 || kind >= kListenerKinds) return;
  const TMFtpNotifyEvent& published = this->*kPublished[kind];
  if (published) {
    const TMFtpNotifyEvent handler = published;
    handler(this);
  }
  CallNEvents(kind);
}

void TMFtp::CallNEvents(int kind) {
  for (const TMFtpNotifyEvent& listener : NotifyListeners[kind]) {
    if (!listener) continue;
    const TMFtpNotifyEvent handler = listener;
    handler(this);
  }
}

namespace {

template <typename Handler>
int Register(std::array<Handler, kListenerSlots>& table, const Handler& handler) {
  if (!handler) return -1;
  for (int slot = 0; slot < kListenerSlots; ++slot) {
    if (!table[slot]) {
      table[slot] = handler;
      return slot + 1;
    }
  }
  return -1;
}

}  // namespace

int TMFtp::RegisterNotifyEvent(int kind, const TMFtpNotifyEvent& handler) {
  return Register(NotifyListeners[kind], handler);
}

int TMFtp::RegisterErrorEvent(const TMFtpErrorEvent& handler) { return Register(ErrorListeners, handler); }

int TMFtp::RegisterInfoEvent(const TMFtpInfoEvent& handler) { return Register(InfoListeners, handler); }

void TMFtp::UnRegisterNotifyEvent(int kind, int slot) { NotifyListeners[kind][slot - 1] = nullptr; }

void TMFtp::UnRegisterErrorEvent(int slot) { ErrorListeners[slot - 1] = nullptr; }

void TMFtp::UnRegisterInfoEvent(int slot) { InfoListeners[slot - 1] = nullptr; }

void TMFtp::DoDisconnect(TMSocket*) {
  if (Retrying_) return;
  ControlConnected_ = false;
  const bool quitting = NextStep.Fn == &TMFtp::fpQuit;
  if (ReplyAwaited && LastFtpError_ == ftpNone && !quitting) {
    const int attempt = Attempt;
    ErrorText = QString::fromLatin1(msgLostConnection);
    DoFtpError(ftpPrematureDisconnect);
    if (attempt != Attempt) return;
  }
  ReplyAwaited = false;
  const FtpStep pending = NextStep;
  NextStep = {};
  // A copy between two servers waits on this client's replies from the other client.
  if (pending.Obj && pending.Obj != this) pending.Obj->PeerLost(this);
  // A close that no error explains ends the connection for good, also before the first login.
  if (!LoggedIn_ && LastFtpError_ == ftpNone) RetryStopped = true;
  DoRetry();
  if (RetryStopped) FinalClose();
}

void TMFtp::DoRetry() {
  if (RetriesLeft_ < 0) {
    DoFtpInfo(ftpRetryFinished, QString::fromLatin1(msgRetryFinished));
    RetryStopped = true;
  } else if (!LoggedIn_ && LastFtpError_ != ftpNone) {
    DoFtpInfo(ftpRetrying, QString::fromLatin1(msgRetry));
    Retrying_ = true;
    RetryStopped = false;
    RetryTimer.start(int(RetryInterval) * 1000);
  }
}

void TMFtp::FinalClose() {
  CloseData();
  CloseLocalFiles(false);
  Searching = false;
  RestoreTarget();
  ControlConnected_ = false;
  DoFtpInfo(ftpServerDisconnected, QString::fromLatin1(msgDisconnected));
  PostMessage(WM_FTPQUIT);
  LastAction_ = ftplaNone;
  Ready();
}

void TMFtp::NTimerTimer() {
  if (busy_ || !LoggedIn_ || !NoopSupported_) return;
  busy_ = true;
  LastAction_ = ftplaNOOP;
  Proceed("NOOP", Step(&TMFtp::fpNOOP));
}

void TMFtp::fpNOOP(const QByteArray& reply) {
  if (reply.startsWith("50")) NoopSupported_ = false;
  busy_ = false;
  NextStep = {};
}

void TMFtp::IssueCommand(const QByteArray& command, FtpStep step) {
  if (command.isEmpty()) {
    NextStep = {};
    Ready();
    return;
  }
  if (!Admit(LastAction_)) return;
  CurrentType.clear();
  Proceed(command, step ? step : Step(&TMFtp::fpProcessGeneral));
}

void TMFtp::fpProcessGeneral(const QByteArray& reply) {
  if (!reply.startsWith('2')) {
    ErrorText = QString::fromLatin1(msgDenied);
    DoFtpError(ftpPermissionDenied);
  }
  Ready();
}

void TMFtp::Quit() {
  if (!CheckStatus()) return;
  Proceed("QUIT", Step(&TMFtp::fpQuit));
}

void TMFtp::fpQuit(const QByteArray& reply) {
  LoggedIn_ = false;
  if (!reply.startsWith('2')) {
    FatalError(ftpNone);
    return;
  }
  // The server closes after its goodbye; closing this side too bounds the wait for it.
  Disconnect();
}

TMFtpServerType TMFtp::ServerTypeOfSystem(const QByteArray& reply) {
  struct SystemRow {
    const char* Text;
    TMFtpServerType Kind;
    const char* Also;  // a second text that picks AlsoKind instead
    TMFtpServerType AlsoKind;
  };
  static constexpr SystemRow kSystems[] = {
      {"UNIX", ftpstUNIX, nullptr, ftpstUNIX},
      {"BSD", ftpstBSD, nullptr, ftpstBSD},
      {"SUNOS", ftpstSunOS, nullptr, ftpstSunOS},
      {"CLIX", ftpstClix, nullptr, ftpstClix},
      {"ULTRIX", ftpstULTRIX, nullptr, ftpstULTRIX},
      {"MVS", ftpstMVS, nullptr, ftpstMVS},
      {"QVT", ftpstQVT, nullptr, ftpstQVT},
      {"NCSA", ftpstNCSA, nullptr, ftpstNCSA},
      {"WFTPD", ftpstWFTPD, nullptr, ftpstWFTPD},
      {"WINDOWS_NT", ftpstMSFTP, nullptr, ftpstMSFTP},
      {"CHAMELEON", ftpstChameleon, nullptr, ftpstChameleon},
      {"VMS", ftpstVmsUcx, "MULTINET", ftpstVmsMultinet},
      {"VM", ftpstVM, "VPS", ftpstVMVPS},
  };
  const QByteArray system = reply.mid(4, 99).toUpper();
  for (const SystemRow& row : kSystems) {
    if (!system.contains(row.Text)) continue;
    return row.Also && system.contains(row.Also) ? row.AlsoKind : row.Kind;
  }
  return ftpstDefault;
}

QByteArray TMFtp::QuotedFolder(const QByteArray& reply) {
  const qsizetype start = reply.indexOf('"');
  if (start < 0) return QByteArray();
  QByteArray folder;
  for (qsizetype i = start + 1; i < reply.size(); ++i) {
    if (reply[i] != '"') {
      folder.append(reply[i]);
    } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
      folder.append('"');
      ++i;
    } else {
      break;
    }
  }
  return folder;
}

QByteArray TMFtp::ExtractParenthesized(const QByteArray& reply) {
  const qsizetype open = reply.indexOf('(');
  const QByteArray rest = open < 0 ? reply : reply.mid(open + 1);
  const qsizetype close = rest.indexOf(')');
  return close < 0 ? QByteArray() : rest.left(close);
}

QString TMFtp::TraceText(const QByteArray& line) {
  const QByteArray trimmed = line.trimmed();
  const qsizetype blank = trimmed.indexOf(' ');
  const QByteArray verb = (blank < 0 ? trimmed : trimmed.left(blank)).toUpper();
  if (verb == "PASS" || verb == "ACCT") return QString::fromLatin1(verb + " (want to know) :-P\r\n");
  return Decoded(line);
}

}  // namespace kovra
