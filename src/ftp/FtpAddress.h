#pragma once
// ftp:// addresses and remote paths: decoding the %-escapes of an address the user gives,
// building the address that keys a site (server, port, user), and turning the drive paths
// some Windows servers report into Unix paths. Bytes in, bytes out: a decoded "%D6%D0" is the
// GBK byte pair a Chinese server expects back.
#include <string>
#include <string_view>

namespace kovra {

// Decodes every "%" followed by two hexadecimal digits into that byte. A "%" followed by
// anything else is dropped and the rest kept ("%%" gives "%", "%zz" gives "zz", "%4z" gives
// "4z"); a "%" at the very end stays.
std::string PrepareURL(std::string_view text);

// %-escapes the bytes that would end or split a part of an address (":", "@", "/", "?", "#",
// "%", blanks, control characters and bytes above 127); every other byte stays.
std::string PercentEncode(std::string_view text);

// "ftp://" [user ":" password "@"] server [":" port]. The user part is left out for no user
// and for the anonymous users "anonymous" and "ftp" (any case), the port when it is 21. User
// and password are escaped with PercentEncode, so two different logins never give one address.
std::string BuildFTPTopURL(std::string_view server, int port, std::string_view user,
                           std::string_view password);

// A working folder as "C:\logs\w3svc1", "/C:/logs/w3svc1" or "/logs" to "/logs/w3svc1" or
// "/logs": the drive goes, "\" becomes "/", an empty result is "/".
std::string DOSName2UnixName(std::string_view path);

}  // namespace kovra
