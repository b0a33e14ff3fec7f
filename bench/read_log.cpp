// Reads a log with the reader exactly as the analysis run does (chunk size of the run, one
// record at a time, progress taken per record) and prints, last, the record rate.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/LogReader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_log LOG\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  kovra::LogReader reader;
  const bool layoutFound = reader.Open(argv[1], kovra::LogReader::kRunChunkSize, true);
  if (!reader.IsOpen()) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const std::int64_t size = reader.FileSize();
  std::int64_t records = 0;
  std::int64_t lastPercent = -1;
  std::uint64_t checksum = 0;  // keeps the fields alive for the optimiser
  while (reader.NextRecord()) {
    ++records;
    const kovra::LOGFIELDS& f = reader.fields;
    checksum += f.uriStem.size() + f.referer.size() + f.userAgent.size() +
                static_cast<std::uint64_t>(f.hour) + static_cast<std::uint64_t>(f.bytesSent);
    const std::int64_t percent = size > 0 ? reader.Position() * 100 / size : 100;
    if (percent != lastPercent) lastPercent = percent;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  reader.Close();
  std::printf("format %d%s, %lld lines, %lld rejected dates, checksum %llu\n",
              reader.FormatKind(), layoutFound ? "" : " (no layout found)",
              static_cast<long long>(reader.LinesSeen()),
              static_cast<long long>(reader.RejectedDates()),
              static_cast<unsigned long long>(checksum));
  std::printf("read %lld records in %.3f s (%.0f records/s)\n", static_cast<long long>(records),
              seconds, seconds > 0 ? static_cast<double>(records) / seconds : 0.0);
  return 0;
}
