#pragma once
// Another program on the test's database: python3 with its sqlite3 module, as a user's script
// or the sqlite3 shell would read or copy it.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace kovra {

struct OutsideOutcome {
  bool ok = false;
  std::string output;
};

// Runs the shell command; its output (standard error too) and whether it ended with status 0.
inline OutsideOutcome RunCommand(const std::string& command) {
  OutsideOutcome out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.output.append(buffer, n);
  const int status = ::pclose(pipe);
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

// Runs the script (written to outside.py in the folder) with python3 and the arguments, which
// the caller quotes for the shell.
inline OutsideOutcome RunPython(const std::filesystem::path& folder, const std::string& script,
                                const std::string& arguments) {
  const std::filesystem::path file = folder / "outside.py";
  std::ofstream(file) << script;
  return RunCommand("python3 '" + file.string() + "' " + arguments);
}

// Another program that opens the database named by its first argument, reads and closes it.
inline constexpr const char* kReadAndClose =
    "import sqlite3, sys\n"
    "c = sqlite3.connect(sys.argv[1])\n"
    "print(c.execute('select count(*) from webservice').fetchone()[0])\n"
    "c.close()\n";

}  // namespace kovra
