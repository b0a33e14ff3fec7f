// Listings and downloads against a scripted server whose data connections the tests play
// themselves: the order of the final reply and the data close, refusals, short data and a file
// grown meanwhile, the strict PASV reply, the part file that replaces a local file only on
// success, and resumes that the server does not honour.
#include "ftp/FtpClient.h"

#include "CaseName.h"
#include "ftp/DownloadFile.h"
#include "ftp/FtpProbe.h"
#include "ftp/ListingCache.h"
#include "ftp/ListingParser.h"
#include "ftp/ScriptedFtpServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <fstream>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace kovra {
namespace {

using test::FtpEvent;
using test::FtpProbe;
using test::LoginRows;
using test::On;
using test::OnChunks;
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

  // Sends the bytes on the data connection (once it is there) and then nothing more, leaving
  // it open: a server that stalls in the middle of a file.
  void SendAndHold(const QByteArray& bytes) {
    pending_ = [this, bytes] { socket_->write(bytes); };
    if (socket_) pending_();
  }

  // Sends the bytes on the data connection (once it is there) and closes it.
  void SendAndClose(const QByteArray& bytes) {
    pending_ = [this, bytes] {
      socket_->write(bytes);
      socket_->disconnectFromHost();
    };
    if (socket_) pending_();
  }

  // Sends the bytes in pieces of the given sizes, taken in turn, one piece each turn of the
  // event loop, and closes after the last: a server whose lines arrive cut anywhere.
  void SendInPiecesAndClose(const QByteArray& bytes, std::vector<qsizetype> sizes) {
    pending_ = [this, bytes, sizes] {
      auto sent = std::make_shared<qsizetype>(0);
      auto turn = std::make_shared<std::size_t>(0);
      auto* pace = new QTimer(socket_);
      QObject::connect(pace, &QTimer::timeout, [this, bytes, sizes, sent, turn, pace] {
        if (!socket_) return pace->stop();
        const qsizetype size = sizes[(*turn)++ % sizes.size()];
        socket_->write(bytes.mid(*sent, size));
        *sent += size;
        if (*sent < bytes.size()) return;
        pace->stop();
        socket_->disconnectFromHost();
      });
      pace->start(0);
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

const char* Described(FinalReply order) {
  return order == FinalReply::BeforeClose ? "final reply before the data closes" : "final reply after the data closes";
}

void PrintTo(FinalReply order, std::ostream* os) { *os << Described(order); }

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

// A row that answers the data command, sends part of the file and then stalls: nothing more
// comes and the data connection stays open; its close by the client is answered with 426.
ScriptRow StallRow(QByteArray command, DataPeer& peer, QByteArray sent) {
  ScriptRow row = On(std::move(command), "150 Opening BINARY mode data connection for ex.log (10 bytes)\r\n");
  row.Then = [&peer, sent](QTcpSocket& control, const QByteArray&) {
    QPointer<QTcpSocket> to(&control);
    peer.AfterClose = [to] {
      if (to) to->write("426 Connection closed; transfer aborted\r\n");
    };
    peer.SendAndHold(sent);
  };
  return row;
}

struct Session {
  explicit Session(std::vector<ScriptRow> rows) : server(LoginRows(std::move(rows))) { Aim(); }
  // Two connections, each with its login: the rows after the first's, then the second's. The
  // second login knows the server's kind from the first: it sends no SYST.
  Session(std::vector<ScriptRow> first, std::vector<ScriptRow> second)
      : server(std::vector<std::vector<ScriptRow>>{LoginRows(std::move(first)), WithoutSyst(LoginRows(std::move(second)))}) {
    Aim();
  }
  static std::vector<ScriptRow> WithoutSyst(std::vector<ScriptRow> rows) {
    std::erase_if(rows, [](const ScriptRow& row) { return row.Expect == "SYST"; });
    return rows;
  }
  void Aim() {
    test::AimAt(ftp, server.Port());
    ftp.Passive = true;
    ftp.Retries = 0;
    ftp.OnCompleted = [this](FtpClient*, FtpLastAction action, bool success) {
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
  FtpClient ftp;
  FtpProbe probe{ftp};
  int completions = 0;
  FtpLastAction lastAction = ftplaNone;
  bool lastSuccess = false;
};

// A session whose server answers one LIST with the listing, its final reply after the close.
struct ListingSession {
  explicit ListingSession(const QByteArray& listing)
      : s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply()),
           DataRow("LIST", peer, listing, FinalReply::AfterClose)}) {}
  DataPeer peer;
  Session s;
};

// Numbered lines cut to the size: no stretch of the text repeats another, as in a log.
QByteArray NumberedLines(qsizetype size) {
  QByteArray text;
  for (int i = 1; text.size() < size; ++i) text += "line " + QByteArray::number(i).rightJustified(6, '0') + '\n';
  text.truncate(size);
  return text;
}

// What an ended run left of the target: "<target>.part" holding the bytes.
bool WritePartFile(const QString& target, const QByteArray& bytes) {
  QFile part(target + ".part");
  return part.open(QIODevice::WriteOnly) && part.write(bytes) == bytes.size();
}

QStringList Names(const RemoteFileList& list) {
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

INSTANTIATE_TEST_SUITE_P(FtpData, ListingOrder, ::testing::Values(FinalReply::BeforeClose, FinalReply::AfterClose),
                         [](const ::testing::TestParamInfo<FinalReply>& info) {
                           return test::CaseName(Described(info.param));
                         });

TEST(FtpData, NamesThatCannotBeFilesStayOutOfTheListsAndAreCounted) {
  const QByteArray listing =
      "drwxr-xr-x 2 u g 4096 Jan 01 2024 .\r\n"
      "drwxr-xr-x 2 u g 4096 Jan 01 2024 ..\r\n"
      "drwxr-xr-x 2 u g 4096 Jan 01 2024 ../up\r\n"
      "drwxr-xr-x 2 u g 4096 Jan 01 2024 logs\r\n"
      "-rw-r--r-- 1 u g 5 Jan 01 2024 ..\r\n"
      "-rw-r--r-- 1 u g 5 Jan 01 2024 ../evil.log\r\n"
      "-rw-r--r-- 1 u g 5 Jan 01 2024 a/b.log\r\n"
      "-rw-r--r-- 1 u g 5 Jan 01 2024 ..\\win.log\r\n"
      "-rw-r--r-- 1 u g 5 Jan 01 2024 /etc/passwd\r\n"
      "-rw-r--r-- 1 u g 5 Jan 01 2024 ex240101.log\r\n";
  ListingSession listed(listing);
  Session& s = listed.s;
  ASSERT_TRUE(s.LogIn());
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
  EXPECT_TRUE(s.lastSuccess);
  EXPECT_EQ(Names(s.ftp.Folders), QStringList{"logs"});
  EXPECT_EQ(Names(s.ftp.Files), QStringList{"ex240101.log"});
  // The folder's own "." and ".." are no news; the six others are.
  EXPECT_EQ(s.probe.Infos(ftpEntriesLeftOut), QStringList{"6"});
}

// A listing of the given number of log files (links to files when a link text is given),
// after the folder's "." and one sub-folder.
QByteArray LogFolderListing(int files, const QByteArray& link = {}) {
  QByteArray text = "drwxr-xr-x 2 u g 4096 Jan 01 2024 .\r\ndrwxr-xr-x 2 u g 4096 Jan 01 2024 logs\r\n";
  for (int i = 0; i < files; ++i)
    text += (link.isEmpty() ? "-rw-r--r--" : "lrwxrwxrwx") + QByteArray(" 1 u g 120 Jan 01 2024 ex") +
            QByteArray::number(i).rightJustified(6, '0') + ".log" + link + "\r\n";
  return text;
}

TEST(FtpData, AListingBeyondItsBoundsKeepsItsFirstEntriesAndCountsTheRest) {
  struct Case {
    const char* what;
    int maxEntries;
    qsizetype maxBytes;
    QByteArray listing;
    int kept;  // the folder "logs" and the first files
    int cut;
  };
  const QByteArray longLink = " -> " + QByteArray(500, 'x') + ".log";
  const Case cases[] = {
      {"within both bounds", 10, qsizetype(64) << 20, LogFolderListing(9), 10, 0},
      {"more entries than kept", 5, qsizetype(64) << 20, LogFolderListing(9), 5, 5},
      {"more text than kept", 100, 2000, LogFolderListing(9, longLink), 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataPeer peer;
    Session s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply()),
               DataRow("LIST", peer, c.listing, FinalReply::AfterClose)});
    s.ftp.ListingMaxEntries = c.maxEntries;
    s.ftp.ListingMaxBytes = c.maxBytes;
    ASSERT_TRUE(s.LogIn());
    s.ftp.Refresh();
    ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
    EXPECT_TRUE(s.lastSuccess);
    EXPECT_EQ(s.ftp.Folders.Count() + s.ftp.Files.Count(), c.kept);
    EXPECT_EQ(Names(s.ftp.Folders), QStringList{"logs"});
    EXPECT_EQ(Names(s.ftp.Files).value(0), "ex000000.log");
    EXPECT_EQ(s.ftp.ListingCut(), c.cut);
    EXPECT_EQ(s.probe.Infos(ftpListingCut), c.cut ? QStringList{QString::number(c.cut)} : QStringList{});
    EXPECT_EQ(s.ftp.ListingLineCount, 11);
    EXPECT_LE(s.ftp.ListingLines.size(), c.maxBytes);
    EXPECT_TRUE(c.listing.startsWith(s.ftp.ListingLines));
  }
}

TEST(FtpData, AListingOfMoreThanTwoHundredThousandEntriesKeepsTwoHundredThousand) {
  DataPeer peer;
  Session s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply()),
             DataRow("LIST", peer, LogFolderListing(200'004), FinalReply::AfterClose)});
  ASSERT_TRUE(s.LogIn());
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
  EXPECT_EQ(s.ftp.Folders.Count() + s.ftp.Files.Count(), 200'000);
  EXPECT_EQ(s.ftp.ListingCut(), 5);
  EXPECT_EQ(s.probe.Infos(ftpListingCut), QStringList{"5"});
}

// Once an entry is left out for a bound, the lines after it are counted and not read: names
// that cannot be files, the folder's own entries and lines that are no entries count alike,
// and none of them is traced or told as left out.
TEST(FtpData, LinesPastTheBoundsAreCountedNotRead) {
  const QByteArray listing =
      "total 12\r\n"
      "drwxr-xr-x 2 u g 4096 Jan 01 2024 .\r\n"
      "drwxr-xr-x 2 u g 4096 Jan 01 2024 logs\r\n"
      "-rw-r--r-- 1 u g 120 Jan 01 2024 a.log\r\n"
      "-rw-r--r-- 1 u g 120 Jan 01 2024 b.log\r\n"
      "-rw-r--r-- 1 u g 120 Jan 01 2024 c.log\r\n"  // the first left out
      "-rw-r--r-- 1 u g 5 Jan 01 2024 ../evil.log\r\n"
      "drwxr-xr-x 2 u g 4096 Jan 01 2024 ..\r\n"
      "no entry at all\r\n"
      "\r\n"
      "-rw-r--r-- 1 u g 120 Jan 01 2024 d.log\r\n";
  ListingSession listed(listing);
  Session& s = listed.s;
  s.ftp.ListingMaxEntries = 3;
  ASSERT_TRUE(s.LogIn());
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
  EXPECT_TRUE(s.lastSuccess);
  EXPECT_EQ(Names(s.ftp.Folders), QStringList{"logs"});
  EXPECT_EQ(Names(s.ftp.Files), (QStringList{"a.log", "b.log"}));
  EXPECT_EQ(s.ftp.ListingCut(), 5);
  EXPECT_EQ(s.probe.Infos(ftpListingCut), QStringList{"5"});
  EXPECT_EQ(s.probe.Infos(ftpEntriesLeftOut), QStringList{});
  EXPECT_EQ(s.ftp.ListingLineCount, 11);
  EXPECT_EQ(s.probe.Infos(ftpDataTrace).size(), 6);
  EXPECT_EQ(s.probe.Infos(ftpDataTrace).value(5), "-rw-r--r-- 1 u g 120 Jan 01 2024 c.log");
  EXPECT_TRUE(listing.startsWith(s.ftp.ListingLines));
}

// Every part of every entry, in order: "name|size|date|link|attributes|owner|group".
QStringList Entries(const RemoteFileList& list) {
  QStringList entries;
  for (int i = 0; i < list.Count(); ++i)
    entries << QString::fromStdString(list.gsFilename(i) + '|' + list.gsSize(i) + '|' + list.gsDateTime(i) + '|' +
                                      list.gsSymbolLink(i) + '|' + list.gsAttrib(i) + '|' + list.gsOwner(i) + '|' +
                                      list.gsGroup(i));
  return entries;
}

// A listing of many forms, long enough for many reads: folders, files, links, the folder's own
// entries, a DOS line, lines that are no entries.
QByteArray MixedListing(int lines) {
  QByteArray text = "total 4711\r\ndrwxr-xr-x 2 u g 4096 Jan 01 2024 .\r\ndrwxr-xr-x 2 u g 4096 Jan 01 2024 ..\r\n";
  for (int i = 0; i < lines; ++i) {
    const QByteArray n = QByteArray::number(i).rightJustified(6, '0');
    switch (i % 5) {
      case 0: text += "-rw-r--r-- 1 www www " + QByteArray::number(1000 + i) + " Jan 02 2024 ex" + n + ".log\r\n"; break;
      case 1: text += "drwxr-xr-x 2 www www 4096 Feb 03 2023 folder " + n + "\r\n"; break;
      case 2: text += "lrwxrwxrwx 1 www www 9 Mar 04 2022 latest" + n + " -> ex" + n + ".log\r\n"; break;
      case 3: text += "01-05-24  09:47PM             " + QByteArray::number(i) + " iis" + n + ".log\r\n"; break;
      default: text += "not an entry " + n + "\r\n"; break;
    }
  }
  return text;
}

// What the listing should give: each line read on its own, the folder's own entries dropped.
std::pair<QStringList, QStringList> EachLineOnItsOwn(const QByteArray& listing) {
  RemoteFileList folders, files;
  ListingParser parser;
  for (const QByteArray& line : listing.split('\n')) {
    if (!line.endsWith('\r')) continue;
    ListingEntry e;
    if (!parser.ParseListingLine(ftpstUNIX, std::string_view(line.constData(), std::size_t(line.size() - 1)), e)) continue;
    if (e.isFolder && (e.name == "." || e.name == "..")) continue;
    (e.isFolder ? folders : files).Add(e.name, e.attributes, e.date, e.size, e.link, e.owner, e.group, "");
  }
  return {Entries(folders), Entries(files)};
}

// However the listing arrives, at once or in pieces cut anywhere (a CR apart from its LF too),
// and whether the final reply comes before or after the data close, it gives what its lines
// give one by one, and completes once.
TEST_P(ListingOrder, AListingReadInSlicesGivesWhatItsLinesGiveOneByOne) {
  const QByteArray listing = MixedListing(6000);
  ASSERT_GT(listing.size(), 4 * 64 * 1024);
  const auto [folders, files] = EachLineOnItsOwn(listing);
  ASSERT_GT(files.size(), 3000);
  for (const bool inPieces : {false, true}) {
    SCOPED_TRACE(inPieces ? "in pieces" : "at once");
    DataPeer peer;
    ScriptRow list = On("LIST", "150 Opening data connection\r\n");
    if (inPieces) {
      list.Then = [&peer, &listing, order = GetParam()](QTcpSocket& control, const QByteArray&) {
        QPointer<QTcpSocket> to(&control);
        if (order == FinalReply::BeforeClose) control.write("226 Transfer complete\r\n");
        peer.AfterClose = [to, order] {
          if (to && order == FinalReply::AfterClose) to->write("226 Transfer complete\r\n");
        };
        peer.SendInPiecesAndClose(listing, {1, 70'001, 3, 4096, 17, 65'536, 2});
      };
    } else {
      list = DataRow("LIST", peer, listing, GetParam());
    }
    Session s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply()), list});
    ASSERT_TRUE(s.LogIn());
    s.ftp.Refresh();
    ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
    EXPECT_TRUE(s.lastSuccess);
    EXPECT_EQ(Entries(s.ftp.Folders), folders);
    EXPECT_EQ(Entries(s.ftp.Files), files);
    EXPECT_EQ(s.ftp.ListingLineCount, 6003);
    EXPECT_EQ(s.ftp.ListingLines, listing);
    EXPECT_EQ(s.ftp.ListingCut(), 0);
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(s.completions, 1);
  }
}

// While a long listing is read, the thread's event loop goes on: a timer that is due at every
// turn of the loop sees the listing grow a little at a time.
TEST(FtpData, TheEventLoopTurnsWhileALongListingIsRead) {
  const QByteArray listing = LogFolderListing(40'000);
  ListingSession listed(listing);
  Session& s = listed.s;
  ASSERT_TRUE(s.LogIn());
  std::vector<int> seen;  // lines taken at each turn of the loop
  QTimer turn;
  QObject::connect(&turn, &QTimer::timeout, [&] {
    if (s.ftp.ListingLineCount > 0 && (seen.empty() || seen.back() != s.ftp.ListingLineCount))
      seen.push_back(s.ftp.ListingLineCount);
  });
  turn.start(0);
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
  turn.stop();
  EXPECT_TRUE(s.lastSuccess);
  ASSERT_EQ(s.ftp.ListingLineCount, 40'002);
  // Many turns saw the listing under way, and none missed more than a small part of it.
  EXPECT_GE(seen.size(), 10u);
  int largest = seen.empty() ? 0 : seen.front();
  for (std::size_t i = 1; i < seen.size(); ++i) largest = std::max(largest, seen[i] - seen[i - 1]);
  EXPECT_LE(largest, 40'002 / 10);
}

// A stop in the middle of a listing, from the event loop or from a handler of one of its
// entries, ends the listing as stopped: nothing after the stop is taken, the server's data
// connection is closed, and the session goes on.
TEST(FtpData, AStopInTheMiddleOfAListingEndsIt) {
  enum class From { TheLoop, AnEntrysHandler };
  for (const From from : {From::TheLoop, From::AnEntrysHandler}) {
    SCOPED_TRACE(from == From::TheLoop ? "from the loop" : "from an entry's handler");
    DataPeer peer;
    ScriptRow list = On("LIST", "150 Opening data connection\r\n");
    list.Then = [&peer](QTcpSocket&, const QByteArray&) { peer.SendAndHold(LogFolderListing(20'000)); };
    Session s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply()), list});
    s.server.Unscripted = [](QTcpSocket& control, const QByteArray& command) {
      if (command.endsWith("ABOR")) control.write("426 Aborted\r\n226 ABOR ok\r\n");
      if (command == "NOOP") control.write("200 NOOP ok\r\n");
    };
    ASSERT_TRUE(s.LogIn());
    int parsed = 0;
    int keptAtStop = -1;
    s.ftp.RegisterInfoEvent([&](FtpClient* sender, FtpInfo info, const QString&) {
      if (info != ftpListingParsed || ++parsed != 100 || from != From::AnEntrysHandler) return;
      keptAtStop = sender->NewFiles.Count() + sender->NewFolders.Count();
      sender->Abort();
    });
    s.ftp.Refresh();
    if (from == From::TheLoop) {
      ASSERT_TRUE(WaitUntil([&] { return parsed >= 100; }));
      keptAtStop = s.ftp.NewFiles.Count() + s.ftp.NewFolders.Count();
      s.ftp.Abort();
    }
    ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
    EXPECT_FALSE(s.lastSuccess);
    EXPECT_EQ(s.lastAction, ftplaLIST);
    EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkAborted), 1);
    EXPECT_FALSE(s.ftp.Busy());
    EXPECT_EQ(s.ftp.Files.Count() + s.ftp.Folders.Count(), keptAtStop);
    if (from == From::AnEntrysHandler) {
      EXPECT_EQ(keptAtStop, 100);
    }
    EXPECT_TRUE(WaitUntil([&] { return peer.Closed; }));
    // The next command gets its own reply.
    s.completions = 0;
    s.ftp.IssueCommand("NOOP");
    ASSERT_TRUE(s.WaitDone());
    EXPECT_TRUE(s.lastSuccess);
    EXPECT_TRUE(s.ftp.LastReply().startsWith("200 NOOP"));
  }
}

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
  struct Open : FtpClient {
    using FtpClient::PassiveNumbers;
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

TEST_F(DownloadCase, FailuresSayWhatHappenedWithTheServersReply) {
  struct Case {
    const char* Name;
    std::function<std::vector<ScriptRow>(DataPeer&)> Rows;  // after TYPE I
    FtpError Kind;
    QString Text;
  };
  const QByteArray announced = "150 Opening BINARY mode data connection for ex.log (10 bytes)\r\n";
  const Case cases[] = {
      {"426 after half the data",
       [&](DataPeer& peer) {
         ScriptRow row = DataRow("RETR ex.log", peer, "12345", FinalReply::AfterClose,
                                 "426 Connection closed; transfer aborted\r\n");
         row.Reply = {announced};
         return std::vector<ScriptRow>{On("SIZE ex.log", "213 10\r\n"), On("PASV", peer.PasvReply()), row};
       },
       ftpPermissionDenied, "The server aborted the transfer: 426 Connection closed; transfer aborted"},
      {"refused PASV",
       [](DataPeer&) {
         return std::vector<ScriptRow>{On("SIZE ex.log", "213 10\r\n"), On("PASV", "502 No passive mode here\r\n")};
       },
       ftpProtocolError, "The server refused PASV: 502 No passive mode here"},
      {"refused RETR",
       [](DataPeer& peer) {
         return std::vector<ScriptRow>{On("SIZE ex.log", "213 10\r\n"), On("PASV", peer.PasvReply()),
                                       On("RETR ex.log", "550 Permission denied\r\n")};
       },
       ftpPermissionDenied, "Access denied or file not found: 550 Permission denied"},
      {"final reply trickled after the data",
       [](DataPeer& peer) {
         ScriptRow row = On("RETR ex.log", "150 Opening data connection\r\n");
         row.Then = [&peer](QTcpSocket& control, const QByteArray&) {
           QPointer<QTcpSocket> to(&control);
           peer.AfterClose = [to] {
             // One byte every 30 ms: the whole reply would take six seconds.
             auto* drip = new QTimer(to);
             auto left = std::make_shared<QByteArray>("226 " + QByteArray(200, 'x') + "\r\n");
             QObject::connect(drip, &QTimer::timeout, [to, drip, left] {
               if (!to || left->isEmpty()) return drip->stop();
               to->write(left->left(1));
               left->remove(0, 1);
             });
             drip->start(30);
           };
           peer.SendAndClose("0123456789");
         };
         return std::vector<ScriptRow>{On("SIZE ex.log", "213 10\r\n"), On("PASV", peer.PasvReply()), row};
       },
       ftpConnectTimeOut, "The server did not complete its reply within 1 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DataPeer peer;
    std::vector<ScriptRow> rows = {On("TYPE I", "200 ok\r\n")};
    for (ScriptRow& row : c.Rows(peer)) rows.push_back(std::move(row));
    Session s(rows);
    Answer(s);
    s.ftp.TimeOut = 1;
    ASSERT_TRUE(s.LogIn());
    s.ftp.GetFile("ex.log", target_);
    ASSERT_TRUE(WaitUntil([&] { return !s.ftp.Busy() && s.probe.Saw(FtpEvent::Notify, lkFtpReady); }, 4000));
    ASSERT_FALSE(s.probe.Errors().empty());
    EXPECT_EQ(s.probe.Errors().front(), c.Kind);
    EXPECT_EQ(s.ftp.LastErrorText(), c.Text);
    EXPECT_FALSE(s.probe.Saw(FtpEvent::Notify, lkFileReceived));
    EXPECT_EQ(Target(), "old copy");
    EXPECT_EQ(FolderEntries(), QStringList{"ex.log"});
  }
}

// A log being written grows between SIZE and the end of RETR: what comes beyond the size
// announced is the log's own, whether the download began at the first byte or resumed.
TEST_F(DownloadCase, DataBeyondTheAnnouncedSizeIsTheFileGrown) {
  const QByteArray grown = NumberedLines(12000);
  struct Case {
    const char* Name;
    QByteArray Size;     // reply to SIZE
    QByteArray Local;    // the target before: resumed unless it is the old copy
    QByteArray Rest;     // the REST sent, empty for none
    QByteArray Data;     // what RETR sends
  };
  const Case cases[] = {
      {"from the first byte, SIZE announced less", "213 10000\r\n", "old copy", "", grown},
      {"from the first byte, the 150 announced less", "550 No size here\r\n", "old copy", "", grown},
      {"resumed, SIZE announced less", "213 10000\r\n", grown.left(8000), "REST 3904", grown.mid(3904)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(target_);
    QFile local(target_);
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(c.Local);
    local.close();
    DataPeer peer;
    std::vector<ScriptRow> rows = {On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", c.Size), On("PASV", peer.PasvReply())};
    if (!c.Rest.isEmpty()) rows.push_back(On(c.Rest, "350 Restarting\r\n"));
    ScriptRow retr = DataRow("RETR ex.log", peer, c.Data, FinalReply::AfterClose);
    retr.Reply = {"150 Opening BINARY mode data connection for ex.log (10000 bytes)\r\n"};
    rows.push_back(retr);
    Session s(rows);
    Answer(s, c.Local == "old copy" ? kAnswerOverwrite : kAnswerResume);
    ASSERT_TRUE(s.LogIn());
    s.ftp.GetFile("ex.log", target_);
    ASSERT_TRUE(s.WaitDone());
    EXPECT_TRUE(s.lastSuccess) << s.ftp.LastErrorText().toStdString();
    EXPECT_TRUE(s.probe.Errors().empty());
    EXPECT_TRUE(Target() == grown);
    EXPECT_EQ(FolderEntries(), QStringList{"ex.log"});
    EXPECT_EQ(s.ftp.BytesTransferred(), grown.size());
    EXPECT_EQ(s.ftp.TransferTotal(), grown.size());
    EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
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
  const QByteArray remote = NumberedLines(6000);
  const QByteArray local = remote.left(5000);
  struct Case {
    const char* Name;
    QByteArray SizeReply;
    QByteArray Data;          // what RETR sends; empty: no RETR expected
    QByteArray Expected;      // the local file afterwards
    QByteArray Rest;          // the REST sent, empty for none
  };
  // The resume asks again for the last bytes the local file holds.
  const Case cases[] = {
      {"larger remote: the rest is appended", "213 6000\r\n", remote.mid(904), remote, "REST 904"},
      {"equal sizes: nothing to do", "213 5000\r\n", "", local, ""},
      {"unknown size: a full download", "550 Not a plain file\r\n", "whole file", "whole file", ""},
      {"smaller remote: a full download", "213 4\r\n", "abcd", "abcd", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DataPeer peer;
    std::vector<ScriptRow> rows = {On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", c.SizeReply)};
    if (!c.Data.isEmpty()) {
      rows.push_back(On("PASV", peer.PasvReply()));
      if (!c.Rest.isEmpty()) rows.push_back(On(c.Rest, "350 Restarting\r\n"));
      rows.push_back(DataRow("RETR ex.log", peer, c.Data, FinalReply::AfterClose));
    }
    Session s(rows);
    Answer(s, kAnswerResume);
    ASSERT_TRUE(s.LogIn());
    QFile::remove(target_);
    QFile old(target_);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(local);
    old.close();
    s.ftp.GetFile("ex.log", target_);
    ASSERT_TRUE(s.WaitDone());
    EXPECT_TRUE(s.lastSuccess);
    EXPECT_EQ(Target(), c.Expected);
    EXPECT_EQ(FolderEntries(), QStringList{"ex.log"});
    EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
  }
}

// A download whose part file an ended run left behind: no old copy of the target.
TEST(FtpData, PartFileOfAnEndedRunIsResumedOrStartedAgainNeverDoubled) {
  struct Case {
    const char* Name;
    QByteArray Part;      // "<target>.part" before the download
    const char* Answer;   // to niOverwrite; nullptr: no handler
    QByteArray Rest;      // the REST sent, empty for none
    QByteArray Data;      // what RETR sends; empty: no RETR expected
  };
  const QByteArray whole = NumberedLines(10000);
  const QByteArray part = whole.left(6000);
  const Case cases[] = {
      {"resumed where it ended, its last bytes asked for again", part, kAnswerResume, "REST 1904", whole.mid(1904)},
      {"shorter than the bytes asked for again: resumed from the first byte", whole.left(1000), kAnswerResume, "",
       whole},
      {"replaced when asked to overwrite", part, kAnswerOverwrite, "", whole},
      {"started again with nobody to ask", part, nullptr, "", whole},
      {"already whole: only renamed", whole, kAnswerResume, "", ""},
      {"longer than the file: started again", whole + "AB", kAnswerResume, "", whole},
      {"empty: started again", "", kAnswerResume, "", whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString target = dir.filePath("ex.log");
    ASSERT_TRUE(WritePartFile(target, c.Part));
    DataPeer peer;
    std::vector<ScriptRow> rows = {On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", "213 10000\r\n")};
    if (!c.Data.isEmpty()) {
      rows.push_back(On("PASV", peer.PasvReply()));
      if (!c.Rest.isEmpty()) rows.push_back(On(c.Rest, "350 Restarting\r\n"));
      rows.push_back(DataRow("RETR ex.log", peer, c.Data, FinalReply::AfterClose));
    }
    Session s(rows);
    if (c.Answer) {
      s.probe.Answers[niOverwrite] = QString::fromLatin1(c.Answer);
    }
    ASSERT_TRUE(s.LogIn());
    if (!c.Answer) s.ftp.OnFtpNeedInfo = nullptr;
    s.ftp.GetFile("ex.log", target);
    ASSERT_TRUE(s.WaitDone());
    EXPECT_TRUE(s.lastSuccess) << s.ftp.LastErrorText().toStdString();
    QFile result(target);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_TRUE(result.readAll() == whole);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ex.log"});
    EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
  }
}

// A new session starts in ASCII, whatever type the last one was told: the download of each
// login asks for the binary type again.
TEST(FtpData, EverySessionAsksForTheBinaryTypeBeforeItsDownload) {
  DataPeer first;
  DataPeer second;
  const auto download = [](DataPeer& peer) {
    return std::vector<ScriptRow>{On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", "213 4\r\n"), On("PASV", peer.PasvReply()),
                                  DataRow("RETR ex.log", peer, "data", FinalReply::AfterClose)};
  };
  Session s(download(first), download(second));
  QTemporaryDir dir;
  for (const char* name : {"first.log", "second.log"}) {
    SCOPED_TRACE(name);
    const int before = s.completions;
    ASSERT_TRUE(s.LogIn()) << s.Mismatches().toStdString();
    s.ftp.GetFile("ex.log", dir.filePath(name));
    ASSERT_TRUE(WaitUntil([&] { return s.completions > before; }));
    EXPECT_TRUE(s.lastSuccess) << s.ftp.LastErrorText().toStdString();
    QFile result(dir.filePath(name));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), "data");
  }
  EXPECT_EQ(s.server.Connections(), 2);
  EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
}

// A type the server would not take is not the session's type: the next download asks again.
TEST(FtpData, ARefusedTypeIsAskedForAgainByTheNextDownload) {
  DataPeer peer;
  Session s({On("TYPE I", "504 Not now\r\n"), On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", "213 4\r\n"),
             On("PASV", peer.PasvReply()), DataRow("RETR ex.log", peer, "data", FinalReply::AfterClose)});
  QTemporaryDir dir;
  ASSERT_TRUE(s.LogIn());
  s.ftp.GetFile("ex.log", dir.filePath("ex.log"));
  ASSERT_TRUE(s.WaitDone());
  EXPECT_FALSE(s.lastSuccess);
  s.ftp.GetFile("ex.log", dir.filePath("ex.log"));
  ASSERT_TRUE(WaitUntil([&] { return s.completions > 1; }));
  EXPECT_TRUE(s.lastSuccess) << s.ftp.LastErrorText().toStdString();
  EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
}

// A download that resumes a part file keeps it, with what has come, whatever ends it (a stall
// in the middle of the file too); a fresh one leaves none. Either says whether its data
// connection was at fault.
TEST(FtpData, AFailedDownloadSaysWhetherItsDataConnectionFailedAndKeepsOnlyAResumedPart) {
  struct Case {
    const char* Name;
    const char* Answer;  // to niOverwrite, for the part
    std::function<std::vector<ScriptRow>(DataPeer&)> Rows;  // after SIZE
    bool DataConnection;
    QByteArray PartAfter;  // "<missing>": none
    const char* FirstError = nullptr;  // the first error's text, where the case names it
  };
  // The part holds the first 6000 bytes of a file of 10000; a resume asks for the last 4096 of
  // them again.
  const QByteArray whole = NumberedLines(10000);
  const QByteArray part = whole.left(6000);
  const auto restThen = [](ScriptRow retr) {
    return std::vector<ScriptRow>{On("REST 1904", "350 Restarting at 1904\r\n"), std::move(retr)};
  };
  const auto passiveThen = [](DataPeer& peer, std::vector<ScriptRow> rows) {
    rows.insert(rows.begin(), On("PASV", peer.PasvReply()));
    return rows;
  };
  const Case cases[] = {
      {"PASV refused", kAnswerResume, [](DataPeer&) { return std::vector<ScriptRow>{On("PASV", "502 Not here\r\n")}; },
       true, part},
      {"PASV without a port", kAnswerResume,
       [](DataPeer&) { return std::vector<ScriptRow>{On("PASV", "227 Entering Passive Mode (127,0,0,1,0,0)\r\n")}; },
       true, part},
      {"425 to RETR", kAnswerResume,
       [&](DataPeer& peer) { return passiveThen(peer, restThen(On("RETR ex.log", "425 Can't open data connection\r\n"))); },
       true, part},
      {"426 after part of the data", kAnswerResume,
       [&](DataPeer& peer) {
         return passiveThen(peer, restThen(DataRow("RETR ex.log", peer, whole.mid(1904, 4098), FinalReply::AfterClose,
                                                   "426 Connection closed; transfer aborted\r\n")));
       },
       true, whole.left(6002)},
      {"426 before the bytes asked for again have all come", kAnswerResume,
       [&](DataPeer& peer) {
         return passiveThen(peer, restThen(DataRow("RETR ex.log", peer, whole.mid(1904, 100), FinalReply::AfterClose,
                                                   "426 Connection closed; transfer aborted\r\n")));
       },
       true, part},
      {"550 after 150: the file cannot be read", kAnswerResume,
       [&](DataPeer& peer) {
         return passiveThen(peer, restThen(DataRow("RETR ex.log", peer, "", FinalReply::AfterClose,
                                                   "550 Could not read the file\r\n")));
       },
       false, part},
      {"550 to RETR", kAnswerResume,
       [&](DataPeer& peer) { return passiveThen(peer, restThen(On("RETR ex.log", "550 No such file\r\n"))); }, false,
       part},
      {"REST refused", kAnswerResume,
       [&](DataPeer& peer) { return passiveThen(peer, {On("REST 1904", "502 No restarts\r\n")}); }, false, part},
      {"PASV refused, not resumed", kAnswerOverwrite,
       [](DataPeer&) { return std::vector<ScriptRow>{On("PASV", "502 Not here\r\n")}; }, true, "<missing>"},
      {"426 after part of the data, not resumed", kAnswerOverwrite,
       [&](DataPeer& peer) {
         return passiveThen(peer, {DataRow("RETR ex.log", peer, "01", FinalReply::AfterClose,
                                           "426 Connection closed; transfer aborted\r\n")});
       },
       true, "<missing>"},
      {"a stall in the middle of the file", kAnswerResume,
       [&](DataPeer& peer) { return passiveThen(peer, restThen(StallRow("RETR ex.log", peer, whole.mid(1904, 4098)))); },
       true, whole.left(6002), msgDataTimeOut},
      {"a stall in the middle of the file, not resumed", kAnswerOverwrite,
       [&](DataPeer& peer) { return passiveThen(peer, {StallRow("RETR ex.log", peer, "01234")}); }, true,
       "<missing>", msgDataTimeOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString target = dir.filePath("ex.log");
    ASSERT_TRUE(WritePartFile(target, part));
    DataPeer peer;
    std::vector<ScriptRow> rows = {On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", "213 10000\r\n")};
    for (ScriptRow& row : c.Rows(peer)) rows.push_back(std::move(row));
    Session s(rows);
    s.probe.Answers[niOverwrite] = QString::fromLatin1(c.Answer);
    s.ftp.TimeOut = 1;  // a second of silence on the data connection is a stall
    ASSERT_TRUE(s.LogIn());
    s.ftp.GetFile("ex.log", target);
    ASSERT_TRUE(s.WaitDone());
    EXPECT_FALSE(s.lastSuccess);
    EXPECT_EQ(s.ftp.DataConnectionFailed(), c.DataConnection) << s.ftp.LastErrorText().toStdString();
    if (c.FirstError) {
      const auto error = std::find_if(s.probe.Events.begin(), s.probe.Events.end(),
                                      [](const FtpEvent& e) { return e.What == FtpEvent::Error; });
      ASSERT_NE(error, s.probe.Events.end());
      EXPECT_EQ(error->Code, ftpDataError);
      EXPECT_EQ(error->Text, QString::fromLatin1(c.FirstError));
    }
    QFile after(target + ".part");
    EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray("<missing>"), c.PartAfter);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
  }
}

// A server that serves one file by code after the login: TYPE, SIZE, PASV or PORT, REST and
// RETR, taking restart markers and, as asked, sending from the first byte all the same (at the
// first resumed RETR or at every one), and breaking every transfer off with 426 after so many
// bytes. A transfer the client leaves early is answered with 426 as well.
class FileServer {
 public:
  enum class Rest { Honoured, IgnoredOnce, IgnoredAlways };

  FileServer(QByteArray content, Rest rest, qsizetype breakAfter)
      : content_(std::move(content)), rest_(rest), breakAfter_(breakAfter), server_(LoginRows()) {
    listener_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&listener_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        accepted_ = socket;
        if (send_) Send(socket);
      }
    });
    server_.Unscripted = [this](QTcpSocket& control, const QByteArray& command) { Answer(control, command); };
  }

  quint16 Port() const { return server_.Port(); }

 private:
  void Reply(const QByteArray& line) {
    if (control_) control_->write(line + "\r\n");
  }

  void Answer(QTcpSocket& control, const QByteArray& command) {
    control_ = &control;
    if (command == "TYPE I") return Reply("200 Type set to I");
    if (command == "SIZE ex.log") return Reply("213 " + QByteArray::number(content_.size()));
    if (command == "PASV") {
      passive_ = true;
      const quint16 port = listener_.serverPort();
      return Reply("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + ',' +
                   QByteArray::number(port % 256) + ')');
    }
    if (command.startsWith("PORT ")) {
      passive_ = false;
      const QList<QByteArray> n = command.mid(5).split(',');
      activePort_ = static_cast<quint16>(n[4].toInt() * 256 + n[5].toInt());
      return Reply("200 PORT command successful");
    }
    if (command.startsWith("REST ")) {
      marker_ = command.mid(5).toLongLong();
      return Reply("350 Restarting at " + command.mid(5));
    }
    if (command == "RETR ex.log") return Retr();
    Reply("502 Not here");
  }

  void Retr() {
    qsizetype from = marker_;
    marker_ = 0;
    if (from > 0 && (rest_ == Rest::IgnoredAlways || (rest_ == Rest::IgnoredOnce && !ignored_))) {
      ignored_ = true;
      from = 0;
    }
    QByteArray bytes = content_.mid(from);
    QByteArray final = "226 Transfer complete";
    if (breakAfter_ > 0 && bytes.size() > breakAfter_) {
      bytes.truncate(breakAfter_);
      final = "426 Connection closed; transfer aborted";
    }
    // The whole size, as some servers announce it after REST too.
    Reply("150 Opening BINARY mode data connection for ex.log (" + QByteArray::number(content_.size()) + " bytes)");
    QPointer<QTcpSocket> control = control_;
    send_ = [control, bytes, final](QTcpSocket* data) {
      auto answered = std::make_shared<bool>(false);
      const auto answer = [control, answered](const QByteArray& line) {
        if (*answered) return;
        *answered = true;
        if (control) control->write(line + "\r\n");
      };
      QObject::connect(data, &QTcpSocket::errorOccurred, data, [answer](QAbstractSocket::SocketError) {
        answer("426 Connection closed; transfer aborted");
      });
      // The final reply comes well after the data close, so that the client has read the data.
      QObject::connect(data, &QTcpSocket::disconnected, data, [answer, final, data] {
        QTimer::singleShot(100, [answer, final] { answer(final); });
        data->deleteLater();
      });
      data->write(bytes);
      data->disconnectFromHost();
    };
    if (passive_) {
      if (accepted_) Send(accepted_);
      return;
    }
    auto* data = new QTcpSocket(&listener_);
    QObject::connect(data, &QTcpSocket::connected, data, [this, data] { Send(data); });
    data->connectToHost(QHostAddress::LocalHost, activePort_);
  }

  void Send(QTcpSocket* data) {
    const auto send = std::move(send_);
    send_ = nullptr;
    accepted_ = nullptr;
    send(data);
  }

  QByteArray content_;
  Rest rest_;
  qsizetype breakAfter_;
  QTcpServer listener_;
  ScriptedFtpServer server_;
  QPointer<QTcpSocket> control_;
  QPointer<QTcpSocket> accepted_;
  std::function<void(QTcpSocket*)> send_;
  bool passive_ = true;
  quint16 activePort_ = 0;
  qsizetype marker_ = 0;
  bool ignored_ = false;
};

// The user goes on with a part of 20000 bytes of a file of 30000 and tries again after every
// failure, as the download window does. Whatever the server does with the restart marker,
// each try ends with the whole file, byte for byte, or fails leaving a part that is the file's
// beginning: never a wrong file, never a part that a later try would continue wrongly.
TEST(FtpData, AResumeTheServerDoesNotHonourNeverLeavesAWrongFile) {
  using Rest = FileServer::Rest;
  struct Case {
    const char* Name;
    Rest Marker;
    bool Passive;
    qsizetype BreakAfter;  // every transfer breaks off with 426 after so many bytes; 0: never
    bool Completes;        // within six tries
  };
  const Case cases[] = {
      {"ignored once, passive", Rest::IgnoredOnce, true, 0, true},
      {"ignored once, active", Rest::IgnoredOnce, false, 0, true},
      {"ignored always, passive", Rest::IgnoredAlways, true, 0, true},
      {"ignored always, active", Rest::IgnoredAlways, false, 0, true},
      {"ignored once, passive, every transfer broken off", Rest::IgnoredOnce, true, 12000, true},
      {"ignored once, active, every transfer broken off", Rest::IgnoredOnce, false, 12000, true},
      {"ignored always, passive, every transfer broken off", Rest::IgnoredAlways, true, 12000, false},
      {"ignored always, active, every transfer broken off", Rest::IgnoredAlways, false, 12000, false},
      {"honoured, passive, every transfer broken off", Rest::Honoured, true, 12000, true},
  };
  const QByteArray content = NumberedLines(30000);
  const QString resumeMismatch = QString::fromLatin1(msgResumeMismatch);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString target = dir.filePath("ex.log");
    ASSERT_TRUE(WritePartFile(target, content.left(20000)));
    FileServer server(content, c.Marker, c.BreakAfter);
    FtpClient ftp;
    FtpProbe probe(ftp);
    test::AimAt(ftp, server.Port());
    ftp.Passive = c.Passive;
    ftp.Retries = 0;
    int completions = 0;
    bool success = false;
    ftp.OnCompleted = [&](FtpClient*, FtpLastAction, bool ok) {
      ++completions;
      success = ok;
    };
    probe.Answers[niOverwrite] = QString::fromLatin1(kAnswerResume);
    ftp.Login();
    ASSERT_TRUE(WaitUntil([&] { return ftp.LoggedIn() && !ftp.Busy(); }));
    for (int attempt = 1; attempt <= 6 && !success; ++attempt) {
      SCOPED_TRACE(attempt);
      const int before = completions;
      ftp.GetFile("ex.log", target);
      ASSERT_TRUE(WaitUntil([&] { return completions > before; }));
      QFile file(success ? target : target + ".part");
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      const QByteArray held = file.readAll();
      if (success) {
        EXPECT_TRUE(held == content) << held.size() << " bytes";
      } else {
        EXPECT_TRUE(held == content.left(held.size())) << held.size() << " bytes, not the file's beginning";
        EXPECT_FALSE(QFile::exists(target));
      }
    }
    EXPECT_EQ(success, c.Completes);
    // The first try asked for the part's last bytes again.
    EXPECT_TRUE(probe.Sent().contains("REST 15904")) << probe.Sent().join('|').toStdString();
    EXPECT_EQ(probe.Infos(ftpNotSupportResume).contains(resumeMismatch), c.Marker != Rest::Honoured);
  }
}

TEST(FtpData, PartFileThatAnotherDownloadWritesIsLeftAlone) {
  QTemporaryDir dir;
  const QString target = dir.filePath("ex.log");
  DownloadFile running;
  ASSERT_TRUE(running.Open(target, false, nullptr));
  ASSERT_TRUE(running.Write("abc", 3));
  Session s({});
  ASSERT_TRUE(s.LogIn());
  s.ftp.GetFile("ex.log", target);
  ASSERT_TRUE(s.WaitDone());
  EXPECT_FALSE(s.lastSuccess);
  EXPECT_EQ(s.probe.Errors(), std::vector<FtpError>{ftpFileOpen});
  EXPECT_EQ(s.ftp.LastErrorText(), "The file is being downloaded already");
  EXPECT_EQ(DownloadFile::PartSize(target), 3);
  EXPECT_TRUE(running.Commit());
}

// A part file that cannot be taken says why, as a kind the windows put in Chinese; a link in
// its place is not followed.
TEST(FtpData, APartFileThatCannotBeTakenSaysWhy) {
  QTemporaryDir dir;
  DownloadFile running;
  ASSERT_TRUE(running.Open(dir.filePath("busy.log"), false, nullptr));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.log.part"));
  ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("link.log.part")));
  // A folder that refuses new files; the superuser is refused by the kernel's own folders.
  QString closed = dir.filePath("closed");
  ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
  ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
  if (::geteuid() == 0) closed = QStringLiteral("/sys");
  struct Case {
    const char* Name;
    QString Target;
    FtpFailure Failure;
  };
  const Case cases[] = {
      {"another download writes it", dir.filePath("busy.log"), FtpFailure::LocalBusy},
      {"a folder in its place", dir.filePath("folder.log"), FtpFailure::LocalNotPlainFile},
      {"a link in its place", dir.filePath("link.log"), FtpFailure::LocalNotPlainFile},
      {"a folder that takes no new file", closed + "/x.log", FtpFailure::LocalDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DownloadFile file;
    FtpFailure failure = FtpFailure::None;
    EXPECT_FALSE(file.Open(c.Target, false, &failure));
    EXPECT_EQ(int(failure), int(c.Failure));
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere")));
  QFile::setPermissions(dir.filePath("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What a failed download cleans up: the part an ended run left, never one a download holds.
TEST(FtpData, OnlyAPartNoDownloadHoldsIsRemoved) {
  QTemporaryDir dir;
  const QString held = dir.filePath("held.log");
  const QString ended = dir.filePath("ended.log");
  DownloadFile running;
  ASSERT_TRUE(running.Open(held, false, nullptr));
  ASSERT_TRUE(running.Write("abc", 3));
  std::ofstream(QFile::encodeName(ended + ".part").constData()) << "left";
  DownloadFile::RemoveUnheldPart(held);
  DownloadFile::RemoveUnheldPart(ended);
  EXPECT_EQ(DownloadFile::PartSize(held), 3);
  EXPECT_EQ(DownloadFile::PartSize(ended), -1);
  EXPECT_TRUE(running.Commit());
  QFile file(held);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("abc"));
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

TEST_F(DownloadCase, DiskFullFailsAndKeepsTheOldFile) {
  DataPeer peer;
  const QByteArray data(512 * 1024, 'x');
  Session s({On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", "213 524288\r\n"), On("PASV", peer.PasvReply()),
             DataRow("RETR ex.log", peer, data, FinalReply::AfterClose)});
  Answer(s);
  ASSERT_TRUE(s.LogIn());
  // A file size limit stands in for a full disk: writes past it fail.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  s.ftp.GetFile("ex.log", target_);
  const bool done = s.WaitDone();
  setrlimit(RLIMIT_FSIZE, &before);
  ASSERT_TRUE(done);
  EXPECT_FALSE(s.lastSuccess);
  EXPECT_EQ(s.probe.Errors(), std::vector<FtpError>{ftpFileWrite});
  EXPECT_EQ(Target(), "old copy");
  EXPECT_EQ(FolderEntries(), QStringList{"ex.log"});
  // The rest was still taken from the connection: the session is in step.
  EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
}

TEST_F(DownloadCase, ActiveModeTakesDataOnlyFromTheControlPeer) {
  auto port = std::make_shared<quint16>(0);
  ScriptRow portRow = On("PORT *", "200 PORT ok\r\n");
  portRow.Then = [port](QTcpSocket&, const QByteArray& command) {
    const QList<QByteArray> n = command.mid(5).split(',');
    *port = static_cast<quint16>(n[4].toInt() * 256 + n[5].toInt());
  };
  // Declared before the session, so that they outlive the server that uses them.
  QTcpSocket intruderSocket;
  QTcpSocket genuineSocket;
  QTcpSocket* intruder = &intruderSocket;
  QTcpSocket* genuine = &genuineSocket;
  ScriptRow retr = On("RETR ex.log", "150 Opening data connection\r\n");
  retr.Then = [port, intruder, genuine](QTcpSocket& control, const QByteArray&) {
    QPointer<QTcpSocket> to(&control);
    // Another host gets there first; then the server itself.
    intruder->bind(QHostAddress("127.0.0.2"));
    intruder->connectToHost(QHostAddress::LocalHost, *port);
    QObject::connect(intruder, &QTcpSocket::connected, [intruder] {
      intruder->write("forged");
      intruder->disconnectFromHost();
    });
    QTimer::singleShot(200, genuine, [port, genuine, to] {
      genuine->connectToHost(QHostAddress::LocalHost, *port);
      QObject::connect(genuine, &QTcpSocket::connected, [genuine] {
        genuine->write("genuine");
        genuine->disconnectFromHost();
      });
      QObject::connect(genuine, &QTcpSocket::disconnected, [to] {
        if (to) to->write("226 Transfer complete\r\n");
      });
    });
  };
  Session s({On("TYPE I", "200 ok\r\n"), On("SIZE ex.log", "550 no size\r\n"), portRow, retr});
  s.ftp.Passive = false;
  Answer(s);
  ASSERT_TRUE(s.LogIn());
  s.ftp.GetFile("ex.log", target_);
  ASSERT_TRUE(s.WaitDone());
  EXPECT_TRUE(s.lastSuccess);
  EXPECT_EQ(Target(), "genuine");
}

TEST(FtpData, UploadRefusedAfterItsDataIsAFailure) {
  DataPeer peer;
  QTemporaryDir dir;
  const QString local = dir.filePath("up.log");
  QFile file(local);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(100000, 'u'));
  file.close();
  ScriptRow stor = On("STOR up.log", "150 Ok to send data\r\n");
  stor.Then = [&peer](QTcpSocket& control, const QByteArray&) {
    QPointer<QTcpSocket> to(&control);
    peer.AfterClose = [to] {
      if (to) to->write("451 Local error in processing\r\n");
    };
  };
  Session s({On("TYPE I", "200 ok\r\n"), On("SIZE up.log", "550 not found\r\n"), On("PASV", peer.PasvReply()), stor});
  ASSERT_TRUE(s.LogIn());
  s.ftp.PutFile(local, "up.log");
  ASSERT_TRUE(s.WaitDone());
  EXPECT_FALSE(s.lastSuccess);
  EXPECT_EQ(peer.Received, QByteArray(100000, 'u'));
  EXPECT_EQ(s.probe.Errors(), std::vector<FtpError>{ftpPermissionDenied});
  EXPECT_FALSE(s.probe.Saw(FtpEvent::Notify, lkFileStored));
}

// Site-to-site copies between two scripted servers: no data flows through the clients.
struct TwoServers {
  TwoServers(std::vector<ScriptRow> source, std::vector<ScriptRow> target) : s(std::move(source)), t(std::move(target)) {}
  bool LogIn() { return s.LogIn() && t.LogIn(); }
  Session s;
  Session t;
};

TEST(FtpData, SiteToSiteTriesTheOtherDirectionWhenTheSourceWillNotListen) {
  ScriptRow stor = On("STOR copy.log", "150 Ok to receive\r\n");
  stor.Then = [](QTcpSocket& control, const QByteArray&) {
    QPointer<QTcpSocket> to(&control);
    QTimer::singleShot(300, [to] {
      if (to) to->write("226 Stored\r\n");
    });
  };
  TwoServers servers({On("TYPE I", "200 ok\r\n"), On("PASV", "502 No passive here\r\n"),
                      On("PORT 127,0,0,1,4,5", "200 PORT ok\r\n"),
                      OnChunks("RETR ex.log", {"150 Sending\r\n", "226 Sent\r\n"})},
                     {On("TYPE I", "200 ok\r\n"), On("PASV", "227 Entering Passive Mode (127,0,0,1,4,5)\r\n"), stor});
  ASSERT_TRUE(servers.LogIn());
  servers.s.ftp.TransferFile("ex.log", "copy.log", &servers.t.ftp);
  ASSERT_TRUE(servers.s.WaitDone());
  EXPECT_TRUE(servers.s.lastSuccess);
  EXPECT_EQ(servers.s.probe.Errors(), std::vector<FtpError>{ftpTransferPort});
  EXPECT_EQ(servers.s.probe.Count(FtpEvent::Notify, lkFileTransferred), 1);
  const QStringList infos = servers.s.probe.Lines().filter("info ftpTransfer");
  EXPECT_EQ(infos, (QStringList{"info ftpTransferPutStart copy.log", "info ftpTransferGetStart ex.log",
                                "info ftpTransferGetFinish ex.log", "info ftpTransferPutFinish copy.log"}));
  EXPECT_FALSE(servers.t.ftp.Busy());
  EXPECT_TRUE(servers.s.Mismatches().isEmpty()) << servers.s.Mismatches().toStdString();
  EXPECT_TRUE(servers.t.Mismatches().isEmpty()) << servers.t.Mismatches().toStdString();
}

TEST(FtpData, SiteToSiteStopsTheTargetWhenTheSourceRefusesAndBothGoOn) {
  TwoServers servers({On("TYPE I", "200 ok\r\n"), On("PASV", "227 Entering Passive Mode (127,0,0,1,4,5)\r\n"),
                      On("RETR ex.log", "550 No such file\r\n"), On("NOOP", "200 ok\r\n")},
                     {On("TYPE I", "200 ok\r\n"), On("PORT 127,0,0,1,4,5", "200 PORT ok\r\n"),
                      On("STOR copy.log", "150 Ok to receive\r\n")});
  // The abort on the target is answered as servers do: the STOR's 426, then the ABOR's 226.
  servers.t.server.Unscripted = [](QTcpSocket& control, const QByteArray& command) {
    if (command.endsWith("ABOR")) control.write("426 Aborted\r\n226 ABOR ok\r\n");
    if (command == "NOOP") control.write("200 NOOP ok\r\n");
  };
  ASSERT_TRUE(servers.LogIn());
  servers.s.ftp.TransferFile("ex.log", "copy.log", &servers.t.ftp);
  ASSERT_TRUE(servers.s.WaitDone());
  EXPECT_FALSE(servers.s.lastSuccess);
  EXPECT_EQ(servers.s.probe.Errors(), std::vector<FtpError>{ftpTransferGet});
  EXPECT_EQ(servers.s.probe.Count(FtpEvent::Notify, lkFtpReady), 2);  // the login's and the copy's
  EXPECT_FALSE(servers.t.ftp.Busy());
  // The target's next command gets its own reply, not one left from the abort.
  servers.t.ftp.IssueCommand("NOOP");
  ASSERT_TRUE(servers.t.WaitDone());
  EXPECT_TRUE(servers.t.lastSuccess);
  EXPECT_TRUE(servers.t.ftp.LastReply().startsWith("200 NOOP"));
  const QList<QByteArray> sent = servers.t.server.Commands().mid(6);
  ASSERT_GE(sent.size(), 4);
  EXPECT_TRUE(sent[3].endsWith("ABOR"));
  EXPECT_TRUE(sent[3].startsWith("\xff\xf4"));
}


// Refresh reads the folder's copies in the listing cache when both are there and fresh, and
// lists from the server otherwise. The cache lives under the user's cache folder, moved into
// a temporary folder here.
class RefreshFromCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    hadCache_ = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    oldCache_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", home_.path().toUtf8());
  }
  void TearDown() override {
    if (hadCache_) qputenv("XDG_CACHE_HOME", oldCache_);
    else qunsetenv("XDG_CACHE_HOME");
  }

  // Writes the copy of the client's current folder; daysOld moves its last write back.
  static void WriteCopy(const FtpClient& ftp, bool folderList, const std::string& text, int daysOld = 0) {
    const ListingCache cache;
    ASSERT_NE(cache.CacheFolder().find(QDir(qgetenv("XDG_CACHE_HOME")).path().toStdString()), std::string::npos);
    const std::string file = cache.GetCacheFilename(ftp.Server().toStdString(), ftp.Username.toStdString(),
                                                    ftp.Directory().toStdString(), ftp.Port, folderList);
    std::ofstream(file, std::ios::binary) << text;
    if (daysOld > 0) {
      const time_t then = QDateTime::currentDateTime().addDays(-daysOld).toSecsSinceEpoch();
      const timeval times[2] = {{then, 0}, {then, 0}};
      ASSERT_EQ(::utimes(file.c_str(), times), 0);
    }
  }

  QTemporaryDir home_;
  bool hadCache_ = false;
  QByteArray oldCache_;
};

const std::string kCachedFolders = "1\r\ncached-dir\r\ndrwxr-xr-x\r\n2024/01/01 00:00\r\n0\r\n\r\nu\r\ng\r\n\r\n";
const std::string kCachedFiles =
    "2\r\ncached1.log\r\n-rw-r--r--\r\n2024/01/01 00:00\r\n10\r\n\r\nu\r\ng\r\n\r\n"
    "cached2.log\r\n-rw-r--r--\r\n2024/01/02 00:00\r\n20\r\n\r\nu\r\ng\r\n\r\n";

TEST_F(RefreshFromCache, FreshCopiesFillTheListsWithoutListing) {
  // Any command after the login is a mismatch: the server is never asked.
  Session s({});
  ASSERT_TRUE(s.LogIn());
  s.ftp.Cache = true;
  s.ftp.CacheExpire = 7;
  WriteCopy(s.ftp, true, kCachedFolders, 6);
  WriteCopy(s.ftp, false, kCachedFiles);
  s.ftp.Files.Add("old", "", "", "1", "", "", "", "");
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone());
  EXPECT_TRUE(s.lastSuccess);
  EXPECT_EQ(s.lastAction, ftplaLIST);
  EXPECT_TRUE(s.ftp.FromCache);
  EXPECT_EQ(Names(s.ftp.Folders), QStringList{"cached-dir"});
  EXPECT_EQ(Names(s.ftp.Files), (QStringList{"cached1.log", "cached2.log"}));
  EXPECT_EQ(s.ftp.Files.gsSize(1), "20");
  EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkListingDone), 1);
  WaitUntil([] { return false; }, 200);
  EXPECT_FALSE(s.server.Commands().contains("LIST"));
  EXPECT_FALSE(s.server.Commands().contains("PASV"));
  EXPECT_TRUE(s.Mismatches().isEmpty()) << s.Mismatches().toStdString();
  EXPECT_FALSE(s.ftp.Busy());
}

TEST_F(RefreshFromCache, MissingOrOldCopiesListFromTheServer) {
  struct Case {
    const char* name;
    bool cache;         // the client's Cache
    int foldersCopy;    // -1: no copy; otherwise its age in days
    int filesCopy;
  } const cases[] = {
      {"cache off", false, 0, 0},
      {"no folder list copy", true, -1, 0},
      {"no file list copy", true, 0, -1},
      {"file list copy too old", true, 0, 7},
      {"folder list copy too old", true, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir caseHome;
    qputenv("XDG_CACHE_HOME", caseHome.path().toUtf8());
    DataPeer peer;
    Session s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply()),
               DataRow("LIST", peer, kListing, FinalReply::AfterClose)});
    ASSERT_TRUE(s.LogIn());
    s.ftp.Cache = c.cache;
    s.ftp.CacheExpire = 7;
    if (c.foldersCopy >= 0) WriteCopy(s.ftp, true, kCachedFolders, c.foldersCopy);
    if (c.filesCopy >= 0) WriteCopy(s.ftp, false, kCachedFiles, c.filesCopy);
    s.ftp.Refresh();
    ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
    EXPECT_TRUE(s.lastSuccess);
    EXPECT_FALSE(s.ftp.FromCache);
    EXPECT_TRUE(s.server.Commands().contains("LIST"));
    EXPECT_EQ(Names(s.ftp.Folders), QStringList{"logs"});
    EXPECT_EQ(Names(s.ftp.Files), (QStringList{"ex240101.log", "ex240102.log"}));
    EXPECT_EQ(s.probe.Count(FtpEvent::Notify, lkListingDone), 1);
  }
}

// A listing from the server after one from the cache clears FromCache, so its lists are taken.
TEST_F(RefreshFromCache, ServerListingAfterACachedOneTakesTheNewLists) {
  DataPeer peer;
  Session s({On("TYPE A", "200 ok\r\n"), On("PASV", peer.PasvReply()),
             DataRow("LIST", peer, kListing, FinalReply::AfterClose)});
  ASSERT_TRUE(s.LogIn());
  s.ftp.Cache = true;
  WriteCopy(s.ftp, true, kCachedFolders);
  WriteCopy(s.ftp, false, kCachedFiles);
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone());
  ASSERT_TRUE(s.ftp.FromCache);
  s.completions = 0;
  s.ftp.Cache = false;
  s.ftp.Refresh();
  ASSERT_TRUE(s.WaitDone()) << s.Mismatches().toStdString();
  EXPECT_FALSE(s.ftp.FromCache);
  EXPECT_EQ(Names(s.ftp.Files), (QStringList{"ex240101.log", "ex240102.log"}));
}

}  // namespace
}  // namespace kovra
