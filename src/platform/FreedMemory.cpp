#include "platform/FreedMemory.h"

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// jemalloc's control interface, when the program is linked with it.
extern "C" int mallctl(const char* name, void* oldp, std::size_t* oldlenp, void* newp, std::size_t newlen)
    __attribute__((weak));

namespace kovra {

namespace {

constexpr ssize_t kNoArena = -2;  // -1 is a valid setting (never give pages back)

std::string ArenaSetting(unsigned arena) { return "arena." + std::to_string(arena) + ".dirty_decay_ms"; }

unsigned ArenaCount() {
  unsigned arenas = 0;
  std::size_t size = sizeof arenas;
  if (mallctl("arenas.narenas", &arenas, &size, nullptr, 0) != 0) arenas = 0;
  return arenas;
}

// The holds of the process: what each asks and what the arenas had before the first.
struct Holds {
  std::mutex mutex;
  std::vector<int> asked;  // one entry a hold
  ssize_t defaultBefore = 0;
  std::vector<ssize_t> before;  // per arena; kNoArena where it was not made yet

  // -1 (never give back) outlasts any time.
  ssize_t Longest() const {
    ssize_t longest = 0;
    for (const int ms : asked) {
      if (ms < 0) return -1;
      if (ms > longest) longest = ms;
    }
    return longest;
  }

  void SetEvery(ssize_t value) {
    mallctl("arenas.dirty_decay_ms", nullptr, nullptr, &value, sizeof value);
    const unsigned arenas = ArenaCount();
    for (unsigned i = 0; i < arenas; ++i) {
      const std::string name = ArenaSetting(i);
      mallctl(name.c_str(), nullptr, nullptr, &value, sizeof value);  // refused for an arena not made
    }
  }

  void PutBack() {
    mallctl("arenas.dirty_decay_ms", nullptr, nullptr, &defaultBefore, sizeof defaultBefore);
    const unsigned arenas = ArenaCount();
    for (unsigned i = 0; i < arenas; ++i) {
      // An arena made during the holds took the held default; it goes back to the default.
      ssize_t value = i < before.size() && before[i] != kNoArena ? before[i] : defaultBefore;
      const std::string name = ArenaSetting(i);
      mallctl(name.c_str(), nullptr, nullptr, &value, sizeof value);
    }
  }
};

Holds& ProcessHolds() {
  static Holds holds;
  return holds;
}

}  // namespace

FreedPagesHold::FreedPagesHold(int milliseconds) : milliseconds_(milliseconds) {
  if (!mallctl) return;
  Holds& holds = ProcessHolds();
  const std::lock_guard<std::mutex> lock(holds.mutex);
  if (holds.asked.empty()) {
    std::size_t size = sizeof holds.defaultBefore;
    if (mallctl("arenas.dirty_decay_ms", &holds.defaultBefore, &size, nullptr, 0) != 0) return;
    const unsigned arenas = ArenaCount();
    holds.before.assign(arenas, kNoArena);
    for (unsigned i = 0; i < arenas; ++i) {
      const std::string name = ArenaSetting(i);
      size = sizeof holds.before[i];
      // An arena not made yet refuses to be read.
      if (mallctl(name.c_str(), &holds.before[i], &size, nullptr, 0) != 0) holds.before[i] = kNoArena;
    }
  }
  holds.asked.push_back(milliseconds);
  active_ = true;
  holds.SetEvery(holds.Longest());
}

void FreedPagesHold::Release() {
  if (!active_) return;
  active_ = false;
  Holds& holds = ProcessHolds();
  const std::lock_guard<std::mutex> lock(holds.mutex);
  for (auto it = holds.asked.begin(); it != holds.asked.end(); ++it)
    if (*it == milliseconds_) {
      holds.asked.erase(it);
      break;
    }
  if (holds.asked.empty())
    holds.PutBack();
  else
    holds.SetEvery(holds.Longest());
}

}  // namespace kovra
