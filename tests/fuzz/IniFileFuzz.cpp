// Fuzzes the INI reader with rur.ini as the access-type list reads it: a file of any bytes
// reads without fault, and values and access-type names come back as UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzFile.h"
#include "engine/IpTable.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

using kovra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = kovra::fuzz::Folder() + "/rur.ini";
  if (!kovra::fuzz::WriteFile(path, bytes)) return 0;

  const kovra::IniFile ini(path);
  Check(ini.Loaded(), "an existing file loads");
  const std::string types = ini.ReadString(kovra::kProviderTypeSection, kovra::kProviderTypeKey, "-");
  Check(kovra::IsValidUtf8(types), "value text");
  // Section and key named by the input itself.
  const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  const std::string other = ini.ReadString(bytes.substr(0, cut), bytes.substr(cut), "");
  Check(kovra::IsValidUtf8(other), "value text");

  const kovra::AccessTypeList list = kovra::AccessTypeList::FromIni(path);
  for (const char* code : {"0", "1", "2", "3", "x", "", "12", "中"})
    Check(kovra::IsValidUtf8(list.NameOf(code)), "access type name");
  return 0;
}
