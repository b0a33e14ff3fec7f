#pragma once
// The folders of the program a harness belongs to, for a harness started without --home: in
// the build tree the program is build/bin/kovra beside build/bench/; installed for the
// installation's test, the harness lies in libexec/kovra/ and its program in bin/.
#include <cstdio>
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

// The user's folders made ready as the program makes them at its start; a data folder that is
// not the user's alone is refused with a line on standard error that names it. False then.
inline bool PrepareHarnessFolders(const ProgramFolders& folders, const char* harness) {
  std::string refusal;
  if (PrepareUserFolders(folders, &refusal)) return true;
  std::fprintf(stderr, "%s: %s\n", harness, refusal.c_str());
  return false;
}

}  // namespace kovra
