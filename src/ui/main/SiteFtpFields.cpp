/*
 * Checks the FTP fields of a site and splits its storage path, working on trimmed copies; only an
 * empty port is written back.
 */
#include "ui/main/SiteFtpFields.h"

#include "platform/Text.h"

namespace kovra {

bool IsFtpPort(const std::string& port) {
  // The fallback -1 lies outside the range, so text that is no number is refused by the same test.
  int value = ToInt(Trim(port), -1);
  return value >= 1 && value <= 65535;
}

std::string CheckFtpFields(FtpFields& f) {
  if (Trim(f.path).empty()) return "FTP存储路径不能为空";
  if (Trim(f.user).empty()) return "FTP用户名不能为空";
  if (Trim(f.password).empty()) return "FTP密码不能为空";
  if (Trim(f.port).empty()) f.port = "21";
  if (!IsFtpPort(f.port)) return "FTP端口号必须是整数";
  return "";
}

void SplitFtpPath(const std::string& path, std::string& host, std::string& folder) {
  std::string p = Trim(path);
  folder = "/";
  for (const char* scheme : {"http://", "ftp://"}) {
    if (StartsWithNoCase(p, scheme)) {
      p.erase(0, std::string_view(scheme).size());
      break;
    }
  }
  // Done before the search, so "host/" yields the folder "/" and not an empty one; "host/a/b/"
  // yields "a/b".
  if (!p.empty() && p.back() == '/') p.pop_back();
  std::size_t slash = p.find('/');
  if (slash != std::string::npos) {
    folder = p.substr(slash + 1);
    host = p.substr(0, slash);
  } else {
    host = p;
  }
}

}  // namespace kovra
