#include "reports/GroupedSums.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "platform/Database.h"

namespace kovra {
namespace {

int CompareKeys(const GroupKey& a, const GroupKey& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind == GroupKey::Number) return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
  if (a.kind == GroupKey::Text) return a.text.compare(b.text) < 0 ? -1 : (a.text == b.text ? 0 : 1);
  return 0;
}

// Negative when a lists before b.
int CompareRows(const GroupedRow& a, const GroupedRow& b, const std::vector<GroupOrder>& order) {
  const auto keyCount = static_cast<int>(a.keys.size());
  for (const GroupOrder& term : order) {
    int c = 0;
    if (term.column < keyCount) {
      c = CompareKeys(a.keys[static_cast<std::size_t>(term.column)], b.keys[static_cast<std::size_t>(term.column)]);
    } else {
      const auto at = static_cast<std::size_t>(term.column - keyCount);
      c = a.sums[at] < b.sums[at] ? -1 : (b.sums[at] < a.sums[at] ? 1 : 0);
    }
    if (c != 0) return term.descending ? -c : c;
  }
  return 0;
}

}  // namespace

std::vector<GroupOrder> ParseGroupOrder(std::string_view orderBy) {
  std::vector<GroupOrder> terms;
  std::size_t at = 0;
  while (at < orderBy.size()) {
    std::size_t end = orderBy.find(',', at);
    if (end == std::string_view::npos) end = orderBy.size();
    const std::string term(orderBy.substr(at, end - at));
    terms.push_back({std::atoi(term.c_str()) - 1, term.find("desc") != std::string::npos});
    at = end + 1;
  }
  return terms;
}

void GroupedSums::Add(const Statement& st) {
  // The hash key tells the kinds apart and holds each text with its length, so no two
  // different key tuples meet.
  key_.clear();
  for (int i = 0; i < keyColumns_; ++i) {
    const char kind = st.IsNull(i) ? 'n' : (st.IsNumber(i) ? 'd' : 't');
    key_ += kind;
    if (kind == 'n') continue;
    if (kind == 'd') {
      const double number = st.Real(i);
      key_.append(reinterpret_cast<const char*>(&number), sizeof number);
      continue;
    }
    const std::string_view text = st.TextView(i);
    const auto length = static_cast<std::uint32_t>(text.size());
    key_.append(reinterpret_cast<const char*>(&length), sizeof length);
    key_.append(text);
  }
  const auto [found, added] = byKey_.try_emplace(key_, rows_.size());
  if (added) {
    GroupedRow row;
    for (int i = 0; i < keyColumns_; ++i) {
      GroupKey k;
      if (!st.IsNull(i)) {
        k.kind = st.IsNumber(i) ? GroupKey::Number : GroupKey::Text;
        if (k.kind == GroupKey::Number) k.number = st.Real(i);
        k.text = std::string(st.TextView(i));
      }
      row.keys.push_back(std::move(k));
    }
    row.sums.assign(static_cast<std::size_t>(st.ColumnCount() - keyColumns_), 0.0);
    rows_.push_back(std::move(row));
  }
  GroupedRow& row = rows_[found->second];
  for (std::size_t s = 0; s < row.sums.size(); ++s) row.sums[s] += st.Real(keyColumns_ + static_cast<int>(s));
}

std::vector<GroupedRow> GroupedSums::Sorted(const std::vector<GroupOrder>& order) {
  std::vector<std::size_t> positions(rows_.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    return CompareRows(rows_[a], rows_[b], order) < 0;
  });
  std::vector<GroupedRow> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t p : positions) sorted.push_back(std::move(rows_[p]));
  rows_.clear();
  byKey_.clear();
  return sorted;
}

const GroupedRow* GroupedSums::First(const std::vector<GroupOrder>& order) const {
  const GroupedRow* first = nullptr;
  for (const GroupedRow& row : rows_)
    if (!first || CompareRows(row, *first, order) < 0) first = &row;
  return first;
}

}  // namespace kovra
