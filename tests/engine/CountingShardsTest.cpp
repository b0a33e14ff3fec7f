#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/CountingShards.h"

using namespace kovra;

namespace {

// Statistics that only note what was absorbed into them; a share notes when it is freed.
class NotingSink final : public DayStatsSink {
 public:
  explicit NotingSink(std::string name, std::vector<std::string>* freed = nullptr, bool exhausted = false)
      : name_(std::move(name)), freed_(freed), exhausted_(exhausted) {}
  ~NotingSink() override {
    if (freed_) freed_->push_back(name_);
  }
  void CreateDayTallies() override {}
  void DispatchPageView(LogrcdRow&) override {}
  void DispatchOtherHit(LogrcdRow&) override {}
  void DispatchVisitEnd(IPHISTORY&) override {}
  void DispatchVisitor(IPHISTORY&) override {}
  void CountIpVisitor(IPHISTORY&) override {}
  void CountError(LogrcdRow&) override {}
  void CountErrorTime(LogrcdRow&) override {}
  void CountErrorRegion(LogrcdRow&, const std::string&, const std::string&, const std::string&) override {}
  void CountHttpType(const std::string&) override {}
  void CountPageViewTime(IPHISTORY&) override {}
  void GenerateDayReports() override {}
  bool CanAbsorbShards() const override { return true; }
  void AbsorbShards(std::span<DayStatsSink* const> shards) override {
    if (exhausted_) throw std::bad_alloc();
    for (DayStatsSink* shard : shards) absorbed.push_back(static_cast<NotingSink*>(shard)->name_);
  }

  std::vector<std::string> absorbed;

 private:
  std::string name_;
  std::vector<std::string>* freed_;
  bool exhausted_;
};

CountingShards::SharesDay Shares(std::vector<std::string>& freed) {
  CountingShards::SharesDay day;
  for (const char* name : {"a", "b", "c"}) {
    day.contexts.push_back(std::make_unique<RunContext>());
    day.stats.push_back(std::make_unique<NotingSink>(name, &freed));
  }
  return day;
}

TEST(ShareDayAbsorb, TakesInTheSharesInTheirOrderAndFreesThem) {
  std::vector<std::string> freed;
  NotingSink day("day");
  {
    ShareDayAbsorb absorb(day, Shares(freed));
    EXPECT_TRUE(absorb.Wait());
    // Read after Wait(): the thread is done with the day.
    EXPECT_EQ(day.absorbed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(freed.size(), 3u);
  }
  EXPECT_EQ(freed.size(), 3u);
}

TEST(ShareDayAbsorb, ExhaustedMemoryIsToldByWait) {
  std::vector<std::string> freed;
  NotingSink day("day", nullptr, true);
  ShareDayAbsorb absorb(day, Shares(freed));
  EXPECT_FALSE(absorb.Wait());
  EXPECT_TRUE(day.absorbed.empty());
}

TEST(ShareDayAbsorb, GoneWithoutWaitStillFinishes) {
  std::vector<std::string> freed;
  NotingSink day("day");
  { ShareDayAbsorb absorb(day, Shares(freed)); }
  EXPECT_EQ(day.absorbed.size(), 3u);
  EXPECT_EQ(freed.size(), 3u);
}

}  // namespace

TEST(CountingShards, SharesForTheProcessors) {
  const struct {
    unsigned processors;
    int shares;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {4, 2}, {6, 3}, {8, 5}, {16, 5}, {64, 5}};
  for (const auto& c : cases) EXPECT_EQ(CountingShards::ForProcessors(c.processors), c.shares) << c.processors;
}
