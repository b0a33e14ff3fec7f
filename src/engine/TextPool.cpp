#include "engine/TextPool.h"

#include <algorithm>
#include <numeric>

#include "platform/Text.h"

namespace kovra {

std::uint32_t TextPool::Intern(std::string_view text) {
  if (auto found = ids_.find(text); found != ids_.end()) return found->second;
  const auto id = static_cast<std::uint32_t>(texts_.size());
  // Room first, so that nothing below can fail after the text's class was added.
  if (folds_.size() == folds_.capacity()) folds_.reserve(2 * folds_.size() + 16);
  if (foldFirst_.size() == foldFirst_.capacity()) foldFirst_.reserve(2 * foldFirst_.size() + 16);
  texts_.emplace_back(text);
  try {
    ids_.emplace(texts_.back(), id);
    try {
      const auto [fold, added] = foldIds_.Add(text, foldCount_);
      folds_.push_back(*fold);
      if (added) {
        foldFirst_.push_back(id);
        ++foldCount_;
      }
    } catch (...) {
      ids_.erase(texts_.back());
      throw;
    }
  } catch (...) {
    texts_.pop_back();  // the pool stays as it was
    throw;
  }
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
  ids_ = {};
  texts_ = {};
  folds_ = {};
  foldIds_.Clear();
  foldFirst_ = {};
  foldCount_ = 0;
}

}  // namespace kovra
