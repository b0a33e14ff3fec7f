#pragma once
// A keyed collection whose text keys compare without regard to (ASCII) letter case.
// Adding a key that is already present adds nothing. Lookups take string_view and
// allocate nothing; SortedEntries() gives the case-insensitive key order for ordered walks.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/HashedStore.h"
#include "platform/Text.h"

namespace kovra {

struct NoCaseHash {
  using is_transparent = void;
  // Not noexcept on purpose: libstdc++ then keeps each node's hash, so a lookup compares
  // hashes before texts and walking a bucket or rehashing never hashes a key again.
  std::size_t operator()(std::string_view s) const { return HashNoCase(s); }
};

struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsNoCase(a, b); }
};

struct NoCaseLess {
  bool operator()(std::string_view a, std::string_view b) const noexcept { return CompareNoCase(a, b) < 0; }
};

namespace keyed_detail {

// Eight bytes of a text from `from` on as one number, big-endian, zero past its end: two
// texts whose numbers differ are in the same order as the texts (bytes unsigned, a prefix
// first), so most comparisons of a sort need not read the texts.
inline std::uint64_t Head(std::string_view text, std::size_t from) {
  std::uint64_t head = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    head = (head << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return head;
}

// Sorts the items by two numbers that headsOf(index, folded parts) gives each item, then by
// their N text parts folded to lower case, then by exact bytes. Heads that differ must order
// two items as their parts would. Every text is folded once into one buffer, and the sort
// moves small keys, not the items.
template <std::size_t N, typename T, typename PartsOf, typename HeadsOf>
void SortByHeadsAndFoldedParts(std::vector<T>& items, PartsOf partsOf, HeadsOf headsOf) {
  using Parts = std::array<std::string_view, N>;
  struct Keyed {
    std::uint64_t first;
    std::uint64_t second;
    std::size_t index;
  };
  std::vector<Parts> exact;
  exact.reserve(items.size());
  std::size_t total = 0;
  for (const T& item : items) {
    exact.push_back(partsOf(item));
    for (std::string_view part : exact.back()) total += part.size();
  }
  std::string buffer(total, '\0');
  char* out = buffer.data();
  std::vector<Parts> folded(items.size());
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = 0; j < N; ++j) {
      const std::string_view part = exact[i][j];
      for (std::size_t c = 0; c < part.size(); ++c) out[c] = AsciiLower(part[c]);
      folded[i][j] = std::string_view(out, part.size());
      out += part.size();
    }
    const std::array<std::uint64_t, 2> heads = headsOf(i, folded[i]);
    keyed.push_back(Keyed{heads[0], heads[1], i});
  }
  // string_view compares bytes as unsigned and a prefix first, as CompareNoCase does.
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    for (std::size_t j = 0; j < N; ++j) {
      if (int c = folded[a.index][j].compare(folded[b.index][j]); c != 0) return c < 0;
    }
    for (std::size_t j = 0; j < N; ++j) {
      if (int c = exact[a.index][j].compare(exact[b.index][j]); c != 0) return c < 0;
    }
    return false;
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const Keyed& k : keyed) sorted.push_back(std::move(items[k.index]));
  items.swap(sorted);
}

}  // namespace keyed_detail

// Sorts the items by their N text parts: without regard to (ASCII) case part by part, then
// by exact bytes, the order of CompareNoCase with ties broken as in SortedEntries.
// partsOf(item) gives the item's parts as std::array<std::string_view, N>.
template <std::size_t N, typename T, typename PartsOf>
void SortByFoldedParts(std::vector<T>& items, PartsOf partsOf) {
  keyed_detail::SortByHeadsAndFoldedParts<N>(items, partsOf, [](std::size_t, const auto& folded) {
    return std::array<std::uint64_t, 2>{keyed_detail::Head(folded[0], 0), keyed_detail::Head(folded[0], 8)};
  });
}

template <typename V>
class KeyedList {
 public:
  using Entry = std::pair<const std::string, V>;

  // The value under the key, or nullptr.
  V* Find(std::string_view key) {
    Entry* e = FindEntry(key, HashNoCase(key));
    return e ? &e->second : nullptr;
  }
  const V* Find(std::string_view key) const {
    const Entry* e = FindEntry(key, HashNoCase(key));
    return e ? &e->second : nullptr;
  }
  // The same with the key's hash worked out before.
  V* Find(const HashedText& key) {
    Entry* e = FindEntry(key.text, key.hash);
    return e ? &e->second : nullptr;
  }
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

  // Adds the key with a default value unless present; returns the stored value either way.
  // Values never move once added (until Remove or Clear).
  std::pair<V*, bool> Add(std::string_view key, V value = V()) { return Add(HashedText(key), std::move(value)); }
  std::pair<V*, bool> Add(const HashedText& key, V value = V()) {
    if (Entry* e = FindEntry(key.text, key.hash)) return {&e->second, false};
    return {&entries_.Add(key.hash, std::string(key.text), std::move(value)).second, true};
  }
  V& operator[](std::string_view key) { return *Add(key).first; }

  // Removes the key; the values added after it move, so pointers to them do not survive.
  bool Remove(std::string_view key) {
    Entry* e = FindEntry(key, HashNoCase(key));
    if (!e) return false;
    entries_.Erase(e);
    return true;
  }
  void Clear() { entries_.Clear(); }
  std::size_t Size() const { return entries_.Size(); }
  bool Empty() const { return entries_.Size() == 0; }
  void Reserve(std::size_t n) { entries_.Reserve(n); }

  // Walk in the order the keys were added; use SortedEntries where the order is part of the
  // result.
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  // Entries in case-insensitive key order (ties broken by exact bytes for stability).
  std::vector<std::pair<const std::string*, V*>> SortedEntries() {
    std::vector<std::pair<const std::string*, V*>> out;
    out.reserve(entries_.Size());
    for (auto& [k, v] : entries_) out.emplace_back(&k, &v);
    SortByFoldedParts<1>(out, [](const auto& e) { return std::array<std::string_view, 1>{*e.first}; });
    return out;
  }

 private:
  Entry* FindEntry(std::string_view key, std::size_t hash) const {
    return entries_.Find(hash, [&](const Entry& e) { return EqualsNoCase(e.first, key); });
  }

  HashedStore<Entry> entries_;
};

}  // namespace kovra
