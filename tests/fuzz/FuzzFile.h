#pragma once
// The file a fuzz target reads its input from: the readers under test take paths, not bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace kovra::fuzz {

// A folder for the input files, removed at exit.
inline const std::string& Folder() {
  struct TempFolder {
    std::string path;
    TempFolder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "kovra-fuzz-XXXXXX").string();
      path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const TempFolder folder;
  return folder.path;
}

// Writes the bytes to the named file of the folder; false when it cannot.
inline bool WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Stops the run with the broken property named: libFuzzer keeps the input that did it.
inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

}  // namespace kovra::fuzz
