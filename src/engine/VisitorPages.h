#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/TextPool.h"
#include "platform/HashedStore.h"

namespace kovra {

// One page of a visitor's day.
struct IPPage {
  std::string_view url;
  std::string_view func;  // "-" when the page function equals the URL
  int count = 0;
};

// A visitor's pages of the day by URL, compared without regard to case; each keeps the texts
// of its first view. A busy day holds a million of these (thousands of visitors over
// hundreds of pages each): a page is a few numbers, its texts kept once in a pool that the
// visitors of a counting thread share (pages made without one keep a pool of their own).
class VisitorPages {
 public:
  // Takes its texts from this pool from now on; only while there are no pages.
  void UseTexts(std::shared_ptr<TextPool> texts);
  // One more view of the URL; a page seen first now keeps the texts given.
  void Count(std::string_view url, std::string_view func);
  // The same with the texts' numbers in the pool.
  void Count(const std::shared_ptr<TextPool>& pool, std::uint32_t url, std::uint32_t func);
  // The page of the URL (without regard to case); count 0 when the visitor has none.
  IPPage Find(std::string_view url) const;
  std::size_t Size() const { return pages_.Size(); }
  bool Empty() const { return pages_.Size() == 0; }
  void Clear() { pages_.Clear(); }
  // Calls f(const IPPage&) for every page in the order they were first seen.
  template <typename F>
  void ForEach(F&& f) const {
    for (const Page& page : pages_) f(View(page));
  }

 private:
  struct Page {
    std::uint32_t url = 0;  // texts in the pool
    std::uint32_t func = 0;
    int count = 0;
  };
  IPPage View(const Page& page) const { return IPPage{texts_->Text(page.url), texts_->Text(page.func), page.count}; }
  // Pages are found by the case class of their URL in the pool.
  static std::size_t FoldHash(std::uint32_t fold) { return (fold + 1ull) * 0x9e3779b97f4a7c15ull; }
  Page* FindPage(std::uint32_t fold) const;
  // One more view of the URL (a number in the pool); func makes the text of a new page.
  template <typename Func>
  void CountText(std::uint32_t url, Func&& func);

  std::shared_ptr<TextPool> texts_;
  HashedStore<Page> pages_;
};

}  // namespace kovra
