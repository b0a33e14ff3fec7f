// Loads ip.dbf (by default the one beside the program), then looks up random addresses.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/IpTable.h"

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : KOVRA_BIN_DIR "/ip.dbf";
  auto start = std::chrono::steady_clock::now();
  kovra::IpLocator locator;
  locator.table = kovra::LoadIpTable(path, [](const std::string& t) { std::printf("posted: %s\n", t.c_str()); });
  const double returned = MillisecondsSince(start);
  const std::size_t count = locator.table->Count();  // waits for the sorting thread
  std::printf("load %s: returned in %.1f ms, %zu ranges ready in %.1f ms\n", path.c_str(), returned, count,
              MillisecondsSince(start));

  start = std::chrono::steady_clock::now();
  kovra::LoadIpTable(path);
  std::printf("second load (unchanged file): %.3f ms\n", MillisecondsSince(start));

  std::mt19937 random(7);
  std::vector<std::string> addresses;
  for (int i = 0; i < 1000000; ++i) {
    std::uint32_t a = random();
    addresses.push_back(std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                        std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255));
  }
  std::size_t found = 0;
  start = std::chrono::steady_clock::now();
  for (const std::string& a : addresses) found += locator.Lookup(a).found ? 1 : 0;
  double ms = MillisecondsSince(start);
  std::printf("%zu lookups (%zu found) in %.1f ms: %.0f ns each\n", addresses.size(), found, ms,
              ms * 1e6 / static_cast<double>(addresses.size()));
  return 0;
}
