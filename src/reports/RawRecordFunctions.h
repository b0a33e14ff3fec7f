#pragma once
// The SQLite functions that the raw records' selection asks for: kovra_contains, a fast
// "contains this text" with the LIKE wildcards taken literally, and kovra_keep, which keeps
// the first rows of a selection walked in another order.
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Database.h"

namespace kovra {

// The first rows of a selection in its order (day, time, then rowid, as "order by
// riqi,fwsj,rowid" has them), kept while a walk in another order counts it: at most `most`
// keys, the greatest on top of a heap.
class FirstRows {
 public:
  explicit FirstRows(std::size_t most) : most_(most) {}

  void Offer(sqlite3_value* day, sqlite3_value* time, long long rowid) {
    const int dayType = sqlite3_value_type(day), timeType = sqlite3_value_type(time);
    // Other kinds of values sort by rules of their own; the page is then read in order instead.
    if (dayType != SQLITE_TEXT || (timeType != SQLITE_TEXT && timeType != SQLITE_NULL)) {
      unsure_ = true;
      return;
    }
    const KeyView key{ViewOf(day), timeType == SQLITE_NULL, ViewOf(time), rowid};
    if (heap_.size() == most_) {
      if (most_ == 0 || !Less(key, View(heap_.front()))) return;
      std::pop_heap(heap_.begin(), heap_.end(), KeyLess);
      heap_.pop_back();
    }
    heap_.push_back({std::string(key.day), std::string(key.time), key.timeNull, rowid});
    std::push_heap(heap_.begin(), heap_.end(), KeyLess);
  }

  // Keeps what other kept besides what this keeps: the first of both walks together.
  void Merge(const FirstRows& other) {
    unsure_ = unsure_ || other.unsure_;
    for (const Key& k : other.heap_) {
      if (heap_.size() == most_) {
        if (most_ == 0 || !KeyLess(k, heap_.front())) continue;
        std::pop_heap(heap_.begin(), heap_.end(), KeyLess);
        heap_.pop_back();
      }
      heap_.push_back(k);
      std::push_heap(heap_.begin(), heap_.end(), KeyLess);
    }
  }

  // Whether every key offered was of a kind kept here.
  bool Sure() const { return !unsure_; }

  // The rowids kept, in the selection's order.
  std::vector<long long> Rowids() const {
    std::vector<Key> keys = heap_;
    std::sort_heap(keys.begin(), keys.end(), KeyLess);
    std::vector<long long> rowids;
    for (const Key& k : keys) rowids.push_back(k.rowid);
    return rowids;
  }

 private:
  struct KeyView {
    std::string_view day;
    bool timeNull;  // NULL comes before every text
    std::string_view time;
    long long rowid;
  };
  struct Key {
    std::string day, time;
    bool timeNull;
    long long rowid;
  };
  static std::string_view ViewOf(sqlite3_value* v) {
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
  }
  static KeyView View(const Key& k) { return {k.day, k.timeNull, k.time, k.rowid}; }
  // Texts compare as SQLite's binary collation does: bytes unsigned, then the shorter first.
  static bool Less(const KeyView& a, const KeyView& b) {
    if (const int c = a.day.compare(b.day)) return c < 0;
    if (a.timeNull != b.timeNull) return a.timeNull;
    if (const int c = a.time.compare(b.time)) return c < 0;
    return a.rowid < b.rowid;
  }
  static bool KeyLess(const Key& a, const Key& b) { return Less(View(a), View(b)); }

  std::size_t most_;
  std::vector<Key> heap_;
  bool unsure_ = false;
};

// The ranges of rowids (low, high, in order) cut into at most `most` parts, in order, of about
// the same number of rowids each and of at least perPart (one part when there are fewer); a
// range may be cut between two parts. A scan of a year counts its parts side by side.
std::vector<std::vector<std::pair<long long, long long>>> CutSpans(
    const std::vector<std::pair<long long, long long>>& ranges, std::size_t most, long long perPart);

// Where kovra_keep puts what it is given on this thread; none, and it keeps nothing.
extern thread_local FirstRows* tFirstRows;

// Makes kovra_contains and kovra_keep known to the connection; false when it would not take
// them. A connection that knows them already keeps them: replacing a function expires every
// statement that the connection has prepared.
bool AddContainsFunction(Database& db);

}  // namespace kovra
