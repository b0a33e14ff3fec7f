#include "reports/GroupedSums.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>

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

bool GroupedSums::SameKeys(const GroupedRow& row) const {
  for (std::size_t i = 0; i < current_.size(); ++i) {
    const GroupKey& k = row.keys[i];
    const KeyView& v = current_[i];
    if (k.kind != v.kind) return false;
    if (v.kind == GroupKey::Number && k.number != v.number) return false;
    if (v.kind == GroupKey::Text && std::string_view(k.text) != v.text) return false;
  }
  return true;
}

void KeySlots::Grow() {
  slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t p = 0; p < hashes_.size(); ++p) {
    std::size_t at = hashes_[p] & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<std::uint32_t>(p + 1);
  }
}

void GroupedSums::Add(const Statement& st) {
  current_.resize(static_cast<std::size_t>(keyColumns_));
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL;
  for (int i = 0; i < keyColumns_; ++i) {
    KeyView& v = current_[static_cast<std::size_t>(i)];
    v.kind = st.IsNull(i) ? GroupKey::Null : (st.IsNumber(i) ? GroupKey::Number : GroupKey::Text);
    v.number = v.kind == GroupKey::Number ? st.Real(i) : 0;
    v.text = v.kind == GroupKey::Null ? std::string_view() : st.TextView(i);
    const std::uint64_t part = v.kind == GroupKey::Text     ? std::hash<std::string_view>()(v.text)
                               : v.kind == GroupKey::Number ? std::hash<double>()(v.number)
                                                            : 0;
    hash = (hash ^ (part + static_cast<std::uint64_t>(v.kind))) * 0x100000001b3ULL;
  }
  const std::size_t at =
      slots_.FindOrAdd(hash, rows_.size(), [&](std::size_t position) { return SameKeys(rows_[position]); });
  if (at == rows_.size()) {
    GroupedRow row;
    for (const KeyView& v : current_) row.keys.push_back({v.kind, v.number, std::string(v.text)});
    row.sums.assign(static_cast<std::size_t>(st.ColumnCount() - keyColumns_), 0.0);
    rows_.push_back(std::move(row));
  }
  GroupedRow& row = rows_[at];
  for (std::size_t s = 0; s < row.sums.size(); ++s) row.sums[s] += st.Real(keyColumns_ + static_cast<int>(s));
}

std::vector<GroupedRow> GroupedSums::Sorted(const std::vector<GroupOrder>& order) {
  // The rows themselves are moved, not positions into them: a comparison then reads one
  // row's keys instead of following a position to them, which matters at a month's size.
  std::vector<GroupedRow> sorted = std::move(rows_);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const GroupedRow& a, const GroupedRow& b) { return CompareRows(a, b, order) < 0; });
  rows_.clear();
  slots_.Clear();
  return sorted;
}

const GroupedRow* GroupedSums::First(const std::vector<GroupOrder>& order) const {
  const GroupedRow* first = nullptr;
  for (const GroupedRow& row : rows_)
    if (!first || CompareRows(row, *first, order) < 0) first = &row;
  return first;
}

}  // namespace kovra
