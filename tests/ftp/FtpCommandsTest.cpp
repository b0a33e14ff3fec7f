// Folder and file commands against a scripted server: the commands each sends, what a
// refusal does, batches, and the local names made from remote ones.
#include "ftp/FtpClient.h"

#include "ftp/FtpProbe.h"
#include "ftp/ScriptedFtpServer.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::FtpEvent;
using test::FtpProbe;
using test::LoginRows;
using test::On;
using test::OnClose;
using test::ScriptedFtpServer;
using test::ScriptRow;
using test::WaitUntil;

// Drives an FtpClient against a scripted server and compares what was sent, which events came and
// how the command ended. A test hands Session the rows it expects after the login, calls LogIn,
// issues a command and waits in WaitDone before it looks at Sent, the probe and lastSuccess. LogIn
// has to come first, because the login's rows precede the test's own and Sent skips the login's
// commands. The tables run each case in a new Session, so no state passes from one case to the
// next.
struct Session {
  explicit Session(std::vector<ScriptRow> rows) : server(LoginRows(std::move(rows))) {
    test::AimAt(ftp, server.Port());
    ftp.Retries = 0;
    // The handler holds this, so a Session must stay where it was built: a copy or a move would
    // count into the old object.
    ftp.OnCompleted = [this](FtpClient*, FtpLastAction, bool success) {
      ++completions;
      lastSuccess = success;
    };
  }
  bool LogIn() {
    ftp.Login();
    // Being logged in is not enough: a client that is still busy would refuse the test's command
    // with ftpAlreadyBusy.
    return WaitUntil([&] { return ftp.LoggedIn() && !ftp.Busy(); });
  }
  // The login adds nothing to completions, and nothing here resets the count, so this waits for a
  // session's first command only. After a second one it would return at once.
  bool WaitDone() { return WaitUntil([&] { return completions > 0; }); }
  // The commands after the login's six.
  QList<QByteArray> Sent() const { return server.Commands().mid(6); }

  // Members are destroyed in reverse order: the probe goes before the client it was given, and the
  // client before the server it talks to.
  ScriptedFtpServer server;
  FtpClient ftp;
  FtpProbe probe{ftp};
  int completions = 0;
  bool lastSuccess = false;
};

TEST(FtpCommands, ChangeDirectoryTakesTheQuotedFolderOrAsksPwd) {
  struct Case {
    std::vector<ScriptRow> Rows;
    QByteArray Directory;
    bool Success;
  };
  // A quoted path in the 250 reply is taken as it stands, without PWD; a bare "250 OK" costs a
  // PWD, whose quoted path counts. After the 550 the directory is still empty, as the login left
  // it.
  const Case cases[] = {
      {{On("CWD logs", "250 \"/logs\" is current\r\n")}, "/logs", true},
      {{On("CWD logs", "250 OK\r\n"), On("PWD", "257 \"/home/logs\"\r\n")}, "/home/logs", true},
      {{On("CWD logs", "550 No such folder\r\n")}, "", false},
  };
  for (const Case& c : cases) {
    Session s(c.Rows);
    ASSERT_TRUE(s.LogIn());
    s.ftp.ChangeDirectory("logs");
    ASSERT_TRUE(s.WaitDone());
    EXPECT_EQ(s.ftp.Directory(), c.Directory);
    EXPECT_EQ(s.lastSuccess, c.Success);
    // A refused change still ends with its event, after the error.
    EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkDirectoryChanged), 1);
    EXPECT_EQ(s.probe.Saw(FtpEvent::Error, ftpPermissionDenied), !c.Success);
  }
}

TEST(FtpCommands, EachCommandSendsItsLinesAndReportsRefusals) {
  struct Case {
    const char* Name;
    std::function<void(FtpClient&)> Run;
    std::vector<ScriptRow> Rows;
    bool Success;
    int Event;
  };
  // In the chmod rows each three flags make one digit: true, true, false is 4 + 2 = 6 and true,
  // false, false is 4, hence 644. Nine times false gives a single 0, not 000.
  const Case cases[] = {
      {"mkdir", [](FtpClient& f) { f.CreateDirectory("new"); }, {On("MKD new", "257 \"/new\" created\r\n")}, true,
       lkDirectoryCreated},
      {"rmdir", [](FtpClient& f) { f.DeleteDirectory("old"); }, {On("RMD old", "250 Removed\r\n")}, true,
       lkDirectoryDeleted},
      {"delete refused", [](FtpClient& f) { f.RemoveFile("a.log"); }, {On("DELE a.log", "550 No\r\n")}, false,
       lkFileDeleted},
      {"rename", [](FtpClient& f) { f.RenameFile("a.log", "b.log"); },
       {On("RNFR a.log", "350 Ready\r\n"), On("RNTO b.log", "250 Renamed\r\n")}, true, lkFileRenamed},
      // A refused RNFR sends no RNTO.
      {"rename refused", [](FtpClient& f) { f.RenameFile("a.log", "b.log"); }, {On("RNFR a.log", "550 No\r\n")}, false,
       lkFileRenamed},
      {"move", [](FtpClient& f) { f.MoveFile("/logs/a.log", "/old"); },
       {On("RNFR /logs/a.log", "350 Ready\r\n"), On("RNTO /old/a.log", "250 Renamed\r\n")}, true, lkFileRenamed},
      {"chmod 644", [](FtpClient& f) { f.FileSetAttr("a.log", true, true, false, true, false, false, true, false, false); },
       {On("SITE CHMOD 644 a.log", "200 OK\r\n")}, true, lkFtpReady},
      {"chmod 0 refused", [](FtpClient& f) { f.FileSetAttr("a.log", false, false, false, false, false, false, false, false, false); },
       {On("SITE CHMOD 0 a.log", "550 No\r\n")}, false, lkFtpReady},
      {"raw command", [](FtpClient& f) { f.IssueCommand("SITE HELP"); }, {On("SITE HELP", "214 Help\r\n")}, true,
       lkFtpReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Session s(c.Rows);
    ASSERT_TRUE(s.LogIn());
    // The login sends lkFtpReady too. Without this the chmod and raw command cases would count two
    // of them instead of one.
    s.probe.Clear();
    c.Run(s.ftp);
    ASSERT_TRUE(s.WaitDone());
    EXPECT_EQ(s.lastSuccess, c.Success);
    EXPECT_EQ(s.probe.Count(FtpEvent::Notify, c.Event), 1);
    EXPECT_TRUE(s.server.Mismatches().isEmpty()) << s.server.Mismatches().join('\n').toStdString();
    // Catches a row that was never asked for, and shows that a refused RNFR is the only command of
    // its rename.
    EXPECT_EQ(s.Sent().size(), static_cast<qsizetype>(c.Rows.size()));
  }
}

TEST(FtpCommands, InvalidArgumentsSendNothingAndTakeNoAdmission) {
  Session s({});
  ASSERT_TRUE(s.LogIn());
  s.ftp.RenameFile("same", "same");
  s.ftp.RenameFile("", "b");
  s.ftp.RemoveFile("");
  s.ftp.DeleteDirectory("");
  s.ftp.LoadIndexFile("  ");
  s.ftp.RenameFile(QList<QByteArray>{"a", "b"}, QList<QByteArray>{"c"});
  s.ftp.GetFile(QList<QByteArray>{"a"}, QStringList{});
  // Checked before any waiting: a rejected call must not leave the client busy even for a moment.
  EXPECT_FALSE(s.ftp.Busy());
  // The condition never holds, so this waits out its whole time and gives a stray command or
  // completion the chance to show up.
  WaitUntil([] { return false; }, 100);
  EXPECT_TRUE(s.Sent().isEmpty());
  EXPECT_EQ(s.completions, 0);
}

TEST(FtpCommands, BusyClientRefusesASecondCommand) {
  Session s({On("MKD a", "257 created\r\n")});
  ASSERT_TRUE(s.LogIn());
  s.ftp.CreateDirectory("a");
  // Issued without waiting for the first reply, so the client is still busy. The refusal is an
  // info event, not queued work: "MKD b" is never sent.
  s.ftp.CreateDirectory("b");
  ASSERT_TRUE(s.WaitDone());
  EXPECT_EQ(s.Sent(), QList<QByteArray>{"MKD a"});
  EXPECT_EQ(s.probe.Count(FtpEvent::Info, ftpAlreadyBusy), 1);
}

TEST(FtpCommands, LocalNamesComeFromTheRemoteBaseName) {
  struct Case {
    QByteArray Remote;
    QString Local;
  };
  // Backslashes separate folders as slashes do, and line breaks inside a name are dropped. Bytes
  // that are not valid UTF-8 still give readable characters. A path that ends in a slash, "." or
  // ".." names no file and gives an empty name.
  const Case cases[] = {
      {"/logs/ex240101.log", "ex240101.log"},
      {"ex.log", "ex.log"},
      {"..\\..\\etc\\passwd", "passwd"},
      {"/logs/a\r\nb.log", "ab.log"},
      {"\xC8\xD5\xD6\xBE.log", QString::fromUtf8("日志.log")},
      {"/logs/", ""},
      {"/logs/..", ""},
      {".", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FtpClient::LocalNameOf(c.Remote), c.Local) << c.Remote.toStdString();
}

TEST(FtpCommands, ResolveLinksSortsLinksIntoFoldersAndFilesAndReturns) {
  // A link is tested by entering it: a refused CWD makes it a file, an accepted one a folder. The
  // last row is the way back to the starting folder.
  Session s({On("CWD /tofile", "550 Not a directory\r\n"), On("CWD /todir", "250 OK\r\n"), On("CWD /", "250 OK\r\n")});
  ASSERT_TRUE(s.LogIn());
  // The fifth argument is the link's text. "plain" has none and "dot" points to its own folder, so
  // neither has a CWD row.
  s.ftp.Folders.Add("plain", "drwxr-xr-x", "", "0", "", "", "", "");
  s.ftp.Folders.Add("tofile", "lrwxrwxrwx", "", "0", "-> data/x", "", "", "");
  s.ftp.Folders.Add("dot", "lrwxrwxrwx", "", "0", "-> .", "", "", "");
  s.ftp.Folders.Add("todir", "lrwxrwxrwx", "", "0", "-> data", "", "", "");
  s.ftp.ResolveLinks();
  ASSERT_TRUE(s.WaitDone());
  EXPECT_TRUE(s.server.Mismatches().isEmpty()) << s.server.Mismatches().join('\n').toStdString();
  QStringList folders;
  for (int i = 0; i < s.ftp.Folders.Count(); ++i) folders << QString::fromStdString(s.ftp.Folders.gsFilename(i));
  EXPECT_EQ(folders, (QStringList{"plain", "dot", "todir"}));
  ASSERT_EQ(s.ftp.Files.Count(), 1);
  EXPECT_EQ(s.ftp.Files.gsFilename(0), "tofile");
  EXPECT_EQ(s.ftp.Directory(), "/");
  EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkResolvedLinks), 1);
}

TEST(FtpCommands, BatchEndsWhenTheConnectionIsLost) {
  // The server closes the connection on the second delete instead of answering, so "c.log" must
  // not be tried.
  Session s({On("DELE a.log", "250 Deleted\r\n"), OnClose("DELE b.log")});
  ASSERT_TRUE(s.LogIn());
  s.ftp.DeleteFile({"a.log", "b.log", "c.log"});
  ASSERT_TRUE(s.WaitDone());
  EXPECT_FALSE(s.lastSuccess);
  EXPECT_FALSE(s.ftp.Busy());
  EXPECT_EQ(s.Sent(), (QList<QByteArray>{"DELE a.log", "DELE b.log"}));
  EXPECT_TRUE(s.probe.Saw(FtpEvent::Error, ftpPrematureDisconnect));
}

}  // namespace
}  // namespace kovra
