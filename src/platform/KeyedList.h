#pragma once
// A keyed collection whose text keys compare without regard to (ASCII) letter case.
// Adding a key that is already present adds nothing. Lookups take string_view and
// allocate nothing; SortedKeys() gives the case-insensitive key order for ordered walks.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Sorts the items by their N text parts: without regard to (ASCII) case part by part, then
// by exact bytes, the order of CompareNoCase with ties broken as in SortedEntries. Every
// text is folded once into one buffer rather than in every comparison. partsOf(item) gives
// the item's parts as std::array<std::string_view, N>.
template <std::size_t N, typename T, typename PartsOf>
void SortByFoldedParts(std::vector<T>& items, PartsOf partsOf) {
  using Parts = std::array<std::string_view, N>;
  struct Keyed {
    Parts folded;
    Parts exact;
    std::size_t index;
  };
  std::size_t total = 0;
  for (const T& item : items)
    for (std::string_view part : partsOf(item)) total += part.size();
  std::string buffer(total, '\0');
  char* out = buffer.data();
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    Keyed k{{}, partsOf(items[i]), i};
    for (std::size_t j = 0; j < N; ++j) {
      std::string_view part = k.exact[j];
      for (std::size_t c = 0; c < part.size(); ++c) out[c] = AsciiLower(part[c]);
      k.folded[j] = std::string_view(out, part.size());
      out += part.size();
    }
    keyed.push_back(k);
  }
  // string_view compares bytes as unsigned and a prefix first, as CompareNoCase does.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    for (std::size_t j = 0; j < N; ++j) {
      if (int c = a.folded[j].compare(b.folded[j]); c != 0) return c < 0;
    }
    for (std::size_t j = 0; j < N; ++j) {
      if (int c = a.exact[j].compare(b.exact[j]); c != 0) return c < 0;
    }
    return false;
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const Keyed& k : keyed) sorted.push_back(std::move(items[k.index]));
  items.swap(sorted);
}

template <typename V>
class KeyedList {
 public:
  using Map = std::unordered_map<std::string, V, NoCaseHash, NoCaseEqual>;

  // The value under the key, or nullptr.
  V* Find(std::string_view key) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  const V* Find(std::string_view key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  bool Contains(std::string_view key) const { return map_.find(key) != map_.end(); }

  // Adds the key with a default value unless present; returns the stored value either way.
  std::pair<V*, bool> Add(std::string_view key, V value = V()) {
    auto it = map_.find(key);
    if (it != map_.end()) return {&it->second, false};
    auto res = map_.emplace(std::string(key), std::move(value));
    return {&res.first->second, true};
  }
  V& operator[](std::string_view key) { return *Add(key).first; }

  bool Remove(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    map_.erase(it);
    return true;
  }
  void Clear() { map_.clear(); }
  std::size_t Size() const { return map_.size(); }
  bool Empty() const { return map_.empty(); }
  void Reserve(std::size_t n) { map_.reserve(n); }

  // Unordered walk (fast); use SortedEntries where the order is part of the result.
  typename Map::iterator begin() { return map_.begin(); }
  typename Map::iterator end() { return map_.end(); }
  typename Map::const_iterator begin() const { return map_.begin(); }
  typename Map::const_iterator end() const { return map_.end(); }

  // Entries in case-insensitive key order (ties broken by exact bytes for stability).
  std::vector<std::pair<const std::string*, V*>> SortedEntries() {
    std::vector<std::pair<const std::string*, V*>> out;
    out.reserve(map_.size());
    for (auto& [k, v] : map_) out.emplace_back(&k, &v);
    SortByFoldedParts<1>(out, [](const auto& e) { return std::array<std::string_view, 1>{*e.first}; });
    return out;
  }

 private:
  Map map_;
};

}  // namespace kovra
