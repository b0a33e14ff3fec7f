#pragma once
// Bytes kept in large blocks that never move: what was taken stays where it is while more is
// taken, and all of it goes at once with the blocks. For many small texts or rows held a while,
// without an allocation each and without the copies of a buffer that doubles as it grows.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra {

class ByteBlocks {
 public:
  explicit ByteBlocks(std::size_t blockBytes) : blockBytes_(blockBytes) {}
  ByteBlocks(ByteBlocks&& other) noexcept { *this = std::move(other); }
  // The blocks change hands; the one given them takes in new blocks of its own from then on.
  ByteBlocks& operator=(ByteBlocks&& other) noexcept {
    if (this != &other) {
      blockBytes_ = other.blockBytes_;
      blocks_ = std::move(other.blocks_);
      free_ = std::exchange(other.free_, nullptr);
      left_ = std::exchange(other.left_, 0);
      other.blocks_.clear();
    }
    return *this;
  }

  // Room for this many bytes: in the last block when they fit, else in a new block (of their
  // own size when they are more than a block). Nothing changes when it throws.
  char* Take(std::size_t bytes) {
    if (bytes > left_) {
      const std::size_t size = std::max(blockBytes_, bytes);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
      free_ = blocks_.back().get();
      left_ = size;
    }
    char* at = free_;
    free_ += bytes;
    left_ -= bytes;
    return at;
  }

  // A copy of the text in the blocks.
  std::string_view Keep(std::string_view text) {
    char* at = Take(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
  }

 private:
  std::size_t blockBytes_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // in the last block
  std::size_t left_ = 0;
};

}  // namespace kovra
