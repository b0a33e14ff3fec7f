#pragma once
// The day's page views per client address and page URL (the dayippage rows). A big day
// holds a million of these records over a few thousand addresses and pages, so a record is a
// few numbers over one pool of the texts instead of three text copies. Keys compare as the
// day tallies' do: without regard to (ASCII) letter case, part by part, a record keeping the
// texts of its first addition and the stamp of that addition.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TextPool.h"

namespace kovra {

class AddressPageTally {
 public:
  struct Record {
    std::uint32_t ipFold = 0;    // the key: the case classes of the address and the page
    std::uint32_t pageFold = 0;
    std::uint32_t ip = 0;        // the texts of the first addition
    std::uint32_t page = 0;
    std::uint32_t func = 0;      // "-" when the page function equals the URL
    int PAGEVIEW = 0;
    std::uint64_t stamp = 0;
  };

  // Adds the views to the record of (ip, page); a record made now keeps these texts.
  void Add(std::string_view ip, std::string_view page, std::string_view func, int views);
  // Takes every record of the parts into this tally, as DayTally::Absorb does: a key several
  // hold keeps the texts of its earliest addition and sums the views. An empty tally takes
  // the largest part's records and texts as they stand; the others are numbered into them
  // one part after another, each given back once it is in. The parts are left empty.
  void Absorb(std::span<AddressPageTally* const> parts);

  const std::string& Text(std::uint32_t id) const { return texts_.Text(id); }
  std::size_t Size() const { return records_.size(); }
  void Clear();

  // The records grouped by address for the writer: each address's pages from the last to
  // the first in key order.
  class Groups {
   public:
    // The records of the address (without regard to case); empty when there are none.
    std::span<const Record* const> Of(std::string_view ip) const;

   private:
    friend class AddressPageTally;
    struct Run {
      std::uint32_t begin = 0;
      std::uint32_t end = 0;
    };
    const TextPool* texts_ = nullptr;
    std::vector<const Record*> records_;
    std::vector<Run> byAddress_;  // indexed by the address's case class
  };
  Groups GroupsLastToFirst() const;

 private:
  // Records in chunks of a fixed size: a record never moves as they grow, so a tally grows
  // without a copy of all it holds beside it.
  class Records {
   public:
    Record& operator[](std::size_t i) const { return chunks_[i >> kBits][i & (kChunk - 1)]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Record& push_back(const Record& r) {
      if ((size_ & (kChunk - 1)) == 0) chunks_.push_back(std::make_unique<Record[]>(kChunk));
      Record& at = (*this)[size_];
      at = r;
      ++size_;
      return at;
    }

   private:
    static constexpr int kBits = 10;
    static constexpr std::size_t kChunk = std::size_t{1} << kBits;
    std::vector<std::unique_ptr<Record[]>> chunks_;
    std::size_t size_ = 0;
  };

  static constexpr std::uint32_t kEmpty = UINT32_MAX;

  // The first slot to probe for the key.
  std::size_t Home(std::uint32_t ipFold, std::uint32_t pageFold) const {
    const std::uint64_t key = (std::uint64_t{ipFold} << 32) | pageFold;
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> shift_);
  }
  Record* Find(std::uint32_t ipFold, std::uint32_t pageFold);
  // Makes the index whole again after records were taken in without it, or grows it.
  void Index(std::size_t records);
  void Place(std::uint32_t record);

  TextPool texts_;
  Records records_;  // in the order they were added
  std::vector<std::uint32_t> slots_;  // records by key: a power of two in size, at most half full
  int shift_ = 64;
  bool indexed_ = true;  // false after records were taken in without the index
  std::uint32_t lastIp_ = TextPool::kNone;  // the address of the last Add, in texts_ (when still there)
};

}  // namespace kovra
