/*
 * Gives each distinct text a number, its position in a deque, and a second number shared by texts
 * that differ only in ASCII case. Intern looks a text up by its exact bytes and, when it is new,
 * finds or opens its case class and keeps the per-text vectors in step with the deque. FoldOf and
 * FoldRanks only read. Clear restarts the numbering at 0, so numbers handed out earlier must not
 * be used after it.
 */
#include "engine/TextPool.h"

#include <algorithm>
#include <bit>
#include <new>
#include <numeric>

#include "platform/Text.h"

namespace kovra {

// The multiplication carries the hash's low bits into the upper half, which matters because Probe
// takes its first slot from the tag's top bits.
std::uint32_t TextPool::TagOf(std::size_t hash) {
  return static_cast<std::uint32_t>((std::uint64_t(hash) * 0x9e3779b97f4a7c15ull) >> 32);
}

bool TextPool::Index::MakeRoom(std::size_t used) {
  // At least half the slots stay empty, which is what ends the loop in Probe. With 64 slots, 31
  // used still leaves room for one more; 32 used gives 66 > 64 and grows the table to 128.
  if ((used + 1) * 2 <= slots_.size()) return false;
  const std::size_t count = slots_.empty() ? 64 : slots_.size() * 2;
  if (count > (std::size_t{1} << 32)) throw std::bad_alloc();
  std::vector<Slot> grown(count);
  const int shift = 32 - std::countr_zero(count);
  for (const Slot& slot : slots_) {
    if (slot.id == kNone) continue;
    std::size_t i = slot.tag >> shift;
    while (grown[i].id != kNone) i = (i + 1) & (count - 1);
    grown[i] = slot;
  }
  slots_.swap(grown);
  shift_ = shift;
  return true;
}

void TextPool::Index::Clear() {
  slots_ = {};
  shift_ = 32;
}

std::size_t TextPool::ProbeText(std::uint32_t tag, std::string_view text) const {
  return textIds_.Probe(tag, [&](std::uint32_t id) { return texts_[id] == text; });
}

std::size_t TextPool::ProbeFold(std::uint32_t tag, std::string_view text) const {
  return foldIds_.Probe(tag, [&](std::uint32_t fold) { return EqualsNoCase(texts_[foldFirst_[fold]], text); });
}

std::uint32_t TextPool::Intern(std::string_view text) {
  const std::uint32_t tag = TagOf(HashBytes(text));
  if (textIds_.Empty()) textIds_.MakeRoom(0);
  std::size_t slot = ProbeText(tag, text);
  if (textIds_[slot].id != kNone) return textIds_[slot].id;
  const auto id = static_cast<std::uint32_t>(texts_.size());
  // Room first, so that nothing can fail once the text is in.
  if (folds_.size() == folds_.capacity()) folds_.reserve(2 * folds_.size() + 16);
  if (foldHashes_.size() == foldHashes_.capacity()) foldHashes_.reserve(2 * foldHashes_.size() + 16);
  if (foldFirst_.size() == foldFirst_.capacity()) foldFirst_.reserve(2 * foldFirst_.size() + 16);
  // Growing moves the numbers to other slots, so the slot found above is stale and is probed
  // again.
  if (textIds_.MakeRoom(texts_.size())) slot = ProbeText(tag, text);
  const std::size_t foldHash = HashNoCase(text);
  const std::uint32_t foldTag = TagOf(foldHash);
  if (foldIds_.Empty()) foldIds_.MakeRoom(0);
  std::size_t foldSlot = ProbeFold(foldTag, text);
  if (foldIds_[foldSlot].id == kNone && foldIds_.MakeRoom(foldCount_)) foldSlot = ProbeFold(foldTag, text);
  texts_.emplace_back(text);
  // In an empty pool "/A.htm" becomes text 0 and opens class 0; "/a.htm" then becomes text 1 but
  // joins class 0, whose first text stays 0.
  if (foldIds_[foldSlot].id == kNone) {
    foldIds_[foldSlot] = Slot{foldTag, foldCount_};
    foldFirst_.push_back(id);
    ++foldCount_;
  }
  folds_.push_back(foldIds_[foldSlot].id);
  foldHashes_.push_back(foldHash);
  textIds_[slot] = Slot{tag, id};
  return id;
}

std::uint32_t TextPool::FoldOf(std::string_view text) const {
  if (foldIds_.Empty()) return kNone;
  return foldIds_[ProbeFold(TagOf(HashNoCase(text)), text)].id;
}

std::vector<std::uint32_t> TextPool::FoldRanks() const {
  std::vector<std::string> lowered(foldCount_);
  for (std::uint32_t f = 0; f < foldCount_; ++f) {
    const std::string& text = texts_[foldFirst_[f]];
    lowered[f].resize(text.size());
    std::transform(text.begin(), text.end(), lowered[f].begin(), AsciiLower);
  }
  std::vector<std::uint32_t> order(foldCount_);
  std::iota(order.begin(), order.end(), 0u);
  // string_view compares bytes as unsigned and a prefix first, as CompareNoCase does.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::string_view(lowered[a]) < std::string_view(lowered[b]);
  });
  std::vector<std::uint32_t> rank(foldCount_);
  // Turns the order around: classes sorted as 2, 0, 1 give the ranks 1, 2, 0 by class.
  for (std::uint32_t r = 0; r < foldCount_; ++r) rank[order[r]] = r;
  return rank;
}

void TextPool::Clear() {
  textIds_.Clear();
  texts_ = {};
  folds_ = {};
  foldHashes_ = {};
  foldIds_.Clear();
  foldFirst_ = {};
  foldCount_ = 0;
}

}  // namespace kovra
