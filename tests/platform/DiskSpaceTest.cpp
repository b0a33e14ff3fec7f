/*
 * Checks that free space is answered for a path whose folder exists, even when the file does not,
 * and that an installed responder replaces the disk's own answer until an empty one is set.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/DiskSpace.h"

namespace kovra {
namespace {

TEST(DiskSpace, AFileThatIsNotThereYetIsAnsweredForItsFolder) {
  const std::string folder = ::testing::TempDir();
  const auto forFolder = FreeDiskBytes(folder);
  ASSERT_TRUE(forFolder.has_value());
  EXPECT_GT(*forFolder, 0);
  const auto forFile = FreeDiskBytes(folder + "/not-there-yet.db");
  ASSERT_TRUE(forFile.has_value());
  // Other programs write meanwhile: the same disk, within a margin.
  EXPECT_NEAR(double(*forFile), double(*forFolder), 64.0 * 1024 * 1024);
  EXPECT_FALSE(FreeDiskBytes("/no/such/folder/kovra.db").has_value());
}

TEST(DiskSpace, ATestsAnswerStandsUntilItIsTakenAway) {
  SetFreeDiskResponder([](const std::string& path) -> std::optional<std::int64_t> {
    return path == "/data/kovra.db" ? std::optional<std::int64_t>(42) : std::nullopt;
  });
  EXPECT_EQ(FreeDiskBytes("/data/kovra.db"), 42);
  EXPECT_FALSE(FreeDiskBytes(::testing::TempDir()).has_value());
  // The responder outlasts the test that set it, so left in place it would answer for later tests
  // in the same process.
  SetFreeDiskResponder({});
  EXPECT_TRUE(FreeDiskBytes(::testing::TempDir()).has_value());
}

}  // namespace
}  // namespace kovra
