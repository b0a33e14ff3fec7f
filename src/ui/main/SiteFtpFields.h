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

// True for a trimmed port that is an integer from 1 to 65535.
bool IsFtpPort(const std::string& port);

// Checks the trimmed fields in order; an empty port becomes "21". Returns the refusal
// text ("" when the fields are usable); a port that is no integer from 1 to 65535 is refused.
std::string CheckFtpFields(FtpFields& fields);

// Host and folder of a storage path: a leading "http://" or "ftp://" (any case) and one trailing "/"
// go, then the text before the first "/" is the host and the rest the folder; without a
// "/" the folder is "/".
void SplitFtpPath(const std::string& path, std::string& host, std::string& folder);

}  // namespace kovra
