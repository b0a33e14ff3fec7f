#pragma once
// The kinds of FTP server whose listings the library reads. The client detects one at login
// or the user sets it; the listing parser reads the columns of a LIST line by it. The order is
// fixed: the values are stored and shown by number.
namespace kovra {

enum FtpServerType {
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
