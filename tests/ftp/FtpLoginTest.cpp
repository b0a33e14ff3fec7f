// The login sequence against a scripted server: server kinds, the restart probe, the
// credentials, the proxies, the initial folder and the lookup of the server's name.
#include "ftp/FtpClient.h"

#include "CaseName.h"
#include "ftp/FtpProbe.h"
#include "ftp/ScriptedFtpServer.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra {
namespace {

using test::AimAt;
using test::FtpEvent;
using test::FtpProbe;
using test::LoginRows;
using test::On;
using test::ScriptedFtpServer;
using test::ScriptRow;
using test::Send;
using test::SendAndClose;
using test::WaitUntil;

// Gives the received commands as strings that compare with literals and print readably. Latin-1
// maps each byte to one character, so no byte is lost or merged on the way.
QStringList Commands(const ScriptedFtpServer& server) {
  QStringList commands;
  for (const QByteArray& c : server.Commands()) commands << QString::fromLatin1(c);
  return commands;
}

// Logs in and waits for the end of the login, successful or not: its OnFtpReady.
bool RunLogin(FtpClient& ftp, FtpProbe& probe) {
  // False means only that the wait ran out; a refused login also returns true, so callers check
  // LoggedIn or the errors themselves. A probe used for a second login must be cleared first, or
  // the old FtpReady ends the wait.
  ftp.Login();
  return WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); });
}

// One reply to SYST, without its line end, and the server kind the client must read from it. Name
// becomes part of the test's name.
struct SystemCase {
  const char* Name;
  QByteArray Reply;
  FtpServerType Kind;
};

// GoogleTest finds this by the argument's type and uses it wherever it prints the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const SystemCase& c, std::ostream* os) { *os << test::Visible(c.Reply); }

class SystemTypeTest : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemTypeTest, SystReplyNamesTheServerKind) {
  const QByteArray reply = GetParam().Reply;
  // A refusal is checked through the login alone; the other replies are also given straight to the
  // parser, which tells a parsing failure from a login failure.
  if (!reply.startsWith('5')) {
    EXPECT_EQ(FtpClient::ServerTypeOfSystem(reply), GetParam().Kind);
  }
  // The script is as short as a login can be: 230 to USER leaves out PASS, and 502 to REST 100
  // leaves out REST 0. Only the SYST reply differs between the cases.
  ScriptedFtpServer server({
      Send("220 Ready\r\n"),
      On("USER tester", "230 No password needed\r\n"),
      On("SYST", reply + "\r\n"),
      On("REST 100", "502 No\r\n"),
      On("PWD", "257 \"/\"\r\n"),
  });
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, server.Port());
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_EQ(ftp.ServerType, GetParam().Kind);
}

// Some names contain others, so the rows pin which one wins: "VMS V7.3" must not be taken for VM,
// "VMS MultiNet" must not end as plain VMS, and "VM/VPS" must not end as VM. Letter case does not
// matter. The code and its space are skipped: "215 " leaves nothing to read, and a bare "UNIX"
// fills just those four places, so both give ftpstDefault.
INSTANTIATE_TEST_SUITE_P(
    Replies, SystemTypeTest,
    ::testing::Values(SystemCase{"Unix", "215 UNIX Type: L8", ftpstUNIX},
                      SystemCase{"UnixInLowerCase", "215 unix type: l8", ftpstUNIX},
                      SystemCase{"Bsd", "215 BSD-199506", ftpstBSD},
                      SystemCase{"SunOs", "215 SunOS 5.8", ftpstSunOS},
                      SystemCase{"Clix", "215 CLIX", ftpstClix},
                      SystemCase{"Ultrix", "215 ULTRIX", ftpstULTRIX},
                      SystemCase{"Mvs", "215 MVS is the operating system of this server", ftpstMVS},
                      SystemCase{"Qvt", "215 QVT/Net", ftpstQVT},
                      SystemCase{"Ncsa", "215 NCSA Telnet", ftpstNCSA},
                      SystemCase{"Wftpd", "215 WFTPD", ftpstWFTPD},
                      SystemCase{"WindowsNt", "215 Windows_NT", ftpstMSFTP},
                      SystemCase{"Chameleon", "215 Chameleon", ftpstChameleon},
                      SystemCase{"VmsMultinet", "215 VMS MultiNet V4.4", ftpstVmsMultinet},
                      SystemCase{"VmsUcx", "215 VMS V7.3", ftpstVmsUcx},
                      SystemCase{"VmVps", "215 VM/VPS", ftpstVMVPS},
                      SystemCase{"Vm", "215 VM/ESA", ftpstVM},
                      SystemCase{"NoneOfThem", "215 Plan 9", ftpstDefault},
                      SystemCase{"CodeOnlyIsNotRead", "215 ", ftpstDefault},
                      SystemCase{"Refused", "502 SYST not implemented", ftpstDefault},
                      SystemCase{"UnixBeforeTheCodeIsNotRead", "UNIX", ftpstDefault}),
    [](const ::testing::TestParamInfo<SystemCase>& info) { return test::CaseName(info.param.Name); });

// The kind comes from the welcome text, before any command is sent. The script has no SYST row, so
// a client that still asked would leave a mismatch.
TEST(FtpLoginTest, NetTermWelcomeSetsTheKindSkipsSystAndReadsDrivePaths) {
  ScriptedFtpServer server({
      Send("220 NetTerm FTP server ready\r\n"),
      On("USER tester", "331 Password\r\n"),
      On("PASS secret", "230 Logged in\r\n"),
      On("REST 100", "350 ok\r\n"),
      On("REST 0", "350 ok\r\n"),
      On("PWD", "257 \"C:\\logs\\w3svc1\" is current\r\n"),
  });
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, server.Port());
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_EQ(ftp.ServerType, ftpstNetTerm);
  EXPECT_TRUE(server.Mismatches().isEmpty()) << server.Mismatches().join('\n').toStdString();
  // For this kind the drive is dropped and the backslashes are turned: "C:\logs\w3svc1" becomes
  // "/logs/w3svc1".
  EXPECT_EQ(ftp.Directory(), "/logs/w3svc1");
}

// The counterpart of the NetTerm test: the same form of PWD reply from a Windows_NT server is kept
// as it came, drive and backslashes included.
TEST(FtpLoginTest, DrivePathOfAnyOtherKindStaysAsQuoted) {
  ScriptedFtpServer server({
      Send("220 Ready\r\n"),
      On("USER tester", "230 ok\r\n"),
      On("SYST", "215 Windows_NT\r\n"),
      On("REST 100", "350 ok\r\n"),
      On("REST 0", "350 ok\r\n"),
      On("PWD", "257 \"C:\\logs\" is current\r\n"),
  });
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, server.Port());
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_EQ(ftp.Directory(), "C:\\logs");
}

TEST(FtpLoginTest, KindSetByTheUserStaysAndNoSystIsSent) {
  ScriptedFtpServer server({
      Send("220 Ready\r\n"),
      On("USER tester", "331 Password\r\n"),
      On("PASS secret", "230 Logged in\r\n"),
      On("REST 100", "500 No\r\n"),
      On("PWD", "257 \"/\"\r\n"),
  });
  FtpClient ftp;
  FtpProbe probe(ftp);
  // Only ftpstAutoDetect lets the login look for the kind. Any value set beforehand is kept, which
  // makes SYST needless.
  ftp.ServerType = ftpstVmsUcx;
  AimAt(ftp, server.Port());
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_EQ(ftp.ServerType, ftpstVmsUcx);
  // The exact list proves two omissions at once: no SYST, because the kind is known, and no REST
  // 0, because REST 100 was refused.
  EXPECT_EQ(Commands(server), (QStringList{"USER tester", "PASS secret", "REST 100", "PWD"}));
}

TEST(FtpLoginTest, UserAcceptedAtOnceSkipsThePassword) {
  ScriptedFtpServer server({
      Send("220 Ready\r\n"),
      On("USER tester", "230 Welcome, no password needed\r\n"),
      On("SYST", "215 UNIX\r\n"),
      On("REST 100", "350 ok\r\n"),
      On("REST 0", "350 ok\r\n"),
      On("PWD", "257 \"/\"\r\n"),
  });
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, server.Port());
  ASSERT_TRUE(RunLogin(ftp, probe));
  // Joining the commands lets one search find PASS whatever its argument would have been.
  EXPECT_FALSE(Commands(server).join('|').contains("PASS"));
}

// A whole conversation up to the step that fails, with the error it must raise. The last row is
// the failing one, so nothing after it is expected from the client.
struct RefusalCase {
  const char* Name;
  std::vector<ScriptRow> Rows;
  FtpError Kind;
  // The error's text: the server's reply, or why the client gave up.
  QString Text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

class LoginRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LoginRefusalTest, RefusedStepEndsTheAttemptWithItsError) {
  ScriptedFtpServer server(GetParam().Rows);
  FtpClient ftp;
  FtpProbe probe(ftp);
  // With no retries there is one attempt, so exactly one error can be demanded below.
  ftp.Retries = 0;
  AimAt(ftp, server.Port());
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_EQ(probe.Errors(), std::vector<FtpError>{GetParam().Kind});
  EXPECT_EQ(ftp.LastErrorText(), GetParam().Text);
  EXPECT_FALSE(ftp.LoggedIn());
  // The end of the connection is reported even when the login never succeeded, so FtpQuit does not
  // imply an earlier lkLoggedIn.
  EXPECT_TRUE(probe.Saw(FtpEvent::Notify, lkFtpQuit));
  EXPECT_FALSE(probe.Saw(FtpEvent::Notify, lkLoggedIn));
}

// The error depends on the step: the welcome gives ftpServerDown, the credentials give
// ftpAccessDenied and PWD gives ftpProtocolError. The text depends on the reply: a 5xx reads as
// "refused", while a code that does not fit the step, such as 999 to USER or 150 to PASS, reads as
// "Unexpected reply". A 332 to PASS makes the client send ACCT. The PWD row also shows that
// accepted credentials are not yet a login: LoggedIn stays false until the folder is known.
INSTANTIATE_TEST_SUITE_P(
    Refusals, LoginRefusalTest,
    ::testing::Values(
        RefusalCase{"WelcomeWithout2xx", {Send("421 Too many users\r\n")}, ftpServerDown,
                    "The server is not ready for a login: 421 Too many users"},
        RefusalCase{"UserRefused", {Send("220 Ready\r\n"), On("USER tester", "530 No such user\r\n")}, ftpAccessDenied,
                    "The server refused USER: 530 No such user"},
        RefusalCase{"OddReplyToUser", {Send("220 Ready\r\n"), On("USER tester", "999 What?\r\n")}, ftpAccessDenied,
                    "Unexpected reply to USER: 999 What?"},
        RefusalCase{"PasswordRefused",
                    {Send("220 Ready\r\n"), On("USER tester", "331 Password\r\n"), On("PASS secret", "530 Wrong\r\n")},
                    ftpAccessDenied, "The server refused PASS: 530 Wrong"},
        RefusalCase{"PreliminaryReplyToPassword",
                    {Send("220 Ready\r\n"), On("USER tester", "331 Password\r\n"), On("PASS secret", "150 Wait\r\n")},
                    ftpAccessDenied, "Unexpected reply to PASS: 150 Wait"},
        RefusalCase{"AccountRefused",
                    {Send("220 Ready\r\n"), On("USER tester", "331 Password\r\n"), On("PASS secret", "332 Account\r\n"),
                     On("ACCT ", "530 No account\r\n")},
                    ftpAccessDenied, "The server refused ACCT: 530 No account"},
        RefusalCase{"PwdRefused",
                    {Send("220 Ready\r\n"), On("USER tester", "230 ok\r\n"), On("SYST", "215 UNIX\r\n"),
                     On("REST 100", "350 ok\r\n"), On("REST 0", "350 ok\r\n"), On("PWD", "550 No\r\n")},
                    ftpProtocolError, "The server refused PWD: 550 No"},
        RefusalCase{"ClosedInsteadOfAReply",
                    {Send("220 Ready\r\n"), test::OnClose("USER tester")},
                    ftpPrematureDisconnect, "The server closed the connection"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return test::CaseName(info.param.Name); });

// An initial folder, the server's answers to it and the folder the client must hold afterwards.
struct FolderCase {
  const char* Name;
  QString Initial;
  std::vector<ScriptRow> Tail;  // after the restart probe
  QByteArray Directory;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.Name << ": folder " << test::Visible(c.Initial.toUtf8()); }

class InitialFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(InitialFolderTest, LoginEndsInTheFolderTheServerReports) {
  std::vector<ScriptRow> rows = {
      Send("220 Ready\r\n"),
      On("USER tester", "331 Password\r\n"),
      On("PASS secret", "230 ok\r\n"),
      On("SYST", "215 UNIX\r\n"),
      On("REST 100", "502 No\r\n"),
  };
  // The rows up to the restart probe are the same for all the cases; only the part that settles
  // the folder is added from the parameter.
  for (const ScriptRow& row : GetParam().Tail) rows.push_back(row);
  ScriptedFtpServer server(rows);
  FtpClient ftp;
  FtpProbe probe(ftp);
  ftp.InitialDirectory = GetParam().Initial;
  AimAt(ftp, server.Port());
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_TRUE(ftp.LoggedIn());
  EXPECT_TRUE(probe.Errors().empty());
  // This is what catches a needless PWD: the case whose CWD reply already quotes the folder has no
  // PWD row.
  EXPECT_TRUE(server.Mismatches().isEmpty()) << server.Mismatches().join('\n').toStdString();
  EXPECT_EQ(ftp.Directory(), GetParam().Directory);
}

// The client believes the server's quoted path, not the name it asked for: "logs" ends as
// "/home/tester/logs" when the CWD reply says so. Without a quoted path, PWD is asked. A 550 to
// CWD is not an error either; PWD then tells where the session really is, here "/".
INSTANTIATE_TEST_SUITE_P(
    Folders, InitialFolderTest,
    ::testing::Values(
        FolderCase{"NoneGivenAsksPwd", "", {On("PWD", "257 \"/home/tester\" is current\r\n")}, "/home/tester"},
        FolderCase{"CwdReplyQuotingTheFolderNeedsNoPwd",
                   "logs",
                   {On("CWD logs", "250 \"/home/tester/logs\" is current\r\n")},
                   "/home/tester/logs"},
        FolderCase{"CwdReplyWithoutQuoteAsksPwd",
                   "logs",
                   {On("CWD logs", "250 CWD command successful\r\n"), On("PWD", "257 \"/logs\"\r\n")},
                   "/logs"},
        FolderCase{"RefusedFolderIsNoError",
                   "missing",
                   {On("CWD missing", "550 No such directory\r\n"), On("PWD", "257 \"/\"\r\n")},
                   "/"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return test::CaseName(info.param.Name); });

// TargetPort belongs to the real server behind the proxy. Nothing listens there in these tests; it
// only shows in the commands sent to the proxy and in the client's port after the login.
struct ProxyCase {
  const char* Name;
  FtpProxyType Type;
  quint16 TargetPort;
  std::vector<ScriptRow> Rows;  // after the proxy's welcome, up to the real login's PASS
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.Name << " to port " << c.TargetPort; }

// From here on the proxy just passes the session through, so these are the commands of a direct
// login. The 502 to REST 100 keeps REST 0 out of the script.
std::vector<ScriptRow> AfterPassword() {
  return {
      On("SYST", "215 UNIX\r\n"),
      On("REST 100", "502 No\r\n"),
      On("PWD", "257 \"/\"\r\n"),
  };
}

class ProxyLoginTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyLoginTest, ProxyIsToldTheTargetAndTheTargetComesBack) {
  std::vector<ScriptRow> rows = {Send("220 Proxy ready\r\n")};
  for (const ScriptRow& row : GetParam().Rows) rows.push_back(row);
  for (const ScriptRow& row : AfterPassword()) rows.push_back(row);
  ScriptedFtpServer proxy(rows);
  FtpClient ftp;
  FtpProbe probe(ftp);
  // AimAt has to come first, because it aims the client at a server itself; SetServer then puts
  // the target's name in its place.
  AimAt(ftp, GetParam().TargetPort);
  // Names under "example" are reserved and belong to no real host, so a login that succeeds shows
  // that the name was handed to the proxy and not looked up by the client.
  ftp.SetServer("target.example");
  ftp.ProxyType = GetParam().Type;
  ftp.ProxyServer = "127.0.0.1";
  ftp.ProxyPort = proxy.Port();
  ftp.ProxyUsername = "puser";
  ftp.ProxyPassword = "ppass";
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_TRUE(ftp.LoggedIn());
  EXPECT_TRUE(proxy.Mismatches().isEmpty()) << proxy.Mismatches().join('\n').toStdString();
  // The connection went to the proxy's address and port, but the application must still find its
  // own target in these two values afterwards.
  EXPECT_EQ(ftp.Server(), "target.example");
  EXPECT_EQ(ftp.Port, GetParam().TargetPort);
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, ProxyLoginTest,
    ::testing::Values(
        ProxyCase{"Host",
                  proxyHost,
                  21,
                  {On("HOST target.example", "331 Connected, give your name\r\n"), On("USER tester", "331 Password\r\n"),
                   On("PASS secret", "230 ok\r\n")}},
        ProxyCase{"HostUserPort21",
                  proxyHostUser,
                  21,
                  {On("USER target.example!tester", "331 Password\r\n"), On("PASS secret", "230 ok\r\n")}},
        ProxyCase{"HostUserOtherPort",
                  proxyHostUser,
                  2121,
                  {On("USER target.example:2121!tester", "331 Password\r\n"), On("PASS secret", "230 ok\r\n")}},
        ProxyCase{"Open",
                  proxyOpen,
                  21,
                  {On("OPEN target.example", "220 Connected\r\n"), On("USER tester", "331 Password\r\n"),
                   On("PASS secret", "230 ok\r\n")}},
        ProxyCase{"SiteWithProxyPassword",
                  proxySite,
                  21,
                  {On("USER puser", "331 Proxy password\r\n"), On("PASS ppass", "230 Proxy ok\r\n"),
                   On("SITE target.example", "220 Connected\r\n"), On("USER tester", "331 Password\r\n"),
                   On("PASS secret", "230 ok\r\n")}},
        ProxyCase{"SiteWithoutProxyPassword",
                  proxySite,
                  21,
                  {On("USER puser", "230 Proxy ok\r\n"), On("SITE target.example", "220 Connected\r\n"),
                   On("USER tester", "331 Password\r\n"), On("PASS secret", "230 ok\r\n")}},
        ProxyCase{"UserSitePort21",
                  proxyUserSite,
                  21,
                  {On("USER tester@target.example", "331 Password\r\n"), On("PASS secret", "230 ok\r\n")}},
        ProxyCase{"UserSiteOtherPort",
                  proxyUserSite,
                  2121,
                  {On("USER tester@target.example:2121", "331 Password\r\n"), On("PASS secret", "230 ok\r\n")}}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return test::CaseName(info.param.Name); });

TEST(FtpLoginTest, RefusedProxySiteIsAProtocolError) {
  ScriptedFtpServer proxy({Send("220 Proxy ready\r\n"), On("USER puser", "230 ok\r\n"),
                           On("SITE target.example", "500 Cannot reach it\r\n")});
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, 21);
  // One attempt only, so the error list below has a single entry.
  ftp.Retries = 0;
  ftp.SetServer("target.example");
  ftp.ProxyType = proxySite;
  ftp.ProxyServer = "127.0.0.1";
  ftp.ProxyPort = proxy.Port();
  ftp.ProxyUsername = "puser";
  ASSERT_TRUE(RunLogin(ftp, probe));
  // The proxy refused to reach the target before the target's own login began, so this is not
  // ftpAccessDenied.
  EXPECT_EQ(probe.Errors(), std::vector<FtpError>{ftpProtocolError});
  // The target's name must come back after a failed attempt as well as after a good one.
  EXPECT_EQ(ftp.Server(), "target.example");
}

TEST(FtpLoginTest, RetryThroughAProxyStillTellsItTheRealTarget) {
  const std::vector<ScriptRow> busy = {Send("421 Proxy busy\r\n")};
  std::vector<ScriptRow> open = {Send("220 Proxy ready\r\n"), On("OPEN target.example", "220 Connected\r\n"),
                                 On("USER tester", "331 Password\r\n"), On("PASS secret", "230 ok\r\n")};
  for (const ScriptRow& row : AfterPassword()) open.push_back(row);
  // One script for each connection: the first turns the client away with 421 before it can name a
  // target, the second lets it through.
  ScriptedFtpServer proxy(std::vector<std::vector<ScriptRow>>{busy, open});
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, 21);
  ftp.SetServer("target.example");
  ftp.ProxyType = proxyOpen;
  ftp.ProxyServer = "127.0.0.1";
  ftp.ProxyPort = proxy.Port();
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return ftp.LoggedIn(); }));
  EXPECT_EQ(proxy.Connections(), 2);
  EXPECT_TRUE(proxy.Mismatches().isEmpty()) << proxy.Mismatches().join('\n').toStdString();
  EXPECT_EQ(ftp.Server(), "target.example");
}

TEST(FtpLoginTest, BlankProxyServerMeansADirectLogin) {
  ScriptedFtpServer server(LoginRows());
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, server.Port());
  ftp.ProxyType = proxyOpen;
  // A name of spaces only counts as no proxy. The client then resets ProxyType itself, and its
  // first command is a plain USER instead of OPEN.
  ftp.ProxyServer = "   ";
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_EQ(ftp.ProxyType, proxyNone);
  EXPECT_EQ(Commands(server).first(), "USER tester");
}

TEST(FtpLoginTest, MissingValuesAreAskedOfTheApplication) {
  ScriptedFtpServer server(LoginRows());
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, server.Port());
  // The host is cleared in all three places that could supply it, so that the client has to ask.
  ftp.SetServer("");
  ftp.Address.clear();
  ftp.HostName.clear();
  ftp.Username.clear();
  ftp.Password.clear();
  probe.Answers[niHost] = " 127.0.0.1 ";
  probe.Answers[niUser] = "tester";
  probe.Answers[niPassword] = "secret";
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_TRUE(ftp.LoggedIn());
  // The order counts too: the host is asked for first, then the user, then the password.
  EXPECT_EQ(probe.Asked, (std::vector<FtpInfoNeeded>{niHost, niUser, niPassword}));
  EXPECT_EQ(ftp.Server(), "127.0.0.1");
}

TEST(FtpLoginTest, NoServerAndNoAnswerIsNoServer) {
  FtpClient ftp;
  FtpProbe probe(ftp);
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  // The attempt ends before anything is connected, so there is neither FtpBusy nor FtpQuit, yet
  // FtpReady still comes for whoever waits. The user and password are not asked for once the host
  // is missing.
  EXPECT_EQ(probe.Lines(), (QStringList{"error ftpNoServer No server was given", "event FtpReady"}));
  EXPECT_EQ(probe.Asked, std::vector<FtpInfoNeeded>{niHost});
}

TEST(FtpLoginTest, HostNameIsLookedUpOnceAndItsAddressKept) {
  // The same rows serve both connections of this test; QUIT is added so that the first session can
  // end in an orderly way.
  ScriptedFtpServer server(LoginRows({On("QUIT", "221 Bye\r\n")}));
  FtpClient ftp;
  FtpProbe probe(ftp);
  AimAt(ftp, server.Port());
  ftp.SetServer("localhost");
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_EQ(probe.Infos(ftpResolvingAddress), QStringList{"localhost"});
  EXPECT_EQ(probe.Infos(ftpAddressResolved), QStringList{"127.0.0.1"});
  // Drops the FtpReady of the login, which would otherwise end the wait for Quit at once.
  probe.Clear();
  ftp.Quit();
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }));
  probe.Clear();
  // The first login left the kind it detected, and a known kind skips SYST. Going back to
  // auto-detect makes the second login send the same commands as the first.
  ftp.ServerType = ftpstAutoDetect;
  ASSERT_TRUE(RunLogin(ftp, probe));
  EXPECT_TRUE(ftp.LoggedIn());
  // The probe was cleared after the first login, so an empty list means the second one used the
  // kept address.
  EXPECT_TRUE(probe.Infos(ftpResolvingAddress).isEmpty());
  EXPECT_EQ(server.Connections(), 2);
}

TEST(FtpLoginTest, OverlongHostNameIsAnAddressResolutionErrorThatEndsTheAttempt) {
  FtpClient ftp;
  FtpProbe probe(ftp);
  // A DNS name has at most 253 characters and a single label at most 63, so this name cannot be
  // resolved on any network.
  ftp.SetServer(QString(254, 'a'));
  ftp.Login();
  // The failed look-up is the attempt's end as well: whoever waits for it stops waiting.
  ASSERT_TRUE(WaitUntil([&] { return probe.Saw(FtpEvent::Notify, lkFtpReady); }, 2000));
  // No connection was opened, so no FtpQuit is expected between the error and FtpReady.
  EXPECT_EQ(probe.Lines(), (QStringList{
                               QStringLiteral("info ftpResolvingAddress ") + QString(254, 'a'),
                               "error ftpAddressResolutionError Address resolution error",
                               "event FtpReady",
                           }));
  // The look-up must be over and not merely reported as failed.
  EXPECT_FALSE(ftp.LookupPending());
}

}  // namespace
}  // namespace kovra
