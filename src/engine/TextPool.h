#pragma once
// Texts kept once each, numbered: a tally with a million records over a few thousand
// distinct texts holds numbers instead of copies. Each text also has the number of its class
// of texts that are equal without regard to (ASCII) letter case, so records can be keyed the
// way the tallies compare keys while each keeps its own text.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace kovra {

class TextPool {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The number of the text (its exact bytes), added when absent.
  std::uint32_t Intern(std::string_view text);
  const std::string& Text(std::uint32_t id) const { return texts_[id]; }
  // The case class of a text of the pool.
  std::uint32_t Fold(std::uint32_t id) const { return folds_[id]; }
  // HashNoCase of a text of the pool, worked out once when the text was added.
  std::size_t HashNoCaseOf(std::uint32_t id) const { return foldHashes_[id]; }
  // The case class of any text equal to `text` without regard to case; kNone when the pool
  // holds none.
  std::uint32_t FoldOf(std::string_view text) const;
  std::size_t FoldCount() const { return foldCount_; }
  std::size_t Size() const { return texts_.size(); }
  // Each case class's place in the order of its texts folded to lower case (bytes unsigned,
  // a prefix first), indexed by class.
  std::vector<std::uint32_t> FoldRanks() const;
  void Clear();

 private:
  std::deque<std::string> texts_;  // never move: callers keep views of them
  std::vector<std::uint32_t> folds_;
  std::vector<std::size_t> foldHashes_;  // by text
  // Numbers found by a hash: open addressing over slots that keep the hash's high bits beside
  // the number, so a lookup compares a text only when those match and growing never hashes a
  // text again. The exact texts are found this way by the hash of their bytes, the case
  // classes by the hash without regard to case; neither keeps a copy of a text.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t id = kNone;
  };
  class Index {
   public:
    // Room for one more number with at most half the slots used; true when the slots grew.
    // Nothing changes when it throws.
    bool MakeRoom(std::size_t used);
    // The slot holding a number for which `same` is true, or the empty slot where one goes.
    template <typename Same>
    std::size_t Probe(std::uint32_t tag, Same&& same) const {
      const std::size_t mask = slots_.size() - 1;
      std::size_t i = tag >> shift_;
      while (slots_[i].id != kNone && (slots_[i].tag != tag || !same(slots_[i].id))) i = (i + 1) & mask;
      return i;
    }
    bool Empty() const { return slots_.empty(); }
    Slot& operator[](std::size_t slot) { return slots_[slot]; }
    const Slot& operator[](std::size_t slot) const { return slots_[slot]; }
    void Clear();

   private:
    std::vector<Slot> slots_;  // a power of two in size
    int shift_ = 32;
  };
  static std::uint32_t TagOf(std::size_t hash);
  // The slot of the text's exact bytes, or the empty slot where it goes.
  std::size_t ProbeText(std::uint32_t tag, std::string_view text) const;
  // The slot of the text's case class, or the empty slot where it goes; the index has slots.
  std::size_t ProbeFold(std::uint32_t tag, std::string_view text) const;
  Index textIds_;
  Index foldIds_;  // compares with the first text of each class
  std::vector<std::uint32_t> foldFirst_;  // the first text of each class, by class
  std::uint32_t foldCount_ = 0;
};

}  // namespace kovra
