// kovra_ipdbf: writes an ip.dbf from a text table of ranges (plain or gzip-compressed).
// Usage: kovra_ipdbf <ranges.txt[.gz]> <ip.dbf>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "engine/IpTableWriter.h"

namespace {

// The whole file, decompressed when it is gzip (zlib reads plain files as they are).
bool ReadAll(const char* path, std::string* text) {
  gzFile in = gzopen(path, "rb");
  if (!in) return false;
  char buf[1 << 16];
  int n = 0;
  while ((n = gzread(in, buf, sizeof buf)) > 0) text->append(buf, static_cast<std::size_t>(n));
  bool ok = n == 0;
  return gzclose(in) == Z_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <ranges.txt[.gz]> <ip.dbf>\n", argv[0]);
    return 2;
  }
  std::string text;
  if (!ReadAll(argv[1], &text)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  kovra::IpRangeTable table;
  std::string error;
  if (!kovra::ParseIpRangeTable(text, &table, &error)) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], error.c_str());
    return 1;
  }
  if (!kovra::WriteIpDbf(argv[2], table.rows, table.date, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  std::printf("%zu ranges written to %s\n", table.rows.size(), argv[2]);
  return 0;
}
