#pragma once
// The HTTP status family (访问状态分析): the day's counted hits per status code, error hits
// included; table dayhttptype.
#include <cstdint>
#include <string>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct HTTPTYPEREPORT {
  std::string CODE;
  int PAGEVIEW = 0;
};

class HttpTypeFamily final : public DayFamily {
 public:
  static constexpr const char* kCountFailureText = "HTTP状态码分析报表发生错误...";

  using DayFamily::DayFamily;

  void HttpStatus(const std::string& status) override;
  void Absorb(std::span<DayFamily* const> parts) override;

  // One hit answered with the status; a status that is no number above 0 is not counted.
  void CountHttpType(const std::string& status);

  void LoadHttpTypeDay();
  void WriteHttpTypeDay();
  void FreeHttpTypeTally() { httpTypeTally.Clear(); }

  DayTally<HTTPTYPEREPORT> httpTypeTally;  // status code

 private:
  // The record of each code, by its number, while its text is the one it was counted under.
  NumberedRecords<HTTPTYPEREPORT, 1000> byCode_;
  // The record counted last and the tally's generation then: most hits repeat the status of
  // the hit before, whose text needs no reading as a number again.
  HTTPTYPEREPORT* last_ = nullptr;
  std::uint64_t lastGeneration_ = 0;
};

DayFamilyRow HttpTypeFamilyRow();

}  // namespace kovra
