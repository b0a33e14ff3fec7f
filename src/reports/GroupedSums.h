#pragma once
// A statement's rows summed by their leading key columns and put in order, as "group by ...
// order by ..." would, but in a hash table: a month of day rows (hundreds of thousands) merges
// in a fraction of the time SQLite's sorter takes to group and then order them. Keys group and
// order as SQLite's do: NULL first, then numbers by value, then texts by their bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kovra {

class Statement;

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
  int keyColumns_;
  std::vector<GroupedRow> rows_;
  std::unordered_map<std::string, std::size_t> byKey_;
  std::string key_;
};

}  // namespace kovra
