// Listings and downloads against a scripted server whose data connections the tests play
// themselves: the order of the final reply and the data close, refusals, short data, the
// strict PASV reply, and the part file that replaces a local file only on success.
#include "ftp/FtpClient.h"

#include "ftp/FtpProbe.h"
#include "ftp/ScriptedFtpServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace kovra {
namespace {

using test::FtpEvent;
using test::FtpProbe;
using test::LoginRows;
using test::On;
using test::OnSilence;
using test::ScriptedFtpServer;
using test::ScriptRow;
using test::WaitUntil;

// The server's end of passive data connections: a listener on the loopback; what a test
// gives it is sent on the next connection, which is then closed.
class DataPeer {
 public:
  DataPeer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      socket_ = server_.nextPendingConnection();
      QObject::connect(socket_, &QTcpSocket::readyRead, [this] { Received += socket_->readAll(); });
      QObject::connect(socket_, &QTcpSocket::disconnected, [this] {
        Received += socket_->readAll();
        Closed = true;
        if (AfterClose) AfterClose();
      });
      if (pending_) pending_();
    });
  }

  // The PASV reply announcing this listener at the given address.
  QByteArray PasvReply(const QByteArray& address = "127,0,0,1") const {
    const quint16 port = server_.serverPort();
    return "227 Entering Passive Mode (" + address + ',' + QByteArray::number(port / 256) + ',' +
           QByteArray::number(port % 256) + ")\r\n";
  }

  // Sends the bytes on the data connection (once it is there) and closes it.
  void SendAndClose(const QByteArray& bytes) {
    pending_ = [this, bytes] {
      socket_->write(bytes);
      socket_->disconnectFromHost();
    };
    if (socket_) pending_();
  }

  QByteArray Received;
  bool Closed = false;
  std::function<void()> AfterClose;

 private:
  QTcpServer server_;
  QPointer<QTcpSocket> socket_;
  std::function<void()> pending_;
};

// A row that answers the data command and plays the data connection.
enum class FinalReply { BeforeClose, AfterClose };

ScriptRow DataRow(QByteArray command, DataPeer& peer, QByteArray data, FinalReply order,
                  QByteArray final = "226 Transfer complete\r\n") {
  ScriptRow row = On(std::move(command), "150 Opening data connection\r\n");
  row.Then = [&peer, data, order, final](QTcpSocket& control, const QByteArray&) {
    QPointer<QTcpSocket> to(&control);
    if (order == FinalReply::BeforeClose) {
      control.write(final);
      control.flush();
      // The close comes well after the reply.
      QTimer::singleShot(150, [&peer, data] { peer.SendAndClose(data); });
    } else {
      peer.AfterClose = [to, final] {
        if (to) QTimer::singleShot(150, to, [to, final] { to->write(final); });
      };
      peer.SendAndClose(data);
    }
  };
  return row;
}

struct Session {
  explicit Session(std::vector<ScriptRow> rows) : server(LoginRows(std::move(rows))) {
    test::AimAt(ftp, server.Port());
    ftp.Passive = true;
    ftp.Retries = 0;
    ftp.OnCompleted = [this](TMFtp*, TMFtpLastAction action, bool success) {
      ++completions;
      lastAction = action;
      lastSuccess = success;
    };
  }
  bool LogIn() {
    ftp.Login();
    return WaitUntil([&] { return ftp.LoggedIn() && !ftp.Busy(); });
  }
  bool WaitDone() { return WaitUntil([&] { return completions > 0; }); }
  QString Mismatches() const { return server.Mismatches().join('\n'); }

  ScriptedFtpServer server;
  TMFtp ftp;
  FtpProbe probe{ftp};
  int completions = 0;
  TMFtpLastAction lastAction = ftplaNone;
  bool lastSuccess = false;
};

QStringList Names(const TMFtpFileInfoList& list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i) names << QString::fromStdString(list.gsFilename(i));
  return names;
}

const QByteArray kListing =
    "drwxr-xr-x 2 u g 4096 Jan 01 2024 .\r\n"
    "drwxr-xr-x 2 u g 4096 Jan 01 2024 logs\r\n"
    "-rw-r--r-- 1 u g 120 Jan 01 2024 ex240101.log\r\n"
    // A name with a lone line feed in it could end a command early: the line is dropped.
    "-rw-r--r-- 1 u g 5 Jan 01 2024 bad\nname.log\r\n"
    "-rw-r--r-- 1 u g 7 Jan 02 2024 ex240102.log\r\n";

class ListingOrder : public ::testing::TestWithParam<FinalReply> {};

TEST_P(ListingOrder, CompletesOnceAfterBothTheReplyAndTheDataClose) {
  DataPeer peer;
  Session s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply()), DataRow("LIST", peer, kListing, GetParam())});
  ASSERT_TRUE(s.LogIn());
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
  EXPECT_TRUE(s.lastSuccess);
  EXPECT_EQ(s.lastAction, ftplaLIST);
  EXPECT_EQ(Names(s.ftp.Folders), QStringList{"logs"});
  EXPECT_EQ(Names(s.ftp.Files), (QStringList{"ex240101.log", "ex240102.log"}));
  EXPECT_EQ(s.ftp.ListingLineCount, 5);
  // Nothing more arrives later: one completion, one listing event.
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(s.completions, 1);
  EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkListingDone), 1);
  EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
}

INSTANTIATE_TEST_SUITE_P(FtpData, ListingOrder, ::testing::Values(FinalReply::BeforeClose, FinalReply::AfterClose));

TEST(FtpData, PassiveConnectionGoesToTheControlPeerWhateverAddressIsAnnounced) {
  DataPeer peer;
  Session s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply("10,0,0,7")),
             DataRow("LIST", peer, kListing, FinalReply::AfterClose)});
  ASSERT_TRUE(s.LogIn());
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone());
  EXPECT_TRUE(s.lastSuccess);
  EXPECT_EQ(Names(s.ftp.Files).size(), 2);
}

TEST(FtpData, PassiveRepliesThatAreNotSixNumbersAreRefused) {
  const QByteArray replies[] = {
      "227 Entering Passive Mode (127,0,0,1,300,5)\r\n",
      "227 Entering Passive Mode (127,0,0,1,4)\r\n",
      "227 Entering Passive Mode (127,0,0,1,4,5,6)\r\n",
      "227 Entering Passive Mode (127,0,0,x,4,5)\r\n",
      "227 Entering Passive Mode (127,0,0,-1,4,5)\r\n",
      "227 Entering Passive Mode (127,0,0,1,0,0)\r\n",
      "227 Entering Passive Mode (127,0,0,1,4,5\r\n",
  };
  for (const QByteArray& reply : replies) {
    SCOPED_TRACE(reply.toStdString());
    Session s({On("TYPE A", "200 ok\r\n"), On("PASV", reply)});
    ASSERT_TRUE(s.LogIn());
    s.ftp.Refresh();
    ASSERT_TRUE(s.WaitDone());
    EXPECT_FALSE(s.lastSuccess);
    EXPECT_EQ(s.probe.Errors(), std::vector<FtpError>{ftpProtocolError});
    EXPECT_FALSE(s.server.Commands().contains("LIST"));
  }
}

TEST(FtpData, PassiveNumbersAcceptTheUsualForms) {
  struct Case {
    QByteArray Reply;
    QByteArray Numbers;
  };
  const Case cases[] = {
      {"227 Entering Passive Mode (10,0,0,7,1,44)", "10,0,0,7,1,44"},
      {"227 Entering Passive Mode ( 10,0,0,7,1,44 )", "10,0,0,7,1,44"},
      {"227 =10,0,0,7,1,44", "10,0,0,7,1,44"},
      {"227 Entering Passive Mode 10,0,0,7,1,44.", "10,0,0,7,1,44"},
      {"227 Entering Passive Mode (010,0,0,7,001,44)", "10,0,0,7,1,44"},
      {"227 Entering Passive Mode (1000,0,0,7,1,44)", ""},
      {"227 Entering Passive Mode ()", ""},
  };
  struct Open : TMFtp {
    using TMFtp::PassiveNumbers;
  };
  for (const Case& c : cases) EXPECT_EQ(Open::PassiveNumbers(c.Reply), c.Numbers) << c.Reply.toStdString();
}

TEST(FtpData, RefusedListingFailsAndEmptiesTheLists) {
  DataPeer peer;
  Session s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply()), On("LIST", "550 No such folder\r\n")});
  ASSERT_TRUE(s.LogIn());
  s.ftp.Files.Add("old", "", "", "1", "", "", "", "");
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone());
  EXPECT_FALSE(s.lastSuccess);
  EXPECT_EQ(s.probe.Errors(), std::vector<FtpError>{ftpPermissionDenied});
  EXPECT_EQ(s.ftp.Files.Count(), 0);
}

// Downloads into a folder that already holds an older copy of the file.
class DownloadCase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    target_ = dir_.filePath("ex.log");
    QFile old(target_);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old copy");
  }
  QByteArray Target() const {
    QFile file(target_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  QStringList FolderEntries() const { return QDir(dir_.path()).entryList(QDir::Files); }

  // Overwrite is answered for the existing file.
  void Answer(Session& s, const char* answer = kAnswerOverwrite) {
    s.probe.Answers[niOverwrite] = QString::fromLatin1(answer);
  }

  QTemporaryDir dir_;
  QString target_;
};

TEST_F(DownloadCase, FailuresKeepTheOldFileAndLeaveNoPartFile) {
  struct Case {
    const char* Name;
    QByteArray Size;   // reply to SIZE
    QByteArray Final;  // final reply to RETR, "" for a refusal of RETR itself
    QByteArray Data;
  };
  const Case cases[] = {
      {"refused", "213 8\r\n", "", ""},
      {"426 after the data", "213 8\r\n", "426 Connection closed; transfer aborted\r\n", "12345678"},
      {"451 after the data", "550 no size\r\n", "451 Local error\r\n", "12345678"},
      {"short against SIZE", "213 10\r\n", "226 Transfer complete\r\n", "12345"},
      {"short against the 150", "500 SIZE not understood\r\n", "226 Transfer complete\r\n", "12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DataPeer peer;
    std::vector<ScriptRow> rows = {On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", c.Size),
                                   On("PASV", peer.PasvReply())};
    if (c.Final.isEmpty()) {
      rows.push_back(On("RETR ex.log", "550 Permission denied\r\n"));
    } else {
      ScriptRow row = DataRow("RETR ex.log", peer, c.Data, FinalReply::AfterClose, c.Final);
      row.Reply = {"150 Opening BINARY mode data connection for ex.log (10 bytes)\r\n"};
      rows.push_back(row);
    }
    Session s(rows);
    Answer(s);
    ASSERT_TRUE(s.LogIn());
    s.ftp.GetFile("ex.log", target_);
    ASSERT_TRUE(s.WaitDone());
    EXPECT_FALSE(s.lastSuccess);
    EXPECT_FALSE(s.probe.Saw(FtpEvent::Notify, lkFileReceived));
    EXPECT_FALSE(s.probe.Errors().empty());
    EXPECT_EQ(Target(), "old copy");
    EXPECT_EQ(FolderEntries(), QStringList{"ex.log"});
    EXPECT_FALSE(s.ftp.Busy());
  }
}

TEST_P(ListingOrder, DownloadReplacesTheFileOnlyWhenItIsComplete) {
  DataPeer peer;
  Session s({On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", "213 11\r\n"), On("PASV", peer.PasvReply()),
             DataRow("RETR ex.log", peer, "new content", GetParam())});
  s.probe.Answers[niOverwrite] = QString::fromLatin1(kAnswerOverwrite);
  QTemporaryDir dir;
  const QString target = dir.filePath("ex.log");
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old copy");
  old.close();
  ASSERT_TRUE(s.LogIn());
  s.ftp.GetFile("ex.log", target);
  ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
  EXPECT_TRUE(s.lastSuccess);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "new content");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ex.log"});
  EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkFileReceived), 1);
  EXPECT_EQ(s.ftp.BytesTransferred(), 11);
}

TEST_F(DownloadCase, ExistingFileWithoutAnAnswerIsKeptWithAnError) {
  Session s({});
  ASSERT_TRUE(s.LogIn());
  s.ftp.OnFtpNeedInfo = nullptr;
  s.ftp.GetFile("ex.log", target_);
  ASSERT_TRUE(s.WaitDone());
  EXPECT_FALSE(s.lastSuccess);
  EXPECT_EQ(s.probe.Errors(), std::vector<FtpError>{ftpFileOpen});
  EXPECT_EQ(Target(), "old copy");
  EXPECT_EQ(s.server.Commands().size(), 6);  // the login's commands only
}

TEST_F(DownloadCase, ResumeNeedsAKnownLargerRemoteSize) {
  struct Case {
    const char* Name;
    QByteArray SizeReply;
    QByteArray Data;          // what RETR sends; empty: no RETR expected
    QByteArray Expected;      // the local file afterwards
    bool Rest;                // REST 8 is sent
  };
  const Case cases[] = {
      {"larger remote: the rest is appended", "213 12\r\n", "more", "old copy" "more", true},
      {"equal sizes: nothing to do", "213 8\r\n", "", "old copy", false},
      {"unknown size: a full download", "550 Not a plain file\r\n", "whole file", "whole file", false},
      {"smaller remote: a full download", "213 4\r\n", "abcd", "abcd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DataPeer peer;
    std::vector<ScriptRow> rows = {On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", c.SizeReply)};
    if (!c.Data.isEmpty()) {
      rows.push_back(On("PASV", peer.PasvReply()));
      if (c.Rest) rows.push_back(On("REST 8", "350 Restarting at 8\r\n"));
      rows.push_back(DataRow("RETR ex.log", peer, c.Data, FinalReply::AfterClose));
    }
    Session s(rows);
    Answer(s, kAnswerResume);
    ASSERT_TRUE(s.LogIn());
    QFile::remove(target_);
    QFile old(target_);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old copy");
    old.close();
    s.ftp.GetFile("ex.log", target_);
    ASSERT_TRUE(s.WaitDone());
    EXPECT_TRUE(s.lastSuccess);
    EXPECT_EQ(Target(), c.Expected);
    EXPECT_EQ(FolderEntries(), QStringList{"ex.log"});
    EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
  }
}

TEST(FtpData, BatchAbortEndsAfterTheRunningItem) {
  Session s({On("DELE a.log", "250 Deleted\r\n"), On("DELE b.log", "250 Deleted\r\n")});
  ASSERT_TRUE(s.LogIn());
  s.ftp.DeleteFile({"a.log", "b.log", "c.log"});
  s.ftp.Abort();
  ASSERT_TRUE(s.WaitDone());
  WaitUntil([] { return false; }, 200);
  EXPECT_EQ(s.server.Commands().mid(6), QList<QByteArray>{"DELE a.log"});
  EXPECT_FALSE(s.lastSuccess);
  EXPECT_EQ(s.lastAction, ftplaRMS);
  EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkAborted), 1);
  EXPECT_FALSE(s.ftp.Busy());
}

TEST(FtpData, BatchGoesOnAfterAFailedItemAndReportsTheFailure) {
  Session s({On("DELE a.log", "250 Deleted\r\n"), On("DELE b.log", "550 No such file\r\n"),
             On("DELE c.log", "250 Deleted\r\n")});
  ASSERT_TRUE(s.LogIn());
  s.ftp.DeleteFile({"a.log", "b.log", "c.log"});
  ASSERT_TRUE(s.WaitDone());
  EXPECT_EQ(s.server.Commands().size(), 9);
  EXPECT_EQ(s.probe.Errors(), std::vector<FtpError>{ftpPermissionDenied});
  EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkFileDeleted), 1);
  EXPECT_FALSE(s.lastSuccess);
}

}  // namespace
}  // namespace kovra
