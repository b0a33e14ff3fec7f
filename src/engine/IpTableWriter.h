#pragma once
// Writing ip.dbf files: the layout the reader of IpTable.h reads, scrambled with
// kDbfTableKey; and the text table of ranges (data/iptable) they are generated from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// One record of ip.dbf; texts UTF-8, written as GBK. Fields 1 to 9 in the file's order.
struct IpRangeRow {
  std::string startIp;  // as stored, normally FormatIpAddress()
  std::string endIp;
  std::string country;
  std::string field4;
  std::string field5;
  std::string province;
  std::string city;
  std::string accessCode;
  std::string isp;
};

struct DbfDate {
  int year = 2000;
  int month = 1;
  int day = 1;
};

// The access-type code of ranges whose access type nobody knows: "3" is "其它" in rur.ini.
inline constexpr const char* kUnknownAccessCode = "3";

// "10.1.2.3" as ip.dbf stores it: "010.001.002.003".
std::string FormatIpAddress(std::uint32_t address);
// A dotted IPv4 address of four parts of 1 to 3 digits, each at most 255.
std::optional<std::uint32_t> ParseIpAddress(std::string_view dotted);

// The bytes of an ip.dbf holding the rows in order. Each field is as wide as its longest
// text (addresses at least 15 bytes, texts at least 1, at most 255).
std::string BuildIpDbf(const std::vector<IpRangeRow>& rows, const DbfDate& date = {});
// Writes the file through a temporary beside it; false with *error on failure.
bool WriteIpDbf(const std::string& path, const std::vector<IpRangeRow>& rows, const DbfDate& date,
                std::string* error);

// A text table of ranges (see data/iptable/README.md): "#date YYYY-MM-DD" and lines of
// start<TAB>country<TAB>province<TAB>city<TAB>isp<TAB>code; each range ends before the next
// line's start, the last at 255.255.255.255; an empty country leaves its range out.
struct IpRangeTable {
  std::vector<IpRangeRow> rows;
  DbfDate date;
};
// False with *error ("line N: ...") on a malformed table.
bool ParseIpRangeTable(std::string_view text, IpRangeTable* table, std::string* error);

}  // namespace kovra
