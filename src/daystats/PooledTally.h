#pragma once
// A day tally whose records keep numbers of texts in a pool that their family owns, where a
// DayTally keeps a copy of every key text in every record: a busy day holds hundreds of
// thousands of (page, hour) and (page, region) records over a few ten thousand texts. A
// record's key is worked out from the record itself (the case classes of its texts in the
// pool, or a number), so keys compare as the day tallies' do, without regard to (ASCII)
// letter case, and each record keeps the texts and the stamp of its first addition.
//
// Record: a struct with std::uint64_t Key(const TextPool&) const, the record's key; void
// Add(const Record&), which adds the other record's counts; void Renumber(const
// std::vector<std::uint32_t>&), which takes its text numbers from the map of another pool's
// numbers to this pool's.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "daystats/DayTally.h"
#include "engine/AddStamps.h"
#include "engine/TextPool.h"
#include "platform/HashedStore.h"

namespace kovra {

template <typename Record>
class PooledTally {
 public:
  // The record under the key (found through the pool the records' numbers are in); when
  // the key is absent, the record make() returns (whose numbers give the key) is added,
  // stamped now, and the flag says so. Nothing is added when make() throws.
  template <typename Make>
  std::pair<Record*, bool> FindOrAdd(std::uint64_t key, const TextPool& texts, Make&& make) {
    if (Node* node = FindNode(key, texts)) return {&node->record, false};
    Node& node = nodes_.Add(Hash(key), Node{make(), NextAddStamp()});
    return {&node.record, true};
  }
  Record* Find(std::uint64_t key, const TextPool& texts) const {
    Node* node = FindNode(key, texts);
    return node ? &node->record : nullptr;
  }

  // Takes in every record of the part, whose numbers are of another pool: ids maps each of
  // them to the number of the same text in `texts`, this tally's pool. A key that both hold
  // keeps the record of the earlier addition (its texts and stamp) with the counts of both.
  // The part is left empty, its memory given back.
  void Absorb(PooledTally& part, const std::vector<std::uint32_t>& ids, const TextPool& texts) {
    nodes_.Reserve(nodes_.Size() + part.Size());
    for (Node& from : part.nodes_) {
      from.record.Renumber(ids);
      const std::uint64_t key = from.record.Key(texts);
      if (Node* mine = FindNode(key, texts)) {
        if (from.stamp < mine->stamp) {
          std::swap(mine->record, from.record);
          mine->stamp = from.stamp;
        }
        mine->record.Add(from.record);
      } else {
        nodes_.Add(Hash(key), from);
      }
    }
    part.Clear();
  }

  std::size_t Size() const { return nodes_.Size(); }
  bool Empty() const { return nodes_.Size() == 0; }
  void Clear() { nodes_.Clear(); }
  void Swap(PooledTally& other) noexcept { std::swap(nodes_, other.nodes_); }

  // Calls f(const Record&) for every record, in no particular order.
  template <typename F>
  void ForEach(F&& f) const {
    for (const Node& node : nodes_) f(node.record);
  }

 private:
  struct Node {
    Record record;
    std::uint64_t stamp = 0;
  };
  static std::size_t Hash(std::uint64_t key) { return static_cast<std::size_t>(key * 0x9e3779b97f4a7c15ull); }
  Node* FindNode(std::uint64_t key, const TextPool& texts) const {
    return nodes_.Find(Hash(key), [&](const Node& node) { return node.record.Key(texts) == key; });
  }

  HashedStore<Node> nodes_;
};

// A key of two numbers: case classes of texts, or a class and a number.
inline std::uint64_t PairKey(std::uint32_t first, std::uint32_t second) {
  return (std::uint64_t{first} << 32) | second;
}

}  // namespace kovra
