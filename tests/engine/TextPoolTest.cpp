#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/TextPool.h"

namespace kovra {
namespace {

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), AsciiLower);
  return text;
}

// Case classes numbered the way the pool must number them: in order of first appearance.
struct ReferenceClasses {
  std::map<std::string, std::uint32_t> ids;     // exact text -> number
  std::map<std::string, std::uint32_t> classes;  // lowered text -> class
  std::vector<std::uint32_t> foldOf;             // by number

  void Add(const std::string& text) {
    if (!ids.emplace(text, static_cast<std::uint32_t>(foldOf.size())).second) return;
    const auto cls = classes.emplace(Lowered(text), static_cast<std::uint32_t>(classes.size())).first;
    foldOf.push_back(cls->second);
  }
};

// Checks every number, class, FoldOf and rank of the pool against the reference.
void ExpectSameClasses(const TextPool& pool, const ReferenceClasses& ref) {
  ASSERT_EQ(pool.Size(), ref.foldOf.size());
  ASSERT_EQ(pool.FoldCount(), ref.classes.size());
  for (const auto& [text, id] : ref.ids) {
    ASSERT_EQ(pool.Text(id), text);
    ASSERT_EQ(pool.Fold(id), ref.foldOf[id]) << text;
    ASSERT_EQ(pool.HashNoCaseOf(id), HashNoCase(text)) << text;
  }
  const std::vector<std::uint32_t> rank = pool.FoldRanks();
  std::uint32_t place = 0;  // the reference's classes are kept in folded byte order
  for (const auto& [lowered, cls] : ref.classes) {
    ASSERT_EQ(pool.FoldOf(lowered), cls) << lowered;
    ASSERT_EQ(rank[cls], place++) << lowered;
  }
}

// Many texts of one class among thousands of other classes, some of them with several texts,
// in a mixed order, past many growths of both indexes; then cleared and used again.
TEST(TextPool, NumbersCaseClassesInOrderOfFirstAppearance) {
  std::vector<std::string> texts;
  const std::string one = "/Index-Of-News.htm";  // 13 letters: 8192 spellings of one class
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < one.size(); ++i)
    if (std::isalpha(static_cast<unsigned char>(one[i]))) letters.push_back(i);
  for (std::uint32_t mask = 0; mask < (1u << letters.size()); ++mask) {
    std::string spelling = Lowered(one);
    for (std::size_t b = 0; b < letters.size(); ++b)
      if (mask & (1u << b)) spelling[letters[b]] = AsciiUpper(spelling[letters[b]]);
    texts.push_back(spelling);
  }
  for (int i = 0; i < 30000; ++i) {
    const std::string text = "/p/" + std::to_string(i) + (i % 3 ? ".htm" : "/a");
    texts.push_back(text);
    if (i % 5 == 0) texts.push_back(ToUpper(text));
  }
  std::mt19937 random(44);
  std::shuffle(texts.begin(), texts.end(), random);

  TextPool pool;
  const std::vector<std::string> absent = {"",          "/index-of-news.ht", "/index-of-news.htmx",
                                           "/P/1.HTMX", "/p/30000.htm",      "/Index-Of-News.htm "};
  // Bytes 0x20 apart that are not letters are not one class: "@" and "`", "[" and "{".
  const std::vector<std::string> notLetters = {"@x", "`X", "[Y", "{y"};
  for (const std::string& text : absent) EXPECT_EQ(pool.FoldOf(text), TextPool::kNone) << text;

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ReferenceClasses ref;
    for (const std::string& text : texts) {
      ref.Add(text);
      pool.Intern(text);
      // Each text again is the same number.
      ASSERT_EQ(pool.Intern(text), ref.ids.at(text));
    }
    for (const std::string& text : notLetters) {
      ref.Add(text);
      pool.Intern(text);
    }
    ExpectSameClasses(pool, ref);
    for (const std::string& text : absent) EXPECT_EQ(pool.FoldOf(text), TextPool::kNone) << text;
    EXPECT_EQ(pool.FoldOf("/INDEX-OF-NEWS.HTM"), pool.Fold(pool.Intern(one)));

    pool.Clear();
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(pool.FoldCount(), 0u);
    EXPECT_EQ(pool.FoldOf(one), TextPool::kNone);
    EXPECT_EQ(pool.FoldOf(texts.front()), TextPool::kNone);
    std::reverse(texts.begin(), texts.end());
  }
}

// Sixteen-byte texts without capitals whose hashes, exact and without regard to case, are all
// equal: sixteen bytes hash in two steps, and a second word that cancels the difference the
// first words made gives one hash.
std::vector<std::string> TextsOfOneHash(std::size_t count) {
  constexpr std::uint64_t kMul = 0xff51afd7ed558ccdull;
  const auto firstStep = [](const char* word) {
    std::uint64_t w;
    std::memcpy(&w, word, 8);
    std::uint64_t h = (0x9e3779b97f4a7c15ull ^ 16) ^ w;
    h *= kMul;
    return h ^ (h >> 32);
  };
  const std::string first = "/page-00/tail.ht";
  std::vector<std::string> texts = {first};
  std::uint64_t second;
  std::memcpy(&second, first.data() + 8, 8);
  for (int n = 1; texts.size() < count; ++n) {
    const std::string head = "/p" + std::to_string(100000 + n);  // eight bytes
    const std::uint64_t word = second ^ firstStep(first.data()) ^ firstStep(head.data());
    // The cancelling word must read the same lowered: no byte of it a capital.
    bool capital = false;
    for (int b = 0; b < 8; ++b) capital |= std::isupper(static_cast<unsigned char>(word >> (8 * b))) != 0;
    if (capital) continue;
    std::string text = head;
    text.append(reinterpret_cast<const char*>(&word), 8);
    texts.push_back(text);
  }
  return texts;
}

// Texts of one hash share a home slot and a tag in both indexes: only their bytes tell them apart.
TEST(TextPool, TellsApartTextsWhoseHashesAreEqual) {
  const std::vector<std::string> texts = TextsOfOneHash(9);
  for (const std::string& text : texts) {
    ASSERT_EQ(HashNoCase(text), HashNoCase(texts[0]));
    ASSERT_EQ(HashBytes(text), HashBytes(texts[0]));
  }
  TextPool pool;
  ReferenceClasses ref;
  // The last text stays out; the others come with a capitalised spelling of each after them.
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    for (const std::string& text : {texts[i], ToUpper(texts[i])}) {
      ref.Add(text);
      EXPECT_EQ(pool.Intern(text), ref.ids.at(text));
    }
  }
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) EXPECT_EQ(pool.Intern(texts[i]), ref.ids.at(texts[i]));
  ExpectSameClasses(pool, ref);
  EXPECT_EQ(pool.FoldOf(texts.back()), TextPool::kNone);
  EXPECT_EQ(pool.FoldOf(ToUpper(texts.back())), TextPool::kNone);
}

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

// The ranks order the classes by their folded bytes, unsigned, a prefix first, where texts
// end, hold zero bytes or high bytes within or just past their first eight bytes.
TEST(TextPool, RanksClassesByTheirFoldedBytes) {
  using namespace std::string_literals;
  const std::vector<std::string> texts = {
      "abcdefgh"s, "ABCDEFGHI"s, "abcdefgh\0"s, "abcdefgh\0\0"s, "abcdefg"s, "abcdefG\0"s, "abcdefg\0x"s,
      ""s,         "\0"s,        "\0\0"s,       "a"s,             "a\0"s,     "A\x80"s,      "a\x7f"s,
      "\xff"s,     "\xfe\xff"s,   "Z"s,           "["s,             "`"s,       "{"s,          "首页"s,
      "/news/index.htm"s, "/NEWS/index.HTM"s, "/news/Index.htmx"s, "/news/a"s, "/news/"s, "/news"s};
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> order = texts;
    std::shuffle(order.begin(), order.end(), random);
    TextPool pool;
    ReferenceClasses ref;
    for (const std::string& text : order) {
      ref.Add(text);
      pool.Intern(text);
    }
    ExpectSameClasses(pool, ref);
  }
}

}  // namespace
}  // namespace kovra
