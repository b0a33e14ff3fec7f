#pragma once
// FtpSocket: the FTP library's non-blocking TCP socket on Qt's event loop. It resolves a
// host, connects, listens and accepts, sends and receives raw bytes and watches a time-out;
// every outcome reaches its owner through a handler the owner fills in, on the thread that
// made the socket. It knows nothing of FTP. Failures are kept as WinSock codes in LastError
// (the FTP client maps them to its errors and texts), so 0 always means "no error".
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace kovra {

// The WinSock codes the socket reports.
namespace wsa {
inline constexpr int WouldBlock = 10035;
inline constexpr int NotSocket = 10038;
inline constexpr int NotConnected = 10057;
inline constexpr int InvalidArgument = 10022;
inline constexpr int AccessDenied = 10013;
inline constexpr int TooManySockets = 10024;
inline constexpr int AddressInUse = 10048;
inline constexpr int AddressNotAvailable = 10049;
inline constexpr int NetworkDown = 10050;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int ConnectionAborted = 10053;
inline constexpr int ConnectionReset = 10054;
inline constexpr int NoBufferSpace = 10055;
inline constexpr int TimedOut = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int HostUnreachable = 10065;
inline constexpr int HostNotFound = 11001;
inline constexpr int TryAgain = 11002;
inline constexpr int NoRecovery = 11003;
inline constexpr int NoData = 11004;
}  // namespace wsa

// Message numbers of the socket's own messages (PostMessage / OnMessage).
inline constexpr int WM_USER = 0x400;

class FtpSocket : public QObject {
  Q_OBJECT
 public:
  using NotifyEvent = std::function<void(FtpSocket* sender)>;
  using MessageMethod = std::function<void(int message)>;

  explicit FtpSocket(QObject* owner = nullptr);
  ~FtpSocket() override;

  // The server as the user gave it, trimmed. A text that reads as a dotted IPv4 address
  // goes to Address, anything else (also "163.com") to HostName; an empty text changes
  // neither.
  void SetServer(const QString& text);
  const QString& Server() const { return server_; }

  void CreateTCPSocket();
  void ReCreateTCPSocket();
  // Starts the asynchronous lookup; the outcome arrives through LookupNameDone. Nothing
  // happens while a lookup is pending. Names over 253 characters are refused (HostNotFound).
  void LookupName(const QString& name);
  void FillName();
  void FillAddress(const QString& dotted);
  void FillPort(quint16 port);
  QString GetAddressString() const;
  virtual void LookupNameDone();
  void Connected();
  void Disconnected();
  // Non-blocking connect to the filled address; the outcome arrives as OnConnected.
  void Connect();
  // Binds the filled address (port 0: the system picks one) and listens; OnAccept fires
  // for each pending connection.
  void Listen();
  // Takes the listener's pending connection into this socket.
  void Accept(FtpSocket& listener);
  // Ends the lookup, the time-out and the connection; OnDisconnected fires when there was
  // a socket. Data already written is still delivered in the background.
  void Disconnect();
  // Ends a lookup or a connect that is under way without any event: an attempt given up.
  void AbandonAttempt();

  // One send: takes what the socket's outgoing buffer has room for (64 KiB); 0 and
  // WouldBlock (shown only with ReportWouldBlock) when it is full. OnWrite fires once the
  // buffer has drained after a refused send.
  qint64 SendBuf(const char* data, qint64 length);
  // Urgent data, sent only when no normal data is waiting ahead of it.
  qint64 SendBufOOB(const char* data, qint64 length);
  // Queues the whole text for sending, whatever the buffer holds: for short commands.
  bool Write(QByteArrayView data);
  // One receive of at most size bytes; 0 when nothing is there (WouldBlock shown only with
  // ReportWouldBlock).
  qint64 RecvBuf(char* buffer, qint64 size);

  QString GetLocalHost();
  QString GetLocalAddress();
  quint16 GetLocalPort();
  // Restarts the one-second time-out count (seconds > 0) or stops it.
  void SetTimeout(int seconds);

  // Posts a message to this socket; it reaches OnMessage from the event loop, in order.
  void PostMessage(int message);

  bool HasSocket() const { return stream_ != nullptr || listener_ != nullptr; }
  bool LookupPending() const { return lookupHandle_ != 0; }
  bool Connecting() const;
  qint64 BytesAvailable() const;

  // Published properties.
  quint16 Port = 0;
  int TimeOut = 20;

  // State the owner reads and writes.
  QString Address;
  QString HostName;
  bool IsConnected = false;
  int LastError = 0;
  bool ReportWouldBlock = false;
  int TimeOutCount = 0;

  struct SocketAddress {
    quint32 Address = 0;  // host order
    quint16 Port = 0;
  } SockAddr;
  quint32 ResolvedAddress = 0;

  MessageMethod OnMessage;
  NotifyEvent OnLookupNameDone;
  NotifyEvent OnConnected;
  NotifyEvent OnDisconnected;
  NotifyEvent OnTimeOut;
  NotifyEvent OnRead;
  NotifyEvent OnWrite;
  NotifyEvent OnAccept;

  static constexpr qint64 kSendBufferLimit = 64 * 1024;
  static constexpr qint64 kReadBufferLimit = 64 * 1024;
  static constexpr int kMaxHostName = 253;

 protected:
  bool event(QEvent* e) override;

 private:
  void Fire(const NotifyEvent& handler);
  void AttachStream(QTcpSocket* stream);
  void ReleaseStream(bool graceful);
  void ReleaseListener();
  void TimerTick();
  void StreamReadable();
  void StreamError();
  void StreamClosed();
  void StreamWritten();
  void ScheduleRead();
  void ScheduleWrite();

  QString server_;
  QTcpSocket* stream_ = nullptr;
  QTcpServer* listener_ = nullptr;
  int lookupHandle_ = 0;
  QTimer timer_;
  bool readScheduled_ = false;
  bool writeWanted_ = false;
  bool closedBeforeConnect_ = false;
  quint64 generation_ = 0;
};

}  // namespace kovra
