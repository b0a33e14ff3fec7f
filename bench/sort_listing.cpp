// Parses a made-up listing of a large log folder as the client does line by line, then sorts
// the remote file list by each key of the list view, both ways, and prints the times.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ftp/ListingParser.h"
#include "ftp/RemoteFileList.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The generator starts from a fixed seed and builds lines shaped like a Unix directory listing.
// The index i closes each name before its extension, so no two entries share a name even when
// sizes and dates repeat.
std::vector<std::string> MakeListing(int entries) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::mt19937 random(7);
  std::vector<std::string> lines;
  lines.reserve(entries);
  char line[160];
  for (int i = 0; i < entries; ++i) {
    // Days stop at 28, so the day exists whichever month is drawn.
    const int day = 1 + static_cast<int>(random() % 28);
    const char* month = kMonths[random() % 12];
    const unsigned size = static_cast<unsigned>(random() % 200000000);
    // Every third line (i = 0, 3, 6...) shows a year in place of a time; the others show hour and
    // minute without a year, so the parser meets both date forms in one listing.
    if (i % 3 == 0)
      std::snprintf(line, sizeof line, "-rw-r--r--   1 web www %10u %s %2d  20%02d ex%02d%02d%02d_%d.log",
                    size, month, day, static_cast<int>(random() % 20), static_cast<int>(random() % 20),
                    static_cast<int>(random() % 12 + 1), day, i);
    else
      std::snprintf(line, sizeof line, "-rw-r--r--   1 web www %10u %s %2d %02d:%02d Access_%d.LOG",
                    size, month, day, static_cast<int>(random() % 24), static_cast<int>(random() % 60), i);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::vector<std::string> lines = MakeListing(entries);

  auto start = Clock::now();
  // A fixed date is passed instead of today's, so the input does not shift with the calendar.
  kovra::ListingParser parser(QDate(2025, 3, 10));
  kovra::RemoteFileList list;
  // One entry is reused for all lines, and its fields are read only after the parser has accepted
  // the line. The measured time covers both parsing and adding to the list.
  kovra::ListingEntry e;
  for (const std::string& line : lines)
    if (parser.ParseListingLine(kovra::ftpstUNIX, line, e))
      list.Add(e.name, e.attributes, e.date, e.size, e.link, e.owner, e.group, "");
  std::printf("parse %d lines: %.1f ms\n", entries, Ms(start));

  const struct {
    const char* name;
    kovra::FtpSortBase key;
  } keys[] = {{"name", kovra::stName}, {"size", kovra::stSize}, {"date", kovra::stDateTime},
              {"type", kovra::stFileType}};
  // The list is not rebuilt between sorts: each one starts from the order the previous one left,
  // so "size down" works on a list just sorted by size upwards.
  for (const auto& k : keys)
    for (bool ascending : {true, false}) {
      start = Clock::now();
      list.Sort(kovra::SortPart(k.key), ascending);
      std::printf("sort by %s %s: %.1f ms\n", k.name, ascending ? "up" : "down", Ms(start));
    }
  // The exit status is also a check: if one of 100000 lines were refused, the count would be 99999
  // and the result 1.
  return list.Count() == entries ? 0 : 1;
}
