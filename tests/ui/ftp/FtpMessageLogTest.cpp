// The message log: its three styles, what each information writes, and a real login.
#include "ui/ftp/FtpMessageLog.h"

#include "ftp/FtpLiveServer.h"
#include "ftp/FtpProbe.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::FtpLiveServer;
using test::WaitUntil;

// A client whose reports the test makes itself.
class ReportingFtp : public FtpClient {
 public:
  // Goes through the client's own reporting call, so an attached log hears the report as it would
  // during a session, though no connection is open.
  void Info(FtpInfo info, const QString& text) { DoFtpInfo(info, text); }
  void Error(FtpError error, const FtpFailureReport& failure) {
    // DoFtpError takes only the error code, so the details have to be in PendingFailure before it
    // runs; set later, they would come too late for the listeners of this error.
    PendingFailure = failure;
    DoFtpError(error);
  }
};

// A colour does not stand for one kind: green is a command in msgClassic but a reply in msgMFtp,
// and blue is a status in the first but a command in the second.
const QColor kGreen(0, 128, 0), kBlue(0, 0, 255), kRed(255, 0, 0), kBlack(0, 0, 0), kPurple(128, 0, 128);

TEST(FtpMessageLogTest, WritesEachKindInTheLayoutAndColourOfItsStyle) {
  struct Case {
    TMessengerStyle style;
    TMessageType kind;
    QString text;
    QStringList lines;
    QColor color;
  };
  // Every label of the classic style is padded to 12 characters ("COMMAND:>" is 9 and takes 3
  // spaces, "Exception:>" is 11 and takes 1). A reply has no label, so its lines start with 12
  // spaces to stand in the same column.
  const QString blanks(12, ' ');
  // The styles differ on a closing line break: msgClassic writes one more line of 12 spaces for
  // it, while msgMFtp drops it, so "230-a\r\n230 b\r\n" gives just two lines there. A break inside
  // the text starts a new line in both.
  const Case cases[] = {
      {msgClassic, msgReply, "220 ready\r\n", {blanks + "220 ready", blanks}, kBlack},
      {msgClassic, msgReply, "230-a\r\n230 b", {blanks + "230-a", blanks + "230 b"}, kBlack},
      {msgClassic, msgCommand, "CWD /logs", {"COMMAND:>   CWD /logs"}, kGreen},
      {msgClassic, msgStatus, "Login successful\r\n", {"STATUS:>    Login successful", blanks}, kBlue},
      {msgClassic, msgError, "Connection Refused", {"ERROR:>     Connection Refused"}, kRed},
      {msgClassic, msgDebug, "d", {"DEBUG:>     d"}, kRed},
      {msgClassic, msgException, "e", {"Exception:> e"}, kRed},
      {msgMFtp, msgCommand, "USER kovra", {"USER kovra"}, kBlue},
      {msgMFtp, msgReply, "230-a\r\n230 b\r\n", {"230-a", "230 b"}, kGreen},
      {msgMFtp, msgStatus, "Disconnected\r\n", {"Disconnected"}, kPurple},
      {msgMFtp, msgError, "x\r\n", {"x"}, kRed},
  };
  for (const Case& c : cases) {
    // A new log for each case, since Lines() returns everything written so far and is compared
    // whole.
    FtpMessageLog log;
    log.SetStyle(c.style);
    log.AddMessage(c.text, c.kind);
    EXPECT_EQ(log.Lines(), c.lines) << c.text.toStdString();
    // The colour holds for every line of a message, the blank closing one included.
    for (int i = 0; i < c.lines.size(); ++i) EXPECT_EQ(log.LineColor(i), c.color) << c.text.toStdString();
  }
}

TEST(FtpMessageLogTest, TimeStyleStampsEveryKindButReplies) {
  FtpMessageLog log;
  log.SetStyle(msgMFtpTime);
  log.AddMessage("PWD", msgCommand);
  log.AddMessage("257 \"/\"", msgReply);
  const QStringList lines = log.Lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("[")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("] PWD")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "257 \"/\"");
}

TEST(FtpMessageLogTest, ServerTextIsPlainTextAndBlankTextWritesNothing) {
  FtpMessageLog log;
  log.SetStyle(msgMFtp);
  // Spaces and a line break alone count as blank, so not even an empty line is written.
  log.AddMessage("   \r\n ", msgReply);
  EXPECT_TRUE(log.Lines().isEmpty());
  // Taken as rich text, the tags would vanish, &amp; would turn into & and the image would be
  // looked for; the line must come back character for character.
  log.AddMessage("550 <b>no</b> &amp; <img src=x>", msgReply);
  EXPECT_EQ(log.Lines(), QStringList{"550 <b>no</b> &amp; <img src=x>"});
}

TEST(FtpMessageLogTest, KeepsOnlyTheNewestLinesUpToItsCap) {
  FtpMessageLog log;
  log.SetStyle(msgMFtp);
  log.SetMaxLines(3);
  for (int i = 1; i <= 5; ++i) log.AddMessage(QString("line %1").arg(i), msgReply);
  EXPECT_EQ(log.Lines(), (QStringList{"line 3", "line 4", "line 5"}));
}

TEST(FtpMessageLogTest, InformationsWriteTheirLinesAndTheOwnerMayHoldSomeBack) {
  ReportingFtp ftp;
  FtpMessageLog log;
  log.SetStyle(msgMFtp);
  log.SetClient(&ftp);
  ftp.Info(ftpServerDisconnected, "Disconnected");  // no connection line yet
  ftp.Info(ftpTraceIn, "");
  // The busy notice has a text but writes no line, unlike the resume notice below.
  ftp.Info(ftpAlreadyBusy, QString::fromLatin1(msgBusy));
  // No server name is set yet, so the line says "specified server".
  ftp.Info(ftpServerConnected, "");
  ftp.SetServer("ftp.example.cn");
  ftp.Info(ftpServerConnected, "10.0.0.1");
  ftp.Info(ftpServerConnected, "");
  ftp.SetServer("10.0.0.1");
  // The name and the reported address are equal, so the address is not repeated in brackets.
  ftp.Info(ftpServerConnected, "10.0.0.1");
  ftp.Info(ftpLoggedIn, "Logged in");
  ftp.Info(ftpNotSupportResume, QString::fromLatin1(msgNResume));
  ftp.Info(ftpServerDisconnected, "Disconnected");
  // A second disconnection in a row writes nothing: one line closes one connection.
  ftp.Info(ftpServerDisconnected, "Disconnected");
  ftp.Error(ftpAccessDenied, {.reason = "530 Login incorrect."});
  // Set only after the 530 error, which shows that an error is written when the owner has no
  // handler. From here on the handlers hold back one error and one information through their show
  // argument.
  log.OnErrorShow = [](FtpMessageLog*, FtpError error, bool& show) { show = error != ftpPermissionDenied; };
  log.OnMessageShow = [](FtpMessageLog*, FtpInfo info, bool& show) { show = info != ftpTraceOut; };
  ftp.Error(ftpPermissionDenied, {.reason = "550 hidden"});
  ftp.Info(ftpTraceOut, "LIST");
  EXPECT_EQ(log.Lines(), (QStringList{
                             "Connected to specified server, waiting for welcome message",
                             "Connected to ftp.example.cn(ip: 10.0.0.1), waiting for welcome message",
                             "Connected to ftp.example.cn, waiting for welcome message",
                             "Connected to 10.0.0.1, waiting for welcome message",
                             "Login successful",
                             msgNResume,
                             "Disconnected",
                             "530 Login incorrect.",
                         }));
  EXPECT_EQ(log.LineColor(7), kRed);
}

TEST(FtpMessageLogTest, ErrorsAreWrittenInChineseKeepingWhatTheServerSaid) {
  struct Case {
    FtpFailureReport failure;
    QString english;
    QString chinese;
  };
  // The server's words must survive unchanged in both languages. The reply "999 %1 what?" would be
  // damaged if another value were filled in after it, and "502 No: not here" if the text were
  // split at a colon. A report with only a reason is written as it is.
  const Case cases[] = {
      {{.failure = FtpFailure::ReplyTimeOut, .seconds = 20}, "The server did not complete its reply within 20 seconds",
       "服务器在20秒内没有完成应答"},
      {{.failure = FtpFailure::RefusedCommand, .command = "PASV", .reply = "502 No: not here"},
       "The server refused PASV: 502 No: not here", "服务器拒绝了 PASV 命令：502 No: not here"},
      {{.failure = FtpFailure::OddReply, .command = "USER", .reply = "999 %1 what?"},
       "Unexpected reply to USER: 999 %1 what?", "服务器对 USER 命令的应答不合常规：999 %1 what?"},
      {{.failure = FtpFailure::ServerAborted, .reply = "426 Connection closed; transfer aborted"},
       "The server aborted the transfer: 426 Connection closed; transfer aborted",
       "服务器中止了传输：426 Connection closed; transfer aborted"},
      {{.failure = FtpFailure::ShortData, .received = 5, .announced = 10},
       "The data connection ended before the whole file had arrived (5 of 10 bytes)",
       "数据连接在整个文件到达之前结束（收到 5 字节，共 10 字节）"},
      {{.failure = FtpFailure::Denied, .reply = "550 No such file"}, "Access denied or file not found: 550 No such file",
       "拒绝访问或文件不存在：550 No such file"},
      {{FtpFailure::ConnectionRefused}, "Connection Refused", "服务器拒绝连接"},
      {{FtpFailure::AddressResolution}, "Address resolution error", "无法解析服务器地址"},
      {{.reason = "530 Login incorrect."}, "530 Login incorrect.", "530 Login incorrect."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english.toStdString());
    ReportingFtp ftp;
    FtpMessageLog log;
    log.SetStyle(msgMFtp);
    log.SetClient(&ftp);
    // The code is the same in every case, so the differing texts can come only from the failure
    // report.
    ftp.Error(ftpProtocolError, c.failure);
    EXPECT_EQ(ftp.LastErrorText(), c.english);
    EXPECT_EQ(log.Lines(), QStringList{c.chinese});
    log.SetClient(nullptr);
  }
}

TEST(FtpMessageLogTest, SaysHowManyEntriesOfAListingWereLeftOut) {
  ReportingFtp ftp;
  FtpMessageLog log;
  log.SetStyle(msgMFtp);
  log.SetClient(&ftp);
  // The information carries the bare count, and the log builds the sentence around it.
  ftp.Info(ftpEntriesLeftOut, "6");
  EXPECT_EQ(log.Lines(), QStringList{"列表中有 6 个条目的名称不能用作文件名，未予显示"});
  EXPECT_EQ(log.LineColor(0), kPurple);
  log.SetClient(nullptr);
}

TEST(FtpMessageLogTest, AnotherClientFreesTheSlotsOfTheFirst) {
  ReportingFtp first, second;
  {
    FtpMessageLog log;
    log.SetClient(&first);
    log.SetClient(&second);
    // A result above 0 is a slot obtained. Filling all kListenerSlots succeeds only if the log
    // gave back both its information and its error slot on the first client.
    for (int i = 0; i < kListenerSlots; ++i) {
      EXPECT_GT(first.RegisterInfoEvent([](FtpClient*, FtpInfo, const QString&) {}), 0);
      EXPECT_GT(first.RegisterErrorEvent([](FtpClient*, FtpError, const FtpFailureReport&) {}), 0);
    }
    second.Info(ftpTraceIn, "220 second");
    // No style was set, so the reply has the 12 spaces of msgClassic.
    EXPECT_EQ(log.Lines(), QStringList{"            220 second"});
  }
  // A log that is gone hears nothing more.
  second.Info(ftpTraceIn, "220 again");
  EXPECT_GT(second.RegisterInfoEvent([](FtpClient*, FtpInfo, const QString&) {}), 0);
}

TEST(FtpMessageLogTest, ShowsARealLoginAndARefusedOne) {
  FtpLiveServer server;
  QString error;
  ASSERT_TRUE(server.Start(&error)) << error.toStdString();
  for (bool rightPassword : {true, false}) {
    FtpClient ftp;
    ftp.SetServer("127.0.0.1");
    ftp.Port = server.Port();
    ftp.Username = server.User;
    ftp.Password = rightPassword ? server.Password : QStringLiteral("wrong");
    ftp.Retries = 0;
    FtpMessageLog log;
    log.SetStyle(msgMFtp);
    log.SetClient(&ftp);
    bool ended = false;
    // Readiness follows a refused login as well as an accepted one, so one wait serves both
    // passes.
    ftp.OnFtpReady = [&](FtpClient*) { ended = true; };
    ftp.Login();
    ASSERT_TRUE(WaitUntil([&] { return ended; }));
    const QStringList lines = log.Lines();
    ASSERT_GE(lines.size(), 4) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Connected to 127.0.0.1, waiting for welcome message");
    EXPECT_EQ(log.LineColor(0), kPurple);
    EXPECT_EQ(lines[1], "220 Kovra test server ready.");
    EXPECT_EQ(log.LineColor(1), kGreen);
    EXPECT_EQ(lines[2], "USER kovra");
    EXPECT_EQ(log.LineColor(2), kBlue);
    // This matters in the first pass, where the real password is sent to the server while the log
    // shows the commands.
    EXPECT_FALSE(lines.join('\n').contains(server.Password));
    if (rightPassword) {
      EXPECT_TRUE(lines.contains("Login successful")) << lines.join('|').toStdString();
    } else {
      // The first 530 line is the server's reply, hence green and not the red of an error. indexOf
      // gives -1 when there is none, so that is ruled out before the index is used.
      const int refused = int(lines.indexOf(QRegularExpression("^530 .*")));
      ASSERT_GE(refused, 0) << lines.join('|').toStdString();
      EXPECT_EQ(log.LineColor(refused), kGreen);
      EXPECT_FALSE(lines.contains("Login successful"));
    }
  }
}

}  // namespace
}  // namespace kovra
