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

// A text's hash without regard to case is kept with it: records keyed by the texts compare
// it with the hash of the same text looked up elsewhere, so it must be that hash exactly,
// for texts of one case class alike and for the texts that take the numbers after a clear.
TEST(TextPool, KeepsEachTextsHashWithoutRegardToCase) {
  TextPool pool;
  const std::vector<std::string> texts = {
      "/index.htm", "/INDEX.htm", "/Index.HTM", "", "/", "-", "首页", "/p.htm?id=A&b=C", "/p.htm?id=a&b=c",
      "/a-very-long-address/with/several/parts/and-a-query.htm?x=1&y=2&z=3"};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The second round interns them in reverse, after a clear and many other texts.
    std::vector<std::string> order = texts;
    if (round == 1) {
      pool.Clear();
      for (int i = 0; i < 500; ++i) pool.Intern("/filler/" + std::to_string(i));
      order.assign(texts.rbegin(), texts.rend());
    }
    for (const std::string& text : order) {
      const std::uint32_t id = pool.Intern(text);
      EXPECT_EQ(pool.HashNoCaseOf(id), HashNoCase(text)) << text;
    }
  }
  EXPECT_EQ(pool.HashNoCaseOf(pool.Intern("/index.htm")), pool.HashNoCaseOf(pool.Intern("/INDEX.HTM")));
}

}  // namespace
}  // namespace kovra
