#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/AddStamps.h"
#include "platform/KeyedList.h"

namespace kovra {

struct ColumnRegionRcd {
  std::string PROVINCE;
  std::string COUNTRY;
  std::string REGION;
  int PAGEVIEW = 0;
  int VISITOR = 0;
  std::uint64_t stamp = NextAddStamp();
};

struct ColumnTimeRcd {
  int PERIOD = 0;  // hour 0..23
  int PAGEVIEW = 0;
  int VISITOR = 0;
};

struct ColumnPageRcd {
  std::string PAGE;
  std::string PAGEFUNC;
  int PAGEVIEW = 0;
  std::uint64_t stamp = NextAddStamp();
};

// The day record of one channel; its figures include those of its sub-channels.
struct ColumnRcd {
  std::string NAME;  // "未知" for an id that is no channel of the site and for the whole-site row
  int PAGEVIEW = 0;
  int VISITOR = 0;
  double VIEWTIMES = 0;
  KeyedList<ColumnRegionRcd> regionRcds;  // by region
  KeyedList<ColumnTimeRcd> timeRcds;      // by hour as decimal text
  KeyedList<ColumnPageRcd> pageRcds;      // by page URL
  int DEEPTH = 0;
  std::string COLUMNID;
  // Records of the parent chain, nearest first; fixed when the channels are loaded.
  std::vector<ColumnRcd*> ancestors;
};

// Channel records by channel id. Records never move once added.
class ColumnTally {
 public:
  ColumnTally() = default;
  ColumnTally(ColumnTally&& other) : records_(std::move(other.records_)), last_(std::exchange(other.last_, nullptr)) {}
  ColumnTally& operator=(ColumnTally&& other) {
    records_ = std::move(other.records_);
    last_ = std::exchange(other.last_, nullptr);
    return *this;
  }

  ColumnRcd* Find(std::string_view id) const;
  // The record under the id, made empty (with the id as COLUMNID) when absent.
  ColumnRcd& Add(std::string_view id, bool* added = nullptr);
  std::size_t Size() const { return records_.Size(); }
  // Records in list order: by COLUMNID without regard to case.
  std::vector<ColumnRcd*> InListOrder() const;
  void Clear() {
    records_.Clear();
    last_ = nullptr;
  }
  // The same channels with empty figures, their ancestor chains linked among themselves:
  // the tally the next day counts into while this one is written.
  ColumnTally EmptyCopy() const;
  // Adds the figures of a share of the day (a tally of the same channels) to this one; a
  // region or page that both hold keeps the texts of its earlier addition. The part is left
  // as it was.
  void Absorb(const ColumnTally& part);

 private:
  KeyedList<std::unique_ptr<ColumnRcd>> records_;
  // The record Add gave last (its COLUMNID is its key): most hits name the channel of the
  // hit before, and every hit that is no page view names the whole site.
  ColumnRcd* last_ = nullptr;
};

}  // namespace kovra
