// Which paths are files of an open database: the file and its companions however they are
// reached, the companions and work files it does not have yet by their names in its folder,
// and nothing else, however alike its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/DatabaseFiles.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

TEST(DatabaseFiles, TheDatabaseAndItsCompanionsAreKnownByFileOrByName) {
  const fs::path root = fs::path(::testing::TempDir()) / ("database_files_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "data" / "sub");
  fs::create_directories(root / "other");
  for (const char* name : {"data/kovra.db", "data/kovra.db-wal", "data/kovra.db-shm", "other/kovra.db"})
    std::ofstream(root / name) << "x";
  fs::create_hard_link(root / "data/kovra.db", root / "other/hard.db");
  fs::create_symlink(root / "data/kovra.db-wal", root / "other/link.db");
  const std::string database = (root / "data/kovra.db").string();
  struct Case {
    const char* path;  // under the root
    bool refused;
  };
  const Case cases[] = {
      {"data/kovra.db", true},
      {"data/kovra.db-wal", true},
      {"data/kovra.db-shm", true},
      {"data/kovra.db-journal", true},  // not there yet: by its name
      {"data/.kovra-new-Ab12Cd", true},
      {"data/sub/../kovra.db", true},
      {"other/hard.db", true},
      {"other/link.db", true},
      {"data/kovra.db.backup", false},
      {"data/kovra.db-journal.log", false},
      {"data/ex1.log", false},
      {"data/sub/kovra.db-journal", false},
      {"other/kovra.db", false},
      {"other/.kovra-new-Ab12Cd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsFileOfDatabase((root / c.path).string(), database), c.refused);
  }
  EXPECT_FALSE(IsFileOfDatabase(database, ""));
  fs::remove_all(root);
}

}  // namespace
}  // namespace kovra
