#pragma once
// The folders of the program a harness belongs to, for a harness started without --home: in
// the build tree the program is build/bin/kovra beside build/bench/; installed for the
// installation's test, the harness lies in libexec/kovra/ and its program in bin/.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ProgramFolders.h"

namespace kovra {

inline ProgramFolders ProgramFoldersOfHarness() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path own = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const bool inBuildTree = fs::equivalent(own, KOVRA_BENCH_DIR, ec);
  return LocateProgramFolders(inBuildTree ? std::string(KOVRA_BIN_DIR) : (own / KOVRA_BIN_FROM_HARNESS).string());
}

}  // namespace kovra
