#pragma once
// The benchmark process's resident peak so far (VmHWM), for figures taken step by step.
#include <cstdlib>
#include <fstream>
#include <string>

namespace kovra::bench {

// The peak in MiB; 0 where /proc does not say.
inline double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

}  // namespace kovra::bench
