#pragma once
// The day tally: one report family's records for the day being analysed, each under a key
// of N text parts. Keys compare without regard to (ASCII) letter case, part by part, so
// two keys that differ only in case are one record, which keeps the key text as it was
// first added. Parts stay separate ("/p?id=1"+"12" and "/p?id=11"+"2" are two records).
// Lookups allocate nothing; ordered walks sort once when the family is written. Each record
// keeps the stamp of its addition, so the tallies that several threads counted for one day
// can be put together in the order the log made them.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/AddStamps.h"
#include "engine/IpHistory.h"
#include "platform/HashedStore.h"
#include "platform/KeyedList.h"
#include "platform/Text.h"

namespace kovra {

// The decimal text of a number (an hour, a class) as a key part, made without allocating.
class NumberKey {
 public:
  explicit NumberKey(long long n) : size_(std::to_chars(digits_, digits_ + sizeof digits_, n).ptr - digits_) {}
  operator std::string_view() const { return {digits_, size_}; }

 private:
  char digits_[20];
  std::size_t size_;
};

// Direction of a writer's walk over a tally in key order.
enum class WalkOrder { FirstToLast, LastToFirst };

namespace tally_detail {

// A key's hash so far with the hash (or number) of its next part taken in.
inline std::size_t CombineHash(std::size_t h, std::size_t part) {
  return (h ^ part) * 1099511628211ull + 0x9e3779b97f4a7c15ull;
}

// The hash of a key from the hashes of its parts.
template <std::size_t N>
std::size_t HashPartHashes(const std::array<std::size_t, N>& partHashes) {
  std::size_t h = 0;
  for (std::size_t p : partHashes) h = CombineHash(h, p);
  return h;
}

// A part's hash: the one it carries, when it carries one.
inline std::size_t PartHash(const HashedText& part) { return part.hash; }
template <typename P>
std::size_t PartHash(const P& part) {
  return HashNoCase(std::string_view(part));
}

inline std::uint64_t NewGeneration() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

template <typename A, typename B>
bool EqualParts(const A& a, const B& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!EqualsNoCase(a[i], b[i])) return false;
  return true;
}

// Puts refs (each with a stamp) in the order of their stamps. They come as runs, one a
// part, ending at `ends`; a part's records were added by one thread in the order of their
// stamps, so each run is merged as it stands and only a run out of order is sorted.
template <typename Ref>
void MergeRunsByStamp(std::vector<Ref>& refs, std::span<const std::size_t> ends) {
  const auto earlier = [](const Ref& a, const Ref& b) { return a.stamp < b.stamp; };
  std::size_t begin = 0;
  for (std::size_t end : ends) {
    if (!std::is_sorted(refs.begin() + begin, refs.begin() + end, earlier))
      std::sort(refs.begin() + begin, refs.begin() + end, earlier);
    begin = end;
  }
  // Pairs of runs merged in rounds: log2(parts) passes over the refs.
  std::vector<std::size_t> bounds(ends.begin(), ends.end());
  while (bounds.size() > 1) {
    std::vector<std::size_t> merged;
    std::size_t first = 0;
    for (std::size_t r = 0; r < bounds.size(); r += 2) {
      if (r + 1 < bounds.size()) {
        std::inplace_merge(refs.begin() + first, refs.begin() + bounds[r], refs.begin() + bounds[r + 1], earlier);
        first = bounds[r + 1];
      } else {
        first = bounds[r];
      }
      merged.push_back(first);
    }
    bounds.swap(merged);
  }
}

}  // namespace tally_detail

template <typename Record, std::size_t N = 1>
class DayTally {
 public:
  using Key = std::array<std::string, N>;
  using KeyView = std::array<std::string_view, N>;

  DayTally() = default;
  // A tally moved from is another tally: it takes a generation of its own, so that memos of
  // the records that moved never point into it.
  DayTally(DayTally&& other) noexcept : nodes_(std::move(other.nodes_)), generation_(other.generation_) {
    other.generation_ = tally_detail::NewGeneration();
  }
  DayTally& operator=(DayTally&& other) noexcept {
    nodes_ = std::move(other.nodes_);
    generation_ = other.generation_;
    other.generation_ = tally_detail::NewGeneration();
    return *this;
  }

  struct Entry {
    const Key* key;
    Record* record;
    // The first part of the key: the parent's key text for a child tally.
    const std::string& Part(std::size_t i = 0) const { return (*key)[i]; }
  };

  // The record under the key, or nullptr. A part given as a HashedText is not hashed again.
  template <typename... P>
    requires(sizeof...(P) == N)
  Record* Find(const P&... parts) {
    const KeyView view{std::string_view(parts)...};
    Node* node = FindNode(view, tally_detail::HashPartHashes<N>({tally_detail::PartHash(parts)...}));
    return node ? &node->second : nullptr;
  }

  // The record under the key; a new default record is added when the key is absent.
  // The flag says whether it was added (the caller then fills its texts).
  template <typename... P>
    requires(sizeof...(P) == N)
  std::pair<Record*, bool> FindOrAdd(const P&... parts) {
    const KeyView view{std::string_view(parts)...};
    const std::size_t hash = tally_detail::HashPartHashes<N>({tally_detail::PartHash(parts)...});
    if (Node* node = FindNode(view, hash)) return {&node->second, false};
    Node& node = nodes_.Add(hash, Key{std::string(std::string_view(parts))...}, Stamped{});
    node.second.stamp = NextAddStamp();
    return {&node.second, true};
  }

  // The same through a memo that the caller keeps beside the key (the key of a memo never
  // changes): the record it holds while this tally keeps the generation it was found in.
  template <typename... P>
    requires(sizeof...(P) == N)
  std::pair<Record*, bool> FindOrAdd(TallyMemo& memo, const P&... parts) {
    if (memo.generation == generation_) return {static_cast<Record*>(memo.record), false};
    const std::pair<Record*, bool> found = FindOrAdd(parts...);
    memo.generation = generation_;
    memo.record = found.first;
    return found;
  }

  // The stamp of a record of this tally: when it was added.
  static std::uint64_t AddedAt(const Record& record) { return static_cast<const Stamped&>(record).stamp; }

  // Takes every record of the parts (the same tallies of the other threads that counted the
  // day) into this one, in the order they were first added across all of them: a key that
  // several parts hold keeps the record of its earliest addition (its key text and texts),
  // and combine(into, from) adds each later one's counts to it. The parts are left empty.
  template <typename Combine>
  void Absorb(std::span<DayTally* const> parts, Combine&& combine) {
    struct Ref {
      std::uint64_t stamp;
      Node* node;
      std::uint32_t tag;  // as the part stored it: every tally hashes its keys alike
    };
    std::vector<Ref> all;
    std::size_t total = 0;
    for (const DayTally* part : parts) total += part->Size();
    all.reserve(total);
    std::vector<std::size_t> ends;
    ends.reserve(parts.size());
    for (DayTally* part : parts) {
      const std::vector<std::uint32_t> tags = part->nodes_.TagsInOrder();
      std::size_t i = 0;
      for (Node& node : part->nodes_) all.push_back(Ref{node.second.stamp, &node, tags[i++]});
      ends.push_back(all.size());
      part->nodes_.ReleaseIndex();  // nothing looks a key up in a part any more
    }
    tally_detail::MergeRunsByStamp(all, ends);
    // The parts share most keys (pages, agents): room for the largest keeps the index near
    // the size it grows to, where room for all of them would be several times that.
    std::size_t largest = 0;
    for (const DayTally* part : parts) largest = std::max(largest, part->Size());
    nodes_.Reserve(nodes_.Size() + largest);
    for (Ref& ref : all) {
      KeyView view;
      for (std::size_t i = 0; i < N; ++i) view[i] = ref.node->first[i];
      Node* mine = nodes_.FindTagged(
          ref.tag, [&](const Node& node) { return tally_detail::EqualParts(node.first, view); });
      if (mine) {
        combine(static_cast<Record&>(mine->second), static_cast<const Record&>(ref.node->second));
        // The part's texts go now, not once every part is in: the merged copy grows while
        // the parts shrink.
        ref.node->first = Key{};
        if constexpr (!std::is_trivially_destructible_v<Record>) ref.node->second = Stamped{};
      } else {
        nodes_.AddTagged(ref.tag, std::move(ref.node->first), std::move(ref.node->second));
      }
    }
    for (DayTally* part : parts) part->Clear();
  }

  std::size_t Size() const { return nodes_.Size(); }
  bool Empty() const { return nodes_.Size() == 0; }
  // Releases every record.
  void Clear() {
    nodes_.Clear();
    generation_ = tally_detail::NewGeneration();
  }
  // Differs from that of every other tally and changes whenever records are released, so
  // that pointers kept to its records can tell they went.
  std::uint64_t Generation() const { return generation_; }

  // Every entry in key order, walked in the given direction.
  std::vector<Entry> Walk(WalkOrder order) {
    std::vector<Entry> out;
    out.reserve(nodes_.Size());
    for (auto& [k, v] : nodes_) out.push_back(Entry{&k, static_cast<Record*>(&v)});
    SortByFoldedParts<N>(out, [](const Entry& e) {
      KeyView parts;
      for (std::size_t i = 0; i < N; ++i) parts[i] = (*e.key)[i];
      return parts;
    });
    if (order == WalkOrder::LastToFirst) std::reverse(out.begin(), out.end());
    return out;
  }

  // Walk in the order the keys were added, for sums and tests.
  auto begin() { return nodes_.begin(); }
  auto end() { return nodes_.end(); }

 private:
  // A record with the stamp of its addition.
  struct Stamped : Record {
    std::uint64_t stamp = 0;
  };
  // The key is not const so that Absorb can move it out of a part that it empties.
  using Node = std::pair<Key, Stamped>;

  Node* FindNode(const KeyView& view, std::size_t hash) const {
    return nodes_.Find(hash, [&](const Node& node) { return tally_detail::EqualParts(node.first, view); });
  }

  HashedStore<Node> nodes_;  // records never move while the tally lives
  std::uint64_t generation_ = tally_detail::NewGeneration();
};

// The records of one tally under small numbers (the hours of a day, with the rest of the key
// fixed), each found once: a record never moves until its tally is cleared, and a clear
// forgets them all. Only records that exist are kept; a number without one is looked up again.
template <typename Record, std::size_t Count>
class NumberedRecords {
 public:
  // The record kept for n, or nullptr. `generation` is the tally's Generation().
  Record* Known(std::uint64_t generation, int n) {
    if (generation != generation_) {
      slots_.fill(nullptr);
      generation_ = generation;
    }
    return InRange(n) ? slots_[static_cast<std::size_t>(n)] : nullptr;
  }
  // Keeps the record found for n (after Known() with the same generation).
  Record* Remember(int n, Record* record) {
    if (InRange(n)) slots_[static_cast<std::size_t>(n)] = record;
    return record;
  }

 private:
  static bool InRange(int n) { return n >= 0 && static_cast<std::size_t>(n) < Count; }
  std::array<Record*, Count> slots_{};
  std::uint64_t generation_ = 0;
};

// A child tally's entries grouped under their parent's key text (the child key's first
// part), by the same case-insensitive comparison the tallies use, so a parent finds every
// child of its key without scanning the whole child tally. Within a group the entries keep
// the child tally's walk order. The entries are grouped by a hash of the first part and only
// each group is put in order of the other parts: sorting every entry by its parent's key
// text, often a long URL, is what would cost most.
template <typename Record, std::size_t N>
class ChildGroups {
 public:
  static_assert(N >= 2, "a child key has its parent's part and its own");
  using Entry = typename DayTally<Record, N>::Entry;

  ChildGroups(DayTally<Record, N>& children, WalkOrder order) {
    std::vector<std::uint64_t> groupOf;
    entries_.reserve(children.Size());
    groupOf.reserve(children.Size());
    for (auto& [key, record] : children) {
      const std::string_view parent = key[0];
      const std::size_t hash = HashNoCase(parent);
      Group* group = groups_.Find(hash, [&](const Group& g) { return EqualsNoCase(g.key, parent); });
      if (!group) group = &groups_.Add(hash, Group{parent, groups_.Size(), 0, 0});
      groupOf.push_back(group->id);
      entries_.push_back(Entry{&key, &record});
    }
    // Keys are unique without regard to case, so within a group the other parts alone give
    // the walk's order. The entries carry their index so the group of each is known.
    using Part = std::array<std::string_view, N - 1>;
    const auto others = [](const Entry& e) {
      Part parts;
      for (std::size_t i = 1; i < N; ++i) parts[i - 1] = e.Part(i);
      return parts;
    };
    std::vector<Entry> sorted = entries_;
    keyed_detail::SortByHeadsAndFoldedParts<N - 1>(sorted, others, [&](std::size_t i, const Part& folded) {
      return std::array<std::uint64_t, 2>{groupOf[i], keyed_detail::Head(folded[0], 0)};
    });
    if (order == WalkOrder::LastToFirst) std::reverse(sorted.begin(), sorted.end());
    entries_.swap(sorted);
    // Runs of one group are consecutive; each group notes its run.
    for (std::size_t i = 0; i < entries_.size();) {
      const std::string_view parent = entries_[i].Part(0);
      Group* group = groups_.Find(HashNoCase(parent), [&](const Group& g) { return EqualsNoCase(g.key, parent); });
      std::size_t end = i + 1;
      while (end < entries_.size() && EqualsNoCase(entries_[end].Part(0), parent)) ++end;
      group->begin = i;
      group->end = end;
      i = end;
    }
  }

  // The children of the parent key; empty when there are none.
  std::span<const Entry> Of(std::string_view parentKey) const {
    const Group* group =
        groups_.Find(HashNoCase(parentKey), [&](const Group& g) { return EqualsNoCase(g.key, parentKey); });
    if (!group) return {};
    return std::span<const Entry>(entries_.data() + group->begin, group->end - group->begin);
  }

 private:
  struct Group {
    std::string_view key;  // the first child's parent part, in the child tally
    std::size_t id = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  std::vector<Entry> entries_;
  HashedStore<Group> groups_;
};

}  // namespace kovra
