#pragma once
// The FTP fields of a site as the site dialog's test and the log source dialog check them,
// and the split of the storage path into host and folder.
#include <string>

namespace kovra {

struct FtpFields {
  std::string path;  // storage path: host and folder of the site's logs
  std::string user;
  std::string password;
  std::string port;
};

// Why a port is refused: "FTP端口号必须是整数" for a trimmed text that is no integer,
// "FTP端口号必须在1到65535之间" for one outside 1 to 65535; "" for a usable port.
std::string FtpPortRefusal(const std::string& port);

// Checks the trimmed fields in order; an empty port becomes "21". Returns the refusal
// text ("" when the fields are usable); the port as FtpPortRefusal says.
std::string CheckFtpFields(FtpFields& fields);

// Host and folder of a storage path: a leading "http://" or "ftp://" (any case) and one trailing "/"
// go, then the text before the first "/" is the host and the rest the folder; without a
// "/" the folder is "/".
void SplitFtpPath(const std::string& path, std::string& host, std::string& folder);

}  // namespace kovra
