#pragma once
// A day counted on one thread beside the same day counted in shares (each a context and
// statistics of its own), and the day the shares are put together into.
#include <memory>
#include <vector>

#include "daystats/DayReports.h"
#include "engine/RunContext.h"

namespace kovra::test {

struct SharedDay {
  explicit SharedDay(int shareCount) {
    one.CreateDayTallies();
    whole.CreateDayTallies();
    for (int s = 0; s < shareCount; ++s) {
      runs.push_back(std::make_unique<RunContext>());
      runs.back()->countingShard = true;
      shares.push_back(std::make_unique<DayReports>(*runs.back()));
      shares.back()->CreateDayTallies();
    }
  }
  // Puts the shares together into `whole`.
  void PutTogether() {
    std::vector<DayStatsSink*> parts;
    for (auto& share : shares) parts.push_back(share.get());
    whole.AbsorbShards(parts);
  }

  RunContext oneRun;
  DayReports one{oneRun};
  std::vector<std::unique_ptr<RunContext>> runs;
  std::vector<std::unique_ptr<DayReports>> shares;
  RunContext wholeRun;
  DayReports whole{wholeRun};
};

}  // namespace kovra::test
