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

#include "platform/KeyedList.h"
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
  // The numbers of the texts, found by the hash of their exact bytes: open addressing over
  // slots that keep the hash's high bits beside the number, so a lookup compares a text only
  // when those match and growing the index never hashes a text again.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t id = kNone;
  };
  static std::uint32_t TagOf(std::string_view text);
  std::size_t Home(std::uint32_t tag) const { return tag >> shift_; }
  // Room for one more text with at most half the slots used; true when the slots grew.
  // Nothing changes when it throws.
  bool MakeRoom();
  // The slot of the text, or the empty slot where it goes.
  std::size_t Probe(std::uint32_t tag, std::string_view text) const;
  std::vector<Slot> slots_;  // a power of two in size
  int shift_ = 32;
  KeyedList<std::uint32_t> foldIds_;  // the first text of each class, without regard to case
  std::vector<std::uint32_t> foldFirst_;  // the first text of each class, by class
  std::uint32_t foldCount_ = 0;
};

}  // namespace kovra
