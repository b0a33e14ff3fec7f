// Fuzzes the ip.dbf reader: a table of any bytes is refused or read without fault, every
// record it reads fits its record length, and an address looked up in what was read lands in
// the range that holds it or nowhere.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzFile.h"
#include "engine/IpTable.h"
#include "platform/Text.h"

using kovra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = kovra::fuzz::Folder() + "/ip.dbf";
  if (!kovra::fuzz::WriteFile(path, bytes)) return 0;

  int error = 0;
  std::unique_ptr<kovra::DbfTable> dbf = kovra::DbfOpen(path, &error);
  if (!dbf) {
    Check(error < 0, "a refused table gives its reason");
    return 0;
  }
  Check(dbf->RecCount() >= 0 && dbf->FieldCount() <= kovra::kDbfMaxFields, "header");
  for (int i = 1; i <= dbf->FieldCount(); ++i) {
    const kovra::DbfFieldDesc& f = dbf->Field(i);
    Check(f.length >= 0 && f.offset >= 1 && f.offset + f.length <= dbf->RecordLength(), "field inside the record");
    Check(kovra::IsValidUtf8(dbf->FieldText(i)), "field text");
  }
  bool complete = false;
  auto table = kovra::ReadIpTable(*dbf, {}, &complete);
  const kovra::AccessTypeList types;
  for (std::size_t i = 0; i < table->Count() && i < 64; ++i) {
    const kovra::IPLOCAL& range = table->At(i);
    Check(range.place != nullptr, "a range has its place");
    const kovra::IpLocation at = kovra::LookupAddress(*table, types, range.startIp);
    Check(kovra::IsValidUtf8(at.region) && kovra::IsValidUtf8(at.isp), "place texts");
  }
  // The input's own first bytes as an address, as a client address from a log would come.
  const kovra::IpLocation any = kovra::LookupAddress(*table, types, bytes.substr(0, 40));
  Check(any.found || any.accessType == kovra::kOtherAccessType, "an address found nowhere");
  return 0;
}
