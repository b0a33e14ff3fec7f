/*
 * Groups rows by their leading key columns, adds up the remaining columns in a flat hash table and
 * ranks the groups. ReadKeys hashes a row's keys, slots_ turns the hash into a position, and
 * keys_, texts_ and sums_ hold that position's data, so a new position from FindOrAdd must be
 * followed at once by AddGroup. AddRows looks rows up in batches once the table is large. Merge
 * joins two tables in order, while MergeSpread divides the groups by hash among threads and Joined
 * lays the shares end to end. Order and First only read the table.
 */
#include "reports/GroupedSums.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include "platform/Database.h"
#include "reports/ParallelSteps.h"
#include "reports/RankOrder.h"

namespace kovra {
namespace {

// A held key's text is found by a 32-bit offset: a list whose key texts pass 4 GiB ends its
// build with this instead of wrapping them.
[[noreturn]] void TextsTooLong() { throw std::length_error("a list's key texts are too long to hold"); }

int Sign(double a, double b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Kinds rank by their enum order, so NULL comes before numbers and numbers before texts. Numbers
// go by value and never by their kept text, so 2 lists before 10; two NULLs are equal.
int CompareKeys(const GroupKey& a, const GroupKey& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind == GroupKey::Number) return Sign(a.number, b.number);
  if (a.kind == GroupKey::Text) {
    const int c = a.text.compare(b.text);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return 0;
}

}  // namespace

// "3 desc,1,2" becomes {2, true}, {0, false}, {1, false}. atoi stops at the first character after
// the number, so the direction may follow it; only a lower-case "desc" is recognised. A term
// without a number gets column -1.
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

void KeySlots::Reserve(std::size_t keys) {
  hashes_.reserve(keys);
  // The same test as in FindOrAdd, which keeps at least half the slots free. The minus one is
  // there because LayOut makes more slots than it is told: for 1,000 keys it gets 2,001 and lays
  // out 2,048.
  if ((keys + 1) * 2 > slots_.size()) LayOut((keys + 1) * 2 - 1);
}

// The size stays a power of two, because the mask picks a slot from the low bits of the hash. With
// 1,024 slots the 513th key triggers a growth to 2,048. Positions do not change, only the slots
// that point to them, so keys and sums held by position stay valid.
void KeySlots::LayOut(std::size_t fewer) {
  std::size_t size = 1024;
  while (size <= fewer || size < (hashes_.size() + 1) * 2) size *= 2;
  slots_.assign(size, Slot{0, 0});
  const std::size_t mask = slots_.size() - 1;
  // The keys are known to differ, so each takes the first free slot without being compared. The
  // stored position is one higher than the real one, since 0 marks a free slot.
  for (std::size_t p = 0; p < hashes_.size(); ++p) {
    std::size_t at = hashes_[p] & mask;
    while (slots_[at].position != 0) at = (at + 1) & mask;
    slots_[at] = {static_cast<std::uint32_t>(p + 1), TagOf(hashes_[p])};
  }
}

// The kind must agree before the value counts, so the number 5 and the text "5" are separate
// groups. Numbers match by value even if their texts differ, and the group keeps the text it met
// first.
bool GroupedSums::SameKeys(std::size_t group, const GroupKey* keys) const {
  for (std::size_t i = 0; i < KeyCount(); ++i) {
    const HeldKey& k = keys_[group * KeyCount() + i];
    const GroupKey& v = keys[i];
    if (k.Kind() != v.kind) return false;
    if (v.kind == GroupKey::Number && k.number != v.number) return false;
    if (v.kind == GroupKey::Text && std::string_view(texts_.data() + k.offset, k.Length()) != v.text) return false;
  }
  return true;
}

// Appends a group at position count_, with its sums at zero for the caller to add to. The key
// texts are copied into texts_, so the views passed in need not outlive the call.
void GroupedSums::AddGroup(const GroupKey* keys) {
  for (std::size_t i = 0; i < KeyCount(); ++i) {
    const GroupKey& v = keys[i];
    if (v.text.size() >= kLongestText || texts_.size() + v.text.size() > UINT32_MAX)
      TextsTooLong();
    // The offset is the buffer's size before the text goes in. A text of 5 bytes with kind 2 is
    // packed as 5 << 2 | 2 = 22; shifting back gives 5 and the low two bits give 2.
    keys_.push_back({v.number, static_cast<std::uint32_t>(texts_.size()),
                     static_cast<std::uint32_t>(v.text.size() << 2 | static_cast<std::size_t>(v.kind))});
    texts_.insert(texts_.end(), v.text.begin(), v.text.end());
  }
  sums_.resize(sums_.size() + sumColumns_, 0.0);
  ++count_;
}

// ReadKeys casts a statement's kind straight to a key's kind, which holds only while both enums
// number them alike.
static_assert(static_cast<int>(GroupKey::Null) == Statement::Value::Null &&
              static_cast<int>(GroupKey::Number) == Statement::Value::Number &&
              static_cast<int>(GroupKey::Text) == Statement::Value::Text);

std::uint64_t GroupedSums::ReadKeys(const Statement& st) {
  // The first row read fixes how many columns are summed; later statements are read with that same
  // shape.
  if (!sumsKnown_) {
    columns_ = std::max(keyColumns_, st.ColumnCount());
    sumColumns_ = static_cast<std::size_t>(columns_ - keyColumns_);
    sumsKnown_ = true;
  }
  row_.resize(static_cast<std::size_t>(columns_));
  st.Values(row_.data(), columns_);
  current_.resize(KeyCount());
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL;
  for (int i = 0; i < keyColumns_; ++i) {
    const Statement::Value& value = row_[static_cast<std::size_t>(i)];
    GroupKey& v = current_[static_cast<std::size_t>(i)];
    v.kind = static_cast<GroupKey::Kind>(value.kind);
    v.number = value.number;
    // A number key keeps its text as SQLite writes it; texts are read with the row.
    v.text = v.kind == GroupKey::Number ? st.TextView(i) : value.text;
    // Equal keys must hash equally, so a number is hashed by its value, as SameKeys compares it,
    // and not by its text. The kind is mixed in too, and the multiplication makes the order of the
    // key columns count.
    const std::uint64_t part = v.kind == GroupKey::Text     ? std::hash<std::string_view>()(v.text)
                               : v.kind == GroupKey::Number ? std::hash<double>()(v.number)
                                                            : 0;
    hash = (hash ^ (part + static_cast<std::uint64_t>(v.kind))) * 0x100000001b3ULL;
  }
  return hash;
}

double GroupedSums::SumValue(const Statement& st, std::size_t s) const {
  const int column = keyColumns_ + static_cast<int>(s);
  const Statement::Value& value = row_[static_cast<std::size_t>(column)];
  // A text adds what SQLite reads as its number.
  return value.kind == Statement::Value::Text ? st.Real(column) : value.number;
}

void GroupedSums::Add(const Statement& st) {
  const std::uint64_t hash = ReadKeys(st);
  // FindOrAdd returns count_ itself when the keys are new, and has then already taken the slot for
  // them.
  const std::size_t at =
      slots_.FindOrAdd(hash, count_, [&](std::size_t group) { return SameKeys(group, current_.data()); });
  if (at == count_) AddGroup(current_.data());
  double* sums = sums_.data() + at * sumColumns_;
  for (std::size_t s = 0; s < sumColumns_; ++s) sums[s] += SumValue(st, s);
}

void GroupedSums::AddRows(Statement& st, std::size_t batchesFrom) {
  constexpr std::size_t kBatch = 64;
  try {
    while (st.Step()) {
      // count_ never falls in this loop, so once one row is held back every later one is too, and
      // rows are still added in the order read.
      if (count_ < batchesFrom) {
        Add(st);
        continue;
      }
      pendingHashes_.push_back(ReadKeys(st));
      for (const GroupKey& key : current_) {
        pendingKeys_.push_back(key);
        // Offsets are kept instead of views because pendingTexts_ may move as it grows, and the
        // statement's own texts do not last past its next step. AddPending points the keys at the
        // buffer again.
        pendingTextAt_.push_back(pendingTexts_.size());
        pendingTexts_.append(key.text);
      }
      for (std::size_t s = 0; s < sumColumns_; ++s) pendingSums_.push_back(SumValue(st, s));
      if (pendingHashes_.size() == kBatch) AddPending();
    }
  } catch (...) {
    AddPending();
    throw;
  }
  AddPending();
}

// Each sweep needs what the one before it asked for: the slot names the group, and the group's
// keys hold the offsets of its texts. A wrong guess from Likely costs only a wasted read, since
// the real lookup still compares the keys.
void GroupedSums::AskAhead(const std::uint64_t* hashes, std::size_t count) const {
  constexpr std::size_t kMost = 64;
  std::size_t likely[kMost];
  for (std::size_t from = 0; from < count; from += kMost) {
    const std::size_t n = std::min(kMost, count - from);
    // The slots; the keys and sums of the group each most likely names; that group's texts.
    for (std::size_t r = 0; r < n; ++r) slots_.Prefetch(hashes[from + r]);
    for (std::size_t r = 0; r < n; ++r) {
      likely[r] = slots_.Likely(hashes[from + r], count_);
      if (likely[r] < count_) Prefetch(likely[r], false);
    }
    for (std::size_t r = 0; r < n; ++r)
      if (likely[r] < count_) Prefetch(likely[r], true);
  }
}

// Adds the held rows in order and empties the buffers; with none held it does nothing. Two rows of
// one batch with the same new keys are fine, because the second is looked up after the first was
// added.
void GroupedSums::AddPending() {
  const std::size_t rows = pendingHashes_.size();
  const std::size_t keyCount = KeyCount();
  // Only the length in the old view is still good; its pointer is replaced by the text's place in
  // the finished buffer.
  for (std::size_t k = 0; k < pendingKeys_.size(); ++k)
    pendingKeys_[k].text = std::string_view(pendingTexts_.data() + pendingTextAt_[k], pendingKeys_[k].text.size());
  AskAhead(pendingHashes_.data(), rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const GroupKey* keys = pendingKeys_.data() + r * keyCount;
    const std::size_t at =
        slots_.FindOrAdd(pendingHashes_[r], count_, [&](std::size_t group) { return SameKeys(group, keys); });
    if (at == count_) AddGroup(keys);
    double* sums = sums_.data() + at * sumColumns_;
    const double* values = pendingSums_.data() + r * sumColumns_;
    for (std::size_t s = 0; s < sumColumns_; ++s) sums[s] += values[s];
  }
  pendingHashes_.clear();
  pendingKeys_.clear();
  pendingTextAt_.clear();
  pendingTexts_.clear();
  pendingSums_.clear();
}

// A table that has met no row does not know its number of sums, and must learn it before groups
// are added or room for sums is reserved.
void GroupedSums::TakeShape(const GroupedSums& other) {
  if (sumsKnown_) return;
  columns_ = other.columns_;
  sumColumns_ = other.sumColumns_;
  sumsKnown_ = other.sumsKnown_;
}

void GroupedSums::Merge(GroupedSums&& later) {
  MergeShare(later, 0, 1);
  later = GroupedSums(keyColumns_);
}

// Adds those groups of later that fall in one share, reusing their stored hashes. Later is only
// read, so several threads can take different shares from it at once. Equal keys have equal hashes
// and so land in the same share, which means no two shares hold the same group.
void GroupedSums::MergeShare(const GroupedSums& later, std::size_t share, std::size_t shares) {
  TakeShape(later);
  // With 4 shares, a hash whose bits 24 to 31 read 29 belongs to share 1. One byte tells at most
  // 256 shares apart.
  std::vector<GroupKey> keys(KeyCount());
  // The share comes from bits between those of a slot's place (the low bits of a table of
  // fewer than 16 million slots) and its tag (the high half).
  const auto mine = [&](std::uint64_t hash) { return shares == 1 || ((hash >> 24) & 0xff) % shares == share; };
  // Later's groups of this share, a batch at a time, their slots and likely groups read first.
  constexpr std::size_t kBatch = 64;
  std::size_t batch[kBatch];
  std::uint64_t hashes[kBatch];
  for (std::size_t from = 0; from < later.count_;) {
    std::size_t n = 0;
    for (; from < later.count_ && n < kBatch; ++from)
      if (mine(later.slots_.HashAt(from))) {
        batch[n] = from;
        hashes[n++] = later.slots_.HashAt(from);
      }
    AskAhead(hashes, n);
    for (std::size_t b = 0; b < n; ++b) {
      const std::size_t g = batch[b];
      // These keys view later's text buffer; AddGroup copies the text of those that are new here.
      for (std::size_t k = 0; k < KeyCount(); ++k) keys[k] = later.KeyAt(g, k);
      const double* sums = later.sums_.data() + g * later.sumColumns_;
      const std::size_t at =
          slots_.FindOrAdd(hashes[b], count_, [&](std::size_t group) { return SameKeys(group, keys.data()); });
      if (at == count_) AddGroup(keys.data());
      double* held = sums_.data() + at * sumColumns_;
      for (std::size_t s = 0; s < sumColumns_; ++s) held[s] += sums[s];
    }
  }
}

// Call after TakeShape: with the number of sums still 0, no room would be taken for them.
void GroupedSums::Reserve(std::size_t groups, std::size_t textBytes) {
  keys_.reserve(groups * KeyCount());
  texts_.reserve(textBytes);
  sums_.reserve(groups * sumColumns_);
  slots_.Reserve(groups);
}

// Needs at least one share, and shares without a group in common: the groups are set side by side
// without a lookup, so a key held by two shares would be listed twice.
GroupedSums GroupedSums::Joined(std::vector<GroupedSums>& shares) {
  GroupedSums all(shares[0].keyColumns_);
  std::vector<std::size_t> groupAt(shares.size() + 1, 0), textAt(shares.size() + 1, 0);
  for (std::size_t s = 0; s < shares.size(); ++s) {
    all.TakeShape(shares[s]);
    // Running totals give each share its place. Shares of 3, 0 and 2 groups start at 0, 3 and 3,
    // and the last entry, 5, is the count of all.
    groupAt[s + 1] = groupAt[s] + shares[s].count_;
    textAt[s + 1] = textAt[s] + shares[s].texts_.size();
  }
  // The shares' offsets move up by the texts before them, as AddGroup would have placed them.
  if (textAt.back() > UINT32_MAX) TextsTooLong();
  const std::size_t keyCount = all.KeyCount(), sumCount = all.sumColumns_;
  all.count_ = groupAt.back();
  all.keys_.resize(all.count_ * keyCount);
  all.texts_.resize(textAt.back());
  all.sums_.resize(all.count_ * sumCount);
  // Only the hashes are brought over; the slots stay empty until a later FindOrAdd lays them out,
  // which a table that is only ordered and read never needs.
  all.slots_.Resize(all.count_);
  // Each share is copied to its place on a thread of its own and then let go.
  RunEach(shares.size(), [&](std::size_t s) {
    // Every thread writes only the ranges that begin at its own totals, so they need no lock. An
    // offset of 10 in a share with 100 text bytes before it becomes 110.
    GroupedSums& share = shares[s];
    const auto shift = static_cast<std::uint32_t>(textAt[s]);
    HeldKey* keys = all.keys_.data() + groupAt[s] * keyCount;
    for (const HeldKey& key : share.keys_) {
      *keys = key;
      keys->offset += shift;
      ++keys;
    }
    std::copy(share.texts_.begin(), share.texts_.end(), all.texts_.begin() + static_cast<std::ptrdiff_t>(textAt[s]));
    if (share.sumColumns_ == sumCount)
      std::copy(share.sums_.begin(), share.sums_.end(), all.sums_.begin() + static_cast<std::ptrdiff_t>(groupAt[s] * sumCount));
    else  // a share that met no row holds no group
      std::fill_n(all.sums_.begin() + static_cast<std::ptrdiff_t>(groupAt[s] * sumCount), share.count_ * sumCount, 0.0);
    all.slots_.Place(share.slots_, groupAt[s]);
    share = GroupedSums(all.keyColumns_);
  });
  return all;
}

void GroupedSums::MergeSpread(std::vector<GroupedSums>& parts, std::size_t threads) {
  if (parts.size() <= 1) return;
  const int keyColumns = parts[0].keyColumns_;
  const std::size_t shares = std::max<std::size_t>(1, threads);
  // A share holds about its part of all the parts' groups at most: the room is taken at once
  // (only what is written is touched), so no table grows and is copied on the way.
  std::size_t groups = 0, textBytes = 0;
  for (const GroupedSums& part : parts) {
    groups += part.count_;
    textBytes += part.texts_.size();
  }
  // An even part, an eighth more for uneven hashes, and a fixed 1,024: 800,000 groups in 8 shares
  // reserve 100,000 + 12,500 + 1,024 = 113,524. A share that needs more simply grows.
  const auto shareOf = [&](std::size_t n) { return n / shares + n / (8 * shares) + 1024; };
  std::vector<GroupedSums> merged(shares, GroupedSums(keyColumns));
  ForEachRange(shares, [&](std::size_t begin, std::size_t end) {
    for (std::size_t share = begin; share < end; ++share) {
      // All parts are asked for the shape first, as the first of them may have met no row.
      for (const GroupedSums& part : parts) merged[share].TakeShape(part);
      merged[share].Reserve(shareOf(groups), shareOf(textBytes));
      for (const GroupedSums& part : parts) merged[share].MergeShare(part, share, shares);
    }
  }, 1);
  // A year's parts hold hundreds of megabytes: they are let go side by side.
  RunEach(parts.size(), [&](std::size_t p) { parts[p] = GroupedSums(keyColumns); });
  parts[0] = Joined(merged);
}

int GroupedSums::Compare(std::size_t a, std::size_t b, const std::vector<GroupOrder>& order,
                         std::size_t from) const {
  // With two key columns, term column 3 is the second sum. The first term that differs decides; a
  // descending one turns the sign, so NULL keys then come last.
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

// Expects a sum as first term and a key as second, which Order checks. Those two are copied into
// compact items, so most comparisons need not go back to the table.
std::vector<std::size_t> GroupedSums::OrderBySumThenKey(const std::vector<GroupOrder>& order) const {
  const auto sumColumn = static_cast<std::size_t>(order[0].column - keyColumns_);
  const auto keyColumn = static_cast<std::size_t>(order[1].column);
  // A year's list holds a million items: they are made unset and written side by side, each
  // thread taking the first touch of its own pages.
  static_assert(std::is_trivially_default_constructible_v<RankItem>);
  UnsetVector<RankItem> items;
  // The resize leaves the items unwritten, so the loop below must set every field of each one.
  items.resize(count_);
  ForEachRange(count_, [&](std::size_t begin, std::size_t end) {
    for (std::size_t g = begin; g < end; ++g) {
      const HeldKey& key = keys_[g * KeyCount() + keyColumn];
      RankItem& item = items[g];
      item.value = SumAt(g, sumColumn);
      item.kind = static_cast<RankItem::KeyKind>(key.Kind());
      item.index = static_cast<std::uint32_t>(g);
      item.number = key.number;
      item.head = TextHead();
    }
  });
  RankOrder rank;
  rank.valueDescending = order[0].descending;
  rank.keyDescending = order[1].descending;
  rank.text = [&](std::uint32_t g) { return KeyAt(g, keyColumn).text; };
  // Groups equal in the first two terms go by the rest, then as first met.
  rank.tie = [&](std::uint32_t a, std::uint32_t b) {
    // Starts at term 2, the first two being equal here. Falling back on the lower position leaves
    // no two groups tied, so the result matches the stable sort in Order.
    const int c = Compare(a, b, order, 2);
    return c != 0 ? c < 0 : a < b;
  };
  SortRanked(items.data(), items.data() + items.size(), rank);
  std::vector<std::size_t> groups(count_);
  ForEachRange(count_, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) groups[i] = items[i].index;
  });
  return groups;
}

std::vector<std::size_t> GroupedSums::Order(const std::vector<GroupOrder>& order) const {
  // The lower bound on the key column keeps out a term parsed without a number, which has column
  // -1.
  if (order.size() >= 2 && order[0].column >= keyColumns_ && order[1].column < keyColumns_ && order[1].column >= 0)
    return OrderBySumThenKey(order);
  std::vector<std::size_t> groups(count_);
  for (std::size_t g = 0; g < count_; ++g) groups[g] = g;
  std::stable_sort(groups.begin(), groups.end(),
                   [&](std::size_t a, std::size_t b) { return Compare(a, b, order, 0) < 0; });
  return groups;
}

// One pass finds the leader without sorting. Only a strictly earlier group replaces it, so among
// equals the first met wins, as in Order; an empty table returns count_, which is 0.
std::size_t GroupedSums::First(const std::vector<GroupOrder>& order) const {
  std::size_t first = count_;
  for (std::size_t g = 0; g < count_; ++g)
    if (first == count_ || Compare(g, first, order, 0) < 0) first = g;
  return first;
}

}  // namespace kovra
