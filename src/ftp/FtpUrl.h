#pragma once
// Reading an ftp:// address: "ftp://" [user ":" password "@"] host [":" port] ["/" path].
// The authority is split off first (the user information runs to the last "@" before the
// first "/"), then each part is decoded, so a "@" or an escaped "/" in a name or password
// never moves a boundary. Pure; the client's SetUrl acts on the result.
#include <string>
#include <string_view>

#include "ftp/FtpTypes.h"

namespace kovra {

struct FtpUrlParts {
  bool HasUser = false;
  std::string User;      // decoded
  std::string Password;  // decoded
  std::string Host;      // decoded
  int Port = 0;          // 0 when the address names none
  std::string Path;      // decoded, from the first "/" on; empty when there is none
};

// None and the parts when the address is usable, else the refusal: UnsupportedProtocol for
// another scheme, BadUrlSyntax for user information without ":", BadUrl for a port that is
// no integer from 1 to 65535 or an empty host.
FtpFailure ParseFtpUrl(std::string_view text, FtpUrlParts& parts);

}  // namespace kovra
