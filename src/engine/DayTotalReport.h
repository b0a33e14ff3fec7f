/*
 * Holds one day's running totals, all starting at zero; the two byte sums are 64-bit, since a
 * 32-bit int stops near 2.1 billion.
 */
#pragma once
#include <cstdint>

namespace kovra {

// The day's headline counters (table daytotal).
struct DAYTOTALREPORT {
  int HITS = 0;
  int SESSION1 = 0;
  double VISITORTIME = 0;
  int HOMEVIEW = 0;
  int VISITOR = 0;
  int PAGEVIEW = 0;
  std::uint64_t FSBYTES = 0;
  std::uint64_t JSBYTES = 0;
  int VISITORONCE = 0;
  int ENTERHOMEVISITOR = 0;
  int SINGLEHOMEVISITOR = 0;
  int HOMEPAGEVISITOR = 0;
  int MORETENPAGESESSION = 0;
  int ONEPAGESESSION = 0;

  void Add(const DAYTOTALREPORT& o);
};

}  // namespace kovra
