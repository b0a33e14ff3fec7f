#pragma once
// How long the allocator keeps pages the program freed before it gives them back to the system.
// Giving pages back costs a system call and a flush of every processor's address cache, and a
// page taken again afterwards is faulted in and cleared anew; keeping them raises the resident
// size by what is freed and not taken again. Without jemalloc (sanitizer builds) nothing changes.

namespace kovra {

// Keeps freed pages for at least the given time (-1: until released) in every arena there is,
// until released. Holds may overlap (an analysis runs while a report is shown) and end in any
// order: while any is held every arena keeps its pages as long as the longest hold asks, and
// once the last is released each arena, and the default for arenas made meanwhile, goes back
// to what it had before the first.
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
  int milliseconds_ = 0;
};

}  // namespace kovra
