// ftp_get: the FTP client from the command line, for benchmarks and checks by hand.
//   ftp_get [--active] URL DEST [URL DEST ...]  downloads each file (DEST a file, or a folder
//                                               to put it in), in order, on one client that
//                                               logs in afresh for each, as the download
//                                               window does
//   ftp_get [--active] --list URL               prints the names in a folder, one a line
//   --stretch (with either)                     also tells on stderr the longest time the
//                                               client's thread spent away from its event
//                                               loop, as a window on that thread would feel it
// URL is ftp://user:password@host:port/path; %-escapes are decoded to the bytes sent, so
// %C8%D5%D6%BE.log names a GBK file. Exit status 0 only on success; errors go to stderr.
#include "ftp/FtpAddress.h"
#include "ftp/FtpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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
  std::fputs("usage: ftp_get [--active] [--stretch] URL DEST [URL DEST ...] | ftp_get [--active] [--stretch] --list URL\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QList<QByteArray> args;
  for (int i = 1; i < argc; ++i) args << QByteArray(argv[i]);
  bool passive = true;
  bool list = false;
  bool stretch = false;
  while (!args.isEmpty() && args.first().startsWith("--")) {
    const QByteArray option = args.takeFirst();
    if (option == "--active") {
      passive = false;
    } else if (option == "--list") {
      list = true;
    } else if (option == "--stretch") {
      stretch = true;
    } else {
      return Usage();
    }
  }
  if (list ? args.size() != 1 : args.isEmpty() || args.size() % 2 != 0) return Usage();

  // What to fetch: one URL and its destination a pair (the destination empty for --list).
  struct Order {
    FtpUrl Url;
    QString Dest;
  };
  std::vector<Order> orders;
  for (qsizetype i = 0; i < args.size(); i += list ? 1 : 2) {
    Order order;
    if (!ParseUrl(args[i], order.Url)) {
      std::fprintf(stderr, "ftp_get: not an ftp:// address: %s\n", args[i].constData());
      return 2;
    }
    if (!list) {
      order.Dest = QFile::decodeName(args[i + 1]);
      if (QFileInfo(order.Dest).isDir()) {
        const QString name = FtpClient::LocalNameOf(order.Url.Path);
        if (name.isEmpty()) {
          std::fprintf(stderr, "ftp_get: %s\n", msgBadLocalName);
          return 1;
        }
        order.Dest = QDir(order.Dest).filePath(name);
      }
    }
    orders.push_back(order);
  }

  FtpClient ftp;
  ftp.Passive = passive;
  ftp.Retries = 0;
  ftp.RetryInterval = 0;
  std::size_t current = 0;
  const auto logIn = [&] {
    const FtpUrl& url = orders[current].Url;
    ftp.SetServer(url.Host);
    ftp.Port = url.Port;
    ftp.Username = url.User;
    ftp.Password = url.Password;
    ftp.Login();
  };
  // The harness replaces what is there, as curl -o does.
  ftp.OnFtpNeedInfo = [](FtpClient*, FtpInfoNeeded need, QString& value) {
    if (need == niOverwrite) value = QString::fromLatin1(kAnswerOverwrite);
  };
  bool failed = false;
  ftp.OnFtpError = [&](FtpClient*, FtpError error, const FtpFailureReport& failure) {
    failed = true;
    std::fprintf(stderr, "ftp_get: %s %s\n", FtpErrorName(error), failure.Text().toLocal8Bit().constData());
  };
  int status = 1;
  auto finish = [&](int code) {
    status = code;
    app.exit(code);
  };
  // A timer due every millisecond is served only when the loop is back: the longest gap
  // between its ticks is the longest the thread kept the loop away.
  QTimer tick;
  QElapsedTimer sinceTick;
  qint64 longestNs = 0;
  if (stretch) {
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
      sinceTick.restart();
    });
  }
  // The listing's end: what follows, printing its names, is the harness's own work.
  const auto stopMeasure = [&] {
    if (!tick.isActive()) return;
    longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
    tick.stop();
  };
  // The session of a fetched file is being closed, for the next file's login.
  bool between = false;
  ftp.OnCompleted = [&](FtpClient* sender, FtpLastAction action, bool success) {
    if (!success || failed) {
      finish(1);
      return;
    }
    if (action == ftplaCWD) {
      sender->Refresh();
    } else if (action == ftplaLIST) {
      stopMeasure();
      for (const RemoteFileList* entries : {&sender->Folders, &sender->Files}) {
        for (int i = 0; i < entries->Count(); ++i) {
          const std::string& name = entries->gsFilename(i);
          std::fwrite(name.data(), 1, name.size(), stdout);
          std::fputc('\n', stdout);
        }
      }
      finish(0);
    } else if (action == ftplaGET && ++current < orders.size()) {
      between = true;
      // Not from inside the client's own handler.
      QMetaObject::invokeMethod(&app, [&] { ftp.Disconnect(); }, Qt::QueuedConnection);
    } else {
      finish(0);
    }
  };
  ftp.OnLoggedIn = [&](FtpClient* sender) {
    const Order& order = orders[current];
    if (!list) {
      sender->GetFile(order.Url.Path, order.Dest);
    } else if (order.Url.Path.isEmpty()) {
      sender->Refresh();
    } else {
      sender->ChangeDirectory(order.Url.Path);
    }
  };
  ftp.OnFtpQuit = [&](FtpClient*) {
    if (!between) {
      finish(1);
      return;
    }
    between = false;
    logIn();
  };
  // Every failure ends an operation or an attempt; a failed lookup or connect has no other end.
  ftp.OnFtpReady = [&](FtpClient*) {
    if (failed) finish(1);
  };
  if (stretch) {
    sinceTick.start();
    tick.start();
  }
  logIn();
  app.exec();
  if (stretch) std::fprintf(stderr, "ftp_get: longest stretch away from the event loop %.3f s\n", double(longestNs) / 1e9);
  return status;
}
