/*
 * Turns address ranges into the bytes of an ip.dbf and puts them on disk. ParseIpRangeTable reads
 * the text table into rows and a date; BuildIpDbf lays out header, descriptors and records in one
 * string; WriteIpDbf builds that string and moves it into place through a temporary file.
 * Addresses pass through ParseIpAddress as numbers, so ranges can be compared and closed by
 * arithmetic, and return to padded text through FormatIpAddress. No state outlives a call.
 */
#include "engine/IpTableWriter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

#include "engine/IpTable.h"
#include "platform/Text.h"

namespace kovra {
namespace {

// minWidth is the floor of the column width. 15 is the length of a padded address, so the address
// columns keep their width even when there are no rows.
struct IpFieldLayout {
  const char* name;
  std::size_t minWidth;
};

// Fields 1 to 9 of ip.dbf.
constexpr std::array<IpFieldLayout, 9> kIpFields{{{"STARTIP", 15},
                                              {"ENDIP", 15},
                                              {"COUNTRY", 1},
                                              {"AREA", 1},
                                              {"REMARK", 1},
                                              {"PROVINCE", 1},
                                              {"CITY", 1},
                                              {"TYPE", 1},
                                              {"ISP", 1}}};
// A descriptor holds the width in a single byte, so no column can be wider.
constexpr std::size_t kMaxFieldWidth = 255;
constexpr unsigned char kHeaderEnd = 0x0D;
constexpr unsigned char kFileEnd = 0x1A;

// The order must match kIpFields, because BuildIpDbf pairs the two by index. The pointers are good
// only while the row lives.
std::array<const std::string*, 9> FieldsOf(const IpRangeRow& r) {
  return {&r.startIp, &r.endIp, &r.country, &r.field4, &r.field5, &r.province, &r.city, &r.accessCode, &r.isp};
}

// Lowest byte first: 321 (0x0141) in two bytes becomes 41 01. It overwrites in place, so the
// string must already reach at + bytes.
void PutLe(std::string& out, std::size_t at, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

// GBK texts, converted once per distinct text: a table repeats its places many times.
class GbkTexts {
 public:
  // The returned reference stays good while further texts are added, since an unordered_map does
  // not move its elements when it grows. BuildIpDbf holds views into them.
  const std::string& Of(const std::string& utf8) {
    auto it = cache_.find(utf8);
    if (it != cache_.end()) return it->second;
    // The text is shortened while still UTF-8, so the conversion sees whole characters. The limit
    // matters later: padding subtracts the converted length from the column width.
    std::string cut = GbkCut(utf8, kMaxFieldWidth);
    return cache_.emplace(utf8, Utf8ToGbk(cut)).first->second;
  }

 private:
  std::unordered_map<std::string, std::string> cache_;
};

}  // namespace

std::string FormatIpAddress(std::uint32_t address) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03u.%03u.%03u.%03u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
  return buf;
}

std::optional<std::uint32_t> ParseIpAddress(std::string_view dotted) {
  std::vector<std::string> parts = Split(dotted, '.');
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t address = 0;
  for (const std::string& p : parts) {
    // Leading zeros are accepted and read as decimal, so the padded form parses too ("010" is 10).
    // The digit and length checks come first, so stoi can neither throw nor overflow.
    if (p.empty() || p.size() > 3 || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    int value = std::stoi(p);
    if (value > 255) return std::nullopt;
    address = (address << 8) | static_cast<std::uint32_t>(value);
  }
  return address;
}

std::string BuildIpDbf(const std::vector<IpRangeRow>& rows, const DbfDate& date) {
  GbkTexts gbk;
  // ASCII text has the same bytes in GBK and is viewed directly in the row; other text is viewed
  // in the cache. Both must outlive the view.
  auto bytesOf = [&gbk](const std::string& text) -> std::string_view {
    if (IsAscii(text)) return std::string_view(text).substr(0, kMaxFieldWidth);
    return gbk.Of(text);
  };

  // The header states the widths ahead of the records, so a first pass measures all rows. Widths
  // count GBK bytes: "中国" needs 4.
  std::array<std::size_t, 9> widths{};
  for (std::size_t i = 0; i < kIpFields.size(); ++i) widths[i] = kIpFields[i].minWidth;
  for (const IpRangeRow& row : rows) {
    auto fields = FieldsOf(row);
    for (std::size_t i = 0; i < fields.size(); ++i)
      widths[i] = std::max(widths[i], std::min(kMaxFieldWidth, bytesOf(*fields[i]).size()));
  }
  // The extra byte is the deletion flag that stands before the fields of each record.
  std::size_t recordLength = 1;
  for (std::size_t w : widths) recordLength += w;
  const std::size_t headerLength = kDbfHeaderSize + kIpFields.size() * kDbfDescriptorSize + 1;

  // The zero fill also ends the field names and supplies the descriptor bytes not set below.
  std::string out(headerLength, '\0');
  out[0] = 0x03;
  // The year is stored as its distance from 1900, so 2000 becomes 100. The clamps keep each date
  // part within its byte.
  out[1] = static_cast<char>(std::clamp(date.year - 1900, 0, 127));
  out[2] = static_cast<char>(std::clamp(date.month, 1, 12));
  out[3] = static_cast<char>(std::clamp(date.day, 1, 31));
  PutLe(out, 4, static_cast<std::uint32_t>(rows.size()), 4);
  PutLe(out, 8, static_cast<std::uint32_t>(headerLength), 2);
  PutLe(out, 10, static_cast<std::uint32_t>(recordLength), 2);
  for (std::size_t i = 0; i < kIpFields.size(); ++i) {
    std::size_t at = kDbfHeaderSize + i * kDbfDescriptorSize;
    std::string_view name = kIpFields[i].name;
    std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    out[at + 11] = 'C';
    out[at + 16] = static_cast<char>(widths[i]);
  }
  // The signature sits in the last two bytes of the first descriptor and must read 0x1D as stored.
  const std::uint8_t storedSignature = kDbfSignature ^ DbfDescriptorKey(1);
  // Must be set before DbfScramble runs: the descriptor's key is already applied here, so that the
  // scrambling cancels it.
  out[kDbfSignatureOffset] = static_cast<char>(storedSignature);
  out[kDbfSignatureOffset + 1] = static_cast<char>(storedSignature);
  // The last header byte is left out, because the end mark is stored plain.
  DbfScramble(reinterpret_cast<unsigned char*>(out.data()), headerLength - 1);
  out[headerLength - 1] = static_cast<char>(kHeaderEnd);

  out.reserve(headerLength + rows.size() * recordLength + 1);
  for (const IpRangeRow& row : rows) {
    // A blank flag marks the record as not deleted.
    out.push_back(' ');
    auto fields = FieldsOf(row);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string_view bytes = bytesOf(*fields[i]);
      out.append(bytes);
      // This unsigned subtraction cannot wrap, because the first pass measured the same bytesOf
      // results.
      out.append(widths[i] - bytes.size(), ' ');
    }
  }
  out.push_back(static_cast<char>(kFileEnd));
  return out;
}

bool WriteIpDbf(const std::string& path, const std::vector<IpRangeRow>& rows, const DbfDate& date,
                std::string* error) {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  std::string bytes;
  try {
    bytes = BuildIpDbf(rows, date);
  } catch (const std::exception& e) {
    return fail(std::string("cannot build the table: ") + e.what());
  }
  // The target stays untouched until the rename, so a failed write costs only the temporary.
  std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return fail("cannot create " + temp);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts too, since buffered bytes may fail only when flushed.
  written = (std::fclose(f) == 0) && written;
  if (!written) {
    std::remove(temp.c_str());
    return fail("cannot write " + temp);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return fail("cannot replace " + path);
  }
  return true;
}

// The table is emptied on entry and filled as lines are read, so after a failure it holds the rows
// before the bad line, the last perhaps without an end.
bool ParseIpRangeTable(std::string_view text, IpRangeTable* table, std::string* error) {
  auto fail = [error](std::size_t line, const std::string& what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return false;
  };
  table->rows.clear();
  table->date = DbfDate{};
  std::optional<std::uint32_t> previousStart;
  bool previousOpen = false;  // the last row still waits for its end
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (TrimView(line).empty()) continue;
    if (line[0] == '#') {
      constexpr std::string_view kDate = "#date ";
      if (line.substr(0, kDate.size()) == kDate) {
        std::vector<std::string> ymd = Split(TrimView(line.substr(kDate.size())), '-');
        if (ymd.size() != 3 || ToInt(ymd[0], -1) < 1900 || ToInt(ymd[1], -1) < 1 || ToInt(ymd[1], -1) > 12 ||
            ToInt(ymd[2], -1) < 1 || ToInt(ymd[2], -1) > 31)
          return fail(lineNo, "date is not YYYY-MM-DD");
        table->date = DbfDate{ToInt(ymd[0]), ToInt(ymd[1]), ToInt(ymd[2])};
      }
      continue;
    }
    std::vector<std::string> cols = Split(line, '\t');
    if (cols.size() > 6) return fail(lineNo, "more than six columns");
    std::optional<std::uint32_t> start = ParseIpAddress(cols[0]);
    if (!start) return fail(lineNo, "'" + cols[0] + "' is not an IPv4 address");
    // Strictly rising starts keep the ranges from overlapping, and make *start - 1 below safe from
    // wrapping under zero.
    if (previousStart && *start <= *previousStart) return fail(lineNo, "start address does not increase");
    if (previousOpen) table->rows.back().endIp = FormatIpAddress(*start - 1);
    previousStart = start;
    // Trailing columns may be omitted; they become empty, so the indexes below are valid.
    cols.resize(6);
    // A line without a country has already closed the range before it, and opens none itself,
    // which leaves a gap in the table.
    previousOpen = !cols[1].empty();
    if (!previousOpen) continue;
    if (cols[5].size() > 1 || (!cols[5].empty() && static_cast<unsigned char>(cols[5][0]) >= 0x80))
      return fail(lineNo, "access-type code is not one ASCII character");
    IpRangeRow row;
    row.startIp = FormatIpAddress(*start);
    row.country = cols[1];
    row.province = cols[2];
    row.city = cols[3];
    row.isp = cols[4];
    row.accessCode = cols[5].empty() ? kUnknownAccessCode : cols[5];
    table->rows.push_back(std::move(row));
  }
  if (previousOpen) table->rows.back().endIp = FormatIpAddress(0xFFFFFFFFu);
  return true;
}

}  // namespace kovra
