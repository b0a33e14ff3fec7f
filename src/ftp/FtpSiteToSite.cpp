// Copies between two servers: this client (S) makes its server and the server of a target
// client (T) exchange a file directly, one passive and one told its address with PORT. All
// steps are S's, also those that take T's replies; no file data pass through either client.
#include "ftp/FtpClient.h"

#include "ftp/DownloadFile.h"

namespace kovra {

void FtpClient::KeepGoingAfter(FtpClient* client, FtpError kind) {
  // Reported, but the copy goes on and may still succeed.
  const bool ok = client->OperationOk;
  client->DoFtpError(kind);
  client->OperationOk = ok;
}

void FtpClient::TransferFile(const QByteArray& source, const QByteArray& targetName, FtpClient* target) {
  if (!target || target == this) return;
  if (!Admit(ftplaTransfer)) {
    // Refused while another operation runs: its outcome must not change.
    const bool ok = OperationOk;
    DoFtpError(ftpTransferFatalError);
    OperationOk = ok;
    return;
  }
  if (!target->CheckStatus()) {
    DoFtpError(ftpTransferFatalError);
    Ready();
    return;
  }
  StartTransfer(source, targetName, target, false);
}

void FtpClient::TransferFile(const QList<QByteArray>& sources, const QList<QByteArray>& targetNames, FtpClient* target) {
  if (!target || target == this || sources.size() != targetNames.size()) return;
  RunBatch(ftplaTransfers, sources.size(), [this, sources, targetNames, target](int i) {
    // Each copy admits the target afresh; a target busy with something else fails the item.
    if (!target->CheckStatus()) {
      DoFtpError(ftpTransferFatalError);
      Ready();
      return;
    }
    StartTransfer(sources[i], targetNames[i], target, true);
  });
}

void FtpClient::StartTransfer(const QByteArray& source, const QByteArray& targetName, FtpClient* target, bool) {
  TransferSource = this;
  TransferTarget = target;
  TransferSourceFile = source;
  TransferTargetFile = targetName;
  TransferSidesDone = 0;
  TransferFailed = false;
  TransferAborting = false;
  TransferRunning = true;
  TransferTypeLetter = "I";
  SetTransferMode(TransferTypeLetter, Step(&FtpClient::fpTransfer));
}

void FtpClient::fpTransfer(const QByteArray& reply) {
  if (!reply.startsWith('2')) KeepGoingAfter(this, ftpTransferType);
  TransferTarget->SetTransferMode(TransferTypeLetter, Step(&FtpClient::fpTransfer2));
}

void FtpClient::fpTransfer2(const QByteArray& reply) {
  if (!reply.startsWith('2')) KeepGoingAfter(TransferTarget, ftpTransferType);
  Proceed("PASV", Step(&FtpClient::fpTransfer3));
}

void FtpClient::fpTransfer3(const QByteArray& reply) {
  const QByteArray numbers = reply.startsWith('2') ? PassiveNumbers(reply) : QByteArray();
  if (!numbers.isEmpty()) {
    TransferTarget->Proceed("PORT " + numbers, Step(&FtpClient::fpTransfer5));
    return;
  }
  // This server will not listen (or T will not connect to it): the other way round.
  KeepGoingAfter(this, ftpTransferPort);
  TransferTarget->Proceed("PASV", Step(&FtpClient::fpTransfer3b));
}

void FtpClient::fpTransfer3b(const QByteArray& reply) {
  const QByteArray numbers = reply.startsWith('2') ? PassiveNumbers(reply) : QByteArray();
  if (numbers.isEmpty()) {
    TransferTarget->DoFtpError(ftpTransferFatalPort);
    fpTransferFinished(true);
    return;
  }
  Proceed("PORT " + numbers, Step(&FtpClient::fpTransfer4b));
}

void FtpClient::fpTransfer4b(const QByteArray& reply) {
  if (!reply.startsWith('2')) {
    TransferTarget->DoFtpError(ftpTransferFatalPort);
    fpTransferFinished(true);
    return;
  }
  fpTransfer5(reply);
}

void FtpClient::fpTransfer5(const QByteArray& reply) {
  if (!reply.startsWith('2')) {
    fpTransfer3(reply);
    return;
  }
  if (TransferTarget->FileExists(TransferTargetFile) && !FileExists(TransferSourceFile)) {
    DoFtpError(ftpTransferGet);
    fpTransferFinished(true);
    return;
  }
  TransferTarget->Proceed("STOR " + TransferTargetFile, Step(&FtpClient::fpTransfer6));
}

void FtpClient::fpTransfer6(const QByteArray& reply) {
  if (!TransferRunning) return;
  if (TransferAborting) {
    fpTransferAbortWait(reply);
    return;
  }
  if (reply.startsWith('1')) {
    DoFtpInfo(ftpTransferPutStart, DisplayText(TransferTargetFile));
    // The copy may take long: the servers' silence on the control connections is no fault.
    TransferTarget->HoldReplyTimeOut(true);
    Proceed("RETR " + TransferSourceFile, Step(&FtpClient::fpTransfer8));
    return;
  }
  if (reply.startsWith('2')) {
    DoFtpInfo(ftpTransferPutFinish, DisplayText(TransferTargetFile));
    TransferTarget->HoldReplyTimeOut(false);
    fpTransferFinished(false);
    return;
  }
  TransferTarget->DoFtpError(ftpTransferPut);
  fpTransferFinished(true);
}

void FtpClient::fpTransfer8(const QByteArray& reply) {
  if (!TransferRunning || TransferAborting) return;
  if (reply.startsWith('1')) {
    DoFtpInfo(ftpTransferGetStart, DisplayText(TransferSourceFile));
    HoldReplyTimeOut(true);
    return;
  }
  if (reply.startsWith('2')) {
    DoFtpInfo(ftpTransferGetFinish, DisplayText(TransferSourceFile));
    HoldReplyTimeOut(false);
    fpTransferFinished(false);
    return;
  }
  // The source will not send: the target's STOR is stopped, and the copy ends once the
  // target has answered the abort (or is gone).
  TransferAborting = true;
  FtpClient* target = TransferTarget;
  target->HoldReplyTimeOut(false);
  target->Write(QByteArrayView("\xff\xf4", 2));
  if (target->SendBufOOB("\xff\xf2", 2) != 2) target->Write(QByteArrayView("\xff\xf2", 2));
  target->Proceed("ABOR", Step(&FtpClient::fpTransfer6));
  target->Proceed("NOOP", Step(&FtpClient::fpTransfer6));
}

void FtpClient::fpTransferAbortWait(const QByteArray& reply) {
  if (!reply.startsWith("200")) {
    FtpClient* target = TransferTarget;
    if (target->IsConnected) {
      target->ReplyAwaited = true;
      target->WatchReply();
    }
    return;
  }
  DoFtpError(ftpTransferGet);
  fpTransferFinished(true);
}

void FtpClient::PeerLost(FtpClient* peer) {
  if (!TransferRunning || peer != TransferTarget) return;
  if (TransferAborting) DoFtpError(ftpTransferGet);
  fpTransferFinished(true);
}

void FtpClient::fpTransferFinished(bool failed) {
  if (!TransferRunning) return;
  if (failed) {
    TransferFailed = true;
    ++TransferSidesDone;
  }
  if (++TransferSidesDone < 2) return;
  TransferRunning = false;
  TransferAborting = false;
  FtpClient* target = TransferTarget;
  if (target->NextStep.Obj == this) {
    target->NextStep = {};
    target->ReplyAwaited = false;
  }
  target->HoldReplyTimeOut(false);
  HoldReplyTimeOut(false);
  if (TransferFailed) OperationOk = false;
  target->busy_ = false;
  if (target->ControlConnected_ && target->NoopTimer.interval() > 0) target->NoopTimer.start();
  if (target->OnFtpReady) {
    const FtpNotifyEvent handler = target->OnFtpReady;
    handler(this);
  }
  target->CallNEvents(lkFtpReady);
  Ready();
}

}  // namespace kovra
