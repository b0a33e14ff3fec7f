/*
 * Puts log bytes into a throwaway folder and turns what the reader parses into strings a test can
 * compare whole. The path from Write goes to ReadRecords, which passes each record through
 * Describe. The folder's destructor deletes the files, so it must outlive the reading.
 */
#pragma once
// Log files written for one test, and the records a reader delivers from them as lines of
// text that show every field.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/LogReader.h"

namespace kovra::testing {

class LogFolder {
 public:
  LogFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovra-log-XXXXXX").string();
    // mkdtemp fills in the six X in place, so it needs a writable buffer.
    dir_ = mkdtemp(pattern.data());
  }
  ~LogFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;

  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes with this statement, so the bytes are out before the path
    // returns.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// date|time|hour|ip|method|stem|query|status|sent|received|taken|referer|agent|cookie
inline std::string Describe(const LOGFIELDS& f) {
  char numbers[96];
  // %g drops trailing zeros: 0.250 shows as 0.25.
  std::snprintf(numbers, sizeof numbers, "%lld|%lld|%g", static_cast<long long>(f.bytesSent),
                static_cast<long long>(f.bytesReceived), f.timeTaken);
  return f.date + "|" + f.time + "|" + std::to_string(f.hour) + "|" + f.clientIp + "|" +
         f.method + "|" + f.uriStem + "|" + f.uriQuery + "|" + f.httpStatus + "|" + numbers +
         "|" + f.referer + "|" + f.userAgent + "|" + f.cookie;
}

// Every record of the file, read with the chunk size.
inline std::vector<std::string> ReadRecords(const std::string& path, int chunkSize = 655350,
                                            LogReader* use = nullptr) {
  LogReader own;
  // A passed reader lets a test read several files through one object.
  LogReader& reader = use ? *use : own;
  std::vector<std::string> out;
  reader.Open(path, chunkSize, true);
  while (reader.NextRecord()) out.push_back(Describe(reader.fields));
  return out;
}

}  // namespace kovra::testing
