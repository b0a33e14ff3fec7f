#pragma once
// The search family (搜索引擎分析): page views that came from a search engine's result page, per
// engine and per engine and keyword; tables daysearch with its child daysearchdetail.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"
#include "platform/Text.h"

namespace kovra {

struct SEARCHREPORT {
  std::string SEARCHENGINES;
  int SSCS = 0;
};

struct SEARCHDETAILREPORT {
  std::string SEARCHENGINES;
  std::string SEARCHDETAIL;  // the decoded keyword
  std::string DRYM;          // referrer of the first page view that brought it
  int SSCS = 0;
};

// The readable keyword of a raw keyword parameter found in the referrer: lower case, escaped
// blanks and commas as "+", each run of percent escapes decoded whole as UTF-8 when the
// referrer names utf-8 or an earlier or this run's first non-ASCII byte was 0xE0 to 0xEF, and
// as GBK otherwise (also when the bytes are not valid UTF-8); trimmed, without quotes, backquotes and commas. A keyword
// that the referrer's cut ended in the middle of an escape or a character loses that
// character only.
std::string DecodeSearchKeyword(std::string_view raw, std::string_view referrer);

class SearchFamily final : public DayFamily {
 public:
  using DayFamily::DayFamily;

  // Counts a page view whose outside referrer matched a search engine.
  void PageView(LogrcdRow& hit) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  // The engine, then the engine and decoded keyword; the engine counts even when the keyword
  // cannot be handled.
  void CountSearch(const LogrcdRow& hit);

  void LoadSearchDay();
  // Replaces the day's rows of both tables; an engine's keywords are written with it.
  void WriteSearchDay();
  void FreeSearchTallies() {
    searchDetailTally.Clear();
    searchTally.Clear();
    decoded_.clear();
  }

  DayTally<SEARCHREPORT> searchTally;                // engine
  DayTally<SEARCHDETAILREPORT, 2> searchDetailTally;  // engine, keyword

 private:
  // The decoded keyword of a raw one: a day brings the same keywords again and again, and
  // decoding one takes several passes and copies of its text.
  const std::string& Keyword(std::string_view raw, std::string_view referrer);
  static constexpr std::size_t kDecodedKept = 1 << 16;  // then the kept ones are dropped
  // By the mode the referrer names ('u' for utf-8, 'g') followed by the raw keyword.
  std::unordered_map<std::string, std::string, BytesHash, std::equal_to<>> decoded_;
  std::string decodedKey_;
};

DayFamilyRow SearchFamilyRow();

}  // namespace kovra
