/*
 * Turns the callbacks of an FtpClient into one ordered list that a test queries afterwards. The
 * constructor installs handlers that append to Events or Asked, and the query methods are passes
 * over Events that change nothing, so they agree on the order. The handlers capture this, so a
 * probe must stay at its address while the client can still call it, and it has to be built before
 * the client is driven.
 */
#include "ftp/FtpProbe.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace kovra::test {

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  // A condition that already holds returns here without running any events.
  if (done()) return true;
  QDeadlineTimer deadline(milliseconds);
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || deadline.hasExpired()) loop.quit();
  });
  poll.start();
  loop.exec();
  // Asks again instead of remembering why the loop ended, so a condition met right at the deadline
  // still counts as success. It is called many times and should have no side effects.
  return done();
}

// The kind is the index, so the names must stand in the order of the lk constants. Too many names
// fail to compile, but too few leave null pointers at the end.
const char* NotifyName(int kind) {
  static constexpr const char* kNames[kListenerKinds] = {
      "FtpInfo",     "DirectoryChanged", "DirectoryCreated",  "DirectoryDeleted", "FileDeleted",
      "FileReceived", "FileRenamed",     "FileStored",        "FtpQuit",          "FtpReady",
      "ListingDone", "LoggedIn",         "FtpBusy",           "Aborted",          "IndexFileReceived",
      "ResolvedLinks", "FileTransferred",
  };
  return kind >= 0 && kind < kListenerKinds ? kNames[kind] : "?";
}

void AimAt(FtpClient& ftp, quint16 port) {
  ftp.SetServer(QStringLiteral("127.0.0.1"));
  ftp.Port = port;
  ftp.Username = QStringLiteral("tester");
  ftp.Password = QStringLiteral("secret");
  ftp.RetryInterval = 0;
}

FtpProbe::FtpProbe(FtpClient& ftp) {
  ftp.OnFtpInfo = [this](FtpClient*, FtpInfo info, const QString& text) {
    Events.push_back({FtpEvent::Info, info, text});
  };
  ftp.OnFtpError = [this](FtpClient*, FtpError error, const FtpFailureReport& failure) {
    Events.push_back({FtpEvent::Error, error, failure.Text()});
  };
  ftp.OnFtpNeedInfo = [this](FtpClient*, FtpInfoNeeded need, QString& value) {
    // The need is noted even when no answer is prepared.
    Asked.push_back(need);
    const auto answer = Answers.find(need);
    if (answer != Answers.end()) value = answer->second;
  };
  // Pairs each handler member with the code recorded for it. A further notify event needs a row
  // here and a name in NotifyName.
  const std::pair<FtpNotifyEvent FtpClient::*, int> published[] = {
      {&FtpClient::OnDirectoryChanged, lkDirectoryChanged},
      {&FtpClient::OnDirectoryCreated, lkDirectoryCreated},
      {&FtpClient::OnDirectoryDeleted, lkDirectoryDeleted},
      {&FtpClient::OnFileDeleted, lkFileDeleted},
      {&FtpClient::OnFileReceived, lkFileReceived},
      {&FtpClient::OnFileRenamed, lkFileRenamed},
      {&FtpClient::OnFileStored, lkFileStored},
      {&FtpClient::OnFtpQuit, lkFtpQuit},
      {&FtpClient::OnFtpReady, lkFtpReady},
      {&FtpClient::OnListingDone, lkListingDone},
      {&FtpClient::OnLoggedIn, lkLoggedIn},
      {&FtpClient::OnFtpBusy, lkFtpBusy},
      {&FtpClient::OnAborted, lkAborted},
      {&FtpClient::OnIndexFileReceived, lkIndexFileReceived},
      {&FtpClient::OnResolvedLinks, lkResolvedLinks},
      {&FtpClient::OnFileTransferred, lkFileTransferred},
  };
  for (const auto& [member, kind] : published) {
    // The init-capture copies kind into the handler, which outlives the local table.
    ftp.*member = [this, kind = kind](FtpClient*) { Events.push_back({FtpEvent::Notify, kind, QString()}); };
  }
}

QStringList FtpProbe::Lines(bool withTraces) const {
  QStringList lines;
  for (const FtpEvent& e : Events) {
    switch (e.What) {
      case FtpEvent::Info:
        if (!withTraces && (e.Code == ftpTraceIn || e.Code == ftpTraceOut)) break;
        // Both texts go into one arg call, so a %1 inside the reply text is not substituted again.
        lines << QStringLiteral("info %1 %2").arg(FtpInfoName(FtpInfo(e.Code)), e.Text);
        break;
      case FtpEvent::Error:
        lines << QStringLiteral("error %1 %2").arg(FtpErrorName(FtpError(e.Code)), e.Text);
        break;
      case FtpEvent::Notify:
        lines << QStringLiteral("event %1").arg(NotifyName(e.Code));
        break;
    }
  }
  return lines;
}

QStringList FtpProbe::Infos(FtpInfo info) const {
  QStringList texts;
  for (const FtpEvent& e : Events) {
    if (e.What == FtpEvent::Info && e.Code == info) texts << e.Text;
  }
  return texts;
}

std::vector<FtpError> FtpProbe::Errors() const {
  std::vector<FtpError> errors;
  for (const FtpEvent& e : Events) {
    if (e.What == FtpEvent::Error) errors.push_back(FtpError(e.Code));
  }
  return errors;
}

int FtpProbe::Count(FtpEvent::Kind what, int code) const {
  int n = 0;
  // Both fields are compared because information, errors and notify events keep separate code sets
  // in the same int.
  for (const FtpEvent& e : Events) n += e.What == what && e.Code == code;
  return n;
}

QStringList FtpProbe::Sent() const {
  QStringList sent;
  // Cuts two characters unseen, so "QUIT" CR LF becomes "QUIT"; every traced command must be at
  // least that long.
  for (const QString& line : Infos(ftpTraceOut)) sent << line.chopped(2);
  return sent;
}

}  // namespace kovra::test
