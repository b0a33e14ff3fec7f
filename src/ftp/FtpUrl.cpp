#include "ftp/FtpUrl.h"

#include "ftp/FtpAddress.h"
#include "ftp/FtpClient.h"
#include "ftp/FtpTypes.h"
#include "platform/Text.h"

namespace kovra {

namespace {

// An integer from 1 to 65535 written in decimal digits only, else 0.
int PortOf(std::string_view text) {
  // Five digits keep the value at 99999 or less, so the sum below cannot overflow. "00021" is read
  // as 21, but "000021" gives 0.
  if (text.empty() || text.size() > 5) return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= 65535 ? value : 0;
}

}  // namespace

FtpFailure ParseFtpUrl(std::string_view text, FtpUrlParts& parts) {
  // Clears what an earlier call left. After a refusal the parts found so far may still be set.
  parts = FtpUrlParts();
  std::string_view url = TrimView(text);
  if (!StartsWithNoCase(url, "ftp://")) return FtpFailure::UnsupportedProtocol;
  url.remove_prefix(6);
  const std::size_t slash = url.find('/');
  // Without a slash, find gives npos and the authority is all the rest.
  std::string_view authority = url.substr(0, slash);
  if (slash != std::string_view::npos) parts.Path = PrepareURL(url.substr(slash));
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    // The first colon ends the name, so a password may itself hold colons.
    const std::size_t colon = user.find(':');
    if (colon == std::string_view::npos) return FtpFailure::BadUrlSyntax;
    parts.HasUser = true;
    parts.User = PrepareURL(user.substr(0, colon));
    parts.Password = PrepareURL(user.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  const std::size_t colon = authority.find(':');
  if (colon != std::string_view::npos) {
    parts.Port = PortOf(authority.substr(colon + 1));
    // Also refuses "host:" with nothing after the colon.
    if (parts.Port == 0) return FtpFailure::BadUrl;
    authority = authority.substr(0, colon);
  }
  parts.Host = PrepareURL(authority);
  if (parts.Host.empty()) return FtpFailure::BadUrl;
  return FtpFailure::None;
}

void FtpClient::SetUrl(const QString& text) {
  if (busy_) {
    DoFtpInfo(ftpAlreadyBusy, QString());
    return;
  }
  FtpUrlParts url;
  const FtpFailure refusal = ParseFtpUrl(text.toStdString(), url);
  if (refusal != FtpFailure::None) {
    PendingFailure = {refusal};
    DoFtpError(ftpBadURL);
    return;
  }
  QString user = Username;
  QString password = Password;
  // User information in the address counts even when empty; the defaults apply only when there is
  // none.
  if (url.HasUser) {
    user = QString::fromStdString(url.User);
    password = QString::fromStdString(url.Password);
  } else {
    if (user.isEmpty()) user = QStringLiteral("anonymous");
    if (password.isEmpty()) password = QString::fromLatin1(kDefaultPassword);
  }
  const QString host = QString::fromStdString(url.Host);
  const quint16 port = url.Port ? quint16(url.Port) : Port;
  QByteArray path = QByteArray::fromStdString(url.Path);
  // "/pub/" becomes "/pub", while the root "/" stays.
  if (path.size() > 1 && path.endsWith('/')) path.chop(1);
  // Must run before the assignments below, which would make the comparison always match.
  if (LoggedIn_ && user == Username && password == Password && host == Server() && port == Port) {
    // The same login: the connection stays and the client moves.
    ChangeDirectory(path.isEmpty() ? (Directory_.isEmpty() ? QByteArray("/") : Directory_) : path);
    return;
  }
  Username = user;
  Password = password;
  SetServer(host);
  Port = port;
  // Like the other settings, stored before Login starts; it is empty when the address has no path.
  InitialDirectory = QString::fromUtf8(path);
  Login();
}

}  // namespace kovra
