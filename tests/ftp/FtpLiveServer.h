#pragma once
// A real FTP server for the tests: pyftpdlib on 127.0.0.1, on a port the system picks, with
// a fresh temporary root and one user. Started by the test, stopped by its process id.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kovra::test {

class FtpLiveServer {
 public:
  FtpLiveServer() = default;
  ~FtpLiveServer() { Stop(); }
  FtpLiveServer(const FtpLiveServer&) = delete;
  FtpLiveServer& operator=(const FtpLiveServer&) = delete;

  // False with the reason when the server did not come up.
  bool Start(QString* error);
  void Stop();

  quint16 Port() const { return port_; }
  // The server's root folder: files put here are what the user sees at "/".
  QString Root() const { return root_.path(); }

  const QString User = QStringLiteral("kovra");
  const QString Password = QStringLiteral("s3cret-pw");

 private:
  QTemporaryDir root_;
  QProcess process_;
  quint16 port_ = 0;
};

}  // namespace kovra::test
