#include "platform/FreedMemory.h"

#include <cstddef>
#include <string>

// jemalloc's control interface, when the program is linked with it.
extern "C" int mallctl(const char* name, void* oldp, std::size_t* oldlenp, void* newp, std::size_t newlen)
    __attribute__((weak));

namespace kovra {

namespace {

constexpr ssize_t kNoArena = -2;  // -1 is a valid setting (never give pages back)

std::string ArenaSetting(unsigned arena) { return "arena." + std::to_string(arena) + ".dirty_decay_ms"; }

}  // namespace

FreedPagesHold::FreedPagesHold(int milliseconds) {
  if (!mallctl) return;
  ssize_t value = milliseconds;
  std::size_t size = sizeof defaultBefore_;
  // Arenas made later take the default; the one for very large blocks, made on first use, still
  // gives its pages back at once.
  if (mallctl("arenas.dirty_decay_ms", &defaultBefore_, &size, &value, sizeof value) != 0) return;
  active_ = true;
  unsigned arenas = 0;
  size = sizeof arenas;
  if (mallctl("arenas.narenas", &arenas, &size, nullptr, 0) != 0) arenas = 0;
  before_.assign(arenas, kNoArena);
  for (unsigned i = 0; i < arenas; ++i) {
    const std::string name = ArenaSetting(i);
    size = sizeof before_[i];
    // An arena not made yet refuses to be read.
    if (mallctl(name.c_str(), &before_[i], &size, nullptr, 0) != 0) {
      before_[i] = kNoArena;
      continue;
    }
    mallctl(name.c_str(), nullptr, nullptr, &value, sizeof value);
  }
}

void FreedPagesHold::Release() {
  if (!active_) return;
  active_ = false;
  mallctl("arenas.dirty_decay_ms", nullptr, nullptr, &defaultBefore_, sizeof defaultBefore_);
  for (unsigned i = 0; i < before_.size(); ++i) {
    if (before_[i] == kNoArena) continue;
    const std::string name = ArenaSetting(i);
    mallctl(name.c_str(), nullptr, nullptr, &before_[i], sizeof before_[i]);
  }
}

}  // namespace kovra
