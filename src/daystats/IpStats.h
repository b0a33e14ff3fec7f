#pragma once
// Visitor addresses (IP分析): one dayip row per client address of the day with its place, all
// its page views and its summed visit time, and, with byte 58, one dayippage row per address
// and page URL with the address's views of the page. Counted once per visitor at the end of
// the day (CountIpVisitor), whatever the switches say; byte 57 gates the step.
#include <string>

#include "daystats/AddressPageTally.h"
#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"

namespace kovra {

struct IPREPORT {
  std::string IP;
  std::string REGION;
  std::string PROVINCE;
  std::string COUNTRY;
  int PAGEVIEW = 0;
  double VIEWTIME = 0;
};

class IpFamily final : public DayFamily {
 public:
  using DayFamily::DayFamily;

  void VisitorAddress(IPHISTORY& visitor) override { CountIpVisitor(visitor); }
  void Absorb(std::span<DayFamily* const> parts) override;

  // The visitor's whole day; throws std::invalid_argument, counting nothing, when its last
  // visit's times are no times of day.
  void CountIpVisitor(const IPHISTORY& visitor);
  // The visitor's page list, each page on its own.
  void CountIpPages(const IPHISTORY& visitor);

  void LoadIpDay();
  void LoadIpPageDay();
  // Deletes dayip and dayippage rows of the day, then writes every address with its pages
  // (byte 58) grouped under it.
  void WriteIpDay();
  void FreeIpPageTally() { ipPageTally.Clear(); }
  void FreeIpTally() { ipTally.Clear(); }

  DayTally<IPREPORT> ipTally;         // address
  AddressPageTally ipPageTally;       // address, page URL
};

DayFamilyRow IpFamilyRow();

}  // namespace kovra
