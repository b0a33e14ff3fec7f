#pragma once
#include <string>

namespace kovra {

// Where the worker's texts go (the run tab's log, in the running program). The threads
// that count a day's hits post through it too, so a poster keeps its own posts apart.
class StatusPoster {
 public:
  static constexpr int RM_STATUS = 1;
  static constexpr int RM_LOG = 0x10000;

  virtual ~StatusPoster() = default;
  virtual void PostStatusText(int kind, const std::string& text) = 0;
};

}  // namespace kovra
