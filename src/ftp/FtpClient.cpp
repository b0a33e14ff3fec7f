/*
 * Runs the control connection of an FTP session as a chain of replies and steps. A command goes
 * out through Proceed, which arms one step; DoRead cuts the incoming bytes into lines and
 * FtpProcess hands finished replies to that step, which sends the next command or calls Ready.
 * Ready posts a message, and UserMessageHandler then releases the client, fires the events and
 * starts the next batch item. Failures meet in FatalError and DoDisconnect, which choose between
 * another login attempt and the final close. The members busy_, LoggedIn_, LastFtpError_ and
 * NextStep steer these choices, so the order in which they are set matters.
 */
#include "ftp/FtpClient.h"

#include "ftp/DownloadFile.h"

#include "ftp/RemoteText.h"

#include <string_view>

namespace kovra {

namespace {

// Maps a range of socket codes, both ends included, to an error kind and a failure. Most rows hold
// one code; the lookup codes share a row, so 11002 falls into 11001 to 11004.
struct SocketErrorRow {
  int FirstCode;
  int LastCode;
  FtpError Kind;
  FtpFailure Failure;
};

// WinSock codes of the control connection and what the client reports for them.
constexpr SocketErrorRow kSocketErrors[] = {
    {10013, 10013, ftpInvalidAddress, FtpFailure::InvalidAddress},
    {10022, 10022, ftpInternalError, FtpFailure::SocketError},
    {10024, 10024, ftpOutofSockets, FtpFailure::OutOfSockets},
    {10049, 10049, ftpAddressNotAvailable, FtpFailure::AddressNotAvailable},
    {10050, 10050, ftpNetworkDown, FtpFailure::NetworkDown},
    {10051, 10051, ftpNetworkUnreachable, FtpFailure::NetworkUnreachable},
    {10052, 10052, ftpGeneralWinsockError, FtpFailure::GeneralSocketError},
    {10055, 10055, ftpGeneralWinsockError, FtpFailure::GeneralSocketError},
    {10053, 10053, ftpConnAborted, FtpFailure::ConnectionAborted},
    {10054, 10054, ftpConnReset, FtpFailure::ConnectionReset},
    {10060, 10060, ftpConnectTimeOut, FtpFailure::ConnectTimeOut},
    {10061, 10061, ftpConnectionRefused, FtpFailure::ConnectionRefused},
    {10065, 10065, ftpHostUnreachable, FtpFailure::HostUnreachable},
    {11001, 11004, ftpAddressResolutionError, FtpFailure::AddressResolution},
};

// For traces only. The view is built with the array's size, so a zero byte does not cut the text
// short.
QString Decoded(const QByteArray& bytes) {
  return DisplayName(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

FtpClient::FtpClient(QObject* owner) : FtpSocket(owner) {
  NoopTimer.setInterval(30000);
  connect(&NoopTimer, &QTimer::timeout, this, &FtpClient::NTimerTimer);
  RetryTimer.setSingleShot(true);
  ReplyDeadline.setSingleShot(true);
  connect(&ReplyDeadline, &QTimer::timeout, this, &FtpClient::ReplyTimedOut);
  // The retry can be called off during the pause. The final close is then made here, because the
  // DoDisconnect that began the pause left it out.
  connect(&RetryTimer, &QTimer::timeout, this, [this] {
    if (RetryStopped) {
      Retrying_ = false;
      FinalClose();
    } else {
      LoginMain();
    }
  });
  ListenSocket = new FtpSocket(this);
  DataSocket = new FtpSocket(this);
  OnMessage = [this](int message) { UserMessageHandler(message); };
  OnConnected = [this](FtpSocket* sender) { DidConnect(sender); };
  OnDisconnected = [this](FtpSocket* sender) { DoDisconnect(sender); };
  OnRead = [this](FtpSocket* sender) { DoRead(sender); };
  OnTimeOut = [this](FtpSocket* sender) { TimedOut(sender); };
  Port = 21;
}

// The timers stop and the data sockets go in the body, while the client's other members still
// exist.
FtpClient::~FtpClient() {
  NoopTimer.stop();
  RetryTimer.stop();
  delete DataSocket;
  delete ListenSocket;
}

// Returns true only when the line was written and the step armed; after false the step will not
// run for this command. "cwd /logs" is sent as given, with CR LF added, and leaves "CWD" in
// LastCommand_.
bool FtpClient::Proceed(const QByteArray& command, FtpStep step) {
  if (command.contains('\r') || command.contains('\n') || command.contains('\0')) {
    // A line break inside a command would smuggle a second command to the server.
    PendingFailure = {FtpFailure::BadCommand};
    // With a session open only the operation fails and the connection stays. During a login
    // nothing can follow, and the negative count makes DoRetry give up instead of starting another
    // attempt.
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
  const qsizetype blank = command.indexOf(' ');
  LastCommand_ = (blank < 0 ? command : command.left(blank)).toUpper();
  DoFtpInfo(ftpTraceOut, Decoded(line));
  Write(line);
  // A failed write has already gone through FatalError here. Arming the step afterwards would
  // leave a step and a deadline for a reply that cannot come.
  if (CheckError()) return false;
  if (!IsConnected) return false;
  // Nothing runs between the write and arming the step, so no reply can come first.
  NextStep = step;
  AwaitReply();
  return true;
}

// Clearing the step first keeps a late reply line from reaching a step of the ended operation. The
// completion is posted, so it runs after the calling step has returned.
void FtpClient::Ready() {
  NextStep = {};
  PostMessage(WM_FTPREADY);
}

// Takes the client for one operation. A refusal is told through OnFtpInfo, not as an error, and
// posts no completion. Success clears LastFtpError_, which DoDisconnect later reads to tell an
// explained close from an unexplained one.
bool FtpClient::CheckStatus() {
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

// Returns true after FatalError has run, so the caller must stop at once. The codes for a missing
// or unconnected socket count as no error. A code without a row, such as 10040, stays
// ftpInternalError and keeps its number in the failure.
bool FtpClient::CheckError() {
  const int code = LastError;
  if (code == 0 || code == wsa::NotSocket || code == wsa::NotConnected) {
    LastFtpError_ = ftpNone;
    return false;
  }
  LastFtpError_ = ftpInternalError;
  PendingFailure = {.failure = FtpFailure::SocketError, .socketCode = code};
  for (const SocketErrorRow& row : kSocketErrors) {
    if (code >= row.FirstCode && code <= row.LastCode) {
      LastFtpError_ = row.Kind;
      PendingFailure.failure = row.Failure;
      break;
    }
  }
  FatalError(LastFtpError_);
  return true;
}

void FtpClient::FatalError(FtpError kind) {
  LastFtpError_ = kind;
  // An error handler may call Login. If the attempt number has changed after DoFtpError, the
  // sockets and files belong to the new attempt and must not be closed here.
  const int attempt = Attempt;
  DoFtpError(kind);
  if (attempt != Attempt) return;
  CloseData();
  CloseLocalFiles();
  if (IsConnected) {
    Disconnect();
  } else {
    // A lookup or connect that failed or timed out: the attempt ends here, without a close,
    // but with the end that every attempt has, so that whoever waits for it stops waiting.
    AbandonAttempt();
    RestoreTarget();
    // With neither a connection nor a retry left, no close will follow to end the operation, so
    // Ready does. LastAction_ is emptied first; otherwise the completion could match the login row
    // and set LoggedIn_ after a failure.
    if (!ControlConnected_ && !Retrying_) {
      LastAction_ = ftplaNone;
      Ready();
    }
  }
}

// Outgoing lines pass through TraceText before a handler sees them. An empty text is replaced by
// the standard message of its kind, which is why CheckStatus can pass an empty string.
void FtpClient::DoFtpInfo(FtpInfo info, const QString& text) {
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
    // The handler is called through a copy, so one that replaces or unregisters itself does not
    // destroy the callable that is running. The other events are fired the same way.
    const FtpInfoEvent handler = OnFtpInfo;
    handler(this, info, shown);
  }
  for (const FtpInfoEvent& listener : InfoListeners) {
    if (!listener) continue;
    const FtpInfoEvent handler = listener;
    handler(this, info, shown);
  }
}

// Marks the operation and its item as failed, then tells the published handler and the listeners.
// It neither closes anything nor calls Ready; that is left to the caller.
void FtpClient::DoFtpError(FtpError kind) {
  OperationOk = false;
  ItemFailed = true;
  LastFtpError_ = kind;
  const FtpFailureReport failure = PendingFailure.Empty() ? DefaultFailure(kind) : PendingFailure;
  // Emptied before the handlers run, so that an error raised from inside one does not inherit this
  // failure.
  PendingFailure = {};
  LastFailure_ = failure;
  LastErrorText_ = failure.Text();
  if (OnFtpError) {
    const FtpErrorEvent handler = OnFtpError;
    handler(this, kind, failure);
  }
  for (const FtpErrorEvent& listener : ErrorListeners) {
    if (!listener) continue;
    const FtpErrorEvent handler = listener;
    handler(this, kind, failure);
  }
}

FtpFailureReport FtpClient::ReplyFailure(FtpFailure failure) const {
  return {.failure = failure, .reply = DisplayText(LastReply_)};
}

FtpFailureReport FtpClient::DefaultFailure(FtpError kind) const {
  // Failures of the local side name their reason; every other one the server's last reply.
  switch (kind) {
    case ftpFileNotFound: return {FtpFailure::NoRemoteName};
    case ftpFileOpen: return {FtpFailure::LocalOpen};
    case ftpFileRead: return {FtpFailure::LocalRead};
    case ftpFileWrite: return {FtpFailure::LocalWrite};
    case ftpNoServer: return {FtpFailure::NoServerGiven};
    case ftpDataError: return {FtpFailure::DataTimeOut};
    default: break;
  }
  // The order tells the cases apart: no reply at all, a reply before any command (the welcome),
  // then a reply to a command. After RETR, "550 No such file" gives RefusedCommand with the verb
  // RETR, while "250 Done" gives OddReply.
  if (LastReply_.isEmpty()) return {FtpFailure::NoReply};
  if (LastCommand_.isEmpty()) return ReplyFailure(FtpFailure::WelcomeRefused);
  FtpFailureReport failure = ReplyFailure(LastReply_.startsWith('4') || LastReply_.startsWith('5')
                                              ? FtpFailure::RefusedCommand
                                              : FtpFailure::OddReply);
  failure.command = QString::fromLatin1(LastCommand_);
  return failure;
}

// Without a handler the value stays as it was.
void FtpClient::AskFor(FtpInfoNeeded need, QString& value) {
  if (!OnFtpNeedInfo) return;
  const FtpInfoNeededEvent handler = OnFtpNeedInfo;
  handler(this, need, value);
}

// Sends TYPE only when the letter differs from the last one. Otherwise the step is called
// directly, before this returns, with a made-up "299" that it reads as a success; callers must be
// ready for both orders.
void FtpClient::SetTransferMode(const QByteArray& letter, FtpStep step) {
  if (letter != CurrentType) {
    CurrentType = letter;
    Proceed("TYPE " + letter, step);
  } else if (step) {
    step("299");
  }
}

QByteArray FtpClient::CommandText(const QString& text) { return text.toUtf8(); }

// Releasing the hold while a reply is still due starts a whole new TimeOut, because holding had
// stopped the deadline.
void FtpClient::HoldReplyTimeOut(bool hold) {
  ReplyTimeOutHeld = hold;
  WatchReply();
}

void FtpClient::AwaitReply() {
  ReplyAwaited = true;
  // WatchReply leaves a running deadline alone, so without this stop a new command would get only
  // the rest of the previous one's time.
  ReplyDeadline.stop();
  WatchReply();
}

// Brings the deadline in line with the current state and may be called at any time. A TimeOut of
// 30 gives 30000 ms; zero or less means no limit.
void FtpClient::WatchReply() {
  if (!IsConnected || !ReplyAwaited || ReplyTimeOutHeld || TimeOut <= 0) {
    ReplyDeadline.stop();
    return;
  }
  // What arrives meanwhile does not move the deadline: a server that trickles its reply is
  // given up as surely as a silent one.
  if (!ReplyDeadline.isActive()) ReplyDeadline.start(TimeOut * 1000);
}

void FtpClient::TimedOut(FtpSocket*) {
  PendingFailure = {FtpFailure::ConnectTimeOut};
  FatalError(ftpConnectTimeOut);
}

// Uses the same error kind as a failed connect; the failure, ReplyTimeOut with its seconds, tells
// the two apart.
void FtpClient::ReplyTimedOut() {
  if (!IsConnected || !ReplyAwaited || ReplyTimeOutHeld) return;
  PendingFailure = {.failure = FtpFailure::ReplyTimeOut, .seconds = TimeOut};
  FatalError(ftpConnectTimeOut);
}

void FtpClient::DoRead(FtpSocket*) {
  // A step or handler may make the socket report data again. The nested call leaves at once, and
  // the outer loop takes those bytes after the current line, which keeps replies in order.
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
    // One chunk can hold several lines or end in the middle of one, so lines are taken until the
    // reader has no more, and only then is the socket read again.
    for (;;) {
      const FtpReplyReader::Take taken = Reader.TakeLine(line);
      if (taken == FtpReplyReader::Take::None) break;
      if (taken == FtpReplyReader::Take::TooLong) {
        PendingFailure = {FtpFailure::LongReply};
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

// Lines of a longer reply before its last are passed over. A 1xx reply also reaches the step,
// which stays armed unless it changes NextStep: after "150" the reply is still awaited, and "226"
// ends the wait.
void FtpClient::FtpProcess(const QByteArray& line) {
  if (!Reader.IsFinal(line)) return;
  LastReply_ = line;
  // After a preliminary (1xx) reply the final one is still to come, within the same time.
  if (line[0] != '1') {
    ReplyAwaited = false;
    ReplyDeadline.stop();
  }
  if (NextStep) {
    // Copied because the step usually replaces NextStep, through Proceed or Ready, while it runs.
    const FtpStep step = NextStep;
    step(line);
  }
}

// Handles the posted ends. With EndOnReady set, WM_FTPREADY ends the whole operation; without it,
// only one item of a batch, so busy_ stays set and most events are held back.
void FtpClient::UserMessageHandler(int message) {
  if (message == WM_FTPQUIT) {
    busy_ = false;
    NoopTimer.stop();
    LoggedIn_ = false;
    FireNotify(lkFtpQuit);
    return;
  }
  if (message != WM_FTPREADY) return;
  if (EndOnReady) {
    // Released before any event fires, so that a handler can start the next operation from within
    // its event.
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

  // Ties an action to its own event. Single and batch forms share a kind, and ftplaNone has no
  // row, so clearing LastAction_ suppresses the event.
  struct Completion {
    FtpLastAction Action;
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
  // Kept in locals because a handler fired below may admit a new operation, which sets the members
  // anew.
  const bool ending = EndOnReady;
  const bool admitted = ending && Admitted;
  const FtpLastAction operation = Operation;
  if (ending) {
    Admitted = false;
    Operation = ftplaNone;
    Succeeded_ = OperationOk;
    BeforeCompletion(LastAction_);
    // A transfer that failed is reported by its error and OnCompleted, never as received.
    static constexpr FtpLastAction kOnlyOnSuccess[] = {ftplaGET, ftplaPUT, ftplaGETIndexFile, ftplaTransfer};
    for (const FtpLastAction action : kOnlyOnSuccess) {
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
    // Leaves LastAction_ as it is, so the event still fires when the batch ends.
    if (row.OnlyAtEnd && !ending) break;
    // Cleared before the event, so a second Ready cannot report the same action again.
    LastAction_ = ftplaNone;
    // Only here does the client count as logged in; until then CheckStatus refuses commands as
    // busy. RetryStopped makes a later loss of the connection final instead of a reason to log in
    // again.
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
      const FtpCompletedEvent handler = OnCompleted;
      handler(this, operation, Succeeded_);
    }
  }
  // Starts the next item once the last one's events are done. The copy keeps the callable alive if
  // the item replaces or clears BatchStep.
  if (!ending && !ItemPending && BatchStep) {
    const std::function<void()> next = BatchStep;
    next();
  }
}

void FtpClient::FireNotify(int kind) {
  // Indexed by the lk kind, so the order of the rows must follow the values of those constants;
  // entry 0 is unused. A new kind needs its row at its own value.
  static constexpr FtpNotifyEvent FtpClient::*kPublished[kListenerKinds] = {
      nullptr,
      &FtpClient::OnDirectoryChanged,
      &FtpClient::OnDirectoryCreated,
      &FtpClient::OnDirectoryDeleted,
      &FtpClient::OnFileDeleted,
      &FtpClient::OnFileReceived,
      &FtpClient::OnFileRenamed,
      &FtpClient::OnFileStored,
      &FtpClient::OnFtpQuit,
      &FtpClient::OnFtpReady,
      &FtpClient::OnListingDone,
      &FtpClient::OnLoggedIn,
      &FtpClient::OnFtpBusy,
      &FtpClient::OnAborted,
      &FtpClient::OnIndexFileReceived,
      &FtpClient::OnResolvedLinks,
      &FtpClient::OnFileTransferred,
  };
  if (kind <= 0 || kind >= kListenerKinds) return;
  const FtpNotifyEvent& published = this->*kPublished[kind];
  if (published) {
    const FtpNotifyEvent handler = published;
    handler(this);
  }
  CallNEvents(kind);
}

// The kind indexes the table directly. FireNotify has checked it; other callers must pass one from
// 0 to kListenerKinds - 1.
void FtpClient::CallNEvents(int kind) {
  for (const FtpNotifyEvent& listener : NotifyListeners[kind]) {
    if (!listener) continue;
    const FtpNotifyEvent handler = listener;
    handler(this);
  }
}

namespace {

// Takes the first empty slot and returns its number counted from 1: with slots 1 and 3 taken, the
// result is 2. The same handler registered twice holds two slots and is called twice.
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

int FtpClient::RegisterNotifyEvent(int kind, const FtpNotifyEvent& handler) {
  return Register(NotifyListeners[kind], handler);
}

int FtpClient::RegisterErrorEvent(const FtpErrorEvent& handler) { return Register(ErrorListeners, handler); }

int FtpClient::RegisterInfoEvent(const FtpInfoEvent& handler) { return Register(InfoListeners, handler); }

// Expects the number Register returned, so slot 1 clears index 0; the -1 of a failed registration
// must not be passed. Other slots keep their numbers, and the freed one may be given out again.
void FtpClient::UnRegisterNotifyEvent(int kind, int slot) { NotifyListeners[kind][slot - 1] = nullptr; }

void FtpClient::UnRegisterErrorEvent(int slot) { ErrorListeners[slot - 1] = nullptr; }

void FtpClient::UnRegisterInfoEvent(int slot) { InfoListeners[slot - 1] = nullptr; }

// A close during the retry pause is ignored, as the timer already decides what comes next.
// Otherwise the order is: report an unexplained loss, drop the awaited step, tell a waiting peer,
// then retry or close for good.
void FtpClient::DoDisconnect(FtpSocket*) {
  if (Retrying_) return;
  ControlConnected_ = false;
  // After QUIT the server may close before its reply is read, so that close is not reported as an
  // error. It has to be found out before NextStep is cleared.
  const bool quitting = NextStep.Fn == &FtpClient::fpQuit;
  if (ReplyAwaited && LastFtpError_ == ftpNone && !quitting) {
    const int attempt = Attempt;
    PendingFailure = {FtpFailure::LostConnection};
    DoFtpError(ftpPrematureDisconnect);
    if (attempt != Attempt) return;
  }
  ReplyAwaited = false;
  ReplyDeadline.stop();
  const FtpStep pending = NextStep;
  NextStep = {};
  // A copy between two servers waits on this client's replies from the other client.
  if (pending.Obj && pending.Obj != this) pending.Obj->PeerLost(this);
  // A close that no error explains ends the connection for good, also before the first login.
  if (!LoggedIn_ && LastFtpError_ == ftpNone) RetryStopped = true;
  // A loss during login with retries left starts the pause and resets RetryStopped, so the final
  // close is skipped. After a completed login RetryStopped is set and the close is final.
  DoRetry();
  if (RetryStopped) FinalClose();
}

// Only a negative count ends the retries; 0 still allows a pause. RetryInterval is in seconds, so
// 15 waits 15000 ms. With a session open, or without an error, and a count not below zero, nothing
// happens.
void FtpClient::DoRetry() {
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

void FtpClient::FinalClose() {
  CloseData();
  CloseLocalFiles();
  Searching = false;
  RestoreTarget();
  ControlConnected_ = false;
  DoFtpInfo(ftpServerDisconnected, QString::fromLatin1(msgDisconnected));
  // The quit message is posted ahead of the one from Ready, so the session is marked as ended
  // before the pending operation completes. With LastAction_ empty, that completion fires no
  // success event.
  PostMessage(WM_FTPQUIT);
  LastAction_ = ftplaNone;
  Ready();
}

// Takes busy_ directly instead of through CheckStatus, so no busy event fires. A command given
// before the reply comes is refused as busy.
void FtpClient::NTimerTimer() {
  if (busy_ || !LoggedIn_ || !NoopSupported_) return;
  busy_ = true;
  LastAction_ = ftplaNOOP;
  Proceed("NOOP", Step(&FtpClient::fpNOOP));
}

// Replies such as 500 or 502 turn the keep-alive off; a "421" does not. It frees the client
// without Ready, so the application sees no completion for a NOOP.
void FtpClient::fpNOOP(const QByteArray& reply) {
  if (reply.startsWith("50")) NoopSupported_ = false;
  busy_ = false;
  NextStep = {};
}

void FtpClient::IssueCommand(const QByteArray& command, FtpStep step) {
  // Skips the admission check, since its purpose is to end an operation that already holds the
  // client.
  if (command.isEmpty()) {
    NextStep = {};
    Ready();
    return;
  }
  if (!Admit(LastAction_)) return;
  // The caller's command may itself change the transfer type, so the remembered letter is dropped
  // and the next SetTransferMode sends TYPE again.
  CurrentType.clear();
  Proceed(command, step ? step : Step(&FtpClient::fpProcessGeneral));
}

// A refusal fails the operation but keeps the connection. A "350" counts as refused too, so a
// command that needs a second part must bring its own step.
void FtpClient::fpProcessGeneral(const QByteArray& reply) {
  if (!reply.startsWith('2')) {
    PendingFailure = ReplyFailure(FtpFailure::Denied);
    DoFtpError(ftpPermissionDenied);
  }
  Ready();
}

void FtpClient::Quit() {
  if (!CheckStatus()) return;
  Proceed("QUIT", Step(&FtpClient::fpQuit));
}

// With LoggedIn_ cleared and no error set, DoDisconnect takes the close as final and starts no
// retry.
void FtpClient::fpQuit(const QByteArray& reply) {
  LoggedIn_ = false;
  if (!reply.startsWith('2')) {
    // The refusal is still reported, but ftpNone as the kind keeps DoRetry from taking the close
    // for a failed login.
    FatalError(ftpNone);
    return;
  }
  // The server closes after its goodbye; closing this side too bounds the wait for it.
  Disconnect();
}

// The first matching row wins, so the order counts: "VMS" must stand before "VM", which it
// contains. "215 UNIX Type: L8" is searched as "UNIX TYPE: L8" and gives ftpstUNIX; "VMS" together
// with "MULTINET" gives ftpstVmsMultinet.
FtpServerType FtpClient::ServerTypeOfSystem(const QByteArray& reply) {
  struct SystemRow {
    const char* Text;
    FtpServerType Kind;
    const char* Also;  // a second text that picks AlsoKind instead
    FtpServerType AlsoKind;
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

// Reads up to the first quote that is not doubled: 257 "/a""b" ok gives /a"b. Without a closing
// quote, the rest of the reply is taken.
QByteArray FtpClient::QuotedFolder(const QByteArray& reply) {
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

// "227 Entering (1,2,3,4,5,6)" gives "1,2,3,4,5,6". Without a closing parenthesis the result is
// empty; with only a closing one, it is the text before it.
QByteArray FtpClient::ExtractParenthesized(const QByteArray& reply) {
  const qsizetype open = reply.indexOf('(');
  const QByteArray rest = open < 0 ? reply : reply.mid(open + 1);
  const qsizetype close = rest.indexOf(')');
  return close < 0 ? QByteArray() : rest.left(close);
}

// Trimming and upper-casing serve only to find the verb, so " pass x" is masked too; any other
// line is shown with its blanks and case unchanged.
QString FtpClient::TraceText(const QByteArray& line) {
  const QByteArray trimmed = line.trimmed();
  const qsizetype blank = trimmed.indexOf(' ');
  const QByteArray verb = (blank < 0 ? trimmed : trimmed.left(blank)).toUpper();
  if (verb == "PASS" || verb == "ACCT") return QString::fromLatin1(verb + " (want to know) :-P\r\n");
  return Decoded(line);
}

}  // namespace kovra
