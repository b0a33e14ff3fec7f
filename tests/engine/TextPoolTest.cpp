#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TextPool.h"

namespace kovra {
namespace {

// The index of the texts grows many times over a day's pages; every number stays its text's.
TEST(TextPool, KeepsEveryNumberAsItGrows) {
  TextPool pool;
  std::vector<std::string> texts;
  // Texts that share long prefixes and differ only near their ends, past many growths.
  for (int i = 0; i < 20000; ++i) texts.push_back("/news/2026/12/13/article-" + std::to_string(i) + ".htm");
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(pool.Intern(texts[i]), i);
  for (std::size_t i = 0; i < texts.size(); i += 7) {
    EXPECT_EQ(pool.Intern(texts[i]), i);
    EXPECT_EQ(pool.Text(static_cast<std::uint32_t>(i)), texts[i]);
  }
  EXPECT_EQ(pool.Size(), texts.size());
  const std::uint32_t empty = pool.Intern("");
  EXPECT_EQ(empty, texts.size());
  EXPECT_EQ(pool.Intern(""), empty);
  EXPECT_EQ(pool.Text(empty), "");

  pool.Clear();
  EXPECT_EQ(pool.Size(), 0u);
  EXPECT_EQ(pool.Intern(texts[5]), 0u);
  EXPECT_EQ(pool.Intern(texts[9]), 1u);
  EXPECT_EQ(pool.Intern(texts[5]), 0u);
}

}  // namespace
}  // namespace kovra
