#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/FreedMemory.h"

extern "C" int mallctl(const char* name, void* oldp, std::size_t* oldlenp, void* newp, std::size_t newlen)
    __attribute__((weak));

namespace kovra {
namespace {

ssize_t Setting(const char* name) {
  ssize_t value = -3;
  std::size_t size = sizeof value;
  EXPECT_EQ(mallctl(name, &value, &size, nullptr, 0), 0) << name;
  return value;
}

// The program outside an analysis must get its pages back as before: a hold that stayed would
// keep every freed page of the run for its whole time.
TEST(FreedPagesHold, KeepsPagesWhileHeldAndPutsBackWhatEachArenaHad) {
  if (!mallctl) GTEST_SKIP() << "built without jemalloc";
  const ssize_t arenaBefore = Setting("arena.0.dirty_decay_ms");
  const ssize_t defaultBefore = Setting("arenas.dirty_decay_ms");
  {
    FreedPagesHold hold(-1);
    ASSERT_TRUE(hold.Active());
    EXPECT_EQ(Setting("arena.0.dirty_decay_ms"), -1);
    EXPECT_EQ(Setting("arenas.dirty_decay_ms"), -1);
  }
  EXPECT_EQ(Setting("arena.0.dirty_decay_ms"), arenaBefore);
  EXPECT_EQ(Setting("arenas.dirty_decay_ms"), defaultBefore);

  FreedPagesHold hold(10000);
  EXPECT_EQ(Setting("arena.0.dirty_decay_ms"), 10000);
  hold.Release();
  EXPECT_EQ(Setting("arena.0.dirty_decay_ms"), arenaBefore);
  // Released early, it leaves later settings alone when it goes.
  FreedPagesHold{1234}.Release();
  hold.Release();
  EXPECT_EQ(Setting("arena.0.dirty_decay_ms"), arenaBefore);
}

// A report shown during an analysis holds pages beside the analysis's hold, and either may end
// first: the arenas keep pages as long as the longest hold asks and get back what they had only
// when the last one ends.
TEST(FreedPagesHold, OverlappingHoldsKeepTheLongestAndPutBackAfterTheLast) {
  if (!mallctl) GTEST_SKIP() << "built without jemalloc";
  const ssize_t arenaBefore = Setting("arena.0.dirty_decay_ms");
  const ssize_t defaultBefore = Setting("arenas.dirty_decay_ms");
  struct Case {
    int first, second;
    bool firstEndsFirst;
    ssize_t both, afterOneEnds;
  };
  const Case cases[] = {
      {10000, -1, true, -1, -1},     {10000, -1, false, -1, 10000},
      {-1, 10000, true, -1, 10000},  {2000, 10000, true, 10000, 10000},
      {10000, 2000, true, 10000, 2000}, {3000, 3000, false, 3000, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    auto first = std::make_unique<FreedPagesHold>(c.first);
    EXPECT_EQ(Setting("arena.0.dirty_decay_ms"), c.first);
    auto second = std::make_unique<FreedPagesHold>(c.second);
    EXPECT_EQ(Setting("arena.0.dirty_decay_ms"), c.both);
    EXPECT_EQ(Setting("arenas.dirty_decay_ms"), c.both);
    (c.firstEndsFirst ? first : second).reset();
    EXPECT_EQ(Setting("arena.0.dirty_decay_ms"), c.afterOneEnds);
    (c.firstEndsFirst ? second : first).reset();
    EXPECT_EQ(Setting("arena.0.dirty_decay_ms"), arenaBefore);
    EXPECT_EQ(Setting("arenas.dirty_decay_ms"), defaultBefore);
  }
}

}  // namespace
}  // namespace kovra
