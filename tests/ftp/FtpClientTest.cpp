// The client's core against a scripted server: reply assembly, completion, admission,
// errors, time-outs, retries, keep-alive and the listener registry.
#include "ftp/FtpClient.h"

#include "CaseName.h"
#include "ftp/FtpProbe.h"
#include "ftp/ScriptedFtpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace kovra {
namespace {

using test::AimAt;
using test::FtpEvent;
using test::FtpProbe;
using test::LoginRows;
using test::On;
using test::OnChunks;
using test::OnClose;
using test::OnSilence;
using test::ScriptedFtpServer;
using test::ScriptRow;
using test::Send;
using test::SendAndClose;
using test::WaitUntil;

// The client with the parts the commands of later issues use, opened for the tests.
class OpenFtp : public FtpClient {
 public:
  using FtpClient::CheckError;
  using FtpClient::SetTransferMode;

  // FtpStep holds a pointer to a member of FtpClient, so the pointer to OpenFtp's own method has
  // to be cast to that type. The cast is sound only because the object passed beside it is this
  // same OpenFtp.
  void SetTransferModeRecorded(const QByteArray& letter) {
    SetTransferMode(letter, FtpStep{this, static_cast<void (FtpClient::*)(const QByteArray&)>(&OpenFtp::Record)});
  }
  // Stores the reply before calling Ready(), so a test that wakes on the ready event already finds
  // the reply in StepReplies.
  void Record(const QByteArray& reply) {
    StepReplies.push_back(reply);
    Ready();
  }
  // A step that waits past preliminary (1xx) replies for the final one.
  FtpStep FinalReplyStep() {
    // Needs the same cast to a base member pointer as SetTransferModeRecorded. Callers pass the
    // result to IssueCommand, which hands each complete reply to RecordFinal.
    return FtpStep{this, static_cast<void (FtpClient::*)(const QByteArray&)>(&OpenFtp::RecordFinal)};
  }
  // A 1xx reply is dropped without calling Ready(), so the command stays open: after "150 Here it
  // comes" the step goes on waiting, and only a reply with another first digit is recorded and
  // ends it.
  void RecordFinal(const QByteArray& reply) {
    if (!reply.startsWith('1')) Record(reply);
  }
  // Replies that reached Record, in order of arrival. Tests wait on its size and then compare the
  // whole list.
  std::vector<QByteArray> StepReplies;
};

// Logs the client in to the server; false when the login did not complete. A login ends
// with OnFtpReady whether it succeeds or fails for good; retries come before it.
bool LogIn(FtpClient& ftp, FtpProbe& probe, const ScriptedFtpServer& server) {
  // The address has to be set before Login(), which starts connecting with whatever the client
  // holds at that moment.
  AimAt(ftp, server.Port());
  ftp.Login();
  // The ready event alone does not tell success from failure, so LoggedIn() is asked as well. The
  // probe keeps what it has seen until it is cleared: with a used probe the wait would end at once
  // on an old event.
  return WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }) && ftp.LoggedIn();
}

// Latin-1 turns each byte into exactly one character, so a command with unexpected bytes still
// shows up in the comparison instead of being altered by decoding.
QStringList Commands(const ScriptedFtpServer& server) {
  QStringList commands;
  for (const QByteArray& c : server.Commands()) commands << QString::fromLatin1(c);
  return commands;
}

// Pins the full order of a login that meets no trouble. REST 100 asks whether the server can
// resume, and REST 0 follows to put the offset back; the test with a 502 reply shows that REST 0
// is left out when the first is refused.
TEST(FtpClientTest, PlainLoginRunsTheWholeSequenceAndCompletesOnce) {
  ScriptedFtpServer server(LoginRows());
  FtpClient ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  // LogIn returns on the FtpReady event, and LoggedIn is raised after it. Without this wait the
  // list of lines below could be read one event short.
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkLoggedIn); }));
  EXPECT_EQ(Commands(server), (QStringList{"USER tester", "PASS secret", "SYST", "REST 100", "REST 0", "PWD"}));
  EXPECT_TRUE(server.Mismatches().isEmpty()) << server.Mismatches().join('\n').toStdString();
  // The order is part of the contract: the "Logged in" info comes first, then FtpReady, then
  // LoggedIn. The exact list also proves that each of them was raised only once.
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "info ftpServerConnected 127.0.0.1",
                               "info ftpSupportResume This site can resume broken downloads/uploads",
                               "info ftpLoggedIn Logged in",
                               "event FtpReady",
                               "event LoggedIn",
                           }));
  EXPECT_EQ(ftp.ServerType, ftpstUNIX);
  EXPECT_TRUE(ftp.CanResume());
  EXPECT_EQ(ftp.Directory(), "/");
  EXPECT_FALSE(ftp.Busy());
  EXPECT_TRUE(ftp.ControlConnected());
}

// A reply is complete only at a line with its code followed by a blank, however the bytes were cut
// up on the way. The script splits both inside a line and inside the code itself.
TEST(FtpClientTest, MultiLineAndSplitRepliesReachTheStepsWhole) {
  // The welcome's last code arrives as "22" and then "0 Ready", so the client must join the pieces
  // before judging the line. In the PASS reply, neither "230-  230-looking line" nor " more text"
  // may end it, since the first has a dash after its code and the second starts with a blank.
  ScriptedFtpServer server({
      Send("220-Welcome to the scripted server\r\n220-"),
      Send("Second line of the welcome\r\n22"),
      Send("0 Ready\r\n"),
      OnChunks("USER tester", {"331 Pass", "word required\r\n"}),
      OnChunks("PASS secret", {"230-Messages:\r\n230-  230-looking line\r\n", " more text\r\n230 Logged in\r\n"}),
      On("SYST", "215 UNIX Type: L8\r\n"),
      On("REST 100", "502 REST not implemented\r\n"),
      On("PWD", "257 \"/home/tester\" is the current directory\r\n"),
  });
  FtpClient ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  // Each command went out once: the first lines of the replies reached no step.
  EXPECT_EQ(Commands(server), (QStringList{"USER tester", "PASS secret", "SYST", "REST 100", "PWD"}));
  EXPECT_TRUE(server.Mismatches().isEmpty()) << server.Mismatches().join('\n').toStdString();
  EXPECT_EQ(ftp.Directory(), "/home/tester");
  // The 502 to REST 100 only switches resuming off. The login still goes on to PWD and succeeds.
  EXPECT_FALSE(ftp.CanResume());
  EXPECT_EQ(probe.Infos(ftpNotSupportResume), QStringList{"This site cannot resume broken downloads/uploads"});
  // Every burst of reading ends with an empty trace of the read that found nothing more.
  const QStringList traces = probe.Infos(ftpTraceIn);
  ASSERT_FALSE(traces.isEmpty());
  EXPECT_EQ(traces.last(), "");
  // The traces are joined before searching because one read may end in the middle of the sentence.
  EXPECT_TRUE(traces.join(QString()).contains("Second line of the welcome"));
}

TEST(FtpClientTest, ReplyLineOver4KiBIsAProtocolErrorAndEndsTheConnection) {
  // "220 " and 5000 letters make 5004 bytes with no line end. The limit of 4096 therefore has to
  // be applied to a line still being collected; a check made only on finished lines would never
  // fire here.
  ScriptedFtpServer server({Send("220 " + QByteArray(5000, 'x'))});
  FtpClient ftp;
  FtpProbe probe(ftp);
  // With no retries the first failure is also the last, so the whole ending appears once and the
  // list below stays short.
  ftp.Retries = 0;
  AimAt(ftp, server.Port());
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "info ftpServerConnected 127.0.0.1",
                               "error ftpProtocolError The server sent a reply line longer than 4096 bytes",
                               "info ftpRetryFinished Retry Finished",
                               "info ftpServerDisconnected Disconnected",
                               "event FtpQuit",
                               "event FtpReady",
                           }));
  // The welcome never became complete, so not even USER may have gone out.
  EXPECT_TRUE(server.Commands().isEmpty());
  EXPECT_FALSE(ftp.ControlConnected());
}

// Retries counts the repeats after the first attempt, so 3 gives 1 + 3 = 4 connections. Each one
// plays the same script from its start.
TEST(FtpClientTest, RetriesThreeMeansFourAttemptsWithTheirTextsAndEvents) {
  ScriptedFtpServer server({
      Send("220 Ready\r\n"),
      On("USER tester", "331 Password required\r\n"),
      On("PASS secret", "530 Login incorrect\r\n"),
  });
  FtpClient ftp;
  FtpProbe probe(ftp);
  ftp.Retries = 3;
  AimAt(ftp, server.Port());
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(server.Connections(), 4);
  const QStringList attempt = {
      "info ftpServerConnected 127.0.0.1",
      "error ftpAccessDenied The server refused PASS: 530 Login incorrect",
  };
  QStringList expected;
  // The first three failures are each followed by "Retrying...", the fourth by "Retry Finished".
  // The disconnect, FtpQuit and FtpReady come once at the very end, so a listener never takes a
  // failed attempt in between for the end of the login.
  for (int i = 0; i < 3; ++i) expected << attempt << "info ftpRetrying Retrying...";
  expected << attempt << "info ftpRetryFinished Retry Finished" << "info ftpServerDisconnected Disconnected"
           << "event FtpQuit" << "event FtpReady";
  EXPECT_EQ(probe.Lines(), expected);
  EXPECT_FALSE(ftp.LoggedIn());
  EXPECT_FALSE(ftp.ControlConnected());
}

TEST(FtpClientTest, LoginThatSucceedsAtTheLastAllowedAttemptCompletes) {
  const std::vector<ScriptRow> refuse = {
      Send("220 Ready\r\n"),
      On("USER tester", "331 Password required\r\n"),
      On("PASS secret", "530 Login incorrect\r\n"),
  };
  // The outer list holds one script for each connection in turn: two refusals, then a good login.
  // With Retries at 2 the third connection is the last one allowed.
  ScriptedFtpServer server(std::vector<std::vector<ScriptRow>>{refuse, refuse, LoginRows()});
  FtpClient ftp;
  FtpProbe probe(ftp);
  ftp.Retries = 2;
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkLoggedIn); }));
  EXPECT_EQ(server.Connections(), 3);
  EXPECT_EQ(probe.Infos(ftpRetrying).size(), 2);
  // The count reads -1 here, not 0, although both retries were used. Code that reads it has to
  // expect the negative value.
  EXPECT_EQ(ftp.RetriesLeft(), -1);
  EXPECT_FALSE(probe.Saw(FtpEvent::Notify, lkFtpQuit));
}

// The error handler runs while the failed attempt is still being wound up. A login begun there
// must survive: if the old attempt carried on with its own ending, it would close the new
// connection and raise FtpQuit.
TEST(FtpClientTest, LoginStartedFromAnErrorHandlerIsNotUndoneByTheFailedAttempt) {
  const std::vector<ScriptRow> busy = {Send("421 Too many users\r\n")};
  ScriptedFtpServer server(std::vector<std::vector<ScriptRow>>{busy, LoginRows()});
  FtpClient ftp;
  FtpProbe probe(ftp);
  // Without retries the second connection can come only from the handler's own Login().
  ftp.Retries = 0;
  bool again = true;
  ftp.RegisterErrorEvent([&](FtpClient* sender, FtpError, const FtpFailureReport&) {
    if (!again) return;
    // The flag is cleared before Login() is called, so an error raised inside that call or later
    // cannot start yet another login.
    again = false;
    sender->Login();
  });
  AimAt(ftp, server.Port());
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return ftp.LoggedIn(); }));
  EXPECT_EQ(server.Connections(), 2);
  // Exactly one error is expected, the 421 of the first connection. The absent FtpQuit shows that
  // the first attempt never reached its final ending.
  EXPECT_EQ(probe.Errors(), std::vector<FtpError>{ftpServerDown});
  EXPECT_FALSE(probe.Saw(FtpEvent::Notify, lkFtpQuit));
}

TEST(FtpClientTest, RetryPausesBeforeTheNextAttempt) {
  ScriptedFtpServer server({Send("421 Too many users\r\n")});
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, server.Port());
  // The pause has to be still running when Retrying() and the connection count are read. With a
  // very short one the second attempt could start by itself. Retries keeps its default, which must
  // allow at least one retry for this test to pass.
  ftp.RetryInterval = 15;
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Info, ftpRetrying); }));
  EXPECT_TRUE(ftp.Retrying());
  EXPECT_EQ(probe.Errors(), std::vector<FtpError>{ftpServerDown});
  EXPECT_EQ(server.Connections(), 1);
  // A new login replaces the pause at once.
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return server.Connections() == 2; }, 5000));
}

TEST(FtpClientTest, RefusedConnectionRaisesItsErrorAndEndsTheAttempt) {
  quint16 closedPort = 0;
  {
    // Port 0 lets the system choose a free port. The server is destroyed at the end of this block,
    // so the number is known but nobody listens there when the client connects.
    QTcpServer probeServer;
    probeServer.listen(QHostAddress::LocalHost, 0);
    closedPort = probeServer.serverPort();
  }
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, closedPort);
  ftp.Login();
  // Waiting for the error alone is not enough: the lines after it matter too, and so does the
  // absence of others. The fixed pause that follows lets the event loop deliver them.
  ASSERT_TRUE(WaitUntil([&] { return !probe.Errors().empty(); }));
  // Whatever was still to come has had its turn.
  WaitUntil([] { return false; }, 200);
  // No connection was up, so nothing closes; the attempt still has its end.
  EXPECT_EQ(probe.Lines(), (QStringList{"error ftpConnectionRefused Connection Refused", "event FtpReady"}));
  // Retries was left at its default, so this shows that a refused connection is not tried again,
  // unlike a refused login.
  EXPECT_FALSE(ftp.Retrying());
  EXPECT_FALSE(ftp.ControlConnected());
}

// A listening socket whose queue is full: further connects get no answer at all.
class DeafListener {
 public:
  // Builds the listener from plain socket calls so that nothing ever accepts from its queue. On
  // Linux a backlog of 0 still lets one connection complete, which is why the queue has to be
  // filled by hand before the client tries.
  DeafListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port stays 0 from the value-initialised struct, so bind picks a free one and getsockname
    // has to read it back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 0);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is stored in network byte order and must be converted before it is given to Qt,
    // which expects host order.
    port_ = ntohs(address.sin_port);
    // The first connection fills the queue; the second makes sure of it.
    fillers_[0].connectToHost(QHostAddress::LocalHost, port_);
    // The first filler has to be in the queue before the second starts. The second is not waited
    // for, as it may never be answered.
    fillers_[0].waitForConnected(1000);
    fillers_[1].connectToHost(QHostAddress::LocalHost, port_);
  }
  // The object owns the descriptor. The body closes it first, and the filler sockets are destroyed
  // afterwards as members.
  ~DeafListener() { ::close(fd_); }
  quint16 Port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
  // Members rather than locals of the constructor, so the filling connections stay open for as
  // long as the listener is in use.
  QTcpSocket fillers_[2];
};

TEST(FtpClientTest, ConnectThatGetsNoAnswerTimesOutAndIsGivenUp) {
  DeafListener deaf;
  FtpClient ftp;
  FtpProbe probe(ftp);
  // One second keeps the test short. Retries is not set, yet no "Retrying..." line is expected: a
  // connect that times out is given up like a refused one.
  ftp.TimeOut = 1;
  AimAt(ftp, deaf.Port());
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return !probe.Errors().empty(); }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }, 2000));
  EXPECT_EQ(probe.Lines(), (QStringList{"error ftpConnectTimeOut Connection timed out", "event FtpReady"}));
  EXPECT_FALSE(ftp.Connecting());
  EXPECT_FALSE(ftp.ControlConnected());
}

// One way for a server to leave a reply unfinished. Sent lists the commands that must have gone
// out by then, which shows at which step the login stopped.
struct SilenceCase {
  const char* Name;
  std::vector<ScriptRow> Rows;
  QStringList Sent;
};

// GoogleTest finds this by its name and argument types, and failure messages then show the case's
// name instead of raw bytes.
void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.Name; }

// A reply that keeps coming, a byte or a line at a time, without ever being complete.
std::vector<QByteArray> Trickle(const QByteArray& text, int pieceSize) {
  std::vector<QByteArray> pieces;
  // mid() cuts at the end of the text, so the last piece may be shorter: 206 bytes in pieces of 1
  // give 206 pieces, 2000 bytes in pieces of 10 give 200. pieceSize must be above zero or the loop
  // would not advance.
  for (qsizetype i = 0; i < text.size(); i += pieceSize) pieces.push_back(text.mid(i, pieceSize));
  return pieces;
}

class ReplyTimeOutTest : public ::testing::TestWithParam<SilenceCase> {};

// The time-out runs for the whole reply and is not restarted by arriving data. If each byte or
// line started it again, the trickling servers would hold the login for as long as they went on
// sending.
TEST_P(ReplyTimeOutTest, AReplyNotCompleteInTimeIsGivenUpWhateverArrivesMeanwhile) {
  ScriptedFtpServer server(GetParam().Rows);
  FtpClient ftp;
  FtpProbe probe(ftp);
  ftp.Retries = 0;
  // The unit is seconds, as the expected error text confirms. The wait below ends well before a
  // trickling server does, so passing means the client gave up by itself.
  ftp.TimeOut = 1;
  AimAt(ftp, server.Port());
  ftp.Login();
  // A trickling server goes on for about six seconds; the reply was due after one.
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }, 3000));
  EXPECT_EQ(Commands(server), GetParam().Sent);
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "info ftpServerConnected 127.0.0.1",
                               "error ftpConnectTimeOut The server did not complete its reply within 1 seconds",
                               "info ftpRetryFinished Retry Finished",
                               "info ftpServerDisconnected Disconnected",
                               "event FtpQuit",
                               "event FtpReady",
                           }));
}

// The cases cover both waits of a login, for the welcome and for a command's reply, each with
// total silence and with a trickle. "331-more" and its line end make 10 bytes, so pieces of 10
// deliver whole lines, each of which only continues the reply.
INSTANTIATE_TEST_SUITE_P(
    Silences, ReplyTimeOutTest,
    ::testing::Values(
        SilenceCase{"NoWelcome", {}, {}},
        SilenceCase{"NoReplyToUser", {Send("220 Ready\r\n"), OnSilence("USER tester")}, {"USER tester"}},
        SilenceCase{"WelcomeOneByteAtATime",
                    {ScriptRow{{}, Trickle("220 " + QByteArray(200, 'w') + "\r\n", 1), false, {}}},
                    {}},
        SilenceCase{"ReplyToUserInEndlessShortLines",
                    {Send("220 Ready\r\n"), OnChunks("USER tester", Trickle(QByteArray("331-more\r\n").repeated(200), 10))},
                    {"USER tester"}}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return test::CaseName(info.param.Name); });

// After the 150 the server says nothing more. The command must still time out, so a preliminary
// reply may neither stop the clock nor count as the answer.
TEST(FtpClientTest, PreliminaryReplyKeepsTheReplyTimeOutRunning) {
  ScriptedFtpServer server(LoginRows({On("LIST", "150 Here it comes\r\n")}));
  OpenFtp ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkLoggedIn); }));
  // Removes the FtpReady left by the login. Otherwise the wait after the command would be
  // satisfied at once, before anything had happened.
  probe.Clear();
  // Set only after the login, so the short limit applies to the LIST command alone.
  ftp.TimeOut = 1;
  ftp.IssueCommand("LIST", ftp.FinalReplyStep());
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  // No retry lines appear although Retries was not changed: once the login is complete, a failure
  // ends the session instead of starting a new attempt.
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "event FtpBusy",
                               "error ftpConnectTimeOut The server did not complete its reply within 1 seconds",
                               "info ftpServerDisconnected Disconnected",
                               "event FtpQuit",
                               "event FtpReady",
                           }));
  EXPECT_TRUE(ftp.StepReplies.empty());
}

TEST(FtpClientTest, ServerClosingAfterLoginIsFinalWithoutRetry) {
  ScriptedFtpServer server(LoginRows({OnClose("NOOP", "200 ok, and goodbye\r\n")}));
  FtpClient ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkLoggedIn); }));
  probe.Clear();
  // Calls the keep-alive timer's handler directly, so the NOOP goes out now and the test does not
  // depend on the interval.
  ftp.NTimerTimer();
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "info ftpServerDisconnected Disconnected",
                               "event FtpQuit",
                               "event FtpReady",
                           }));
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_FALSE(ftp.LoggedIn());
  // The NOOP had its full reply before the connection closed, so no command was left waiting and
  // the close is reported only as a disconnect. ConnectionLossTest covers a close with a command
  // still open.
  EXPECT_TRUE(probe.Errors().empty());
}

// Row is what the server does on receiving STAT, the command the test sends after the login.
struct LossCase {
  const char* Name;
  ScriptRow Row;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.Name; }

// Starts from a row that sends no reply and adds a handler that aborts the server's side of the
// connection, which drops it at once instead of closing it in order.
ScriptRow ResetOn(QByteArray command) {
  ScriptRow row = OnSilence(std::move(command));
  row.Then = [](QTcpSocket& control, const QByteArray&) { control.abort(); };
  return row;
}

class ConnectionLossTest : public ::testing::TestWithParam<LossCase> {};

// A close in order and a reset look different to the socket, but the user must get the same
// report: one ftpPrematureDisconnect for the waiting command, then the usual ending with FtpQuit
// and FtpReady.
TEST_P(ConnectionLossTest, ConnectionLostWhileACommandWaitsFailsIt) {
  ScriptedFtpServer server(LoginRows({GetParam().Row}));
  FtpClient ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  probe.Clear();
  ftp.IssueCommand("STAT");
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "event FtpBusy",
                               "error ftpPrematureDisconnect The server closed the connection",
                               "info ftpServerDisconnected Disconnected",
                               "event FtpQuit",
                               "event FtpReady",
                           }));
  EXPECT_FALSE(ftp.Busy());
  EXPECT_FALSE(ftp.ControlConnected());
}

INSTANTIATE_TEST_SUITE_P(Losses, ConnectionLossTest,
                         ::testing::Values(LossCase{"ClosedByTheServer", OnClose("STAT")},
                                           LossCase{"ResetByTheServer", ResetOn("STAT")}),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return test::CaseName(info.param.Name); });

// Both commands are issued without returning to the event loop, so STAT cannot have been answered
// when HELP arrives. The refusal must leave the running command alone: STAT completes, and there
// is one FtpBusy and one FtpReady.
TEST(FtpClientTest, SecondCommandWhileBusyIsRefusedWithNothingSent) {
  ScriptedFtpServer server(LoginRows({On("STAT", "211-Status\r\n211 End\r\n")}));
  FtpClient ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkLoggedIn); }));
  probe.Clear();
  ftp.IssueCommand("STAT");
  ftp.IssueCommand("HELP");
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "event FtpBusy",
                               "info ftpAlreadyBusy The component is busy doing something",
                               "event FtpReady",
                           }));
  EXPECT_EQ(probe.Sent(), QStringList{"STAT"});
  EXPECT_EQ(Commands(server).last(), "STAT");
  // LastReply keeps the closing line of a reply with several lines, not its first line and not the
  // whole text.
  EXPECT_EQ(ftp.LastReply(), "211 End");
}

// There are two separate reasons for refusal, with different infos: no connection, and a login in
// progress. The first is reported during the call itself, so it is checked without waiting.
TEST(FtpClientTest, CommandsAreRefusedBeforeAnyConnectionAndWhileTheLoginRuns) {
  ScriptedFtpServer server({Send("220 Ready\r\n"), OnSilence("USER tester")});
  FtpClient ftp;
  FtpProbe probe(ftp);
  ftp.IssueCommand("STAT");
  EXPECT_EQ(probe.Lines(), QStringList{"info ftpServerDisconnected Not connected to the server"});
  probe.Clear();
  AimAt(ftp, server.Port());
  ftp.Login();
  // Once the server has received USER, the login is surely in the middle of its work, and the
  // script's silence keeps it there while STAT is tried.
  ASSERT_TRUE(WaitUntil([&] { return server.Commands().size() == 1; }));
  ftp.IssueCommand("STAT");
  EXPECT_EQ(probe.Infos(ftpAlreadyBusy), QStringList{"The component is busy doing something"});
  EXPECT_EQ(probe.Sent(), QStringList{"USER tester"});
}

struct BadCommandCase {
  const char* Name;
  QByteArray Command;
};

// Goes through Visible because these commands contain line breaks and NUL, which would garble the
// output if printed as they are.
void PrintTo(const BadCommandCase& c, std::ostream* os) { *os << c.Name << ": " << test::Visible(c.Command); }

class BadCommandTest : public ::testing::TestWithParam<BadCommandCase> {};

// A line end finishes an FTP command, so a break inside the text would make the server see two
// commands. The refusal runs as a complete operation, with busy, error and ready, and the session
// stays usable.
TEST_P(BadCommandTest, CommandWithALineBreakOrNulIsRefusedWithNothingSent) {
  ScriptedFtpServer server(LoginRows());
  FtpClient ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkLoggedIn); }));
  probe.Clear();
  // The login has already sent its own commands, so the test compares the count with this starting
  // value instead of zero.
  const qsizetype before = server.Commands().size();
  ftp.IssueCommand(GetParam().Command);
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "event FtpBusy",
                               "error ftpProtocolError A command may not contain CR, LF or NUL",
                               "event FtpReady",
                           }));
  EXPECT_TRUE(probe.Sent().isEmpty());
  // The condition is never true, so this is a plain pause with the event loop running. A command
  // sent by mistake gets the time to reach the server and be counted.
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(server.Commands().size(), before);
  EXPECT_TRUE(ftp.ControlConnected());
  EXPECT_TRUE(ftp.LoggedIn());
}

// The NUL case has to give its length, since a byte array made from the literal alone would end at
// the NUL. "CWD a", the NUL and "b" make 7 bytes.
INSTANTIATE_TEST_SUITE_P(
    Commands, BadCommandTest,
    ::testing::Values(BadCommandCase{"CrLfSmugglingASecondCommand", "CWD logs\r\nDELE access.log"},
                      BadCommandCase{"LoneLf", "CWD a\nb"},
                      BadCommandCase{"LoneCr", "CWD a\rb"},
                      BadCommandCase{"Nul", QByteArray("CWD a\0b", 7)}),
    [](const ::testing::TestParamInfo<BadCommandCase>& info) { return test::CaseName(info.param.Name); });

// The check also covers commands the client builds itself during a login. Trying again would send
// the same bad value, so one connection is expected even with Retries at its default.
TEST(FtpClientTest, LineBreakInALoginValueEndsTheLoginWithoutRetry) {
  ScriptedFtpServer server(LoginRows());
  FtpClient ftp;
  FtpProbe probe(ftp);
  ftp.InitialDirectory = "logs\r\nDELE access.log";
  AimAt(ftp, server.Port());
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(probe.Errors(), std::vector<FtpError>{ftpProtocolError});
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_FALSE(Commands(server).join('|').contains("DELE"));
  EXPECT_FALSE(ftp.LoggedIn());
}

// After the 221 the session ends as a normal one: no error is raised and no retry is begun, though
// the closing events are the same as after a failure.
TEST(FtpClientTest, QuitEndsTheSessionForGood) {
  ScriptedFtpServer server(LoginRows({On("QUIT", "221 Goodbye\r\n")}));
  FtpClient ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkLoggedIn); }));
  probe.Clear();
  ftp.Quit();
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "event FtpBusy",
                               "info ftpServerDisconnected Disconnected",
                               "event FtpQuit",
                               "event FtpReady",
                           }));
  EXPECT_FALSE(ftp.LoggedIn());
  EXPECT_FALSE(ftp.Busy());
}

// The server's own words are appended to the error text. A refused command does not harm the
// session: FtpReady still comes and the connection stays up.
TEST(FtpClientTest, RefusedGeneralCommandIsPermissionDeniedAndStillCompletes) {
  ScriptedFtpServer server(LoginRows({On("SITE WHO", "500 Unknown command\r\n")}));
  FtpClient ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkLoggedIn); }));
  probe.Clear();
  ftp.IssueCommand("SITE WHO");
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  EXPECT_EQ(probe.Lines(), (QStringList{
                               "event FtpBusy",
                               "error ftpPermissionDenied Access denied or file not found: 500 Unknown command",
                               "event FtpReady",
                           }));
  EXPECT_TRUE(ftp.ControlConnected());
}

// StillSupported is the value expected from NoopSupported() after this reply, and it also decides
// how many NOOPs the server must have seen at the end.
struct NoopCase {
  const char* Name;
  QByteArray Reply;
  bool StillSupported;
};

void PrintTo(const NoopCase& c, std::ostream* os) { *os << c.Name << ": " << test::Visible(c.Reply); }

class KeepAliveTest : public ::testing::TestWithParam<NoopCase> {};

// The timer handler is called twice. A 200 lets the second NOOP go out; a 500 or 502 marks the
// command as unsupported, and the second tick must then send nothing.
TEST_P(KeepAliveTest, NoopRepliesDecideWhetherKeepAlivesGoOn) {
  ScriptedFtpServer server(LoginRows({On("NOOP", GetParam().Reply), On("NOOP", "200 Still here\r\n")}));
  FtpClient ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkLoggedIn); }));
  probe.Clear();
  ftp.NTimerTimer();
  // Read straight after the call, before any reply can be handled: a keep-alive occupies the
  // client like any other command, even though it raises no event for it.
  EXPECT_TRUE(ftp.Busy());
  ASSERT_TRUE(WaitUntil([&] { return !ftp.Busy(); }));
  EXPECT_EQ(ftp.NoopSupported(), GetParam().StillSupported);
  ftp.NTimerTimer();
  // In the unsupported cases the client is idle already and this returns at once, so the pause
  // after it is what would reveal a NOOP sent in error.
  WaitUntil([&] { return !ftp.Busy(); });
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(server.Commands().count("NOOP"), GetParam().StillSupported ? 2 : 1);
  // Keep-alives are no operations: no busy or ready events.
  EXPECT_EQ(probe.Lines(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Replies, KeepAliveTest,
                         ::testing::Values(NoopCase{"Answered200", "200 NOOP ok\r\n", true},
                                           NoopCase{"Answered502", "502 Command not implemented\r\n", false},
                                           NoopCase{"Answered500", "500 Unknown command\r\n", false}),
                         [](const ::testing::TestParamInfo<NoopCase>& info) { return test::CaseName(info.param.Name); });

// Uses the real timer, unlike KeepAliveTest. The interval is set before the login, and a NOOP sent
// during the login would arrive where the script expects another command and show up as a
// mismatch.
TEST(FtpClientTest, KeepAliveTimerTicksOnlyWhileIdleAndLoggedIn) {
  ScriptedFtpServer server(LoginRows({On("NOOP", "200 ok\r\n")}));
  FtpClient ftp;
  FtpProbe probe(ftp);
  ftp.SetInterval(1);
  EXPECT_EQ(ftp.GetInterval(), 1);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ASSERT_TRUE(WaitUntil([&] { return server.Commands().contains("NOOP"); }, 5000));
  EXPECT_TRUE(server.Mismatches().isEmpty()) << server.Mismatches().join('\n').toStdString();
}

// Each notify event has four slots numbered from 1, and registering returns the slot or -1. A
// freed slot is used again, and the new listener fires at that slot's place, not at the end.
TEST(FtpClientTest, ListenersFireAfterThePublishedHandlerInSlotOrder) {
  ScriptedFtpServer server(LoginRows());
  FtpClient ftp;
  QStringList order;
  ftp.OnLoggedIn = [&](FtpClient*) { order << "published"; };
  for (int i = 1; i <= 4; ++i) {
    // The number is captured by value because the listeners run long after the loop; a reference
    // to i would be dangling by then.
    EXPECT_EQ(ftp.RegisterNotifyEvent(lkLoggedIn, [&order, i](FtpClient*) { order << QString::number(i); }), i);
  }
  EXPECT_EQ(ftp.RegisterNotifyEvent(lkLoggedIn, [](FtpClient*) {}), -1);
  EXPECT_EQ(ftp.RegisterNotifyEvent(lkLoggedIn, nullptr), -1);
  ftp.UnRegisterNotifyEvent(lkLoggedIn, 2);
  EXPECT_EQ(ftp.RegisterNotifyEvent(lkLoggedIn, [&order](FtpClient*) { order << "new 2"; }), 2);

  QStringList infos;
  QStringList errors;
  EXPECT_EQ(ftp.RegisterInfoEvent([&](FtpClient* sender, FtpInfo info, const QString& text) {
              if (sender == &ftp && info == ftpLoggedIn) infos << text;
            }),
            1);
  EXPECT_EQ(ftp.RegisterErrorEvent([&](FtpClient*, FtpError, const FtpFailureReport& failure) { errors << failure.Text(); }), 1);
  EXPECT_EQ(ftp.RegisterInfoEvent(nullptr), -1);

  AimAt(ftp, server.Port());
  ftp.Login();
  // One published handler and four listeners give five entries.
  ASSERT_TRUE(WaitUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (QStringList{"published", "1", "new 2", "3", "4"}));
  EXPECT_EQ(infos, QStringList{"Logged in"});
  EXPECT_TRUE(errors.isEmpty());
}

// Kind is the error raised to listeners, Failure the finer reason stored with it. Several codes
// may share a Kind: 10022 and 10047 both give ftpInternalError and differ only in the code.
struct SocketErrorCase {
  const char* Name;
  int Code;
  FtpError Kind;  // ftpNone: no error raised
  FtpFailure Failure;
  QString Text;
};

void PrintTo(const SocketErrorCase& c, std::ostream* os) { *os << c.Name << ": code " << c.Code; }

class SocketErrorTest : public ::testing::TestWithParam<SocketErrorCase> {};

// No socket is involved: the code is put into LastError by hand and CheckError must turn it into
// an error, returning true exactly when it raised one.
TEST_P(SocketErrorTest, WinSockCodesBecomeErrorsWithTheirTexts) {
  OpenFtp ftp;
  FtpProbe probe(ftp);
  ftp.LastError = GetParam().Code;
  EXPECT_EQ(ftp.CheckError(), GetParam().Kind != ftpNone);
  if (GetParam().Kind == ftpNone) {
    EXPECT_TRUE(probe.Errors().empty());
  } else {
    EXPECT_EQ(probe.Lines(), QStringList{QStringLiteral("error %1 %2").arg(FtpErrorName(GetParam().Kind), GetParam().Text)});
    // The kind travels as a value, the code with it where the text names it.
    EXPECT_EQ(ftp.LastFailure().failure, GetParam().Failure);
    // Only this kind of failure has a text that names the code, so socketCode is checked for it
    // alone.
    if (GetParam().Failure == FtpFailure::SocketError) {
      EXPECT_EQ(ftp.LastFailure().socketCode, GetParam().Code);
    }
  }
  EXPECT_EQ(ftp.LastFtpError(), GetParam().Kind);
}

// Not every nonzero code is an error: NotSocket and NotConnected are passed over like 0. A code
// the client has no entry for must still be reported, with its number in the text.
INSTANTIATE_TEST_SUITE_P(
    Codes, SocketErrorTest,
    ::testing::Values(
        SocketErrorCase{"None", 0, ftpNone, FtpFailure::None, ""},
        SocketErrorCase{"NotASocketIsNoError", wsa::NotSocket, ftpNone, FtpFailure::None, ""},
        SocketErrorCase{"NotConnectedIsNoError", wsa::NotConnected, ftpNone, FtpFailure::None, ""},
        SocketErrorCase{"TimedOut", 10060, ftpConnectTimeOut, FtpFailure::ConnectTimeOut, "Connection timed out"},
        SocketErrorCase{"Refused", 10061, ftpConnectionRefused, FtpFailure::ConnectionRefused, "Connection Refused"},
        SocketErrorCase{"Reset", 10054, ftpConnReset, FtpFailure::ConnectionReset, "Connection reset by remote side"},
        SocketErrorCase{"NoBuffers", 10055, ftpGeneralWinsockError, FtpFailure::GeneralSocketError,
                        "General Winsock Error"},
        SocketErrorCase{"InvalidArgument", 10022, ftpInternalError, FtpFailure::SocketError,
                        "Unexpected internal error in component (WinSock Error Code: 10022)"},
        SocketErrorCase{"LookupTryAgain", 11002, ftpAddressResolutionError, FtpFailure::AddressResolution,
                        "Address resolution error"},
        SocketErrorCase{"OutsideTheTable", 10047, ftpInternalError, FtpFailure::SocketError,
                        "Unexpected internal error in component (WinSock Error Code: 10047)"}),
    [](const ::testing::TestParamInfo<SocketErrorCase>& info) { return test::CaseName(info.param.Name); });

// The login sends no TYPE, so the first "I" is a change and goes to the server. The second is not,
// and its step gets the made-up reply "299", so callers can rely on being called back either way.
// "A" differs again and is sent.
TEST(FtpClientTest, SetTransferModeSendsTypeOnlyWhenItChanges) {
  ScriptedFtpServer server(LoginRows({On("TYPE I", "200 Type set to I\r\n"), On("TYPE A", "200 Type set to A\r\n")}));
  OpenFtp ftp;
  FtpProbe probe(ftp);
  ASSERT_TRUE(LogIn(ftp, probe, server));
  ftp.SetTransferModeRecorded("I");
  ASSERT_TRUE(WaitUntil([&] { return ftp.StepReplies.size() == 1; }));
  ftp.SetTransferModeRecorded("I");
  ftp.SetTransferModeRecorded("A");
  ASSERT_TRUE(WaitUntil([&] { return ftp.StepReplies.size() == 3; }));
  EXPECT_EQ(ftp.StepReplies, (std::vector<QByteArray>{"200 Type set to I", "299", "200 Type set to A"}));
  EXPECT_EQ(server.Commands().count("TYPE I"), 1);
}

struct TraceCase {
  const char* Name;
  QByteArray Line;
  QString Shown;
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << test::Visible(c.Line) << " shown as " << test::Visible(c.Shown.toUtf8()); }

class TraceTest : public ::testing::TestWithParam<TraceCase> {};

// TraceText is static and is given the line as it would be sent, so it can be tested without a
// connection.
TEST_P(TraceTest, PasswordsAndAccountsNeverReachATrace) {
  EXPECT_EQ(FtpClient::TraceText(GetParam().Line), GetParam().Shown);
}

// The whole rest of the line is replaced, blanks in front are dropped and the command word is
// shown in capitals. The word must match as a whole: "PASSIVE" begins with PASS but is shown
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lines, TraceTest,
    ::testing::Values(TraceCase{"Pass", "PASS secret\r\n", "PASS (want to know) :-P\r\n"},
                      TraceCase{"PassInLowerCase", "pass secret\r\n", "PASS (want to know) :-P\r\n"},
                      TraceCase{"PassWithBlanksBefore", "  PaSs secret\r\n", "PASS (want to know) :-P\r\n"},
                      TraceCase{"Acct", "ACCT billing\r\n", "ACCT (want to know) :-P\r\n"},
                      TraceCase{"AcctInLowerCase", "acct billing\r\n", "ACCT (want to know) :-P\r\n"},
                      TraceCase{"UserStays", "USER tester\r\n", "USER tester\r\n"},
                      TraceCase{"WordBeginningWithPassStays", "PASSIVE\r\n", "PASSIVE\r\n"}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return test::CaseName(info.param.Name); });

// The script matches the real password and account, so the server must have received them, while
// the traces of the same commands show only the masked text.
TEST(FtpClientTest, TracesHideThePasswordAndAccountTheServerReceives) {
  ScriptedFtpServer server({
      Send("220 Ready\r\n"),
      On("USER tester", "331 Password required\r\n"),
      On("PASS secret", "332 Account required\r\n"),
      On("ACCT billing", "230 Logged in\r\n"),
      On("SYST", "215 UNIX Type: L8\r\n"),
      On("REST 100", "350 ok\r\n"),
      On("REST 0", "350 ok\r\n"),
      On("PWD", "257 \"/\"\r\n"),
  });
  FtpClient ftp;
  FtpProbe probe(ftp);
  // The login values hold no account, so the 332 makes the client ask for one. The answer has to
  // be in place before the login begins.
  probe.Answers[niAccount] = "billing";
  ASSERT_TRUE(LogIn(ftp, probe, server));
  EXPECT_TRUE(server.Mismatches().isEmpty()) << server.Mismatches().join('\n').toStdString();
  EXPECT_EQ(probe.Asked, std::vector<FtpInfoNeeded>{niAccount});
  const QStringList sent = probe.Sent();
  EXPECT_EQ(sent.mid(0, 3), (QStringList{"USER tester", "PASS (want to know) :-P", "ACCT (want to know) :-P"}));
  // The search covers more than the traces of sent commands, because a value could also slip into
  // an info or an error text.
  for (const QString& line : probe.Lines(true)) {
    EXPECT_FALSE(line.contains("secret") || line.contains("billing")) << line.toStdString();
  }
}

// An empty Quoted or Parenthesized means the reply has no such part; both functions are run on
// each reply.
struct ReplyTextCase {
  const char* Name;
  QByteArray Reply;
  QByteArray Quoted;
  QByteArray Parenthesized;
};

void PrintTo(const ReplyTextCase& c, std::ostream* os) { *os << test::Visible(c.Reply); }

class ReplyTextTest : public ::testing::TestWithParam<ReplyTextCase> {};

TEST_P(ReplyTextTest, FoldersAndParenthesesAreCutFromReplies) {
  EXPECT_EQ(FtpClient::QuotedFolder(GetParam().Reply), GetParam().Quoted);
  EXPECT_EQ(FtpClient::ExtractParenthesized(GetParam().Reply), GetParam().Parenthesized);
}

// A doubled quote inside the name stands for a single one, so it does not end the folder. The
// parentheses are treated unequally: without the closing one the result is empty, but without the
// opening one the text from the start up to the closing one is returned, reply code included.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTextTest,
    ::testing::Values(
        ReplyTextCase{"PwdReply", "257 \"/pub/logs\" is the current directory", "/pub/logs", ""},
        ReplyTextCase{"DoubledQuoteInsideTheName", "257 \"/a \"\"b\"\" c\" created", "/a \"b\" c", ""},
        ReplyTextCase{"NoQuote", "250 CWD command successful", "", ""},
        ReplyTextCase{"Passive", "227 Entering Passive Mode (10,0,0,7,1,44).", "", "10,0,0,7,1,44"},
        ReplyTextCase{"NoClosingParenthesis", "227 Entering (10,0,0,7", "", ""},
        ReplyTextCase{"NoParenthesesButAClosingOne", "227 10,0,0,7,1,44)", "", "227 10,0,0,7,1,44"}),
    [](const ::testing::TestParamInfo<ReplyTextCase>& info) { return test::CaseName(info.param.Name); });

}  // namespace
}  // namespace kovra
