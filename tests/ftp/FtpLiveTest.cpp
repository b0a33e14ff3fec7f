// The client against a real FTP server (pyftpdlib), started by the tests on the loopback.
#include "ftp/FtpClient.h"

#include "ftp/FtpLiveServer.h"
#include "ftp/FtpProbe.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

namespace kovra {
namespace {

using test::FtpEvent;
using test::FtpLiveServer;
using test::FtpProbe;
using test::WaitUntil;

// One server process serves the whole suite, while each test gets a fresh client and probe.
// Whatever a test creates under the server's root stays there for the tests that run after it.
class FtpLiveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<FtpLiveServer>();
    QString error;
    // The reason is kept rather than reported here, so that SetUp can fail each test with it
    // before a client is aimed at a server that has no port.
    if (!server_->Start(&error)) startError_ = error;
  }
  // Destroying the object stops the process, so the server ends with the suite and not at program
  // exit.
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString();
    ftp_.SetServer("127.0.0.1");
    ftp_.Port = server_->Port();
    ftp_.Username = server_->User;
    ftp_.Password = server_->Password;
    ftp_.RetryInterval = 0;
  }

  // Logs in and waits for the end of the login, successful or not: its OnFtpReady.
  bool RunLogin() {
    // The wait looks at everything recorded so far, so an FtpReady left from an earlier operation
    // would end it at once.
    ftp_.Login();
    return WaitUntil([&] { return probe_.Saw(FtpEvent::Notify, lkFtpReady); });
  }

  static std::unique_ptr<FtpLiveServer> server_;
  static QString startError_;
  FtpClient ftp_;
  // Declared after ftp_ because it is built on it; members are destroyed in reverse, so the probe
  // goes while its client still exists.
  FtpProbe probe_{ftp_};
};

std::unique_ptr<FtpLiveServer> FtpLiveTest::server_;
QString FtpLiveTest::startError_;

TEST_F(FtpLiveTest, LogsInAndLearnsTheServer) {
  ASSERT_TRUE(RunLogin());
  EXPECT_TRUE(ftp_.LoggedIn());
  EXPECT_EQ(probe_.Count(FtpEvent::Notify, lkLoggedIn), 1);
  EXPECT_TRUE(probe_.Errors().empty());
  EXPECT_EQ(ftp_.ServerType, ftpstUNIX);
  // This server refuses restart markers while the type is ASCII, as it is at login: its
  // "501" to "REST 100" reads as no resume.
  EXPECT_FALSE(ftp_.CanResume());
  EXPECT_TRUE(probe_.Infos(ftpTraceIn).join(QString()).contains("501 "));
  EXPECT_EQ(probe_.Infos(ftpNotSupportResume), QStringList{"This site cannot resume broken downloads/uploads"});
  // REST 0 puts the marker back after an accepted REST 100; after a refusal there is nothing to
  // put back.
  EXPECT_FALSE(probe_.Sent().contains("REST 0"));
  EXPECT_EQ(ftp_.Directory(), "/");
  EXPECT_EQ(probe_.Infos(ftpLoggedIn), QStringList{"Logged in"});
}

TEST_F(FtpLiveTest, PasswordNeverReachesATrace) {
  ASSERT_TRUE(RunLogin());
  const QStringList sent = probe_.Sent();
  // The trace shows a fixed text in place of the argument of PASS, while the user's name stays
  // readable.
  EXPECT_EQ(sent.mid(0, 2), (QStringList{"USER " + server_->User, "PASS (want to know) :-P"}));
  for (const QString& line : probe_.Lines(true)) {
    EXPECT_FALSE(line.contains(server_->Password)) << line.toStdString();
  }
}

TEST_F(FtpLiveTest, WrongPasswordIsAccessDeniedAfterEveryAttempt) {
  ftp_.Password = "wrong";
  // Retries counts the attempts after the first, so 1 gives two logins: two ftpAccessDenied errors
  // with one "Retrying..." between them.
  ftp_.Retries = 1;
  ASSERT_TRUE(RunLogin());
  ASSERT_TRUE(WaitUntil([&] { return probe_.Saw(FtpEvent::Notify, lkFtpQuit); }));
  EXPECT_EQ(probe_.Errors(), (std::vector<FtpError>{ftpAccessDenied, ftpAccessDenied}));
  EXPECT_EQ(probe_.Infos(ftpRetrying), QStringList{"Retrying..."});
  const QStringList lines = probe_.Lines();
  EXPECT_EQ(lines.mid(lines.size() - 4), (QStringList{
                                               "info ftpRetryFinished Retry Finished",
                                               "info ftpServerDisconnected Disconnected",
                                               "event FtpQuit",
                                               "event FtpReady",
                                           }));
  EXPECT_FALSE(ftp_.LoggedIn());
  EXPECT_FALSE(probe_.Saw(FtpEvent::Notify, lkLoggedIn));
}

TEST_F(FtpLiveTest, InitialFolderIsEnteredWhenItExists) {
  // The folder must exist before the login, because entering it is part of the login.
  ASSERT_TRUE(QDir(server_->Root()).mkpath("logs"));
  ftp_.InitialDirectory = "logs";
  ASSERT_TRUE(RunLogin());
  EXPECT_EQ(ftp_.Directory(), "/logs");

  FtpClient other;
  FtpProbe probe(other);
  other.SetServer("127.0.0.1");
  other.Port = server_->Port();
  other.Username = server_->User;
  other.Password = server_->Password;
  other.InitialDirectory = "missing";
  other.Login();
  // An error ends the wait too, so an unexpected refusal shows up in the next check and not as a
  // timeout.
  ASSERT_TRUE(WaitUntil([&] { return other.LoggedIn() || !probe.Errors().empty(); }));
  EXPECT_TRUE(probe.Errors().empty());
  EXPECT_EQ(other.Directory(), "/");
}

TEST_F(FtpLiveTest, MultiLineReplyAndKeepAliveOnARealSession) {
  ASSERT_TRUE(RunLogin());
  // Without this the FtpReady of the login would satisfy the wait below before STAT is answered.
  probe_.Clear();
  ftp_.IssueCommand("STAT");
  ASSERT_TRUE(WaitUntil([&] { return probe_.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_TRUE(probe_.Errors().empty());
  // In a multi-line reply the code is followed by "-" on the first line and by a space on the
  // last, so "211 " means the client read through to the end.
  EXPECT_TRUE(ftp_.LastReply().startsWith("211 "));
  // Calling the timer's handler directly saves waiting for the interval. The wait is on Busy
  // because the FtpReady of STAT is still in the probe.
  ftp_.NTimerTimer();
  ASSERT_TRUE(WaitUntil([&] { return !ftp_.Busy(); }));
  EXPECT_TRUE(ftp_.NoopSupported());
  EXPECT_TRUE(ftp_.LastReply().startsWith("200"));
}

TEST_F(FtpLiveTest, QuitEndsTheSession) {
  ASSERT_TRUE(RunLogin());
  probe_.Clear();
  ftp_.Quit();
  ASSERT_TRUE(WaitUntil([&] { return probe_.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(probe_.Lines(), (QStringList{
                                "event FtpBusy",
                                "info ftpServerDisconnected Disconnected",
                                "event FtpQuit",
                                "event FtpReady",
                            }));
  EXPECT_FALSE(ftp_.ControlConnected());
}

}  // namespace
}  // namespace kovra
