#include "ftp/FtpLiveServer.h"

#include <QDeadlineTimer>
#include <csignal>

namespace kovra::test {

bool FtpLiveServer::Start(QString* error) {
  if (!root_.isValid()) {
    *error = QStringLiteral("no temporary folder");
    return false;
  }
  process_.setProgram(QStringLiteral("/usr/bin/python3"));
  process_.setArguments({QStringLiteral(KOVRA_FTP_SERVER_SCRIPT), root_.path(), User, Password});
  // The server reads its working folder at each CWD; the test's own may be gone by then.
  process_.setWorkingDirectory(root_.path());
  process_.start();
  if (!process_.waitForStarted(10000)) {
    *error = QStringLiteral("python3 did not start: ") + process_.errorString();
    return false;
  }
  // The first line is the port; a server that fails says why on its error output.
  QDeadlineTimer deadline(20000);
  while (!process_.canReadLine()) {
    if (deadline.hasExpired() || process_.state() != QProcess::Running ||
        !process_.waitForReadyRead(int(deadline.remainingTime()))) {
      if (process_.canReadLine()) break;
      *error = QStringLiteral("the FTP server did not start: ") +
               QString::fromLocal8Bit(process_.readAllStandardError());
      Stop();
      return false;
    }
  }
  bool ok = false;
  port_ = QString::fromLatin1(process_.readLine()).trimmed().toUShort(&ok);
  if (!ok || port_ == 0) {
    *error = QStringLiteral("the FTP server gave no port");
    Stop();
    return false;
  }
  return true;
}

void FtpLiveServer::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  const qint64 pid = process_.processId();
  if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
  if (!process_.waitForFinished(5000)) {
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    process_.waitForFinished(5000);
  }
}

}  // namespace kovra::test
