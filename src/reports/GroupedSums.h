#pragma once
// A statement's rows summed by their leading key columns and put in order, as "group by ...
// order by ..." would, but in a hash table: a month of day rows (hundreds of thousands) merges
// in a fraction of the time SQLite's sorter takes to group and then order them. Keys group and
// order as SQLite's do: NULL first, then numbers by value, then texts by their bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

namespace kovra {

class Statement;

// Positions of keys found by their hash in one flat table (open addressing): a month's keys
// are found with fewer cache misses than in a table of linked nodes.
class KeySlots {
 public:
  // The position of the key with this hash for which same(position) holds; when there is none,
  // next becomes its position and is returned (positions are given out 0, 1, 2, ...).
  template <typename Same>
  std::size_t FindOrAdd(std::uint64_t hash, std::size_t next, Same same) {
    if ((next + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) {
        slots_[at] = static_cast<std::uint32_t>(next + 1);
        hashes_.push_back(hash);
        return next;
      }
      if (hashes_[slot - 1] == hash && same(slot - 1)) return slot - 1;
    }
  }
  void Clear() {
    slots_.clear();
    hashes_.clear();
  }

 private:
  void Grow();
  std::vector<std::uint64_t> hashes_;  // by position
  std::vector<std::uint32_t> slots_;   // a position + 1; 0 when free
};

struct GroupKey {
  enum Kind { Null, Number, Text } kind = Null;
  double number = 0;
  std::string text;  // as stored, untrimmed; a number's text as SQLite writes it
};

struct GroupedRow {
  std::vector<GroupKey> keys;
  std::vector<double> sums;  // NULL values add nothing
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
  // The groups in the order given; groups equal in every term keep the order first met.
  std::vector<GroupedRow> Sorted(const std::vector<GroupOrder>& order);
  // The group that Sorted would list first, or nullptr when there is none.
  const GroupedRow* First(const std::vector<GroupOrder>& order) const;

 private:
  struct KeyView {
    GroupKey::Kind kind;
    double number;
    std::string_view text;
  };
  bool SameKeys(const GroupedRow& row) const;

  int keyColumns_;
  std::vector<GroupedRow> rows_;
  KeySlots slots_;
  std::vector<KeyView> current_;
};

}  // namespace kovra
