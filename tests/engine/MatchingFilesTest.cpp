/*
 * Checks copying and deleting by wildcard on real files, by the returned flag and by what is then
 * on disk. Each test gets fresh src and dst folders under a root named after the process id.
 * Destinations are passed with a closing slash.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/MatchingFiles.h"

using namespace kovra;
namespace fs = std::filesystem;

class FileCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("kovra_copy_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(root_);
    fs::create_directories(root_ / "src");
    fs::create_directories(root_ / "dst");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const fs::path& p, std::size_t size) {
    std::ofstream out(p, std::ios::binary);
    // 251 doesn't divide 65535 (the remainder is 24), so data displaced by 65535 bytes shows other
    // values.
    for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i % 251));
  }
  fs::path root_;
};

TEST_F(FileCopyTest, CopiesEveryMatchWhole) {
  Write(root_ / "src/a.htm", 65535);
  Write(root_ / "src/b.jpg", 65535 * 2 + 7);
  Write(root_ / "src/empty.css", 0);
  fs::create_directories(root_ / "src/folder");
  const std::string dst = (root_ / "dst").string() + "/";
  EXPECT_TRUE(CopyMatchingFiles((root_ / "src").string() + "/*.*", dst));
  EXPECT_EQ(fs::file_size(root_ / "dst/a.htm"), 65535u);
  EXPECT_EQ(fs::file_size(root_ / "dst/b.jpg"), 65535u * 2 + 7);
  EXPECT_EQ(fs::file_size(root_ / "dst/empty.css"), 0u);
  EXPECT_FALSE(fs::exists(root_ / "dst/folder"));
  std::ifstream a(root_ / "dst/b.jpg", std::ios::binary);
  a.seekg(65535 * 2 + 3);
  // Offset 131073 lies in the last 7 bytes and holds 131073 % 251 = 51; a tail taken from the
  // file's start would give 3.
  EXPECT_EQ(a.get(), static_cast<unsigned char>((65535 * 2 + 3) % 251));
}

TEST_F(FileCopyTest, ReadOnlySourceIsCopiedAndMissingDestinationFails) {
  Write(root_ / "src/ro.htm", 10);
  fs::permissions(root_ / "src/ro.htm", fs::perms::owner_read);
  EXPECT_TRUE(CopyMatchingFiles((root_ / "src/*.htm").string(), (root_ / "dst").string() + "/"));
  EXPECT_TRUE(fs::exists(root_ / "dst/ro.htm"));
  EXPECT_FALSE(CopyMatchingFiles((root_ / "src/*.htm").string(), (root_ / "nowhere").string() + "/"));
  // No match counts as success here, whereas DeleteMatchingFiles returns false for it.
  EXPECT_TRUE(CopyMatchingFiles((root_ / "src/*.none").string(), (root_ / "dst").string() + "/"));
}

TEST_F(FileCopyTest, DeleteMatchingFilesKeepsWorkingFolder) {
  Write(root_ / "src/a.jpg", 1);
  Write(root_ / "src/b.htm", 1);
  auto cwd = fs::current_path();
  EXPECT_TRUE(DeleteMatchingFiles((root_ / "src").string() + "/*.*"));
  EXPECT_EQ(fs::current_path(), cwd);
  EXPECT_TRUE(fs::is_empty(root_ / "src"));
  // The first call emptied the folder, so nothing matches now.
  EXPECT_FALSE(DeleteMatchingFiles((root_ / "src").string() + "/*.*"));
}
