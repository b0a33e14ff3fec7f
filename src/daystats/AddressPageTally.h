#pragma once
// The day's page views per client address and page URL (the dayippage rows). A big day
// holds a million of these records over a few thousand addresses and pages, so a record is a
// few numbers over one pool of the texts instead of three text copies. Keys compare as the
// day tallies' do: without regard to (ASCII) letter case, part by part, a record keeping the
// texts of its first addition and the stamp of that addition.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daystats/TextPool.h"
#include "platform/HashedStore.h"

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
  // Takes every record of the parts into this tally in the order they were first added
  // across all of them, as DayTally::Absorb does: a key several hold keeps the texts of its
  // earliest addition and sums the views. The parts are left empty.
  void Absorb(std::span<AddressPageTally* const> parts);

  const std::string& Text(std::uint32_t id) const { return texts_.Text(id); }
  std::size_t Size() const { return records_.Size(); }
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

  // Walks the records in the order they were added.
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

 private:
  static std::size_t Hash(std::uint32_t ipFold, std::uint32_t pageFold) {
    return (std::size_t{ipFold} << 32) | pageFold;
  }
  Record* Find(std::uint32_t ipFold, std::uint32_t pageFold) const;

  TextPool texts_;
  HashedStore<Record> records_;  // records never move while the tally lives
};

}  // namespace kovra
