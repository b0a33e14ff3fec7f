// ftp_get: the FTP client from the command line, for benchmarks and checks by hand.
//   ftp_get [--active] URL DEST    downloads one file (DEST a file, or a folder to put it in)
//   ftp_get [--active] --list URL  prints the names in a folder, one a line
// URL is ftp://user:password@host:port/path; %-escapes are decoded to the bytes sent, so
// %C8%D5%D6%BE.log names a GBK file. Exit status 0 only on success; errors go to stderr.
#include "ftp/FtpAddress.h"
#include "ftp/FtpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <string>

using namespace kovra;

namespace {

struct FtpUrl {
  QString Host;
  quint16 Port = 21;
  QString User = QStringLiteral("anonymous");
  QString Password = QString::fromLatin1(FtpClient::kDefaultPassword);
  QByteArray Path;  // relative to the login folder unless it starts with an escaped "/"
};

QString Decoded(const QByteArray& text) { return QString::fromStdString(PrepareURL(text.toStdString())); }

bool ParseUrl(const QByteArray& url, FtpUrl& out) {
  if (!url.startsWith("ftp://")) return false;
  QByteArray rest = url.mid(6);
  const qsizetype slash = rest.indexOf('/');
  const QByteArray authority = slash < 0 ? rest : rest.left(slash);
  const QByteArray path = slash < 0 ? QByteArray() : rest.mid(slash + 1);
  const qsizetype at = authority.lastIndexOf('@');
  const QByteArray hostPort = at < 0 ? authority : authority.mid(at + 1);
  if (at >= 0) {
    const QByteArray login = authority.left(at);
    const qsizetype colon = login.indexOf(':');
    out.User = Decoded(colon < 0 ? login : login.left(colon));
    if (colon >= 0) out.Password = Decoded(login.mid(colon + 1));
  }
  const qsizetype colon = hostPort.lastIndexOf(':');
  out.Host = QString::fromLatin1(colon < 0 ? hostPort : hostPort.left(colon));
  if (colon >= 0) {
    bool ok = false;
    const uint port = hostPort.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) return false;
    out.Port = static_cast<quint16>(port);
  }
  out.Path = QByteArray::fromStdString(PrepareURL(path.toStdString()));
  return !out.Host.isEmpty();
}

int Usage() {
  std::fputs("usage: ftp_get [--active] URL DEST | ftp_get [--active] --list URL\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QList<QByteArray> args;
  for (int i = 1; i < argc; ++i) args << QByteArray(argv[i]);
  bool passive = true;
  bool list = false;
  while (!args.isEmpty() && args.first().startsWith("--")) {
    const QByteArray option = args.takeFirst();
    if (option == "--active") {
      passive = false;
    } else if (option == "--list") {
      list = true;
    } else {
      return Usage();
    }
  }
  if (args.size() != (list ? 1 : 2)) return Usage();
  FtpUrl url;
  if (!ParseUrl(args[0], url)) {
    std::fprintf(stderr, "ftp_get: not an ftp:// address: %s\n", args[0].constData());
    return 2;
  }

  QString dest;
  if (!list) {
    dest = QFile::decodeName(args[1]);
    if (QFileInfo(dest).isDir()) {
      const QString name = FtpClient::LocalNameOf(url.Path);
      if (name.isEmpty()) {
        std::fprintf(stderr, "ftp_get: %s\n", msgBadLocalName);
        return 1;
      }
      dest = QDir(dest).filePath(name);
    }
  }

  FtpClient ftp;
  ftp.SetServer(url.Host);
  ftp.Port = url.Port;
  ftp.Username = url.User;
  ftp.Password = url.Password;
  ftp.Passive = passive;
  ftp.Retries = 0;
  ftp.RetryInterval = 0;
  // The harness replaces what is there, as curl -o does.
  ftp.OnFtpNeedInfo = [](FtpClient*, FtpInfoNeeded need, QString& value) {
    if (need == niOverwrite) value = QString::fromLatin1(kAnswerOverwrite);
  };
  bool failed = false;
  ftp.OnFtpError = [&](FtpClient*, FtpError error, const QString& text) {
    failed = true;
    std::fprintf(stderr, "ftp_get: %s %s\n", FtpErrorName(error), text.toLocal8Bit().constData());
  };
  int status = 1;
  auto finish = [&](int code) {
    status = code;
    app.exit(code);
  };
  ftp.OnCompleted = [&](FtpClient* sender, FtpLastAction action, bool success) {
    if (!success || failed) {
      finish(1);
      return;
    }
    if (action == ftplaCWD) {
      sender->Refresh();
    } else if (action == ftplaLIST) {
      for (const RemoteFileList* entries : {&sender->Folders, &sender->Files}) {
        for (int i = 0; i < entries->Count(); ++i) {
          const std::string& name = entries->gsFilename(i);
          std::fwrite(name.data(), 1, name.size(), stdout);
          std::fputc('\n', stdout);
        }
      }
      finish(0);
    } else {
      finish(0);
    }
  };
  ftp.OnLoggedIn = [&](FtpClient* sender) {
    if (!list) {
      sender->GetFile(url.Path, dest);
    } else if (url.Path.isEmpty()) {
      sender->Refresh();
    } else {
      sender->ChangeDirectory(url.Path);
    }
  };
  ftp.OnFtpQuit = [&](FtpClient*) { finish(1); };
  // Every failure ends an operation or an attempt; a failed lookup or connect has no other end.
  ftp.OnFtpReady = [&](FtpClient*) {
    if (failed) finish(1);
  };
  ftp.Login();
  app.exec();
  return status;
}
