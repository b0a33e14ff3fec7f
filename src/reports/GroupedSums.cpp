#include "reports/GroupedSums.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/Database.h"

namespace kovra {
namespace {

int Sign(double a, double b) { return a < b ? -1 : (b < a ? 1 : 0); }

int CompareKeys(const GroupKey& a, const GroupKey& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind == GroupKey::Number) return Sign(a.number, b.number);
  if (a.kind == GroupKey::Text) {
    const int c = a.text.compare(b.text);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return 0;
}

// A group's sum and key for a sort by "<sum>, <key>, ..." worked out before sorting: a month's
// groups then compare by a few numbers in nearly every step instead of following each group
// to its keys.
struct SortItem {
  double sum;
  double number;  // a number key
  TextHead text;  // a text key
  std::uint32_t group;
  int rank;  // the key's kind
};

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

void KeySlots::Grow() {
  slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t p = 0; p < hashes_.size(); ++p) {
    std::size_t at = hashes_[p] & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<std::uint32_t>(p + 1);
  }
}

TextHead::TextHead(std::string_view text, std::size_t skip) {
  text.remove_prefix(std::min(skip, text.size()));
  length = text.size();
  const std::size_t n = std::min<std::size_t>(text.size(), 16);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t byte = static_cast<unsigned char>(text[i]);
    if (i < 8)
      high |= byte << (56 - 8 * i);
    else
      low |= byte << (120 - 8 * i);
  }
}

int TextHead::Compare(const TextHead& a, const TextHead& b) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  if (a.low != b.low) return a.low < b.low ? -1 : 1;
  // The shorter text lies whole in its head, and the longer one begins with it.
  if (std::min(a.length, b.length) <= 16) return a.length < b.length ? -1 : (b.length < a.length ? 1 : 0);
  return kUndecided;
}

std::size_t CommonPrefixLength(const std::vector<std::string_view>& texts) {
  if (texts.empty()) return 0;
  std::size_t common = texts[0].size();
  for (const std::string_view text : texts) {
    common = std::min(common, text.size());
    std::size_t i = 0;
    while (i < common && text[i] == texts[0][i]) ++i;
    common = i;
  }
  return common;
}

bool GroupedSums::SameKeys(std::size_t group, const GroupKey* keys) const {
  for (std::size_t i = 0; i < KeyCount(); ++i) {
    const HeldKey& k = keys_[group * KeyCount() + i];
    const GroupKey& v = keys[i];
    if (k.kind != v.kind) return false;
    if (v.kind == GroupKey::Number && k.number != v.number) return false;
    if (v.kind == GroupKey::Text && std::string_view(texts_.data() + k.offset, k.length) != v.text) return false;
  }
  return true;
}

void GroupedSums::AddGroup(const GroupKey* keys) {
  for (std::size_t i = 0; i < KeyCount(); ++i) {
    const GroupKey& v = keys[i];
    keys_.push_back({v.number, static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(v.text.size()),
                     v.kind});
    texts_.append(v.text);
  }
  sums_.resize(sums_.size() + sumColumns_, 0.0);
  ++count_;
}

void GroupedSums::Add(const Statement& st) {
  if (!sumsKnown_) {
    sumColumns_ = static_cast<std::size_t>(std::max(0, st.ColumnCount() - keyColumns_));
    sumsKnown_ = true;
  }
  current_.resize(KeyCount());
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL;
  for (int i = 0; i < keyColumns_; ++i) {
    GroupKey& v = current_[static_cast<std::size_t>(i)];
    v.kind = st.IsNull(i) ? GroupKey::Null : (st.IsNumber(i) ? GroupKey::Number : GroupKey::Text);
    v.number = v.kind == GroupKey::Number ? st.Real(i) : 0;
    v.text = v.kind == GroupKey::Null ? std::string_view() : st.TextView(i);
    const std::uint64_t part = v.kind == GroupKey::Text     ? std::hash<std::string_view>()(v.text)
                               : v.kind == GroupKey::Number ? std::hash<double>()(v.number)
                                                            : 0;
    hash = (hash ^ (part + static_cast<std::uint64_t>(v.kind))) * 0x100000001b3ULL;
  }
  const std::size_t at =
      slots_.FindOrAdd(hash, count_, [&](std::size_t group) { return SameKeys(group, current_.data()); });
  if (at == count_) AddGroup(current_.data());
  double* sums = sums_.data() + at * sumColumns_;
  for (std::size_t s = 0; s < sumColumns_; ++s) sums[s] += st.Real(keyColumns_ + static_cast<int>(s));
}

void GroupedSums::Merge(GroupedSums&& later) {
  if (!sumsKnown_) {
    sumColumns_ = later.sumColumns_;
    sumsKnown_ = later.sumsKnown_;
  }
  std::vector<GroupKey> keys(KeyCount());
  for (std::size_t g = 0; g < later.count_; ++g) {
    for (std::size_t k = 0; k < KeyCount(); ++k) keys[k] = later.KeyAt(g, k);
    const double* sums = later.sums_.data() + g * later.sumColumns_;
    const std::size_t at = slots_.FindOrAdd(later.slots_.HashAt(g), count_,
                                            [&](std::size_t group) { return SameKeys(group, keys.data()); });
    if (at == count_) AddGroup(keys.data());
    double* held = sums_.data() + at * sumColumns_;
    for (std::size_t s = 0; s < sumColumns_; ++s) held[s] += sums[s];
  }
  later = GroupedSums(keyColumns_);
}

int GroupedSums::Compare(std::size_t a, std::size_t b, const std::vector<GroupOrder>& order,
                         std::size_t from) const {
  for (std::size_t t = from; t < order.size(); ++t) {
    const GroupOrder& term = order[t];
    int c = 0;
    if (term.column < keyColumns_) {
      const auto k = static_cast<std::size_t>(term.column);
      c = CompareKeys(KeyAt(a, k), KeyAt(b, k));
    } else {
      const auto s = static_cast<std::size_t>(term.column - keyColumns_);
      c = Sign(SumAt(a, s), SumAt(b, s));
    }
    if (c != 0) return term.descending ? -c : c;
  }
  return 0;
}

std::vector<std::size_t> GroupedSums::OrderBySumThenKey(const std::vector<GroupOrder>& order) const {
  const auto sumColumn = static_cast<std::size_t>(order[0].column - keyColumns_);
  const auto keyColumn = static_cast<std::size_t>(order[1].column);
  std::vector<SortItem> items(count_);
  for (std::size_t g = 0; g < count_; ++g) {
    const GroupKey key = KeyAt(g, keyColumn);
    items[g] = {SumAt(g, sumColumn), key.number, TextHead(), static_cast<std::uint32_t>(g), key.kind};
  }
  std::vector<std::string_view> texts;
  for (std::size_t g = 0; g < count_; ++g)
    if (const GroupKey key = KeyAt(g, keyColumn); key.kind == GroupKey::Text) texts.push_back(key.text);
  const std::size_t skip = CommonPrefixLength(texts);
  for (SortItem& item : items)
    if (item.rank == GroupKey::Text) item.text = TextHead(KeyAt(item.group, keyColumn).text, skip);
  const bool sumDescending = order[0].descending;
  const bool keyDescending = order[1].descending;
  std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
    int c = Sign(a.sum, b.sum);
    if (c != 0) return sumDescending ? c > 0 : c < 0;
    c = a.rank < b.rank ? -1 : (b.rank < a.rank ? 1 : 0);
    if (c == 0 && a.rank == GroupKey::Number) c = Sign(a.number, b.number);
    std::size_t from = 2;
    if (c == 0 && a.rank == GroupKey::Text) {
      c = TextHead::Compare(a.text, b.text);
      if (c == TextHead::kUndecided) {
        c = 0;
        from = 1;
      }
    }
    if (c != 0) return keyDescending ? c > 0 : c < 0;
    c = Compare(a.group, b.group, order, from);
    return c != 0 ? c < 0 : a.group < b.group;
  });
  std::vector<std::size_t> groups(count_);
  for (std::size_t i = 0; i < count_; ++i) groups[i] = items[i].group;
  return groups;
}

std::vector<std::size_t> GroupedSums::Order(const std::vector<GroupOrder>& order) const {
  if (order.size() >= 2 && order[0].column >= keyColumns_ && order[1].column < keyColumns_ && order[1].column >= 0)
    return OrderBySumThenKey(order);
  std::vector<std::size_t> groups(count_);
  for (std::size_t g = 0; g < count_; ++g) groups[g] = g;
  std::stable_sort(groups.begin(), groups.end(),
                   [&](std::size_t a, std::size_t b) { return Compare(a, b, order, 0) < 0; });
  return groups;
}

std::size_t GroupedSums::First(const std::vector<GroupOrder>& order) const {
  std::size_t first = count_;
  for (std::size_t g = 0; g < count_; ++g)
    if (first == count_ || Compare(g, first, order, 0) < 0) first = g;
  return first;
}

}  // namespace kovra
