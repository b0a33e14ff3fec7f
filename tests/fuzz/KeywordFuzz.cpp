// Fuzzes the search keyword decoder: any keyword parameter of a referrer (which reaches the
// decoder as UTF-8, as the log reader delivers every text) decodes without fault into a
// keyword that the day tables can hold: UTF-8 without quotes, backquotes, commas or control
// characters.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzFile.h"
#include "daystats/SearchStats.h"
#include "platform/Text.h"

using kovra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw = kovra::ToUtf8Lenient(std::string_view(reinterpret_cast<const char*>(data), size));
  // Decoded as from a referrer that names no character set and from one that names utf-8.
  for (const char* referrer : {"http://www.baidu.com/s?wd=", "http://www.baidu.com/s?ie=utf-8&wd="}) {
    const std::string keyword = kovra::DecodeSearchKeyword(raw, referrer);
    Check(kovra::IsValidUtf8(keyword), "UTF-8");
    for (char c : keyword)
      Check(c != '"' && c != '\'' && c != '`' && c != ',' && static_cast<unsigned char>(c) >= 0x20, "stored text");
  }
  return 0;
}
