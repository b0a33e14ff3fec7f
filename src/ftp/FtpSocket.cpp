/*
 * Wraps one TCP endpoint, either a stream or a listener, on the Qt event loop and reports through
 * callbacks, with LastError holding a Winsock-style code. The address goes into SockAddr first,
 * through FillAddress or LookupName and FillName, then FillPort, and Connect or Listen uses it.
 * Connected runs for success and failure alike, so its handler must look at LastError. Attaching
 * or releasing a stream raises generation_, and queued calls compare it to notice that their
 * stream is gone. Handlers may close or replace the socket, so stream_ is tested again after they
 * run.
 */
#include "ftp/FtpSocket.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace kovra {

namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
 public:
  explicit MessageEvent(int message) : QEvent(kMessageEvent), Message(message) {}
  int Message;
};

// Errors without an entry of their own become InvalidArgument.
int WinSockCode(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return wsa::ConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError: return wsa::ConnectionReset;
    case QAbstractSocket::HostNotFoundError: return wsa::HostNotFound;
    case QAbstractSocket::SocketAccessError: return wsa::AccessDenied;
    case QAbstractSocket::SocketResourceError: return wsa::TooManySockets;
    case QAbstractSocket::SocketTimeoutError: return wsa::TimedOut;
    case QAbstractSocket::NetworkError: return wsa::NetworkUnreachable;
    case QAbstractSocket::AddressInUseError: return wsa::AddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError: return wsa::AddressNotAvailable;
    default: return wsa::InvalidArgument;
  }
}

// Needed only for the raw send in SendBufOOB, which bypasses Qt and reports through errno.
int WinSockCodeOfErrno(int err) {
  switch (err) {
    case EAGAIN: return wsa::WouldBlock;
    case ENOTCONN: return wsa::NotConnected;
    case ECONNRESET: return wsa::ConnectionReset;
    case EPIPE: return wsa::ConnectionAborted;
    case ENOBUFS: return wsa::NoBufferSpace;
    default: return wsa::InvalidArgument;
  }
}

}  // namespace

// One tick a second, so TimeOutCount is a number of seconds.
FtpSocket::FtpSocket(QObject* owner) : QObject(owner) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &FtpSocket::TimerTick);
}

FtpSocket::~FtpSocket() {
  // Nothing may reach the owner from here: its part of the object is gone already. A
  // lookup still running ends unheard, as its receiver is gone.
  timer_.stop();
  if (stream_) {
    // Disconnecting comes first because abort can emit disconnected, which would run StreamClosed
    // on an object being destroyed.
    stream_->disconnect(this);
    stream_->abort();
    delete stream_;
  }
  if (listener_) {
    listener_->disconnect(this);
    delete listener_;
  }
}

// Fills either Address or HostName and clears the other, which tells the caller whether a lookup
// is needed. Only IPv4 counts as numeric: "::1" ends up in HostName. Blank text empties server_
// but leaves both fields unchanged.
void FtpSocket::SetServer(const QString& text) {
  server_ = text.trimmed();
  if (server_.isEmpty()) return;
  QHostAddress numeric;
  if (numeric.setAddress(server_) && numeric.protocol() == QAbstractSocket::IPv4Protocol) {
    Address = server_;
    HostName.clear();
  } else {
    HostName = server_;
    Address.clear();
  }
}

void FtpSocket::CreateTCPSocket() {
  if (HasSocket()) return;
  AttachStream(new QTcpSocket(this));
  LastError = 0;
}

// Unlike Disconnect this closes abruptly and does not call Disconnected, so the owner sees no
// close for the old stream.
void FtpSocket::ReCreateTCPSocket() {
  if (stream_) ReleaseStream(false);
  if (listener_) ReleaseListener();
  IsConnected = false;
  CreateTCPSocket();
}

// Starts one lookup at a time; a call made while one is running does nothing. The result arrives
// later in LookupNameDone, also on failure, but a name refused here for its length only sets
// LastError.
void FtpSocket::LookupName(const QString& name) {
  if (lookupHandle_ != 0) return;
  if (name.isEmpty() || name.size() > kMaxHostName) {
    LastError = wsa::HostNotFound;
    return;
  }
  lookupHandle_ = QHostInfo::lookupHost(name, this, [this](const QHostInfo& info) {
    // Disconnect and AbandonAttempt set the handle to 0, so the answer to a lookup given up fails
    // this test and is dropped.
    if (info.lookupId() != lookupHandle_) return;
    SetTimeout(0);
    if (info.error() != QHostInfo::NoError) {
      LastError = info.error() == QHostInfo::HostNotFound ? wsa::HostNotFound : wsa::NoRecovery;
    } else {
      const auto addresses = info.addresses();
      // The first IPv4 address wins, since SockAddr holds nothing wider. A name with only IPv6
      // addresses gives NoData.
      const auto v4 = std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress& a) {
        return a.protocol() == QAbstractSocket::IPv4Protocol;
      });
      if (v4 == addresses.end()) {
        LastError = wsa::NoData;
      } else {
        LastError = 0;
        ResolvedAddress = v4->toIPv4Address();
      }
    }
    // Cleared before the callback, so that its handler can start another lookup.
    lookupHandle_ = 0;
    LookupNameDone();
  });
  LastError = 0;
  SetTimeout(TimeOut);
}

void FtpSocket::FillName() { SockAddr.Address = ResolvedAddress; }

void FtpSocket::FillAddress(const QString& dotted) {
  QHostAddress address;
  if (address.setAddress(dotted) && address.protocol() == QAbstractSocket::IPv4Protocol) {
    SockAddr.Address = address.toIPv4Address();
  } else {
    SockAddr.Address = 0xFFFFFFFFu;  // INADDR_NONE, as inet_addr gives it
  }
}

void FtpSocket::FillPort(quint16 port) { SockAddr.Port = port; }

QString FtpSocket::GetAddressString() const { return QHostAddress(SockAddr.Address).toString(); }

void FtpSocket::LookupNameDone() { Fire(OnLookupNameDone); }

void FtpSocket::Connected() { Fire(OnConnected); }

void FtpSocket::Disconnected() { Fire(OnDisconnected); }

// Stays true between Qt's own connected signal and the queued call that sets IsConnected.
bool FtpSocket::Connecting() const {
  return stream_ && !IsConnected && stream_->state() != QAbstractSocket::UnconnectedState;
}

qint64 FtpSocket::BytesAvailable() const { return stream_ ? stream_->bytesAvailable() : 0; }

// Only starts the connect: a refusal here sets LastError and returns, while the later outcome
// comes through Connected. The timer covers the wait if TimeOut is above zero.
void FtpSocket::Connect() {
  if (!stream_) {
    LastError = wsa::NotSocket;
    return;
  }
  if (stream_->state() != QAbstractSocket::UnconnectedState) {
    LastError = wsa::InvalidArgument;
    return;
  }
  LastError = 0;
  stream_->connectToHost(QHostAddress(SockAddr.Address), SockAddr.Port);
  SetTimeout(TimeOut);
}

// Turns the existing socket into a listener on SockAddr. With port 0 the system picks one, which
// GetLocalPort then returns.
void FtpSocket::Listen() {
  if (!HasSocket()) {
    LastError = wsa::NotSocket;
    return;
  }
  if (stream_) ReleaseStream(false);
  if (listener_) ReleaseListener();
  listener_ = new QTcpServer(this);
  listener_->setProxy(QNetworkProxy::NoProxy);
  listener_->setListenBacklogSize(2);
  connect(listener_, &QTcpServer::newConnection, this, [this] { Fire(OnAccept); });
  if (!listener_->listen(QHostAddress(SockAddr.Address), SockAddr.Port)) {
    LastError = WinSockCode(listener_->serverError());
    return;
  }
  LastError = 0;
}

// Takes a waiting connection from another socket's listener. This object's own stream and listener
// are released only once there is one, so a failed call leaves them in place.
void FtpSocket::Accept(FtpSocket& listener) {
  QTcpSocket* accepted = listener.listener_ ? listener.listener_->nextPendingConnection() : nullptr;
  if (!accepted) {
    LastError = listener.listener_ ? wsa::WouldBlock : wsa::NotSocket;
    return;
  }
  if (stream_) ReleaseStream(false);
  if (listener_) ReleaseListener();
  // The accepted socket is a child of the listening server and would be deleted with it; the new
  // parent prevents that.
  accepted->setParent(this);
  SockAddr.Address = accepted->peerAddress().toIPv4Address();
  SockAddr.Port = accepted->peerPort();
  AttachStream(accepted);
  LastError = 0;
  // There is no Connected callback for an accepted stream. OnWrite is queued instead, and a read
  // too if data arrived before the signals were attached.
  IsConnected = true;
  ScheduleWrite();
  if (accepted->bytesAvailable() > 0) ScheduleRead();
  if (accepted->state() != QAbstractSocket::ConnectedState) {
    // The peer was gone before it was taken: its close is reported like any other.
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(this, [this, generation] {
      if (generation == generation_ && stream_) StreamClosed();
    }, Qt::QueuedConnection);
  }
}

// Safe to repeat: without a socket it returns before the callback. Text already written is still
// sent, and the state is final before Disconnected runs, so the handler may connect again.
void FtpSocket::Disconnect() {
  // A lookup given up is left to finish unheard: its handle no longer matches.
  lookupHandle_ = 0;
  SetTimeout(0);
  if (!HasSocket()) return;
  if (stream_) ReleaseStream(true);
  if (listener_) ReleaseListener();
  LastError = 0;
  IsConnected = false;
  Disconnected();
}

// Gives up a lookup or an unfinished connect without any callback. An established stream stays
// open.
void FtpSocket::AbandonAttempt() {
  lookupHandle_ = 0;
  SetTimeout(0);
  if (stream_ && !IsConnected) ReleaseStream(false);
}

// May take less than it is given: with 1000 bytes of room and a length of 1500 it accepts 1000,
// and the caller must offer the rest again. When there is no room it returns 0 and sets
// writeWanted_, so StreamWritten fires OnWrite once the buffer has drained.
qint64 FtpSocket::SendBuf(const char* data, qint64 length) {
  if (!stream_) {
    LastError = wsa::NotSocket;
    return 0;
  }
  if (!IsConnected) {
    LastError = wsa::NotConnected;
    return 0;
  }
  const qint64 room = kSendBufferLimit - stream_->bytesToWrite();
  if (room <= 0) {
    writeWanted_ = true;
    LastError = ReportWouldBlock ? wsa::WouldBlock : 0;
    return 0;
  }
  const qint64 sent = stream_->write(data, std::min(length, room));
  if (sent < 0) {
    LastError = wsa::ConnectionAborted;
    return 0;
  }
  LastError = 0;
  return sent;
}

qint64 FtpSocket::SendBufOOB(const char* data, qint64 length) {
  if (!stream_) {
    LastError = wsa::NotSocket;
    return 0;
  }
  if (!IsConnected) {
    LastError = wsa::NotConnected;
    return 0;
  }
  // Urgent bytes must not overtake normal bytes still waiting in the socket's buffer.
  stream_->flush();
  if (stream_->bytesToWrite() > 0) {
    writeWanted_ = true;
    LastError = ReportWouldBlock ? wsa::WouldBlock : 0;
    return 0;
  }
  // Qt has no call for urgent data, so this writes to the descriptor itself. MSG_NOSIGNAL turns a
  // broken connection into an EPIPE error instead of a signal that would end the process.
  const ssize_t sent = ::send(static_cast<int>(stream_->socketDescriptor()), data,
                              static_cast<size_t>(length), MSG_OOB | MSG_NOSIGNAL);
  if (sent < 0) {
    const int code = WinSockCodeOfErrno(errno);
    LastError = (code == wsa::WouldBlock && !ReportWouldBlock) ? 0 : code;
    return 0;
  }
  LastError = 0;
  return sent;
}

// Hands over all the data or fails; unlike SendBuf it does not observe kSendBufferLimit, so
// callers need no loop for the remainder.
bool FtpSocket::Write(QByteArrayView data) {
  if (!stream_) {
    LastError = wsa::NotSocket;
    return false;
  }
  if (!IsConnected) {
    LastError = wsa::NotConnected;
    return false;
  }
  if (stream_->write(data.data(), data.size()) != data.size()) {
    LastError = wsa::ConnectionAborted;
    return false;
  }
  LastError = 0;
  return true;
}

// A return of 0 does not by itself mean the peer has closed. On a live connection it means nothing
// is waiting, and LastError says WouldBlock only if ReportWouldBlock is set.
qint64 FtpSocket::RecvBuf(char* buffer, qint64 size) {
  if (!stream_) {
    LastError = wsa::NotSocket;
    return 0;
  }
  const qint64 received = stream_->read(buffer, size);
  if (received > 0) {
    LastError = 0;
    return received;
  }
  if (received == 0 && IsConnected) LastError = ReportWouldBlock ? wsa::WouldBlock : 0;
  return 0;
}

QString FtpSocket::GetLocalHost() {
  LastError = 0;
  return QHostInfo::localHostName();
}

QString FtpSocket::GetLocalAddress() {
  if (stream_) {
    LastError = 0;
    return QHostAddress(stream_->localAddress().toIPv4Address()).toString();
  }
  if (listener_) {
    LastError = 0;
    return QHostAddress(listener_->serverAddress().toIPv4Address()).toString();
  }
  return QString();
}

quint16 FtpSocket::GetLocalPort() {
  if (stream_) {
    LastError = 0;
    return stream_->localPort();
  }
  if (listener_) {
    LastError = 0;
    return listener_->serverPort();
  }
  return 0;
}

// Restarts the countdown from the full value; zero or less just stops it. Lookup and connect share
// this one timer, so a new call replaces the old limit.
void FtpSocket::SetTimeout(int seconds) {
  timer_.stop();
  if (seconds > 0) {
    TimeOutCount = seconds;
    timer_.start();
  }
}

void FtpSocket::PostMessage(int message) {
  // Qt takes ownership of the posted event and deletes it after delivery.
  QCoreApplication::postEvent(this, new MessageEvent(message));
}

bool FtpSocket::event(QEvent* e) {
  if (e->type() == kMessageEvent) {
    const int message = static_cast<MessageEvent*>(e)->Message;
    // Numbers up to WM_USER + 1 are swallowed without reaching the handler.
    if (message > WM_USER + 1 && OnMessage) {
      const MessageMethod handler = OnMessage;
      handler(message);
    }
    return true;
  }
  return QObject::event(e);
}

void FtpSocket::Fire(const NotifyEvent& handler) {
  if (!handler) return;
  // A copy: the handler may replace itself while it runs.
  const NotifyEvent call = handler;
  call(this);
}

void FtpSocket::AttachStream(QTcpSocket* stream) {
  stream_ = stream;
  ++generation_;
  stream->setProxy(QNetworkProxy::NoProxy);
  // Once this buffer is full Qt stops reading, and TCP flow control holds the peer back, so a slow
  // reader does not make memory grow.
  stream->setReadBufferSize(kReadBufferLimit);
  connect(stream, &QTcpSocket::readyRead, this, &FtpSocket::StreamReadable);
  connect(stream, &QTcpSocket::bytesWritten, this, &FtpSocket::StreamWritten);
  connect(stream, &QTcpSocket::disconnected, this, &FtpSocket::StreamClosed);
  connect(stream, &QTcpSocket::errorOccurred, this, &FtpSocket::StreamError);
  // The outcome of a connect is always reported from the event loop, never from inside
  // Connect itself, even when the system knows it at once.
  connect(stream, &QTcpSocket::connected, this, [this] {
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(this, [this, generation] {
      // The stream may have been released or replaced while this call was queued; then the report
      // belongs to nobody.
      if (generation != generation_ || !stream_ || IsConnected) return;
      IsConnected = true;
      LastError = 0;
      SetTimeout(0);
      Connected();
      // The Connected handler may have closed or replaced the stream.
      if (generation != generation_ || !stream_) return;
      ScheduleWrite();
      if (stream_->bytesAvailable() > 0) ScheduleRead();
      // A close that came before the connect was reported is replayed now. Being queued after the
      // read, it lets the waiting data go first.
      if (closedBeforeConnect_) {
        closedBeforeConnect_ = false;
        QMetaObject::invokeMethod(this, [this, generation] {
          if (generation == generation_ && stream_) StreamClosed();
        }, Qt::QueuedConnection);
      }
    }, Qt::QueuedConnection);
  });
}

// Detaches the stream before closing it: stream_ is null and the generation raised by the time
// abort runs, so no signal or queued call can act on it. Deletion is deferred because this may run
// inside one of the stream's own signals.
void FtpSocket::ReleaseStream(bool graceful) {
  QTcpSocket* stream = stream_;
  stream_ = nullptr;
  ++generation_;
  readScheduled_ = false;
  writeWanted_ = false;
  closedBeforeConnect_ = false;
  stream->disconnect(this);
  if (!graceful || stream->state() != QAbstractSocket::ConnectedState) {
    stream->abort();
    stream->deleteLater();
    return;
  }
  // What was written still goes out; the socket lingers until it has.
  stream->disconnectFromHost();
  if (stream->state() == QAbstractSocket::UnconnectedState) {
    stream->deleteLater();
    return;
  }
  connect(stream, &QTcpSocket::disconnected, stream, &QObject::deleteLater);
  // A peer that never completes the close is cut off after 30 seconds. The stream is the timer's
  // context, so the call lapses if the stream is deleted earlier.
  QTimer::singleShot(30000, stream, [stream] {
    stream->abort();
    stream->deleteLater();
  });
}

void FtpSocket::ReleaseListener() {
  listener_->disconnect(this);
  listener_->close();
  listener_->deleteLater();
  listener_ = nullptr;
}

// Counts down to exactly zero: a time-out of 3 goes 2, 1, 0 and acts on the third tick. With no
// OnTimeOut handler the connection is closed.
void FtpSocket::TimerTick() {
  if (--TimeOutCount != 0) return;
  timer_.stop();
  if (OnTimeOut) {
    Fire(OnTimeOut);
  } else {
    Disconnect();
  }
}

void FtpSocket::StreamReadable() {
  // Before the connect is reported the data waits; it is announced right after.
  if (!stream_ || !IsConnected) return;
  LastError = 0;
  // Arriving data ends any time-out; the owner may start a new one while it reads.
  SetTimeout(0);
  Fire(OnRead);
  // Like a level-triggered read event: data left unread is announced again.
  if (stream_ && IsConnected && stream_->bytesAvailable() > 0) ScheduleRead();
}

// Before the connection stands, the error is the outcome of the connect and is queued to Connected
// with its code. Afterwards it is only recorded, and StreamClosed tells the owner.
void FtpSocket::StreamError() {
  if (!stream_) return;
  const QAbstractSocket::SocketError error = stream_->error();
  if (IsConnected) {
    // The close that follows reports it; a plain close by the peer is no error.
    LastError = error == QAbstractSocket::RemoteHostClosedError ? 0 : WinSockCode(error);
    return;
  }
  const int code = WinSockCode(error);
  const quint64 generation = generation_;
  QMetaObject::invokeMethod(this, [this, generation, code] {
    if (generation != generation_ || !stream_ || IsConnected) return;
    LastError = code;
    SetTimeout(0);
    Connected();
  }, Qt::QueuedConnection);
}

void FtpSocket::StreamClosed() {
  if (!stream_) return;
  // The close is remembered, not reported, so the owner does not hear of it before the connect.
  if (!IsConnected) {
    closedBeforeConnect_ = true;
    return;
  }
  // What the peer sent before it closed still reaches the reader, before the close.
  while (stream_ && OnRead && stream_->bytesAvailable() > 0) {
    const qint64 before = stream_->bytesAvailable();
    LastError = 0;
    Fire(OnRead);
    // A handler that leaves the amount unread no smaller ends the loop, which would otherwise spin
    // forever.
    if (stream_ && stream_->bytesAvailable() >= before) break;
  }
  if (!stream_) return;
  const int error = LastError;
  ReleaseStream(false);
  IsConnected = false;
  LastError = error;
  SetTimeout(0);
  Disconnected();
}

// Fires OnWrite only after a sender was turned away, and only when the buffer is down to half its
// limit, so the sender gets a good stretch of room instead of a call for every few bytes.
void FtpSocket::StreamWritten() {
  if (!stream_ || !writeWanted_) return;
  if (stream_->bytesToWrite() > kSendBufferLimit / 2) return;
  writeWanted_ = false;
  Fire(OnWrite);
}

// Keeps at most one read announcement queued for a stream, however often it is asked.
void FtpSocket::ScheduleRead() {
  if (readScheduled_) return;
  readScheduled_ = true;
  const quint64 generation = generation_;
  QMetaObject::invokeMethod(this, [this, generation] {
    // Returns before touching readScheduled_, which may by now belong to a newer stream.
    if (generation != generation_) return;
    readScheduled_ = false;
    if (stream_ && stream_->bytesAvailable() > 0) StreamReadable();
  }, Qt::QueuedConnection);
}

void FtpSocket::ScheduleWrite() {
  const quint64 generation = generation_;
  QMetaObject::invokeMethod(this, [this, generation] {
    if (generation == generation_ && stream_ && IsConnected) Fire(OnWrite);
  }, Qt::QueuedConnection);
}

}  // namespace kovra
