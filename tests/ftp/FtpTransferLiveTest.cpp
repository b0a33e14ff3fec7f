// Listings, transfers, folder commands and site-to-site copies against real servers
// (pyftpdlib on the loopback), in passive and in active mode.
#include "ftp/FtpClient.h"

#include "ftp/FtpLiveServer.h"
#include "ftp/FtpProbe.h"
#include "ftp/ScriptedFtpServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace kovra {
namespace {

using test::FtpEvent;
using test::FtpLiveServer;
using test::FtpProbe;
using test::WaitUntil;

QByteArray RandomBytes(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(static_cast<quint32>(size));
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(generator.generate() & 0xff);
  return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// This server refuses restart markers in ASCII mode, the mode of the login's probe, so the
// client is told that it can resume.
class ResumingFtp : public FtpClient {
 public:
  using FtpClient::CanResume_;
};

// One logged-in client of a live server, with its outcome recorded.
struct LiveClient {
  LiveClient(const FtpLiveServer& server, bool passive) {
    ftp.SetServer("127.0.0.1");
    ftp.Port = server.Port();
    ftp.Username = server.User;
    ftp.Password = server.Password;
    ftp.RetryInterval = 0;
    ftp.Retries = 0;
    ftp.Passive = passive;
    ftp.OnCompleted = [this](FtpClient*, FtpLastAction, bool success) {
      ++completions;
      lastSuccess = success;
    };
  }
  bool LogIn() {
    ftp.Login();
    return WaitUntil([&] { return ftp.LoggedIn() && !ftp.Busy(); });
  }
  // Runs one command to its completion; its success.
  bool Run(const std::function<void(FtpClient&)>& command, int milliseconds = 30000) {
    const int before = completions;
    command(ftp);
    return WaitUntil([&] { return completions > before; }, milliseconds) && lastSuccess;
  }

  ResumingFtp ftp;
  FtpProbe probe{ftp};
  int completions = 0;
  bool lastSuccess = false;
};

class FtpTransferLive : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<FtpLiveServer>();
    QString error;
    if (!server_->Start(&error)) startError_ = error;
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString();
    ASSERT_TRUE(local_.isValid());
    client_ = std::make_unique<LiveClient>(*server_, GetParam());
    ASSERT_TRUE(client_->LogIn());
  }

  // A folder of the server's own for this test.
  QString RemoteFolder(const QString& name) {
    const QString path = QDir(server_->Root()).filePath(name + (GetParam() ? "-passive" : "-active"));
    QDir().mkpath(path);
    return path;
  }

  static std::unique_ptr<FtpLiveServer> server_;
  static QString startError_;
  QTemporaryDir local_;
  std::unique_ptr<LiveClient> client_;
};

std::unique_ptr<FtpLiveServer> FtpTransferLive::server_;
QString FtpTransferLive::startError_;

TEST_P(FtpTransferLive, FolderOfFiveThousandFilesListsCompletely) {
  const QString folder = RemoteFolder("many");
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(WriteFile(folder + QStringLiteral("/ex%1.log").arg(i, 5, 10, QLatin1Char('0')), "x"));
  FtpClient& ftp = client_->ftp;
  ASSERT_TRUE(client_->Run([&](FtpClient& f) { f.ChangeDirectory(QDir(folder).dirName().toUtf8()); }));
  ASSERT_TRUE(client_->Run([](FtpClient& f) { f.Refresh(); }));
  EXPECT_EQ(ftp.Files.Count(), 5000);
  QSet<std::string> names;
  for (int i = 0; i < ftp.Files.Count(); ++i) names.insert(ftp.Files.gsFilename(i));
  EXPECT_EQ(names.size(), 5000);
  EXPECT_TRUE(names.contains("ex00000.log") && names.contains("ex04999.log"));
}

TEST_P(FtpTransferLive, DownloadsAreByteIdentical) {
  const QString folder = RemoteFolder("get");
  const QString remoteName = QDir(folder).dirName();
  for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(8 << 20)}) {
    SCOPED_TRACE(size);
    const QByteArray content = RandomBytes(size);
    const QString name = QStringLiteral("f%1.bin").arg(size);
    ASSERT_TRUE(WriteFile(folder + '/' + name, content));
    const QString target = local_.filePath(name);
    ASSERT_TRUE(client_->Run([&](FtpClient& f) { f.GetFile((remoteName + '/' + name).toUtf8(), target); })) << client_->probe.Lines(true).join("\n").toStdString();
    EXPECT_EQ(ReadFile(target), content);
    EXPECT_EQ(client_->ftp.BytesTransferred(), size);
  }
  EXPECT_TRUE(client_->probe.Errors().empty());
  EXPECT_EQ(QDir(local_.path()).entryList(QDir::Files).size(), 3);
}

// This server sends text with CR LF line ends in ASCII mode, the mode every session starts in:
// a download after a new login must ask for the binary type again.
TEST_P(FtpTransferLive, EachLoginDownloadsTheFileByteForByte) {
  const QString folder = RemoteFolder("relogin");
  const QByteArray log = "#Fields: date time\n2026-11-02\n";
  ASSERT_TRUE(WriteFile(folder + "/ex.log", log));
  const QByteArray remote = (QDir(folder).dirName() + "/ex.log").toUtf8();
  for (const char* name : {"first.log", "second.log"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(client_->LogIn());
    ASSERT_TRUE(client_->Run([&](FtpClient& f) { f.GetFile(remote, local_.filePath(name)); }));
    EXPECT_EQ(ReadFile(local_.filePath(name)), log);
  }
}

TEST_P(FtpTransferLive, ResumeAppendsTheRest) {
  const QString folder = RemoteFolder("resume");
  const QByteArray content = RandomBytes(300000);
  ASSERT_TRUE(WriteFile(folder + "/r.bin", content));
  const QString target = local_.filePath("r.bin");
  ASSERT_TRUE(WriteFile(target, content.left(123456)));
  client_->probe.Answers[niOverwrite] = QString::fromLatin1(kAnswerResume);
  client_->ftp.CanResume_ = true;
  ASSERT_TRUE(client_->Run([&](FtpClient& f) { f.GetFile((QDir(folder).dirName() + "/r.bin").toUtf8(), target); }));
  EXPECT_EQ(ReadFile(target), content);
  // The last bytes the local file holds are asked for again, and matched.
  EXPECT_TRUE(client_->probe.Sent().contains(QStringLiteral("REST %1").arg(123456 - FtpClient::kResumeOverlap)));
  EXPECT_FALSE(client_->probe.Infos(ftpNotSupportResume).contains(QString::fromLatin1(msgResumeMismatch)));
}

TEST_P(FtpTransferLive, PutDeleteMkdirRmdirRename) {
  const QString folder = RemoteFolder("commands");
  const QByteArray remote = QDir(folder).dirName().toUtf8();
  const QByteArray content = RandomBytes(200000);
  ASSERT_TRUE(WriteFile(local_.filePath("up.bin"), content));
  LiveClient& c = *client_;
  ASSERT_TRUE(c.Run([&](FtpClient& f) { f.PutFile(local_.filePath("up.bin"), remote + "/up.bin"); }));
  EXPECT_EQ(ReadFile(folder + "/up.bin"), content);
  ASSERT_TRUE(c.Run([&](FtpClient& f) { f.RenameFile(remote + "/up.bin", remote + "/moved.bin"); }));
  EXPECT_TRUE(QFile::exists(folder + "/moved.bin"));
  EXPECT_FALSE(QFile::exists(folder + "/up.bin"));
  ASSERT_TRUE(c.Run([&](FtpClient& f) { f.CreateDirectory(remote + "/sub"); }));
  EXPECT_TRUE(QDir(folder + "/sub").exists());
  ASSERT_TRUE(c.Run([&](FtpClient& f) { f.MoveFile(remote + "/moved.bin", remote + "/sub"); }));
  EXPECT_TRUE(QFile::exists(folder + "/sub/moved.bin"));
  ASSERT_TRUE(c.Run([&](FtpClient& f) { f.RemoveFile(remote + "/sub/moved.bin"); }));
  EXPECT_FALSE(QFile::exists(folder + "/sub/moved.bin"));
  ASSERT_TRUE(c.Run([&](FtpClient& f) { f.DeleteDirectory(remote + "/sub"); }));
  EXPECT_FALSE(QDir(folder + "/sub").exists());
  // Refusals are failures.
  EXPECT_FALSE(c.Run([&](FtpClient& f) { f.RemoveFile(remote + "/nothing.bin"); }));
  EXPECT_FALSE(c.Run([&](FtpClient& f) { f.DeleteDirectory(remote + "/nothing"); }));
}

TEST_P(FtpTransferLive, AbortDuringADownloadKeepsTheOldFileAndTheSessionWorks) {
  const QString folder = RemoteFolder("abort");
  {
    // Large enough that the abort comes long before the end.
    QFile big(folder + "/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(1) << 30));
  }
  const QString target = local_.filePath("big.bin");
  ASSERT_TRUE(WriteFile(target, "older copy"));
  LiveClient& c = *client_;
  c.probe.Answers[niOverwrite] = QString::fromLatin1(kAnswerOverwrite);
  c.ftp.OnTransferProgress = [](FtpClient* sender, qint64 done, qint64) {
    if (done > 0) sender->Abort();
  };
  EXPECT_FALSE(c.Run([&](FtpClient& f) { f.GetFile((QDir(folder).dirName() + "/big.bin").toUtf8(), target); }));
  c.ftp.OnTransferProgress = nullptr;
  EXPECT_EQ(c.probe.Count(FtpEvent::Notify, lkAborted), 1);
  EXPECT_FALSE(c.probe.Saw(FtpEvent::Notify, lkFileReceived));
  EXPECT_EQ(ReadFile(target), "older copy");
  EXPECT_EQ(QDir(local_.path()).entryList(QDir::Files), QStringList{"big.bin"});
  // The command after the abort gets its own reply.
  ASSERT_TRUE(c.Run([](FtpClient& f) { f.IssueCommand("NOOP"); }));
  EXPECT_TRUE(c.ftp.LastReply().startsWith("200"));
  ASSERT_TRUE(c.Run([](FtpClient& f) { f.IssueCommand("PWD"); }));
  EXPECT_TRUE(c.ftp.LastReply().startsWith("257"));
}

TEST_P(FtpTransferLive, FailedDownloadKeepsTheOldFile) {
  const QString target = local_.filePath("gone.bin");
  ASSERT_TRUE(WriteFile(target, "older copy"));
  client_->probe.Answers[niOverwrite] = QString::fromLatin1(kAnswerOverwrite);
  EXPECT_FALSE(client_->Run([&](FtpClient& f) { f.GetFile("no-such-file.bin", target); }));
  EXPECT_EQ(ReadFile(target), "older copy");
  EXPECT_EQ(QDir(local_.path()).entryList(QDir::Files), QStringList{"gone.bin"});
  EXPECT_EQ(client_->probe.Errors(), std::vector<FtpError>{ftpPermissionDenied});
}

TEST_P(FtpTransferLive, BatchDownloadGoesOnAfterAMissingFile) {
  const QString folder = RemoteFolder("batch");
  const QByteArray remote = QDir(folder).dirName().toUtf8();
  ASSERT_TRUE(WriteFile(folder + "/a.log", "aaa"));
  ASSERT_TRUE(WriteFile(folder + "/c.log", "ccc"));
  EXPECT_FALSE(client_->Run([&](FtpClient& f) {
    f.GetFile(QList<QByteArray>{remote + "/a.log", remote + "/b.log", remote + "/c.log"},
              QStringList{local_.filePath("a.log"), local_.filePath("b.log"), local_.filePath("c.log")});
  }));
  EXPECT_EQ(ReadFile(local_.filePath("a.log")), "aaa");
  EXPECT_EQ(ReadFile(local_.filePath("c.log")), "ccc");
  EXPECT_FALSE(QFile::exists(local_.filePath("b.log")));
  EXPECT_EQ(client_->probe.Count(FtpEvent::Notify, lkFileReceived), 1);
}

TEST_P(FtpTransferLive, FolderSearchReportsEveryEntryOnceAndReturnsHome) {
  const QString folder = RemoteFolder("tree");
  ASSERT_TRUE(QDir(folder).mkpath("a/b"));
  ASSERT_TRUE(QDir(folder).mkpath("c"));
  ASSERT_TRUE(WriteFile(folder + "/top.log", "1"));
  ASSERT_TRUE(WriteFile(folder + "/a/b/deep.log", "1"));
  ASSERT_TRUE(WriteFile(folder + "/c/side.log", "1"));
  QStringList found;
  client_->ftp.OnFileFound = [&](FtpClient*, const RemoteFileInfo& entry, const QString& location, bool folderEntry) {
    const QString where = location.mid(location.indexOf('/', 6));
    found << where + '/' + QString::fromStdString(entry.FileName) + (folderEntry ? "/" : "");
  };
  ASSERT_TRUE(client_->Run([&](FtpClient& f) { f.BuildFileList("/" + QDir(folder).dirName().toUtf8()); }));
  const QString base = '/' + QDir(folder).dirName();
  EXPECT_EQ(found, (QStringList{base + "/a/", base + "/c/", base + "/top.log", base + "/a/b/",
                                base + "/a/b/deep.log", base + "/c/side.log"}));
  EXPECT_EQ(client_->ftp.Directory(), "/");
  ASSERT_TRUE(client_->Run([](FtpClient& f) { f.IssueCommand("PWD"); }));
  EXPECT_TRUE(client_->ftp.LastReply().startsWith("257 \"/\""));

  // Within one level the deeper folder is left out, and the search says it was cut short.
  found.clear();
  client_->ftp.SearchMaxDepth = 1;
  EXPECT_FALSE(client_->Run([&](FtpClient& f) { f.BuildFileList("/" + QDir(folder).dirName().toUtf8()); }));
  EXPECT_EQ(found, (QStringList{base + "/a/", base + "/c/", base + "/top.log", base + "/a/b/", base + "/c/side.log"}));
  EXPECT_EQ(client_->probe.Count(FtpEvent::Info, ftpSearchStopped), 1);
  EXPECT_EQ(client_->ftp.Directory(), "/");
}

TEST_P(FtpTransferLive, IndexFileFillsTheDescriptionsOfTheListing) {
  const QString folder = RemoteFolder("index");
  ASSERT_TRUE(WriteFile(folder + "/ex070901.log", "log"));
  ASSERT_TRUE(WriteFile(folder + "/INDEX.txt", "ex070901.log The only line\n"));
  LiveClient& c = *client_;
  ASSERT_TRUE(c.Run([&](FtpClient& f) { f.ChangeDirectory(QDir(folder).dirName().toUtf8()); }));
  ASSERT_TRUE(c.Run([](FtpClient& f) { f.Refresh(); }));
  ASSERT_TRUE(c.Run([](FtpClient& f) { f.LoadIndexFile("INDEX.txt"); }));
  const int i = c.ftp.Files.IndexOf("ex070901.log");
  ASSERT_GE(i, 0);
  EXPECT_EQ(c.ftp.Files.gsDescription(i), "The only line");
  EXPECT_EQ(c.probe.Count(FtpEvent::Notify, lkIndexFileReceived), 1);
  // A missing index file is a failure without the event.
  EXPECT_FALSE(c.Run([](FtpClient& f) { f.LoadIndexFile("NO-INDEX.txt"); }));
  EXPECT_EQ(c.probe.Count(FtpEvent::Notify, lkIndexFileReceived), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpTransferLive, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Passive" : "Active"; });

// A log the server's site keeps writing: lines are appended to it after SIZE has been answered
// and before RETR sends it. What comes beyond the size SIZE named is the log's own.
TEST(FtpGrowingLogLive, ALogAppendedToAfterSizeArrivesWhole) {
  const QByteArray appended = "2026-11-02 10:00:01 GET /index.html 200\n";
  qputenv("KOVRA_FTP_APPEND_AFTER_SIZE", appended);
  FtpLiveServer server;
  QString error;
  const bool started = server.Start(&error);
  qunsetenv("KOVRA_FTP_APPEND_AFTER_SIZE");
  ASSERT_TRUE(started) << error.toStdString();
  QByteArray log;
  for (int i = 0; i < 5000; ++i) log += "2026-11-02 09:" + QByteArray::number(i).rightJustified(5, '0') + " GET /a.html 200\n";
  struct Case {
    const char* Name;
    bool Passive;
    qsizetype Part;  // bytes of the log the local file holds, resumed; 0: a fresh download
  };
  const Case cases[] = {
      {"passive, from the first byte", true, 0},
      {"active, from the first byte", false, 0},
      {"passive, resumed", true, 100000},
      {"active, resumed", false, 100000},
  };
  QTemporaryDir local;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString name = QStringLiteral("ex%1%2.log").arg(c.Passive).arg(c.Part);
    ASSERT_TRUE(WriteFile(server.Root() + '/' + name, log));
    const QString target = local.filePath(name);
    if (c.Part > 0) {
      ASSERT_TRUE(WriteFile(target, log.left(c.Part)));
    }
    LiveClient client(server, c.Passive);
    client.probe.Answers[niOverwrite] = QString::fromLatin1(kAnswerResume);
    ASSERT_TRUE(client.LogIn());
    client.ftp.CanResume_ = true;
    EXPECT_TRUE(client.Run([&](FtpClient& f) { f.GetFile(name.toUtf8(), target); })) << client.ftp.LastErrorText().toStdString();
    EXPECT_TRUE(ReadFile(target) == log + appended) << ReadFile(target).size() << " bytes";
    EXPECT_EQ(client.ftp.TransferTotal(), log.size() + appended.size());
    EXPECT_TRUE(client.probe.Errors().empty()) << client.probe.Lines(true).join('\n').toStdString();
  }
}

#ifdef KOVRA_FTP_GET
TEST(FtpGetLive, DownloadsListsAndFailsWithItsStatus) {
  FtpLiveServer server;
  QString error;
  ASSERT_TRUE(server.Start(&error)) << error.toStdString();
  const QByteArray content = RandomBytes(100000);
  ASSERT_TRUE(QDir(server.Root()).mkpath("logs"));
  ASSERT_TRUE(WriteFile(server.Root() + QString::fromUtf8("/logs/日志 1.log"), content));
  QTemporaryDir out;
  const QString base = QStringLiteral("ftp://%1:%2@127.0.0.1:%3/").arg(server.User, server.Password).arg(server.Port());
  struct Run {
    int Status;
    QByteArray Out, Err;
  };
  const auto run = [](const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(KOVRA_FTP_GET), args);
    process.waitForFinished(30000);
    return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
               process.readAllStandardError()};
  };
  // Escapes name the bytes sent: here the UTF-8 name and a blank.
  const QString file = base + "logs/%E6%97%A5%E5%BF%97%201.log";
  Run r = run({file, out.path()});
  EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_EQ(ReadFile(out.path() + QString::fromUtf8("/日志 1.log")), content);
  r = run({"--active", file, out.filePath("active.log")});
  EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_EQ(ReadFile(out.filePath("active.log")), content);
  // Several files, each after a login of its own.
  const QByteArray log = "#Fields: date time\n2026-11-02\n";
  ASSERT_TRUE(QDir(server.Root()).mkpath("text"));
  ASSERT_TRUE(WriteFile(server.Root() + "/text/a.log", log));
  r = run({base + "text/a.log", out.filePath("a1.log"), file, out.filePath("pair.log"), base + "text/a.log",
           out.filePath("a2.log")});
  EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_EQ(ReadFile(out.filePath("a1.log")), log);
  EXPECT_EQ(ReadFile(out.filePath("pair.log")), content);
  EXPECT_EQ(ReadFile(out.filePath("a2.log")), log);
  r = run({base + "logs/missing.log", out.filePath("m.log"), base + "text/a.log", out.filePath("never.log")});
  EXPECT_EQ(r.Status, 1);
  EXPECT_FALSE(QFile::exists(out.filePath("never.log")));
  r = run({base + "text/a.log"});
  EXPECT_EQ(r.Status, 2);
  r = run({"--list", base + "logs"});
  EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Out, QString::fromUtf8("日志 1.log\n").toUtf8());
  r = run({base + "logs/missing.log", out.path()});
  EXPECT_EQ(r.Status, 1);
  EXPECT_TRUE(r.Err.contains("Access denied or file not found: 550")) << r.Err.toStdString();
  r = run({QStringLiteral("ftp://%1:wrong@127.0.0.1:%2/x").arg(server.User).arg(server.Port()), out.path()});
  EXPECT_EQ(r.Status, 1);
  EXPECT_FALSE(r.Err.isEmpty());
}
#endif

#ifdef KOVRA_FTP_GET
// ftp_get runs beside the scripted server, whose event loop keeps turning meanwhile.
TEST(FtpGet, EndsWithAFailureStatusOnEveryFailure) {
  test::ScriptedFtpServer refusesPasv(test::LoginRows({test::On("TYPE I", "200 ok\r\n"),
                                                       test::On("SIZE x.log", "213 10\r\n"),
                                                       test::On("PASV", "502 No passive mode here\r\n")}));
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    closedPort = probe.serverPort();
  }
  struct Case {
    const char* Name;
    QString Url;
    QString Said;  // on stderr
  };
  const Case cases[] = {
      {"nothing listening", QStringLiteral("ftp://u:p@127.0.0.1:%1/x.log").arg(closedPort), "Connection Refused"},
      {"a host name that cannot be looked up", QStringLiteral("ftp://u:p@%1:21/x.log").arg(QString(254, 'a')),
       "Address resolution error"},
      {"PASV refused", QStringLiteral("ftp://tester:secret@127.0.0.1:%1/x.log").arg(refusesPasv.Port()),
       "ftpProtocolError The server refused PASV: 502 No passive mode here"},
  };
  QTemporaryDir out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QProcess process;
    process.start(QStringLiteral(KOVRA_FTP_GET), {c.Url, out.path()});
    const bool ended = WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    if (!ended) {
      process.kill();
      process.waitForFinished(1000);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(said.contains(c.Said)) << said.toStdString();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
  }
}
#endif

TEST(FtpSiteToSiteLive, CopyBetweenTwoServersIsByteIdentical) {
  FtpLiveServer source;
  FtpLiveServer target;
  QString error;
  ASSERT_TRUE(source.Start(&error)) << error.toStdString();
  ASSERT_TRUE(target.Start(&error)) << error.toStdString();
  const QByteArray content = RandomBytes(3 << 20);
  ASSERT_TRUE(WriteFile(source.Root() + "/ex.log", content));
  LiveClient s(source, true);
  LiveClient t(target, true);
  ASSERT_TRUE(s.LogIn());
  ASSERT_TRUE(t.LogIn());
  EXPECT_TRUE(s.Run([&](FtpClient& f) { f.TransferFile("ex.log", "copy.log", &t.ftp); }));
  EXPECT_EQ(ReadFile(target.Root() + "/copy.log"), content);
  EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkFileTransferred), 1);
  EXPECT_FALSE(t.ftp.Busy());
  // A source file that is not there fails the copy, and both sessions go on.
  EXPECT_FALSE(s.Run([&](FtpClient& f) { f.TransferFile("missing.log", "copy2.log", &t.ftp); }));
  EXPECT_FALSE(t.ftp.Busy());
  ASSERT_TRUE(t.Run([](FtpClient& f) { f.IssueCommand("NOOP"); }));
  EXPECT_TRUE(t.ftp.LastReply().startsWith("200"));
  ASSERT_TRUE(s.Run([](FtpClient& f) { f.IssueCommand("NOOP"); }));
  EXPECT_TRUE(s.ftp.LastReply().startsWith("200"));
}

}  // namespace
}  // namespace kovra
