#pragma once
// A statement's rows summed by their leading key columns and put in order, as "group by ...
// order by ..." would, but in a hash table: a month of day rows (hundreds of thousands) merges
// in a fraction of the time SQLite's sorter takes to group and then order them. Keys group and
// order as SQLite's do: NULL first, then numbers by value, then texts by their bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Database.h"

namespace kovra {

// An allocator that leaves the elements a resize adds unwritten when they need no constructor:
// a merge makes room for every group at once and its threads then fill their shares side by
// side, each taking the first touch of its own pages.
template <typename T>
struct UnsetOnResize : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetOnResize<U>;
  };
  UnsetOnResize() = default;
  template <typename U>
  UnsetOnResize(const UnsetOnResize<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using UnsetVector = std::vector<T, UnsetOnResize<T>>;

// Positions of keys found by their hash in one flat table (open addressing): a month's keys
// are found with fewer cache misses than in a table of linked nodes. A slot holds the low half
// of its key's hash beside the position, so a probe past other keys reads nothing else.
class KeySlots {
 public:
  // The position of the key with this hash for which same(position) holds; when there is none,
  // next becomes its position and is returned (positions are given out 0, 1, 2, ...).
  template <typename Same>
  std::size_t FindOrAdd(std::uint64_t hash, std::size_t next, Same same) {
    if ((next + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = TagOf(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot slot = slots_[at];
      if (slot.position == 0) {
        slots_[at] = {static_cast<std::uint32_t>(next + 1), tag};
        hashes_.push_back(hash);
        return next;
      }
      // The slot's half of the hash is the half its place does not come from, so a key met on
      // the way is all but never compared in vain; the whole hash is not looked up beside it,
      // which for a table of a month's keys would be one more wait for memory a row.
      if (slot.hash == tag && same(slot.position - 1)) return slot.position - 1;
    }
  }
  // The hash of the key at this position.
  std::uint64_t HashAt(std::size_t position) const { return hashes_[position]; }
  // The position of the first key met by a search for this hash whose half of the hash agrees,
  // without comparing keys; `none` when the search would meet none. A guess for asking ahead.
  std::size_t Likely(std::uint64_t hash, std::size_t none) const {
    if (slots_.empty()) return none;
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = TagOf(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot slot = slots_[at];
      if (slot.position == 0) return none;
      if (slot.hash == tag) return slot.position - 1;
    }
  }
  // Asks for the slot where a search for this hash starts, ahead of the search.
  void Prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  // Room for this many keys without growing.
  void Reserve(std::size_t keys);
  // This many positions, the hashes of new ones unset until Place writes them; the slots are
  // laid out again at the next FindOrAdd.
  void Resize(std::size_t positions) {
    hashes_.resize(positions);
    slots_.clear();
  }
  // Writes other's hashes at the positions from `at` on.
  void Place(const KeySlots& other, std::size_t at) {
    std::copy(other.hashes_.begin(), other.hashes_.end(), hashes_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  void Clear() {
    slots_.clear();
    hashes_.clear();
  }

 private:
  struct Slot {
    std::uint32_t position;  // the key's position + 1; 0 when free
    std::uint32_t hash;      // the high half of the key's hash
  };
  static std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  void Grow() { LayOut(slots_.empty() ? 0 : slots_.size()); }
  // Slots for more than `fewer` and at least twice the keys held, each key placed again.
  void LayOut(std::size_t fewer);
  UnsetVector<std::uint64_t> hashes_;  // by position
  std::vector<Slot> slots_;
};

// Keeps a value read only to bring its memory near, so the reads are not left out.
inline void KeepRead(std::uint64_t value) { asm volatile("" : : "r"(value)); }

struct GroupKey {
  enum Kind { Null, Number, Text } kind = Null;
  double number = 0;
  std::string_view text;  // as stored, untrimmed; a number's text as SQLite writes it
};

class GroupedSums;


// One group's keys and sums as the GroupedSums that holds them has them; valid until it changes.
class GroupedRow {
 public:
  GroupedRow(const GroupedSums& sums, std::size_t group) : sums_(&sums), group_(group) {}
  GroupKey Key(std::size_t column) const;
  double Sum(std::size_t column) const;  // NULL values add nothing

 private:
  const GroupedSums* sums_;
  std::size_t group_;
};

// One "order by" term over the row's columns numbered from 0: the keys, then the sums.
struct GroupOrder {
  int column;
  bool descending;
};

// "3 desc,1,2" as terms (the numbers there count from 1, as in SQL).
std::vector<GroupOrder> ParseGroupOrder(std::string_view orderBy);

class GroupedSums {
 public:
  explicit GroupedSums(int keyColumns) : keyColumns_(keyColumns) {}

  // Adds the statement's current row: keyColumns key columns, then the values to sum.
  void Add(const Statement& st);
  // Below this many groups a table mostly stays in the processor's caches, and a batch would
  // only copy the rows once more.
  static constexpr std::size_t kGroupsForBatches = 65536;
  // Adds every row the statement still gives, as Add would one by one, in order. A year's rows
  // meet groups all over memory: once batchesFrom groups are held, they are looked up a batch
  // at a time, the slots, keys and sums of the whole batch asked for ahead, so the waits
  // overlap. A failing step passes its error on after the rows read before it are added.
  void AddRows(Statement& st, std::size_t batchesFrom = kGroupsForBatches);
  // Adds the groups of later as if its rows had been added here after this one's: a group
  // both hold takes later's sums, a group new here is listed after the ones already held, in
  // later's order. later is left empty.
  void Merge(GroupedSums&& later);
  // Merges parts[1..] into parts[0] with the groups and sums that merging them in order gives,
  // on up to `threads` threads, each taking the groups of its share of the hashes from every
  // part in order (so each keeps the key texts met first). The groups then stand in another
  // order: only for lists put in an order that their keys decide. The parts after the first
  // are left empty.
  static void MergeSpread(std::vector<GroupedSums>& parts, std::size_t threads);

  std::size_t Count() const { return count_; }
  std::size_t KeyColumns() const { return KeyCount(); }
  // The values summed per group; 0 until a row is added.
  std::size_t SumColumns() const { return sumColumns_; }
  GroupedRow Row(std::size_t group) const { return GroupedRow(*this, group); }
  // Asks for a group's keys and sums ahead of reading them; with texts, for its key texts too,
  // which needs its keys at hand.
  void Prefetch(std::size_t group, bool texts) const {
    const HeldKey* keys = keys_.data() + group * KeyCount();
    __builtin_prefetch(keys);
    __builtin_prefetch(sums_.data() + group * sumColumns_);
    if (texts)
      for (std::size_t k = 0; k < KeyCount(); ++k) __builtin_prefetch(texts_.data() + keys[k].offset);
  }
  // Reads a group's keys and sums (with texts, also the first byte of each key text) and
  // returns something of what it read. Groups about to be worked on all over memory are read
  // first in a tight sweep, whose reads wait side by side; a prefetch hint in their place was
  // measured to gain nothing on the machines the benchmarks ran on.
  std::uint64_t Touch(std::size_t group, bool texts) const {
    const HeldKey* keys = keys_.data() + group * KeyCount();
    std::uint64_t seen = 0;
    for (std::size_t k = 0; k < KeyCount(); ++k) {
      seen += keys[k].offset;
      if (texts && keys[k].Length() != 0) seen += static_cast<unsigned char>(texts_[keys[k].offset]);
    }
    if (sumColumns_ != 0) seen += static_cast<std::uint64_t>(sums_[(group + 1) * sumColumns_ - 1] != 0);
    return seen;
  }
  // The positions of the groups in the order given; groups equal in every term keep the
  // order first met.
  std::vector<std::size_t> Order(const std::vector<GroupOrder>& order) const;
  // The position of the group that Order would list first; Count() when there is none.
  std::size_t First(const std::vector<GroupOrder>& order) const;

 private:
  friend class GroupedRow;
  // A key as held: its text lies in texts_ (one buffer for all, not a string per key). 16
  // bytes: the kind shares a word with the text's length, which SQLite keeps below 2^30 (a
  // value is at most a billion bytes). A year's list holds a million groups in each of its
  // parts, its shares and the whole they are joined into.
  struct HeldKey {
    double number;
    std::uint32_t offset;
    std::uint32_t lengthAndKind;  // length << 2 | kind
    std::uint32_t Length() const { return lengthAndKind >> 2; }
    GroupKey::Kind Kind() const { return static_cast<GroupKey::Kind>(lengthAndKind & 3); }
  };
  static_assert(sizeof(HeldKey) == 16);
  static constexpr std::size_t kLongestText = std::size_t{1} << 30;
  std::size_t KeyCount() const { return static_cast<std::size_t>(keyColumns_); }
  GroupKey KeyAt(std::size_t group, std::size_t column) const {
    const HeldKey& k = keys_[group * KeyCount() + column];
    return {k.Kind(), k.number, std::string_view(texts_.data() + k.offset, k.Length())};
  }
  double SumAt(std::size_t group, std::size_t column) const { return sums_[group * sumColumns_ + column]; }
  bool SameKeys(std::size_t group, const GroupKey* keys) const;
  // Merges later's groups whose hash falls in this share, leaving later as it is.
  void MergeShare(const GroupedSums& later, std::size_t share, std::size_t shares);
  void Reserve(std::size_t groups, std::size_t textBytes);
  // The groups of all the shares, one share after another; the shares are left empty.
  static GroupedSums Joined(std::vector<GroupedSums>& shares);
  void TakeShape(const GroupedSums& other);
  void AddGroup(const GroupKey* keys);
  // Reads the statement's row into row_ and its keys into current_; returns their hash.
  std::uint64_t ReadKeys(const Statement& st);
  // The value of the row's sum column s as it adds to a group.
  double SumValue(const Statement& st, std::size_t s) const;
  // Adds the rows AddRows holds back.
  void AddPending();
  // Asks for the slots of these hashes and the groups they most likely name, in sweeps over
  // them all, before they are looked up one by one.
  void AskAhead(const std::uint64_t* hashes, std::size_t count) const;
  // Negative when group a lists before group b in the terms from the one numbered `from`.
  int Compare(std::size_t a, std::size_t b, const std::vector<GroupOrder>& order, std::size_t from) const;
  // Order for "<a sum> [desc], <a key> [desc], ...", which every ranked list uses.
  std::vector<std::size_t> OrderBySumThenKey(const std::vector<GroupOrder>& order) const;

  int keyColumns_;
  std::size_t sumColumns_ = 0;
  bool sumsKnown_ = false;
  std::size_t count_ = 0;
  UnsetVector<HeldKey> keys_;  // keyColumns_ per group
  UnsetVector<char> texts_;
  UnsetVector<double> sums_;  // sumColumns_ per group
  KeySlots slots_;
  int columns_ = 0;  // of the rows added: the keys, then the values summed
  std::vector<GroupKey> current_;
  std::vector<Statement::Value> row_;
  // Rows read and not yet added: hashes, keys (texts in pendingTexts_ from the offsets beside
  // them) and values to sum.
  std::vector<std::uint64_t> pendingHashes_;
  std::vector<GroupKey> pendingKeys_;
  std::vector<std::size_t> pendingTextAt_;
  std::string pendingTexts_;
  std::vector<double> pendingSums_;
};

inline GroupKey GroupedRow::Key(std::size_t column) const { return sums_->KeyAt(group_, column); }
inline double GroupedRow::Sum(std::size_t column) const { return sums_->SumAt(group_, column); }

}  // namespace kovra
