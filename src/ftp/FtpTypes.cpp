#include "ftp/FtpTypes.h"

#include <QRegularExpression>
#include <iterator>
#include <vector>

namespace kovra {

namespace {

constexpr const char* kInfoNames[] = {
    "ftpServerConnected",
    "ftpServerDisconnected",
    "ftpResolvingAddress",
    "ftpTraceIn",
    "ftpTraceOut",
    "ftpAlreadyBusy",
    "ftpSupportResume",
    "ftpDebug",
    "ftpDataTrace",
    "ftpReady",
    "ftpTransferDone",
    "ftpDirectoryRefresh",
    "ftpLoggedIn",
    "ftpFileSize",
    "ftpStartListing",
    "ftpListingParsed",
    "ftpNotSupportResume",
    "ftpRetrying",
    "ftpAddressResolved",
    "ftpNothing",
    "ftpRetryFinished",
    "ftpSearchStopped",
    "ftpTransferPutStart",
    "ftpTransferPutFinish",
    "ftpTransferResume",
    "ftpTransferGetStart",
    "ftpTransferGetFinish",
    "ftpEntriesLeftOut",
};

constexpr const char* kErrorNames[] = {
    "ftpNone",
    "ftpNetworkDown",
    "ftpInvalidAddress",
    "ftpInternalError",
    "ftpGeneralWinsockError",
    "ftpConnAborted",
    "ftpConnReset",
    "ftpConnectTimeOut",
    "ftpOutofSockets",
    "ftpNetworkUnreachable",
    "ftpAddressNotAvailable",
    "ftpConnectionRefused",
    "ftpProtocolError",
    "ftpCanceled",
    "ftpUnknown",
    "ftpAddressResolutionError",
    "ftpPrematureDisconnect",
    "ftpHostUnreachable",
    "ftpNoServer",
    "ftpNoProxyServer",
    "ftpFileOpen",
    "ftpFileWrite",
    "ftpFileRead",
    "ftpFileNotFound",
    "ftpTimeOut",
    "ftpServerDown",
    "ftpAccessDenied",
    "ftpDataError",
    "ftpResumeFailed",
    "ftpPermissionDenied",
    "ftpBadURL",
    "ftpTransferType",
    "ftpTransferPort",
    "ftpTransferFatalPort",
    "ftpTransferGet",
    "ftpTransferPut",
    "ftpTransferFatalError",
    "ftpTransferResumeFailed",
};

// What a failure's text adds to its message.
enum class Carries { Nothing, Reply, ItsArguments, ByteCounts, SocketCode };

struct FailureForm {
  FtpFailure failure;
  const char* message;
  Carries carries;
};

// One row per failure, in the enumeration's order.
constexpr FailureForm kFailureForms[] = {
    {FtpFailure::None, "", Carries::Nothing},
    {FtpFailure::ReplyTimeOut, msgReplyTimeOut, Carries::ItsArguments},
    {FtpFailure::RefusedCommand, msgRefusedCommand, Carries::ItsArguments},
    {FtpFailure::OddReply, msgOddReply, Carries::ItsArguments},
    {FtpFailure::WelcomeRefused, msgWelcomeRefused, Carries::Reply},
    {FtpFailure::ServerAborted, msgServerAborted, Carries::Reply},
    {FtpFailure::Denied, msgDenied, Carries::Reply},
    {FtpFailure::ResumeDownloadFailed, msgFResumeD, Carries::Reply},
    {FtpFailure::ResumeUploadFailed, msgFResumeU, Carries::Reply},
    {FtpFailure::ResumeMismatch, msgResumeMismatch, Carries::Nothing},
    {FtpFailure::ShortData, msgShortData, Carries::ByteCounts},
    {FtpFailure::SocketError, msgUnexpected, Carries::SocketCode},
    {FtpFailure::NoReply, msgNoReply, Carries::Nothing},
    {FtpFailure::NoRemoteName, msgNoRemoteName, Carries::Nothing},
    {FtpFailure::LocalOpen, msgLocalOpen, Carries::Nothing},
    {FtpFailure::LocalRead, msgLocalRead, Carries::Nothing},
    {FtpFailure::LocalWrite, msgLocalWrite, Carries::Nothing},
    {FtpFailure::LocalExists, msgLocalExists, Carries::Nothing},
    {FtpFailure::NoServerGiven, msgNoServerGiven, Carries::Nothing},
    {FtpFailure::DataTimeOut, msgDataTimeOut, Carries::Nothing},
    {FtpFailure::LostConnection, msgLostConnection, Carries::Nothing},
    {FtpFailure::BadPasv, msgBadPasv, Carries::Nothing},
    {FtpFailure::LongReply, msgLongReply, Carries::Nothing},
    {FtpFailure::BadCommand, msgBadCommand, Carries::Nothing},
    {FtpFailure::ConnectTimeOut, msgTimeOut, Carries::Nothing},
    {FtpFailure::ConnectionRefused, msgRefuse, Carries::Nothing},
    {FtpFailure::AddressResolution, msgARE, Carries::Nothing},
    {FtpFailure::ConnectionReset, msgReset, Carries::Nothing},
    {FtpFailure::ConnectionAborted, msgAborted, Carries::Nothing},
    {FtpFailure::NetworkDown, msgNetworkDown, Carries::Nothing},
    {FtpFailure::NetworkUnreachable, msgNetworkUR, Carries::Nothing},
    {FtpFailure::HostUnreachable, msgHostUR, Carries::Nothing},
    {FtpFailure::AddressNotAvailable, msgNotAvail, Carries::Nothing},
    {FtpFailure::InvalidAddress, msgInvalidAddress, Carries::Nothing},
    {FtpFailure::OutOfSockets, msgOutOfSocket, Carries::Nothing},
    {FtpFailure::GeneralSocketError, msgGeneralE, Carries::Nothing},
    {FtpFailure::UnsupportedProtocol, msgNSProtocol, Carries::Nothing},
    {FtpFailure::BadUrlSyntax, msgISytax, Carries::Nothing},
    {FtpFailure::BadUrl, msgUEParse, Carries::Nothing},
};

constexpr bool FormsInEnumOrder() {
  for (std::size_t i = 0; i < std::size(kFailureForms); ++i)
    if (static_cast<std::size_t>(kFailureForms[i].failure) != i) return false;
  return std::size(kFailureForms) == kFtpFailureKinds;
}
static_assert(FormsInEnumOrder(), "one form per failure, in the enumeration's order");

// A failure's text with "%1" and "%2" for what it carries, as a pattern that takes them.
QRegularExpression PatternOf(FtpFailure failure) {
  static const QRegularExpression placeholder(QStringLiteral("%[12]"));
  const QString text = FtpFailureText(failure, QStringLiteral("%1"), QStringLiteral("%2"));
  QString pattern;
  qsizetype from = 0;
  for (const QRegularExpressionMatch& m : placeholder.globalMatch(text)) {
    pattern += QRegularExpression::escape(text.mid(from, m.capturedStart() - from));
    pattern += m.captured() == QStringLiteral("%1") ? QStringLiteral("(.*?)") : QStringLiteral("(.*)");
    from = m.capturedEnd();
  }
  pattern += QRegularExpression::escape(text.mid(from));
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                            QRegularExpression::DotMatchesEverythingOption);
}

}  // namespace

QString WithServerReply(const char* message, const QString& reply) {
  return QString::fromLatin1(message) + QStringLiteral(": ") + reply;
}

QString WithByteCounts(const char* message, const QString& received, const QString& announced) {
  return QString::fromLatin1(message) + QStringLiteral(" (%1 of %2 bytes)").arg(received, announced);
}

QString WithSocketCode(const QString& code) { return QString::fromLatin1(msgUnexpected) + code + QLatin1Char(')'); }

QString FtpFailureText(FtpFailure failure, const QString& first, const QString& second) {
  const auto i = static_cast<std::size_t>(failure);
  if (i >= std::size(kFailureForms)) return QString();
  const FailureForm& form = kFailureForms[i];
  const QString message = QString::fromLatin1(form.message);
  switch (form.carries) {
    case Carries::Nothing: return message;
    case Carries::Reply: return WithServerReply(form.message, first);
    // One pass, so that a reply holding "%2" is not filled in again.
    case Carries::ItsArguments: return message.contains(QStringLiteral("%2")) ? message.arg(first, second) : message.arg(first);
    case Carries::ByteCounts: return WithByteCounts(form.message, first, second);
    case Carries::SocketCode: return WithSocketCode(first);
  }
  return message;
}

FtpFailureRead FtpFailureOf(const QString& text) {
  static const std::vector<QRegularExpression> patterns = [] {
    std::vector<QRegularExpression> made;
    for (int i = 1; i < kFtpFailureKinds; ++i) made.push_back(PatternOf(static_cast<FtpFailure>(i)));
    return made;
  }();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const QRegularExpressionMatch match = patterns[i].match(text);
    if (!match.hasMatch()) continue;
    return {static_cast<FtpFailure>(i + 1), match.captured(1), match.captured(2)};
  }
  return {};
}

const char* FtpInfoName(FtpInfo info) {
  const auto i = static_cast<std::size_t>(info);
  return i < std::size(kInfoNames) ? kInfoNames[i] : "?";
}

const char* FtpErrorName(FtpError error) {
  const auto i = static_cast<std::size_t>(error);
  return i < std::size(kErrorNames) ? kErrorNames[i] : "?";
}

}  // namespace kovra
