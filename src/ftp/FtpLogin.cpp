// The connection and login sequence of FtpClient: connect (with a lookup), welcome,
// credentials directly or through a proxy, SYST, the restart probe, the initial folder.
#include "ftp/FtpClient.h"

#include "ftp/DownloadFile.h"

#include "ftp/FtpAddress.h"

namespace kovra {

// Starts a fresh round of attempts. RetriesLeft_ is filled before LoginMain takes one off it, so
// with Retries at 3 the first attempt leaves 2. Clearing busy_ is what lets LoginMain get past its
// own busy check.
void FtpClient::Login() {
  RetryTimer.stop();
  Retrying_ = false;
  RetryStopped = false;
  RetriesLeft_ = Retries;
  busy_ = false;
  Cache = false;
  LoggedIn_ = false;
  LoginMain();
}

// Makes one attempt and returns while it is still under way; the rest runs in LookupNameDone,
// DidConnect and the fp steps. A busy client only gets an info event, and apart from Retrying_ its
// state is left as it was.
void FtpClient::LoginMain() {
  Retrying_ = false;
  if (busy_) {
    DoFtpInfo(ftpAlreadyBusy, QString());
    return;
  }
  LastError = 0;
  Directory_.clear();
  Reader.Reset();
  LastFtpError_ = ftpNone;
  OperationOk = true;
  SizeSupported = true;
  NoopSupported_ = true;
  // A new session starts in ASCII whatever the last one was told: the type is sent again.
  CurrentType.clear();
  --RetriesLeft_;
  ReplyAwaited = false;
  ReplyDeadline.stop();
  NextStep = {};
  ControlConnected_ = false;
  ++Attempt;
  // Drops any socket left from the last attempt. Calls still queued for it carry an old generation
  // number and are ignored.
  ReCreateTCPSocket();

  // An attempt that ended before the welcome left the proxy in Server.
  RestoreTarget();
  if (ProxyServer.trimmed().isEmpty()) {
    ProxyType = proxyNone;
  } else if (ProxyType != proxyNone) {
    // The target must be saved before SetServer and Port are overwritten. From here on the code
    // below resolves and connects to the proxy as if it were the server.
    TargetServer = Server();
    TargetPort = Port;
    SetServer(ProxyServer);
    Port = static_cast<quint16>(ProxyPort);
    ServerIsProxy = true;
  }

  if (Server().isEmpty()) {
    QString answer;
    AskFor(niHost, answer);
    answer = answer.trimmed();
    if (answer.isEmpty()) {
      DoFtpError(ftpNoServer);
      Ready();
      return;
    }
    SetServer(answer);
  }
  if (Port == 0) Port = 21;

  // Address is filled for a numeric IPv4 server, and also by LookupNameDone, so an attempt that
  // finds it still set skips the lookup.
  if (!Address.isEmpty()) {
    FillAddress(Address);
    FillPort(Port);
    Connect();
  } else {
    DoFtpInfo(ftpResolvingAddress, HostName);
    LookupName(HostName);
  }
  // Connect and LookupName can refuse at once by setting LastError, with no callback to follow, so
  // the result is checked here as well.
  CheckError();
}

// Undoes the swap made in LoginMain. The flag makes a second call harmless: without it, an old
// TargetServer could overwrite the current server.
void FtpClient::RestoreTarget() {
  if (!ServerIsProxy) return;
  ServerIsProxy = false;
  SetServer(TargetServer);
  Port = static_cast<quint16>(TargetPort);
}

// Also runs after a failed lookup, with LastError set. FillName has to come before
// GetAddressString, which reads the address out of SockAddr.
void FtpClient::LookupNameDone() {
  if (CheckError()) return;
  FillName();
  FillPort(Port);
  Address = GetAddressString();
  DoFtpInfo(ftpAddressResolved, Address);
  Connect();
  CheckError();
}

// FtpSocket reports a failed connect through Connected too, with LastError set, so the error check
// must come before the client counts as connected.
void FtpClient::DidConnect(FtpSocket*) {
  if (CheckError()) return;
  DoFtpInfo(ftpServerConnected, Address);
  ControlConnected_ = true;
  Processing = false;
  Reader.Reset();
  // The welcome message is the reply to the connection itself.
  NextStep = Step(&FtpClient::fpLogin);
  AwaitReply();
}

void FtpClient::fpLogin(const QByteArray& reply) {
  LastAction_ = ftplaLOGIN;
  if (!reply.startsWith('2')) {
    FatalError(ftpServerDown);
    return;
  }
  if (Username.isEmpty()) AskFor(niUser, Username);
  if (ProxyType != proxyNone) {
    // Must run before host and port are built below, or the commands would name the proxy instead
    // of the target.
    RestoreTarget();
  } else if (ServerType == ftpstAutoDetect && reply.contains("NetTerm FTP server")) {
    // A type set here makes AfterLogin skip SYST.
    ServerType = ftpstNetTerm;
  }

  const QByteArray user = CommandText(Username);
  const QByteArray host = CommandText(Server());
  // The port is added only when it is not 21: for port 2121 the proxyUserSite form becomes "USER
  // user@host:2121", for port 21 just "USER user@host".
  const QByteArray port = Port == 21 ? QByteArray() : ':' + QByteArray::number(Port);
  switch (ProxyType) {
    case proxyNone:
      Proceed("USER " + user, Step(&FtpClient::fpLogin2));
      break;
    case proxyHost:
      Proceed("HOST " + host, Step(&FtpClient::fpLoginProxyHost));
      break;
    case proxyHostUser:
      Proceed("USER " + host + port + '!' + user, Step(&FtpClient::fpLogin2));
      break;
    case proxyOpen:
      Proceed("OPEN " + host, Step(&FtpClient::fpLoginProxyOpen));
      break;
    case proxySite:
      if (ProxyUsername.isEmpty()) AskFor(niUser, ProxyUsername);
      Proceed("USER " + CommandText(ProxyUsername), Step(&FtpClient::fpLoginProxySite));
      break;
    case proxyUserSite:
      Proceed("USER " + user + '@' + host + port, Step(&FtpClient::fpLogin2));
      break;
  }
}

void FtpClient::fpLoginProxyHost(const QByteArray& reply) {
  if (!reply.startsWith('3')) {
    FatalError(ftpServerDown);
    return;
  }
  Proceed("USER " + CommandText(Username), Step(&FtpClient::fpLogin2));
}

void FtpClient::fpLoginProxyOpen(const QByteArray& reply) {
  if (!reply.startsWith('2')) {
    FatalError(ftpServerDown);
    return;
  }
  Proceed("USER " + CommandText(Username), Step(&FtpClient::fpLogin2));
}

// A 2xx reply means the proxy wants no password, so SITE follows at once; a 3xx reply asks for one
// first.
void FtpClient::fpLoginProxySite(const QByteArray& reply) {
  if (reply.startsWith('2')) {
    Proceed("SITE " + CommandText(Server()), Step(&FtpClient::fpLoginProxySite3));
  } else if (reply.startsWith('3')) {
    if (ProxyPassword.isEmpty()) AskFor(niPassword, ProxyPassword);
    Proceed("PASS " + CommandText(ProxyPassword), Step(&FtpClient::fpLoginProxySite2));
  } else {
    FatalError(ftpAccessDenied);
  }
}

void FtpClient::fpLoginProxySite2(const QByteArray& reply) {
  if (!reply.startsWith('2')) {
    FatalError(ftpAccessDenied);
    return;
  }
  Proceed("SITE " + CommandText(Server()), Step(&FtpClient::fpLoginProxySite3));
}

void FtpClient::fpLoginProxySite3(const QByteArray& reply) {
  if (!reply.startsWith('2')) {
    FatalError(ftpProtocolError);
    return;
  }
  Proceed("USER " + CommandText(Username), Step(&FtpClient::fpLogin2));
}

// The common end of the three credential steps. SYST is sent only while the type is unknown; both
// ways lead to the REST probe.
void FtpClient::AfterLogin() {
  if (ServerType != ftpstAutoDetect) {
    Proceed("REST 100", Step(&FtpClient::fpTestREST));
  } else {
    Proceed("SYST", Step(&FtpClient::fpTestSystemType));
  }
}

// The server decides how many credentials it needs: 2xx ends the login early, 3xx asks for the
// next one. A prompted password is kept in Password.
void FtpClient::fpLogin2(const QByteArray& reply) {
  if (reply.startsWith('2')) {
    AfterLogin();
  } else if (reply.startsWith('3')) {
    if (Password.isEmpty()) AskFor(niPassword, Password);
    Proceed("PASS " + CommandText(Password), Step(&FtpClient::fpLogin3));
  } else {
    FatalError(ftpAccessDenied);
  }
}

void FtpClient::fpLogin3(const QByteArray& reply) {
  if (reply.startsWith('2')) {
    AfterLogin();
  } else if (reply.startsWith('3')) {
    if (Account.isEmpty()) AskFor(niAccount, Account);
    Proceed("ACCT " + CommandText(Account), Step(&FtpClient::fpLogin4));
  } else {
    FatalError(ftpAccessDenied);
  }
}

void FtpClient::fpLogin4(const QByteArray& reply) {
  if (reply.startsWith('2')) {
    AfterLogin();
  } else {
    FatalError(ftpAccessDenied);
  }
}

void FtpClient::fpTestSystemType(const QByteArray& reply) {
  if (reply.startsWith('5')) {
    ServerType = ftpstDefault;
  } else if (ServerType == ftpstAutoDetect) {
    ServerType = ServerTypeOfSystem(reply);
  }
  Proceed("REST 100", Step(&FtpClient::fpTestREST));
}

// A 3xx reply to "REST 100" shows that the server accepts a restart marker. It has to be reset to
// 0, or the next transfer could start at byte 100.
void FtpClient::fpTestREST(const QByteArray& reply) {
  if (reply.startsWith('3')) {
    CanResume_ = true;
    DoFtpInfo(ftpSupportResume, QString::fromLatin1(msgSResume));
    // The marker is taken back; what the server says to that does not matter.
    Proceed("REST 0", Step(&FtpClient::fpSetinitialDirectory));
  } else {
    CanResume_ = false;
    DoFtpInfo(ftpNotSupportResume, QString());
    // No command is outstanding here, so the next step is called directly with a made-up reply,
    // which it ignores.
    fpSetinitialDirectory("299");
  }
}

void FtpClient::fpSetinitialDirectory(const QByteArray&) {
  if (!InitialDirectory.isEmpty()) {
    Proceed("CWD " + CommandText(InitialDirectory), Step(&FtpClient::fpSetinitialDirectory2));
  } else {
    Proceed("PWD", Step(&FtpClient::fpLogin5));
  }
}

void FtpClient::fpSetinitialDirectory2(const QByteArray& reply) {
  // A folder the server refuses is no error: the login ends in the server's own folder.
  if (reply.startsWith('2')) Directory_ = QuotedFolder(reply);
  // A reply that names the folder in quotes saves the PWD; otherwise the server is asked.
  if (!Directory_.isEmpty()) {
    DoFtpInfo(ftpLoggedIn, QString());
    Ready();
  } else {
    Proceed("PWD", Step(&FtpClient::fpLogin5));
  }
}

void FtpClient::fpLogin5(const QByteArray& reply) {
  if (Directory_.isEmpty()) {
    if (!reply.startsWith('2')) {
      FatalError(ftpProtocolError);
      return;
    }
    Directory_ = QuotedFolder(reply);
    // These servers name their folders with a drive and back-slashes.
    if (ServerType == ftpstNetTerm || ServerType == ftpstServU) {
      Directory_ = QByteArray::fromStdString(DOSName2UnixName(Directory_.toStdString()));
    }
  } else if (!reply.startsWith('2')) {
    PendingFailure = ReplyFailure(FtpFailure::Denied);
    DoFtpError(ftpPermissionDenied);
  }
  DoFtpInfo(ftpLoggedIn, QString());
  Ready();
}

}  // namespace kovra
