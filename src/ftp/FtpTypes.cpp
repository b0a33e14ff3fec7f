/*
 * Turns the client's codes into text: short names for the info and error codes, and English
 * sentences for failures. A failure's enum value is the index of its row in one table, and that
 * row gives the message and tells which report fields go with it. FtpFailureArguments turns those
 * fields into strings, and FtpFailureReport::Text joins them to the message, so both follow the
 * same row. All lookups are checked against the table's size, so a value outside the enumeration
 * gives a fallback instead of a read past the end.
 */
#include "ftp/FtpTypes.h"

#include <iterator>

namespace kovra {

namespace {

// Indexed by the numeric value of FtpInfo, so the order must be the enumeration's: ftpTraceIn is 3
// and finds the fourth name. A new value needs its name at the same position here, or the names
// after it shift.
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
    "ftpListingCut",
};

// Indexed by FtpError in the same way. This order is kept by hand; the compile-time check below
// covers only the failure forms.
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
enum class Carries { Nothing, Seconds, CommandAndReply, Reply, ByteCounts, SocketCode };

// Ties a kind to its wording and its data. The two must agree: Seconds needs a "%1" in the message
// and CommandAndReply a "%1" and a "%2", while the other kinds have their data appended and need
// no placeholder.
struct FailureForm {
  FtpFailure failure;
  // Read as Latin-1 when the text is built, so it must stay within that character set.
  const char* message;
  Carries carries;
};

// One row per failure, in the enumeration's order.
constexpr FailureForm kFailureForms[] = {
    {FtpFailure::None, "", Carries::Nothing},
    {FtpFailure::ReplyTimeOut, msgReplyTimeOut, Carries::Seconds},
    {FtpFailure::RefusedCommand, msgRefusedCommand, Carries::CommandAndReply},
    {FtpFailure::OddReply, msgOddReply, Carries::CommandAndReply},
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
    {FtpFailure::LocalBusy, msgLocalBusy, Carries::Nothing},
    {FtpFailure::LocalNotPlainFile, msgLocalNotPlainFile, Carries::Nothing},
    {FtpFailure::LocalDenied, msgLocalDenied, Carries::Nothing},
    {FtpFailure::LocalDiskFull, msgLocalDiskFull, Carries::Nothing},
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

// Run by the compiler: a row swapped, doubled or left out in the middle breaks the match between
// index and kind and stops the build.
constexpr bool FormsInEnumOrder() {
  for (std::size_t i = 0; i < std::size(kFailureForms); ++i)
    if (static_cast<std::size_t>(kFailureForms[i].failure) != i) return false;
  // The loop alone would pass a table whose last rows are missing, since the rows left still
  // match. The count catches that. It comes from BadUrl, so a kind added after BadUrl must also
  // change kFtpFailureKinds.
  return std::size(kFailureForms) == kFtpFailureKinds;
}
static_assert(FormsInEnumOrder(), "one form per failure, in the enumeration's order");

// Null for a value outside the table; both callers test for it. A negative value becomes a huge
// unsigned one in the cast, so the single comparison covers both ends.
const FailureForm* FormOf(FtpFailure failure) {
  const auto i = static_cast<std::size_t>(failure);
  return i < std::size(kFailureForms) ? &kFailureForms[i] : nullptr;
}

}  // namespace

// The number of strings depends only on the kind, not on whether the fields are filled: an empty
// reply still gives one empty string. Text relies on this when it indexes the list without
// checking its length.
QStringList FtpFailureArguments(const FtpFailureReport& report) {
  const FailureForm* form = FormOf(report.failure);
  if (!form) return {};
  switch (form->carries) {
    case Carries::Nothing: return {};
    case Carries::Seconds: return {QString::number(report.seconds)};
    case Carries::CommandAndReply: return {report.command, report.reply};
    case Carries::Reply: return {report.reply};
    // Received comes first, announced second, matching "%1 of %2" in Text.
    case Carries::ByteCounts: return {QString::number(report.received), QString::number(report.announced)};
    case Carries::SocketCode: return {QString::number(report.socketCode)};
  }
  return {};
}

QString FtpFailureReport::Text() const {
  const FailureForm* form = FormOf(failure);
  // Without a message of the client's own the stored reason is the whole text, and it may be
  // empty.
  if (!form || failure == FtpFailure::None) return reason;
  const QString message = QString::fromLatin1(form->message);
  const QStringList arguments = FtpFailureArguments(*this);
  switch (form->carries) {
    case Carries::Nothing: return message;
    // With 30 seconds the message ends "within 30 seconds".
    case Carries::Seconds: return message.arg(arguments[0]);
    // One pass, so that a reply holding "%2" is not filled in again.
    case Carries::CommandAndReply: return message.arg(arguments[0], arguments[1]);
    // Appended rather than filled in, so a "%1" inside the server's reply stays as it is.
    case Carries::Reply: return message + QStringLiteral(": ") + arguments[0];
    // Here arg works on the suffix alone, before it is joined to the message: 100 bytes of 250
    // give " (100 of 250 bytes)".
    case Carries::ByteCounts: return message + QStringLiteral(" (%1 of %2 bytes)").arg(arguments[0], arguments[1]);
    // Closes the bracket that msgUnexpected leaves open, so code 10054 ends the text with
    // "(WinSock Error Code: 10054)".
    case Carries::SocketCode: return message + arguments[0] + QLatin1Char(')');
  }
  return message;
}

// The result points to static text: it is never null and the caller must not free it. An unknown
// value gives "?".
const char* FtpInfoName(FtpInfo info) {
  const auto i = static_cast<std::size_t>(info);
  return i < std::size(kInfoNames) ? kInfoNames[i] : "?";
}

const char* FtpErrorName(FtpError error) {
  const auto i = static_cast<std::size_t>(error);
  return i < std::size(kErrorNames) ? kErrorNames[i] : "?";
}

}  // namespace kovra
