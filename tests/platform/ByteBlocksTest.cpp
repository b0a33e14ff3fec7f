#include "platform/ByteBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kovra {
namespace {

// Pieces stay where they were put and keep their bytes while more blocks are taken, also a
// piece larger than a block; blocks handed on stay with the one given them.
TEST(ByteBlocks, PiecesStayInPlaceAndBlocksHandedOnAreNotWrittenAgain) {
  ByteBlocks blocks(64);
  std::vector<std::string> texts;
  std::vector<std::string_view> kept;
  for (int i = 0; i < 200; ++i) {
    texts.push_back(std::string(static_cast<std::size_t>(i % 23), static_cast<char>('a' + i % 26)));
    if (i == 100) texts.back() = std::string(1000, 'L');
    kept.push_back(blocks.Keep(texts.back()));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(kept[i], texts[i]) << i;

  // Handed on with room left in its last block: the one handed from starts anew, so what it
  // keeps now lands in no block of the taker's.
  const std::string_view first = blocks.Keep("first");
  ByteBlocks taker(64);
  taker = std::move(blocks);
  const std::string_view after = taker.Keep("after");
  EXPECT_EQ(blocks.Keep(std::string(40, 'x')), std::string(40, 'x'));
  EXPECT_EQ(first, "first");
  EXPECT_EQ(after, "after");
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(kept[i], texts[i]) << i;
}

}  // namespace
}  // namespace kovra
