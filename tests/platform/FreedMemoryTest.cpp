#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstddef>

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

}  // namespace
}  // namespace kovra
