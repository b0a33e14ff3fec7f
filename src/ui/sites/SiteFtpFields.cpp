/*
 * Checks typed FTP settings and splits a storage path into host and folder, using text alone and
 * no connection.
 */
#include "ui/sites/SiteFtpFields.h"

#include <algorithm>
#include <string_view>

#include "platform/Text.h"

namespace kovra {

std::string FtpPortRefusal(const std::string& port) {
  const std::string text = Trim(port);
  const bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
  const std::string_view digits = std::string_view(text).substr(hasSign ? 1 : 0);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return "FTP端口号必须是整数";
  // Any integer is read whole, so that 70000 is told the range rather than "no integer".
  const std::string_view value = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  // The five-digit limit runs before ToInt, so a very long number never reaches the conversion.
  // "70000" has five digits and fails on the value.
  if (text.front() == '-' || value.empty() || value.size() > 5 || ToInt(value, 0) > 65535)
    return "FTP端口号必须在1到65535之间";
  return "";
}

std::string CheckFtpFields(FtpFields& f) {
  if (Trim(f.path).empty()) return "FTP存储路径不能为空";
  if (Trim(f.user).empty()) return "FTP用户名不能为空";
  if (Trim(f.password).empty()) return "FTP密码不能为空";
  if (Trim(f.port).empty()) f.port = "21";
  return FtpPortRefusal(f.port);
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
