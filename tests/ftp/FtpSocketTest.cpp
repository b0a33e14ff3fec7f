/*
 * Exercises FtpSocket on its own and over real loopback connections. A connection is set up in the
 * order CreateTCPSocket, FillAddress, FillPort, then Connect or Listen; the outcome arrives later
 * through a handler, with LastError telling success from failure. The tests therefore count
 * handler calls and let WaitUntil run the event loop until the count moves. Pair bundles a client
 * with a Qt server for the tests that need an open connection.
 */
#include "ftp/FtpSocket.h"

#include "CaseName.h"
#include "ftp/FtpProbe.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kovra {
namespace {

using test::WaitUntil;

// Each case fills either Address or HostName and expects the other to be empty.
struct ServerCase {
  const char* Name;
  QString Text;
  QString Address;
  QString HostName;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.Name << ": " << test::Visible(c.Text.toUtf8()); }

class SetServerTest : public ::testing::TestWithParam<ServerCase> {};

TEST_P(SetServerTest, NumericAddressFirstOtherwiseHostName) {
  FtpSocket socket;
  socket.SetServer(GetParam().Text);
  EXPECT_EQ(socket.Address, GetParam().Address);
  EXPECT_EQ(socket.HostName, GetParam().HostName);
  EXPECT_EQ(socket.Server(), GetParam().Text.trimmed());
}

// The last two names begin like addresses: "163.com" starts with a number and "1.2.3.4.5" has one
// part too many. Both must be kept whole as host names.
INSTANTIATE_TEST_SUITE_P(
    Servers, SetServerTest,
    ::testing::Values(ServerCase{"DottedAddressTrimmed", "  10.0.0.7 ", "10.0.0.7", ""},
                      ServerCase{"HostName", "ftp.example.com", "", "ftp.example.com"},
                      ServerCase{"NameBeginningWithADigit", "163.com", "", "163.com"},
                      ServerCase{"AddressWithTooManyParts", "1.2.3.4.5", "", "1.2.3.4.5"}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return test::CaseName(info.param.Name); });

TEST(SocketTest, EmptyServerKeepsTheLastAddress) {
  FtpSocket socket;
  socket.SetServer("10.0.0.7");
  // Blanks trim to nothing, which leaves the address from the call before in place.
  socket.SetServer("   ");
  EXPECT_EQ(socket.Address, "10.0.0.7");
  EXPECT_EQ(socket.HostName, "");
}

TEST(SocketTest, FillAddressOfANameGivesNoAddress) {
  FtpSocket socket;
  socket.FillAddress("163.com");
  // FillAddress does no lookup; a text that is not numeric leaves all 32 bits set.
  EXPECT_EQ(socket.SockAddr.Address, 0xFFFFFFFFu);
  socket.FillAddress("10.0.0.7");
  EXPECT_EQ(socket.GetAddressString(), "10.0.0.7");
}

TEST(SocketTest, NamesOver253CharactersAreRefusedWithoutALookup) {
  FtpSocket socket;
  bool done = false;
  socket.OnLookupNameDone = [&](FtpSocket*) { done = true; };
  // One character over the limit. The error is there as soon as the call returns, and the handler
  // is not called for it.
  socket.LookupName(QString(254, 'a'));
  EXPECT_EQ(socket.LastError, wsa::HostNotFound);
  EXPECT_FALSE(socket.LookupPending());
  EXPECT_FALSE(done);
}

TEST(SocketTest, LookupResolvesTheFirstIPv4Address) {
  FtpSocket socket;
  int done = 0;
  socket.OnLookupNameDone = [&](FtpSocket*) { ++done; };
  socket.LookupName("localhost");
  ASSERT_TRUE(socket.LookupPending());
  socket.LookupName("ignored.example");  // a lookup is pending: nothing happens
  ASSERT_TRUE(WaitUntil([&] { return done > 0; }));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(socket.LastError, 0);
  // Compared as a number in host byte order, 0x7F000001 for 127.0.0.1.
  EXPECT_EQ(socket.ResolvedAddress, QHostAddress(QHostAddress::LocalHost).toIPv4Address());
  EXPECT_FALSE(socket.LookupPending());
}

TEST(SocketTest, DisconnectCancelsALookupAndANewOneStarts) {
  FtpSocket socket;
  int done = 0;
  socket.OnLookupNameDone = [&](FtpSocket*) { ++done; };
  socket.LookupName("localhost");
  // Cancelling must also clear the pending state, because LookupName does nothing while a lookup
  // is pending and the second call would be lost.
  socket.Disconnect();
  EXPECT_FALSE(socket.LookupPending());
  socket.LookupName("localhost");
  ASSERT_TRUE(WaitUntil([&] { return done > 0; }));
  EXPECT_EQ(done, 1);
}

TEST(SocketTest, DisconnectWithoutASocketFiresNothing) {
  FtpSocket socket;
  int closed = 0;
  socket.OnDisconnected = [&](FtpSocket*) { ++closed; };
  socket.Disconnect();
  EXPECT_EQ(closed, 0);
}

// A socket connected to a plain Qt server on the loopback.
struct Pair {
  QTcpServer Server;
  // Null until Connect takes it from Server, which owns it as its child.
  QTcpSocket* Peer = nullptr;
  FtpSocket Client;
  int Connects = 0;
  int Closes = 0;

  Pair() {
    // Port 0 lets the system pick a free port, so tests do not collide; serverPort tells which one
    // it was.
    Server.listen(QHostAddress::LocalHost, 0);
    Client.OnConnected = [this](FtpSocket*) { ++Connects; };
    Client.OnDisconnected = [this](FtpSocket*) { ++Closes; };
  }
  bool Connect() {
    Client.CreateTCPSocket();
    Client.FillAddress("127.0.0.1");
    Client.FillPort(Server.serverPort());
    Client.Connect();
    if (Client.LastError != 0) return false;
    // Waits for both ends, since the client can be connected before the server has queued its
    // side, and nextPendingConnection would then return null.
    if (!WaitUntil([&] { return Connects > 0 && Server.hasPendingConnections(); })) return false;
    Peer = Server.nextPendingConnection();
    return Client.IsConnected;
  }
};

TEST(SocketTest, ConnectReportsFromTheEventLoop) {
  Pair pair;
  pair.Client.CreateTCPSocket();
  pair.Client.FillAddress("127.0.0.1");
  pair.Client.FillPort(pair.Server.serverPort());
  pair.Client.Connect();
  // Still zero although Connect has returned: the handler runs only once the event loop does.
  EXPECT_EQ(pair.Connects, 0);
  ASSERT_TRUE(WaitUntil([&] { return pair.Connects > 0; }));
  EXPECT_TRUE(pair.Client.IsConnected);
  EXPECT_EQ(pair.Client.LastError, 0);
}

TEST(SocketTest, RefusedConnectFiresOnConnectedWithTheError) {
  // Listening briefly and closing again yields a port number on which nothing is expected to
  // listen.
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    closedPort = probe.serverPort();
  }
  FtpSocket socket;
  int connects = 0;
  int closes = 0;
  socket.OnConnected = [&](FtpSocket*) { ++connects; };
  socket.OnDisconnected = [&](FtpSocket*) { ++closes; };
  socket.CreateTCPSocket();
  socket.FillAddress("127.0.0.1");
  socket.FillPort(closedPort);
  socket.Connect();
  // OnConnected ends the attempt whether it worked or not, so a handler has to look at LastError.
  // OnDisconnected stays silent because no connection was ever open.
  ASSERT_TRUE(WaitUntil([&] { return connects > 0; }));
  EXPECT_EQ(socket.LastError, wsa::ConnectionRefused);
  EXPECT_FALSE(socket.IsConnected);
  EXPECT_EQ(closes, 0);
}

TEST(SocketTest, RecvBufWithNothingThereHidesWouldBlockUnlessAsked) {
  Pair pair;
  ASSERT_TRUE(pair.Connect());
  char buffer[16];
  // The return value is 0 in both calls; only ReportWouldBlock decides whether LastError shows
  // that nothing was there.
  EXPECT_EQ(pair.Client.RecvBuf(buffer, sizeof buffer), 0);
  EXPECT_EQ(pair.Client.LastError, 0);
  pair.Client.ReportWouldBlock = true;
  EXPECT_EQ(pair.Client.RecvBuf(buffer, sizeof buffer), 0);
  EXPECT_EQ(pair.Client.LastError, wsa::WouldBlock);
}

TEST(SocketTest, EverythingThePeerSentIsReadBeforeItsClose) {
  Pair pair;
  ASSERT_TRUE(pair.Connect());
  QByteArray received;
  bool closedAfterData = false;
  // Small reads, as a data connection makes them: the socket announces the rest again.
  pair.Client.OnRead = [&](FtpSocket* s) {
    char buffer[1000];
    // The number of bytes read is the length appended, so an empty read adds nothing. At 1000
    // bytes a call, the 300000 bytes need at least 300 reads.
    received.append(buffer, s->RecvBuf(buffer, sizeof buffer));
  };
  // Takes the place of the counter set by Pair, so Closes does not move here. The size is compared
  // inside the handler to prove that the data came before the close, not merely by the end of the
  // test.
  pair.Client.OnDisconnected = [&](FtpSocket*) { closedAfterData = received.size() == 300000; };
  const QByteArray data(300000, 'd');
  pair.Peer->write(data);
  // Qt sends what is still waiting to be written before it closes the connection.
  pair.Peer->disconnectFromHost();
  ASSERT_TRUE(WaitUntil([&] { return !pair.Client.HasSocket(); }));
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(closedAfterData);
  EXPECT_FALSE(pair.Client.IsConnected);
}

TEST(SocketTest, SendBufTakesOnlyWhatTheBufferHasRoomFor) {
  Pair pair;
  int writable = 0;
  pair.Client.OnWrite = [&](FtpSocket*) { ++writable; };
  ASSERT_TRUE(pair.Connect());
  // This first report has to be used up here, or it could be mistaken below for the one that
  // follows draining.
  ASSERT_TRUE(WaitUntil([&] { return writable > 0; }));  // the connection opened writable
  const QByteArray block(FtpSocket::kSendBufferLimit, 'x');
  pair.Client.ReportWouldBlock = true;
  // The block is exactly as large as the limit, so the first call fills the buffer and the second
  // finds no room. The event loop does not run between them, so nothing drains in the meantime.
  EXPECT_EQ(pair.Client.SendBuf(block.constData(), block.size()), block.size());
  EXPECT_EQ(pair.Client.SendBuf(block.constData(), block.size()), 0);
  EXPECT_EQ(pair.Client.LastError, wsa::WouldBlock);
  writable = 0;
  QByteArray drained;
  QObject::connect(pair.Peer, &QTcpSocket::readyRead, [&] { drained += pair.Peer->readAll(); });
  ASSERT_TRUE(WaitUntil([&] { return writable > 0; }));
  // Any positive count will do, as SendBuf may take part of a block.
  EXPECT_GT(pair.Client.SendBuf(block.constData(), 10), 0);
}

TEST(SocketTest, TimeOutWithoutAHandlerClosesTheSocket) {
  Pair pair;
  ASSERT_TRUE(pair.Connect());
  pair.Client.SetTimeout(1);
  // The close is reported through OnDisconnected, which Pair counts.
  ASSERT_TRUE(WaitUntil([&] { return pair.Closes > 0; }, 5000));
  EXPECT_FALSE(pair.Client.HasSocket());
  EXPECT_FALSE(pair.Client.IsConnected);
}

TEST(SocketTest, ListenAcceptAndTalk) {
  FtpSocket listener;
  FtpSocket accepted;
  FtpSocket client;
  int accepts = 0;
  // The second socket takes over the waiting connection from inside the handler, and the listener
  // itself stays a listener.
  listener.OnAccept = [&](FtpSocket*) {
    ++accepts;
    accepted.Accept(listener);
  };
  listener.CreateTCPSocket();
  listener.FillAddress("127.0.0.1");
  listener.FillPort(0);
  listener.Listen();
  ASSERT_EQ(listener.LastError, 0);
  // Port 0 was asked for, so the real port is known only after Listen.
  const quint16 port = listener.GetLocalPort();
  ASSERT_NE(port, 0);
  EXPECT_EQ(listener.GetLocalAddress(), "127.0.0.1");

  QByteArray heard;
  // Set before the client connects, so no incoming data can arrive without a handler.
  accepted.OnRead = [&](FtpSocket* s) {
    char buffer[64];
    heard.append(buffer, s->RecvBuf(buffer, sizeof buffer));
  };
  bool connected = false;
  client.OnConnected = [&](FtpSocket*) { connected = true; };
  client.CreateTCPSocket();
  client.FillAddress("127.0.0.1");
  client.FillPort(port);
  client.Connect();
  ASSERT_TRUE(WaitUntil([&] { return connected && accepts == 1; }));
  EXPECT_TRUE(accepted.IsConnected);
  ASSERT_TRUE(client.Write("hello"));
  // Waits for the whole text because TCP may deliver it in several pieces.
  ASSERT_TRUE(WaitUntil([&] { return heard == "hello"; }));
  EXPECT_EQ(client.GetLocalAddress(), "127.0.0.1");
}

TEST(SocketTest, PostedMessagesAboveTheSocketsOwnReachOnMessageInOrder) {
  FtpSocket socket;
  std::vector<int> seen;
  socket.OnMessage = [&](int message) { seen.push_back(message); };
  // This message is the socket's own and must not reach OnMessage; if it did, seen would start
  // with it and the comparison at the end would fail.
  socket.PostMessage(WM_USER + 1);
  socket.PostMessage(WM_USER + 4);
  socket.PostMessage(WM_USER + 2);
  // PostMessage only queues; nothing is delivered during the call.
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; }));
  // The order is that of posting, not of the numbers: 4 comes before 2.
  EXPECT_EQ(seen, (std::vector<int>{WM_USER + 4, WM_USER + 2}));
}

}  // namespace
}  // namespace kovra
