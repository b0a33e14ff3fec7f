// Downloads and uploads of FtpClient: the commands, their reply steps, the local files, stopping
// and aborting. A download is written to a part file that replaces the target only when the
// whole file has come (data closed, 2xx reply, at least the size announced).
#include "ftp/FtpClient.h"

#include "ftp/DownloadFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// The size of a local file, -1 when there is none.
qint64 LocalFileSize(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return static_cast<qint64>(info.st_size);
}

// The number after the code of a SIZE reply; -1 when it is not a plain decimal number.
qint64 ReplySize(const QByteArray& reply) {
  const QByteArray text = reply.mid(4).trimmed();
  if (text.isEmpty() || text.size() > 18) return -1;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
  }
  return text.toLongLong();
}

// The "(N bytes)" of a 1xx reply to RETR; -1 when it names none.
qint64 AnnouncedSize(const QByteArray& reply) {
  const qsizetype open = reply.lastIndexOf('(');
  if (open < 0) return -1;
  const qsizetype blank = reply.indexOf(' ', open);
  if (blank < 0) return -1;
  const QByteArray number = reply.mid(open + 1, blank - open - 1);
  if (number.isEmpty() || number.size() > 18) return -1;
  for (const char c : number) {
    if (c < '0' || c > '9') return -1;
  }
  return number.toLongLong();
}

}  // namespace

qint64 FtpClient::GetStartPoint() const {
  return (LastAction_ == ftplaGET || LastAction_ == ftplaPUT) ? StartPoint : 0;
}

void FtpClient::Progress() {
  if (!OnTransferProgress) return;
  const FtpProgressEvent handler = OnTransferProgress;
  handler(this, TransferDone, TransferSize);
}

void FtpClient::CloseLocalFiles() {
  if (Download) {
    // What a resumed download added to its part file is as good as what the part held: the
    // application chose to continue it, and the next try goes on from there.
    if (ResumeFromPart) {
      Download->Keep();
    } else {
      Download->Discard();
    }
    Download.reset();
  }
  if (UploadFd >= 0) {
    ::close(UploadFd);
    UploadFd = -1;
  }
  SendBuffer.clear();
  SendOffset = 0;
}

void FtpClient::EndSkipped(bool success) {
  CloseLocalFiles();
  if (!success) OperationOk = false;
  // A skipped file fires no received or stored event; inside a batch the batch goes on.
  if (EndOnReady) SkipNotify = true;
  Ready();
}

void FtpClient::GetFile(const QByteArray& remote, const QString& local) {
  if (!Admit(ftplaGET)) return;
  StartGet(remote, local);
}

void FtpClient::GetFile(const QList<QByteArray>& remotes, const QStringList& locals) {
  if (remotes.size() != locals.size()) return;
  RunBatch(ftplaGETS, remotes.size(), [this, remotes, locals](int i) { StartGet(remotes[i], locals[i]); });
}

void FtpClient::StartGet(const QByteArray& remote, const QString& local) {
  RemoteFile = remote;
  LocalFile = local;
  StartPoint = 0;
  ExpectedSize = -1;
  TransferDone = 0;
  TransferSize = -1;
  ResumeWanted = false;
  ResumeOverlap.clear();
  OverlapMatched = 0;
  ResumeMismatched = false;
  ResumeRestarted_ = false;
  WriteFailed = false;
  ItemFailed = false;
  DataError = false;
  DataConnectionFailed_ = false;
  Data = DataKind::None;
  CloseLocalFiles();
  if (remote.isEmpty()) {
    DoFtpError(ftpFileNotFound);
    Ready();
    return;
  }
  if (local.isEmpty()) {
    DoFtpError(ftpFileOpen);
    Ready();
    return;
  }
  LocalSize = LocalFileSize(local);
  PartSize = DownloadFile::PartSize(local);
  ResumeFromPart = false;
  if (LocalSize < 0 && PartSize > 0 && !OnFtpNeedInfo) {
    // Only the part file of an ended run is there, and nobody to ask: it is started again.
  } else if (LocalSize >= 0 || PartSize > 0) {
    if (!OnFtpNeedInfo) {
      // Nobody can say whether the file may go: it stays.
      PendingFailure = {FtpFailure::LocalExists};
      DoFtpError(ftpFileOpen);
      EndSkipped(false);
      return;
    }
    QString answer;
    AskFor(niOverwrite, answer);
    if (answer == QLatin1String(kAnswerResume)) {
      if (!CanResume_) {
        DoFtpInfo(ftpNotSupportResume, QString());
        EndSkipped(false);
        return;
      }
      ResumeWanted = true;
    } else if (!answer.isEmpty() && answer != QLatin1String(kAnswerOverwrite)) {
      DoFtpInfo(ftpNothing, QString::fromLatin1(msgSkipped));
      EndSkipped(false);
      return;
    }
  }
  // A part file of an ended run is resumed rather than the older file of the target's name.
  ResumeFromPart = ResumeWanted && PartSize > 0;
  Download = std::make_unique<DownloadFile>();
  FtpFailure why = FtpFailure::LocalOpen;
  if (!Download->Open(local, ResumeFromPart, &why)) {
    Download.reset();
    PendingFailure = {why};
    DoFtpError(ftpFileOpen);
    Ready();
    return;
  }
  SetTransferMode(TransferMode == BinaryTransfer ? "I" : "A", Step(&FtpClient::fpDownload));
}

void FtpClient::fpDownload(const QByteArray& reply) {
  if (StopRequested()) return;
  if (!reply.startsWith('2')) {
    // The type was not taken: the next transfer asks for it again.
    CurrentType.clear();
    DoFtpError(ftpProtocolError);
    CloseLocalFiles();
    Ready();
    return;
  }
  // The size is asked for in binary mode only: an ASCII transfer may change the byte count.
  if (TransferMode == BinaryTransfer && SizeSupported) {
    Proceed("SIZE " + RemoteFile, Step(&FtpClient::fpDownload2));
  } else {
    DecideDownloadStart();
  }
}

void FtpClient::fpDownload2(const QByteArray& reply) {
  if (StopRequested()) return;
  if (reply.startsWith('2')) {
    ExpectedSize = ReplySize(reply);
  } else if (reply.startsWith("50")) {
    SizeSupported = false;
  }
  DecideDownloadStart();
}

void FtpClient::DecideDownloadStart() {
  TransferSize = ExpectedSize;
  if (ResumeWanted) {
    const bool sizesKnown = TransferMode == BinaryTransfer && ExpectedSize >= 0;
    const qint64 have = ResumeFromPart ? PartSize : LocalSize;
    if (sizesKnown && have == ExpectedSize) {
      DoFtpInfo(ftpNothing, QString::fromLatin1(msgNothing));
      // A whole file in the part file only needs its name.
      if (ResumeFromPart && !Download->Commit()) {
        PendingFailure = {FtpFailure::LocalWrite};
        DoFtpError(ftpFileWrite);
        EndSkipped(false);
        return;
      }
      EndSkipped(true);
      return;
    }
    if (sizesKnown && have > 0 && have < ExpectedSize) {
      if (!ResumeFromPart && !Download->CopyTargetPrefix(LocalSize)) {
        PendingFailure = {FtpFailure::LocalWrite};
        DoFtpError(ftpFileWrite);
        CloseLocalFiles();
        Ready();
        return;
      }
      // The server's data must first repeat the part's end: a server that takes REST and
      // sends from elsewhere is caught before anything is appended.
      const qint64 overlap = std::min(have, kResumeOverlap);
      if (!Download->ReadTail(overlap, &ResumeOverlap)) {
        PendingFailure = {FtpFailure::LocalRead};
        DoFtpError(ftpFileRead);
        CloseLocalFiles();
        Ready();
        return;
      }
      StartPoint = have - overlap;
      TransferDone = StartPoint;
    } else {
      DoFtpInfo(ftpNotSupportResume, QString::fromLatin1(msgAOverwrite));
      if (ResumeFromPart && !Download->Restart()) {
        PendingFailure = {FtpFailure::LocalWrite};
        DoFtpError(ftpFileWrite);
        CloseLocalFiles();
        Ready();
        return;
      }
    }
  }
  PrepareData(Step(&FtpClient::fpDownload4));
}

void FtpClient::fpDownload4(const QByteArray& reply) {
  if (StopRequested()) return;
  if (!reply.startsWith('2')) {
    FailTransferSetup();
    return;
  }
  WireData(DataKind::Retr);
  if (StartPoint > 0) {
    Proceed("REST " + QByteArray::number(StartPoint), Step(&FtpClient::fpDownload5a));
  } else {
    SendDataCommand("RETR " + RemoteFile, Step(&FtpClient::fpDownload5b));
  }
}

void FtpClient::fpDownload5a(const QByteArray& reply) {
  if (StopRequested()) return;
  if (reply.startsWith('3')) {
    SendDataCommand("RETR " + RemoteFile, Step(&FtpClient::fpDownload5b));
    return;
  }
  FailTransferStep(FtpFailure::ResumeDownloadFailed, ftpResumeFailed);
}

void FtpClient::fpDownload5b(const QByteArray& reply) {
  if (ResumeMismatched && !reply.startsWith('1')) {
    // The transfer that did not continue the part is over, however the server ended it.
    RestartDownload();
    return;
  }
  if (reply.startsWith('1')) {
    TransferBegun = true;
    const qint64 announced = AnnouncedSize(reply);
    if (announced >= 0) {
      DoFtpInfo(ftpFileSize, QString::number(announced));
      if (ExpectedSize < 0 && StartPoint == 0) {
        ExpectedSize = announced;
        // Data may have come before this reply, more of it than announced.
        TransferSize = std::max(announced, TransferDone);
      }
    }
    return;
  }
  if (reply.startsWith('2')) {
    FinalReplySeen = true;
    if (DataClosed) DataDone();
    return;
  }
  FailTransferStep(FtpFailure::Denied, ftpPermissionDenied);
}

void FtpClient::DataRetrFile(FtpSocket*) {
  if (ReceiveBuffer.size() < kChunk) ReceiveBuffer.resize(kChunk);
  bool any = false;
  for (;;) {
    const qint64 received = DataSocket->RecvBuf(ReceiveBuffer.data(), kChunk);
    if (received <= 0) break;
    any = true;
    TransferBegun = true;
    TransferDone += received;
    // A log being written grows while it is sent.
    if (TransferSize >= 0 && TransferDone > TransferSize) TransferSize = TransferDone;
    if (!Download || WriteFailed) continue;
    const char* data = ReceiveBuffer.constData();
    qint64 length = received;
    if (OverlapMatched < ResumeOverlap.size()) {
      const qint64 compared = std::min<qint64>(length, ResumeOverlap.size() - OverlapMatched);
      if (std::memcmp(data, ResumeOverlap.constData() + OverlapMatched, static_cast<size_t>(compared)) != 0) {
        ResumeDiffers();
        return;
      }
      // The part holds these bytes already.
      OverlapMatched += compared;
      data += compared;
      length -= compared;
      if (length == 0) continue;
    }
    if (!Download->Write(data, length)) {
      // The rest is still taken from the connection, so the server finishes normally.
      WriteFailed = true;
      PendingFailure = {Download->WriteFailure()};
      DoFtpError(ftpFileWrite);
    }
  }
  if (!any) return;
  DoFtpInfo(ftpDataTrace, QString());
  Progress();
  if (Data == DataKind::Retr) DataSocket->SetTimeout(TimeOut);
}

void FtpClient::ResumeDiffers() {
  ResumeMismatched = true;
  CloseData();
  DataClosed = true;
  // Once the server has given its final reply to RETR, the download starts again; that reply
  // starts it when it is still to come.
  if (FinalReplySeen) RestartDownload();
}

void FtpClient::RestartDownload() {
  ResumeMismatched = false;
  ResumeOverlap.clear();
  OverlapMatched = 0;
  Data = DataKind::None;
  if (StopRequested()) return;
  if (!Download || !Download->Restart()) {
    PendingFailure = {FtpFailure::LocalWrite};
    DoFtpError(ftpFileWrite);
    EndDataOperation(false);
    return;
  }
  StartPoint = 0;
  TransferDone = 0;
  TransferSize = ExpectedSize;
  DataConnectionFailed_ = false;
  ResumeRestarted_ = true;
  DoFtpInfo(ftpNotSupportResume, QString::fromLatin1(msgResumeMismatch));
  Progress();
  PrepareData(Step(&FtpClient::fpDownload4));
}

void FtpClient::FinishDownload() {
  bool ok = !ItemFailed && !DataError && !WriteFailed && Download != nullptr;
  // More than SIZE named is the file grown since (a log being written); less is a broken
  // transfer.
  if (ok && TransferMode == BinaryTransfer && ExpectedSize >= 0 && Download->Size() < ExpectedSize) {
    DataConnectionFailed_ = true;
    PendingFailure = {.failure = FtpFailure::ShortData, .received = Download->Size(), .announced = ExpectedSize};
    DoFtpError(ftpDataError);
    ok = false;
  }
  if (ok && !Download->Commit()) {
    PendingFailure = {FtpFailure::LocalWrite};
    DoFtpError(ftpFileWrite);
    ok = false;
  }
  CloseLocalFiles();
  EndDataOperation(ok);
}

void FtpClient::PutFile(const QString& local, const QByteArray& remote) {
  if (!Admit(ftplaPUT)) return;
  StartPut(local, remote);
}

void FtpClient::PutFile(const QStringList& locals, const QList<QByteArray>& remotes) {
  if (remotes.size() != locals.size()) return;
  RunBatch(ftplaPUTS, remotes.size(), [this, remotes, locals](int i) { StartPut(locals[i], remotes[i]); });
}

void FtpClient::StartPut(const QString& local, const QByteArray& remote) {
  RemoteFile = remote;
  LocalFile = local;
  StartPoint = 0;
  TransferDone = 0;
  TransferSize = -1;
  UploadResume = false;
  UploadEnded = false;
  DataError = false;
  DataConnectionFailed_ = false;
  Data = DataKind::None;
  CloseLocalFiles();
  if (remote.isEmpty()) {
    DoFtpError(ftpFileNotFound);
    Ready();
    return;
  }
  if (!local.isEmpty()) UploadFd = ::open(QFile::encodeName(local).constData(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (UploadFd < 0 || ::fstat(UploadFd, &info) != 0 || !S_ISREG(info.st_mode)) {
    CloseLocalFiles();
    DoFtpError(ftpFileOpen);
    Ready();
    return;
  }
  TransferSize = static_cast<qint64>(info.st_size);
  SetTransferMode(TransferMode == BinaryTransfer ? "I" : "A", Step(&FtpClient::fpUpload));
}

void FtpClient::fpUpload(const QByteArray& reply) {
  if (StopRequested()) return;
  if (!reply.startsWith('2')) {
    // The type was not taken: the next transfer asks for it again.
    CurrentType.clear();
    DoFtpError(ftpProtocolError);
    CloseLocalFiles();
    Ready();
    return;
  }
  if (CanResume_ && SizeSupported) {
    Proceed("SIZE " + RemoteFile, Step(&FtpClient::fpUpload2));
  } else {
    PrepareData(Step(&FtpClient::fpUpload4));
  }
}

void FtpClient::fpUpload2(const QByteArray& reply) {
  if (StopRequested()) return;
  if (reply.startsWith('2')) {
    const qint64 remoteSize = ReplySize(reply);
    if (remoteSize > 0) {
      QString answer;
      AskFor(niOverwrite, answer);
      if (answer == QLatin1String(kAnswerResume)) {
        UploadResume = true;
        StartPoint = remoteSize;
        TransferDone = remoteSize;
        if (::lseek(UploadFd, static_cast<off_t>(remoteSize), SEEK_SET) < 0) {
          DoFtpError(ftpFileRead);
          CloseLocalFiles();
          Ready();
          return;
        }
      } else if (!answer.isEmpty() && answer != QLatin1String(kAnswerOverwrite)) {
        DoFtpInfo(ftpNothing, QString::fromLatin1(msgSkipped));
        EndSkipped(false);
        return;
      }
    }
  } else if (reply.startsWith("50")) {
    SizeSupported = false;
  }
  PrepareData(Step(&FtpClient::fpUpload4));
}

void FtpClient::fpUpload4(const QByteArray& reply) {
  if (StopRequested()) return;
  if (!reply.startsWith('2')) {
    FailTransferSetup();
    return;
  }
  WireData(DataKind::Stor);
  if (UploadResume) {
    Proceed("REST " + QByteArray::number(StartPoint), Step(&FtpClient::fpUpload5a));
  } else {
    SendDataCommand("STOR " + RemoteFile, Step(&FtpClient::fpUpload5b));
  }
}

void FtpClient::fpUpload5a(const QByteArray& reply) {
  if (StopRequested()) return;
  if (reply.startsWith('3')) {
    SendDataCommand("STOR " + RemoteFile, Step(&FtpClient::fpUpload5b));
    return;
  }
  FailTransferStep(FtpFailure::ResumeUploadFailed, ftpResumeFailed);
}

void FtpClient::fpUpload5b(const QByteArray& reply) {
  if (reply.startsWith('1')) {
    TransferBegun = true;
    // The server takes the data now; a connection opened before STOR starts sending here.
    if (DataSocket->IsConnected && Data == DataKind::Stor) DataStorFile(DataSocket);
    return;
  }
  if (reply.startsWith('2')) {
    FinalReplySeen = true;
    if (DataClosed) DataDone();
    return;
  }
  FailTransferStep(FtpFailure::Denied, ftpPermissionDenied);
}

void FtpClient::DataStorFile(FtpSocket*) {
  if (TransferStopping || !DataCommandSent || UploadEnded || Data != DataKind::Stor) return;
  for (;;) {
    if (SendOffset >= SendBuffer.size()) {
      if (SendBuffer.size() < kChunk) SendBuffer.resize(kChunk);
      ssize_t got;
      do {
        got = ::read(UploadFd, SendBuffer.data(), static_cast<size_t>(kChunk));
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        DoFtpError(ftpFileRead);
        DataFailed(FtpFailure::None);
        return;
      }
      if (got == 0) {
        // The whole file is on its way: closing our side tells the server it has ended.
        UploadEnded = true;
        DataSocket->OnDisconnected = nullptr;
        DataSocket->OnTimeOut = nullptr;
        DataSocket->OnWrite = nullptr;
        DataSocket->Disconnect();
        ListenSocket->Disconnect();
        if (ReplyTimeOutHeld) HoldReplyTimeOut(false);
        DataClosed = true;
        DoFtpInfo(ftpTransferDone, QString());
        if (FinalReplySeen) DataDone();
        return;
      }
      SendBuffer.resize(got);
      SendOffset = 0;
    }
    const qint64 sent = DataSocket->SendBuf(SendBuffer.constData() + SendOffset, SendBuffer.size() - SendOffset);
    if (DataSocket->LastError != 0) {
      DataFailed(FtpFailure::ConnectionReset);
      return;
    }
    if (sent == 0) break;  // the socket is full: its write event goes on
    SendOffset += sent;
    TransferDone += sent;
    Progress();
  }
  DoFtpInfo(ftpDataTrace, QString());
  DataSocket->SetTimeout(TimeOut);
}

void FtpClient::StopTransfer() {
  if (TransferStopping || !busy_) return;
  TransferStopping = true;
  // Before the data command the next reply step ends the operation (StopRequested).
  if (!DataCommandSent || Data == DataKind::None) return;
  // Nothing more is taken from or given to the data connection; the local file closes.
  CloseData();
  Data = DataKind::None;
  CloseLocalFiles();
  Write(QByteArrayView("\xff\xf4", 2));
  if (SendBufOOB("\xff\xf2", 2) != 2) Write(QByteArrayView("\xff\xf2", 2));
  Proceed("ABOR", Step(&FtpClient::fpAbortDrain));
  // The abort is answered by one or two replies, depending on the server and on how far
  // the transfer had come; the reply to this NOOP marks the end of them.
  Proceed("NOOP", Step(&FtpClient::fpAbortDrain));
}

void FtpClient::fpAbortDrain(const QByteArray& reply) {
  if (!reply.startsWith("200")) {
    if (IsConnected) {
      ReplyAwaited = true;
      WatchReply();
    }
    return;
  }
  OperationOk = false;
  AbortPending = true;
  EndDataOperation(false);
}

void FtpClient::Abort() {
  switch (LastAction_) {
    case ftplaNone:
    case ftplaLOGIN:
      if (LoggedIn_) return;
      if (!ControlConnected_ && !Connecting() && !LookupPending() && !Retrying_) return;
      RetriesLeft_ = -1;
      RetryStopped = true;
      RetryTimer.stop();
      Retrying_ = false;
      if (IsConnected) {
        Disconnect();
      } else {
        AbandonAttempt();
        FinalClose();
      }
      FireNotify(lkAborted);
      return;
    case ftplaMKDS:
    case ftplaRMDS:
    case ftplaRMS:
    case ftplaRENS:
      EndOnReady = true;
      AbortPending = true;
      OperationOk = false;
      return;
    case ftplaGETIndexFile:
    case ftplaGET:
    case ftplaPUT:
    case ftplaLIST:
      StopTransfer();
      return;
    case ftplaGETS:
    case ftplaPUTS:
      EndOnReady = true;
      AbortPending = true;
      OperationOk = false;
      StopTransfer();
      return;
    case ftplaSearch:
      SearchAborted = true;
      OperationOk = false;
      return;
    default:
      return;
  }
}

void FtpClient::FailTransferStep(FtpFailure failure, FtpError kind) {
  if (IsDataConnectionReply(LastReply_)) DataConnectionFailed_ = true;
  CloseData();
  Data = DataKind::None;
  // Once the transfer had begun, a refusal is the server breaking it off.
  PendingFailure = ReplyFailure(TransferBegun ? FtpFailure::ServerAborted : failure);
  DoFtpError(kind);
  CloseLocalFiles();
  Ready();
}

void FtpClient::FailTransferSetup() {
  DataConnectionFailed_ = true;
  DoFtpError(ftpProtocolError);
  CloseData();
  CloseLocalFiles();
  EndDataOperation(false);
}

}  // namespace kovra
