#include "ftp/FtpTypes.h"

#include <iterator>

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

}  // namespace

const char* FtpInfoName(FtpInfo info) {
  const auto i = static_cast<std::size_t>(info);
  return i < std::size(kInfoNames) ? kInfoNames[i] : "?";
}

const char* FtpErrorName(FtpError error) {
  const auto i = static_cast<std::size_t>(error);
  return i < std::size(kErrorNames) ? kErrorNames[i] : "?";
}

}  // namespace kovra
