#pragma once
// How long the allocator keeps pages the program freed before it gives them back to the system.
// Giving pages back costs a system call and a flush of every processor's address cache, and a
// page taken again afterwards is faulted in and cleared anew; keeping them raises the resident
// size by what is freed and not taken again. Without jemalloc (sanitizer builds) nothing changes.
#include <sys/types.h>

#include <vector>

namespace kovra {

// Keeps freed pages for the given time in every arena there is, until released: then each
// arena, and the default for arenas made meanwhile, goes back to what it was.
class FreedPagesHold {
 public:
  explicit FreedPagesHold(int milliseconds);
  ~FreedPagesHold() { Release(); }
  FreedPagesHold(const FreedPagesHold&) = delete;
  FreedPagesHold& operator=(const FreedPagesHold&) = delete;

  // False when the allocator has no such setting.
  bool Active() const { return active_; }
  void Release();

 private:
  bool active_ = false;
  ssize_t defaultBefore_ = 0;
  std::vector<ssize_t> before_;  // per arena; -2 where the arena was not made yet
};

}  // namespace kovra
