#include "engine/TextPool.h"

#include <algorithm>
#include <bit>
#include <new>
#include <numeric>

#include "platform/Text.h"

namespace kovra {

std::uint32_t TextPool::TagOf(std::string_view text) {
  return static_cast<std::uint32_t>((std::uint64_t(HashBytes(text)) * 0x9e3779b97f4a7c15ull) >> 32);
}

bool TextPool::MakeRoom() {
  if ((texts_.size() + 1) * 2 <= slots_.size()) return false;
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

std::size_t TextPool::Probe(std::uint32_t tag, std::string_view text) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = Home(tag);
  while (slots_[i].id != kNone && (slots_[i].tag != tag || texts_[slots_[i].id] != text)) i = (i + 1) & mask;
  return i;
}

std::uint32_t TextPool::Intern(std::string_view text) {
  const std::uint32_t tag = TagOf(text);
  if (slots_.empty()) MakeRoom();
  std::size_t slot = Probe(tag, text);
  if (slots_[slot].id != kNone) return slots_[slot].id;
  const auto id = static_cast<std::uint32_t>(texts_.size());
  // Room first, so that nothing below can fail after the text's class was added.
  if (folds_.size() == folds_.capacity()) folds_.reserve(2 * folds_.size() + 16);
  if (foldHashes_.size() == foldHashes_.capacity()) foldHashes_.reserve(2 * foldHashes_.size() + 16);
  if (foldFirst_.size() == foldFirst_.capacity()) foldFirst_.reserve(2 * foldFirst_.size() + 16);
  if (MakeRoom()) slot = Probe(tag, text);
  texts_.emplace_back(text);
  try {
    const HashedText folded(text);
    const auto [fold, added] = foldIds_.Add(folded, foldCount_);
    folds_.push_back(*fold);
    foldHashes_.push_back(folded.hash);
    if (added) {
      foldFirst_.push_back(id);
      ++foldCount_;
    }
  } catch (...) {
    texts_.pop_back();  // the pool stays as it was
    throw;
  }
  slots_[slot] = Slot{tag, id};
  return id;
}

std::uint32_t TextPool::FoldOf(std::string_view text) const {
  const std::uint32_t* fold = foldIds_.Find(text);
  return fold ? *fold : kNone;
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
  for (std::uint32_t r = 0; r < foldCount_; ++r) rank[order[r]] = r;
  return rank;
}

void TextPool::Clear() {
  slots_ = {};
  shift_ = 32;
  texts_ = {};
  folds_ = {};
  foldHashes_ = {};
  foldIds_.Clear();
  foldFirst_ = {};
  foldCount_ = 0;
}

}  // namespace kovra
