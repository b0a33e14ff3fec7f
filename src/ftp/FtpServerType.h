#pragma once
// The kinds of FTP server: detected from the SYST reply at login, or set by the user; the
// listing parser reads the listing lines by it. Member 19 is spelled without "st".

namespace kovra {

enum TMFtpServerType {
  ftpstAutoDetect,
  ftpstDefault,
  ftpstUNIX,
  ftpstULTRIX,
  ftpstClix,
  ftpstChameleon,
  ftpstNCSA,
  ftpstQVT,
  ftpstBSD,
  ftpstSunOS,
  ftpstVmsMultinet,
  ftpstVmsUcx,
  ftpstMVS,
  ftpstVM,
  ftpstVMVPS,
  ftpstMSFTP,
  ftpstNetTerm,
  ftpstServU,
  ftpstWFTPD,
  ftpWarFTPD,
  ftpstNetware,
  ftpstNetPresenz,
};

}  // namespace kovra
