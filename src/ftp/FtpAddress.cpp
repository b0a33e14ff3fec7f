/*
 * Converts between the forms an FTP address takes: percent escapes are decoded or written byte by
 * byte, a server's URL is put together from login, host and port, and a DOS path becomes one with
 * forward slashes. The functions share no state.
 */
#include "ftp/FtpAddress.h"

#include "platform/Text.h"

namespace kovra {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Decodes in a single pass, so "%2541" gives "%41" and not "A".
std::string PrepareURL(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    if (i + 1 == text.size()) {
      out += '%';
      break;
    }
    const int high = HexValue(text[i + 1]);
    // A missing second digit counts as invalid, so a closing "%4" becomes "4", while a lone "%" at
    // the very end stays.
    const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 3;
    } else {
      ++i;  // the "%" goes, what follows is kept as it stands
    }
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, so that byte 0xE9 passes the 0x7F test and shifts to index 14; a negative char
    // would index outside kHex.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == ':' || c == '@' || c == '/' || c == '?' || c == '#' ||
        c == '%') {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string BuildFTPTopURL(std::string_view server, int port, std::string_view user,
                           std::string_view password) {
  std::string url = "ftp://";
  const std::string lowerUser = ToLower(user);
  // Without a named user the password is left out too.
  if (!lowerUser.empty() && lowerUser != "anonymous" && lowerUser != "ftp") {
    url += PercentEncode(user);
    url += ':';
    url += PercentEncode(password);
    url += '@';
  }
  url += server;
  if (port != 21) {
    url += ':';
    url += std::to_string(port);
  }
  return url;
}

std::string DOSName2UnixName(std::string_view path) {
  // "/C:\pub" and "C:\pub" both give "/pub", "C:pub" gives the relative "pub", and a bare "C:"
  // ends as "/".
  if (path.size() >= 3 && path[0] == '/' && IsDriveLetter(path[1]) && path[2] == ':')
    path.remove_prefix(3);
  else if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
    path.remove_prefix(2);
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  if (out.empty()) out = "/";
  return out;
}

}  // namespace kovra
