#pragma once
// The FTP client's enumerations, event types and message texts, shared by the client and
// the controls that follow it.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

#include "ftp/RemoteFileList.h"

namespace kovra {

class FtpClient;

enum FtpTransferType { AsciiTransfer, BinaryTransfer };

enum FtpProxyType { proxyNone, proxyHost, proxyHostUser, proxyOpen, proxySite, proxyUserSite };

enum FtpInfoNeeded { niAccount, niHost, niLocalFile, niOverwrite, niPassword, niUser };

// The operation under way; its completion decides which event fires. Names ending in S are
// the batch forms.
enum FtpLastAction {
  ftplaNone,
  ftplaLOGIN,
  ftplaCWD,
  ftplaMKD,
  ftplaMKDS,
  ftplaRMD,
  ftplaRMDS,
  ftplaRM,
  ftplaRMS,
  ftplaGETIndexFile,
  ftplaGET,
  ftplaGETS,
  ftplaPUT,
  ftplaPUTS,
  ftplaLIST,
  ftplaREN,
  ftplaRENS,
  ftplaCDUP,
  ftplaResolveLinks,
  ftplaNOOP,
  ftplaSearch,
  ftplaTransfer,
  ftplaTransfers,
};

enum FtpInfo {
  ftpServerConnected,
  ftpServerDisconnected,
  ftpResolvingAddress,
  ftpTraceIn,
  ftpTraceOut,
  ftpAlreadyBusy,
  ftpSupportResume,
  ftpDebug,
  ftpDataTrace,
  ftpReady,
  ftpTransferDone,
  ftpDirectoryRefresh,
  ftpLoggedIn,
  ftpFileSize,
  ftpStartListing,
  ftpListingParsed,
  ftpNotSupportResume,
  ftpRetrying,
  ftpAddressResolved,
  ftpNothing,
  ftpRetryFinished,
  ftpSearchStopped,
  ftpTransferPutStart,
  ftpTransferPutFinish,
  ftpTransferResume,
  ftpTransferGetStart,
  ftpTransferGetFinish,
  // Entries of a listing left out because their names cannot be files; the text is their number.
  ftpEntriesLeftOut,
  // A listing had more entries than the client keeps; the text is the number not kept.
  ftpListingCut,
};

enum FtpError {
  ftpNone,
  ftpNetworkDown,
  ftpInvalidAddress,
  ftpInternalError,
  ftpGeneralWinsockError,
  ftpConnAborted,
  ftpConnReset,
  ftpConnectTimeOut,
  ftpOutofSockets,
  ftpNetworkUnreachable,
  ftpAddressNotAvailable,
  ftpConnectionRefused,
  ftpProtocolError,
  ftpCanceled,
  ftpUnknown,
  ftpAddressResolutionError,
  ftpPrematureDisconnect,
  ftpHostUnreachable,
  ftpNoServer,
  ftpNoProxyServer,
  ftpFileOpen,
  ftpFileWrite,
  ftpFileRead,
  ftpFileNotFound,
  ftpTimeOut,
  ftpServerDown,
  ftpAccessDenied,
  ftpDataError,
  ftpResumeFailed,
  ftpPermissionDenied,
  ftpBadURL,
  ftpTransferType,
  ftpTransferPort,
  ftpTransferFatalPort,
  ftpTransferGet,
  ftpTransferPut,
  ftpTransferFatalError,
  ftpTransferResumeFailed,
};

// Names of the codes as written here, for traces and test messages.
const char* FtpInfoName(FtpInfo info);
const char* FtpErrorName(FtpError error);

// The failures the client reports in a text of its own, by what failed. A window tells them
// by this kind, never by the wording, so a changed message keeps its translation.
enum class FtpFailure {
  None,  // no text of the client's own: a system's reason, shown as it stands
  ReplyTimeOut,          // carries the seconds
  RefusedCommand,        // carries the command and the reply
  OddReply,              // carries the command and the reply
  WelcomeRefused,        // carries the reply
  ServerAborted,         // carries the reply
  Denied,                // carries the reply
  ResumeDownloadFailed,  // carries the reply
  ResumeUploadFailed,    // carries the reply
  ResumeMismatch,
  ShortData,             // carries the bytes received and announced
  SocketError,           // carries the socket's code
  NoReply,
  NoRemoteName,
  LocalOpen,
  LocalRead,
  LocalWrite,
  LocalExists,
  LocalBusy,          // another download writes the part file
  LocalNotPlainFile,  // a folder, a device or a link where the part file goes
  LocalDenied,
  LocalDiskFull,
  NoServerGiven,
  DataTimeOut,
  LostConnection,
  BadPasv,
  LongReply,
  BadCommand,
  ConnectTimeOut,
  ConnectionRefused,
  AddressResolution,
  ConnectionReset,
  ConnectionAborted,
  NetworkDown,
  NetworkUnreachable,
  HostUnreachable,
  AddressNotAvailable,
  InvalidAddress,
  OutOfSockets,
  GeneralSocketError,
  UnsupportedProtocol,
  BadUrlSyntax,
  BadUrl,
};
inline constexpr int kFtpFailureKinds = static_cast<int>(FtpFailure::BadUrl) + 1;

// A failure as the client reports it, made where it happens: its kind and what it carries.
// The English text of traces and the windows' Chinese are both made from it, so no window
// reads a kind back from a text. Fields a kind does not carry stay empty.
struct FtpFailureReport {
  FtpFailure failure = FtpFailure::None;
  QString command{};      // the verb refused or answered oddly
  QString reply{};        // the server's reply, as a person reads it
  qint64 received = 0;    // bytes of the file that arrived
  qint64 announced = 0;   // bytes SIZE named
  int seconds = 0;        // the reply's time-out
  int socketCode = 0;     // the socket's error code
  QString reason{};       // None: a system's reason, shown as it stands

  bool Empty() const { return failure == FtpFailure::None && reason.isEmpty(); }
  // The client's English text.
  QString Text() const;
};

// What the failure's text carries, in the order of its "%1" and "%2".
QStringList FtpFailureArguments(const FtpFailureReport& report);

using FtpNotifyEvent = std::function<void(FtpClient* Sender)>;
using FtpInfoEvent = std::function<void(FtpClient* Sender, FtpInfo info, const QString& addinfo)>;
// The error's coarse kind and the failure it reports (its English text: failure.Text()).
using FtpErrorEvent = std::function<void(FtpClient* Sender, FtpError error, const FtpFailureReport& failure)>;
// The handler writes the missing value into Value. For niOverwrite the answers are
// kAnswerResume, kAnswerOverwrite, empty (overwrite) or anything else (skip the file).
using FtpInfoNeededEvent = std::function<void(FtpClient* Sender, FtpInfoNeeded need, QString& Value)>;
// One entry met by the folder search: Location is the ftp:// address of its folder.
using FtpFileFoundEvent =
    std::function<void(FtpClient* Sender, const RemoteFileInfo& FileFound, const QString& Location, bool Directory)>;
// Progress of a download or upload: bytes of the file on the receiving side so far (a resumed
// transfer starts at its offset) and the file's whole size, -1 while unknown.
using FtpProgressEvent = std::function<void(FtpClient* Sender, qint64 done, qint64 total)>;
// The end of every operation started through the public commands, once, after its notify
// event: what it was and whether it did what was asked. A batch ends once, successful when
// every item was.
using FtpCompletedEvent = std::function<void(FtpClient* Sender, FtpLastAction action, bool success)>;

inline constexpr char kAnswerResume[] = "Resume";
inline constexpr char kAnswerOverwrite[] = "Overwrite";

// Listener kinds: 0 is OnFtpInfo, 1 to 16 the notify events in this order.
enum FtpListenerKind {
  lkFtpInfo,
  lkDirectoryChanged,
  lkDirectoryCreated,
  lkDirectoryDeleted,
  lkFileDeleted,
  lkFileReceived,
  lkFileRenamed,
  lkFileStored,
  lkFtpQuit,
  lkFtpReady,
  lkListingDone,
  lkLoggedIn,
  lkFtpBusy,
  lkAborted,
  lkIndexFileReceived,
  lkResolvedLinks,
  lkFileTransferred,
};
inline constexpr int kListenerKinds = 17;
inline constexpr int kListenerSlots = 4;

// The library's message texts.
inline constexpr char msgBusy[] = "The component is busy doing something";
inline constexpr char msgISytax[] = "Invalid sytax";
inline constexpr char msgLogin[] = "Logged in";
inline constexpr char msgLoginS[] = "Login successful";
inline constexpr char msgNResume[] = "This site cannot resume broken downloads/uploads";
inline constexpr char msgSResume[] = "This site can resume broken downloads/uploads";
inline constexpr char msgDenied[] = "Access denied or file not found";
inline constexpr char msgEDisconnected[] = "Not connected to the server";
inline constexpr char msgDisconnected[] = "Disconnected";
inline constexpr char msgIDontTellYou[] = "PASS (want to know) :-P\r\n";
inline constexpr char msgNSProtocol[] = "The protocol is not supported";
inline constexpr char msgRetry[] = "Retrying...";
inline constexpr char msgRetryFinished[] = "Retry Finished";
inline constexpr char msgAOverwrite[] = "I don't know how to resume this file, I will overwrite it";
inline constexpr char msgNothing[] = "I am afraid I have nothing to do";
inline constexpr char msgFResumeD[] = "Failed to resume downloading file";
inline constexpr char msgFResumeU[] = "Failed to resume uploading file";
inline constexpr char msgNetworkDown[] = "Network down";
inline constexpr char msgInvalidAddress[] = "Invalid address specified";
inline constexpr char msgTimeOut[] = "Connection timed out";
inline constexpr char msgOutOfSocket[] = "Out of sockets";
inline constexpr char msgNetworkUR[] = "Network unreachable";
inline constexpr char msgHostUR[] = "Host unreachable";
inline constexpr char msgNotAvail[] = "Address not available";
inline constexpr char msgRefuse[] = "Connection Refused";
inline constexpr char msgUnexpected[] = "Unexpected internal error in component (WinSock Error Code: ";
inline constexpr char msgReset[] = "Connection reset by remote side";
inline constexpr char msgGeneralE[] = "General Winsock Error";
inline constexpr char msgAborted[] = "Connection aborted due to timeout or other failure";
inline constexpr char msgARE[] = "Address resolution error";
inline constexpr char msgCommandx[] = "COMMAND:>   ";
inline constexpr char msgErrorx[] = "ERROR:>     ";
inline constexpr char msgExceptionx[] = "Exception:> ";
inline constexpr char msgReplyx[] = "            ";
inline constexpr char msgStatusx[] = "STATUS:>    ";
inline constexpr char msgConnectTo[] = "Connected to ";
inline constexpr char msgSpecifiedS[] = "specified server";
inline constexpr char msgWelcome[] = ", waiting for welcome message\r\n";
inline constexpr char msgUEParse[] = "Unexpected error occured in paring URL";
inline constexpr char msgSearchStopped[] = "FileList building was terminated abnormally";
// Texts of this library's own refusals.
inline constexpr char msgBadCommand[] = "A command may not contain CR, LF or NUL";
inline constexpr char msgLongReply[] = "The server sent a reply line longer than 4096 bytes";
inline constexpr char msgLostConnection[] = "The server closed the connection";
inline constexpr char msgBadPasv[] = "The server's passive address is not six numbers from 0 to 255";
inline constexpr char msgDataTimeOut[] = "The data connection did not open or stalled";
inline constexpr char msgShortData[] = "The data connection ended before the whole file had arrived";
inline constexpr char msgLocalWrite[] = "The local file could not be written (disk full?)";
inline constexpr char msgLocalExists[] = "The local file exists and nobody said whether to overwrite it";
inline constexpr char msgLocalBusy[] = "The file is being downloaded already";
inline constexpr char msgLocalNotPlainFile[] = "The local file is not a plain file";
inline constexpr char msgLocalDenied[] = "The local file may not be written (permission denied)";
inline constexpr char msgLocalDiskFull[] = "The local file could not be written: the disk is full";
inline constexpr char msgBadLocalName[] = "The remote name gives no usable local file name";
inline constexpr char msgSkipped[] = "The file was skipped";
inline constexpr char msgRefusedCommand[] = "The server refused %1: %2";
inline constexpr char msgOddReply[] = "Unexpected reply to %1: %2";
inline constexpr char msgWelcomeRefused[] = "The server is not ready for a login";
inline constexpr char msgNoReply[] = "The server gave no reply";
inline constexpr char msgServerAborted[] = "The server aborted the transfer";
inline constexpr char msgResumeMismatch[] =
    "The data sent from the resume point did not match the end of the partial file: it was deleted and the download "
    "started again from the first byte";
inline constexpr char msgNoRemoteName[] = "No remote file name was given";
inline constexpr char msgLocalOpen[] = "The local file could not be opened";
inline constexpr char msgLocalRead[] = "The local file could not be read";
inline constexpr char msgNoServerGiven[] = "No server was given";
inline constexpr char msgReplyTimeOut[] = "The server did not complete its reply within %1 seconds";
inline constexpr char msgTransferAborted[] = "The transfer was aborted";

}  // namespace kovra
