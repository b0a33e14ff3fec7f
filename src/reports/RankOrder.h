#pragma once
// The order of a ranked list: by a value (a count or a sum), then by a key as SQLite orders
// keys (NULL, then numbers by value, then texts by their bytes), then by what the caller says.
// A month's list holds a hundred thousand rows, most of them with the same small count, and
// their key texts (pages, paths) share long beginnings: the sort compares sixteen bytes of the
// keys held in the items and goes to the next sixteen only for the rows still tied, instead
// of comparing whole texts scattered in memory at every step.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kovra {

// Sixteen bytes of a text, from the `skip`th on, as two numbers that order as memcmp orders
// the texts (missing bytes count as zero), and the length of the rest.
struct TextHead {
  TextHead() = default;
  TextHead(std::string_view text, std::size_t skip);
  static constexpr int kUndecided = 2;
  // -1, 0 or 1 as the texts (which share their first `skip` bytes) order; kUndecided when
  // only the bytes after the heads can tell.
  static int Compare(const TextHead& a, const TextHead& b) {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    // The shorter text lies whole in its head, and the longer one begins with it.
    if (std::min(a.length, b.length) <= 16) return a.length < b.length ? -1 : (b.length < a.length ? 1 : 0);
    return kUndecided;
  }

  std::uint64_t high, low;
  std::size_t length;
};

// Made without a value its fields are left unset (TextHead too), so that a year's items can be
// made at once and written side by side; made with one (as std::vector(n) makes them) they are 0.
struct RankItem {
  enum KeyKind { Null, Number, Text };  // in SQLite's order
  double value;
  KeyKind kind;
  std::uint32_t index;
  double number;  // a number key
  TextHead head;  // a text key; filled by SortRanked
};

struct RankOrder {
  bool valueDescending = true;
  bool keyDescending = false;
  // The key text of the item with this index.
  std::function<std::string_view(std::uint32_t)> text;
  // Orders items whose value and key are equal: a strict order of their indices.
  std::function<bool(std::uint32_t, std::uint32_t)> tie;
};

// Sorts the items (whose indices differ) by value, key and tie as the order says.
void SortRanked(RankItem* first, RankItem* last, const RankOrder& order);
inline void SortRanked(std::vector<RankItem>& items, const RankOrder& order) {
  SortRanked(items.data(), items.data() + items.size(), order);
}

}  // namespace kovra
