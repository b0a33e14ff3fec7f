// Where the program keeps its files: beside itself in the build tree, the user's XDG folders
// once installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/ProgramFolders.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

class ProgramFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("kovra_folders_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "build" / "bin");
    std::ofstream(root_ / "build" / "bin" / "schema.sql") << "-- schema";
    fs::create_directories(root_ / "usr" / "bin");
    fs::create_directories(root_ / "usr" / "share" / "kovra");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  fs::path root_;
};

int ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

TEST_F(ProgramFoldersTest, TheLayoutFollowsTheProgramsFolderAndTheEnvironment) {
  struct Case {
    const char* what;
    std::string programFolder;
    std::map<std::string, std::string> environment;
    ProgramFolders expected;
  };
  const std::string build = Path("build/bin/"), shipped = Path("usr/share/kovra/");
  const Case cases[] = {
      {"build tree: everything beside the program", Path("build/bin"), {{"HOME", "/home/u"}},
       {build, build, build, false}},
      {"installed, XDG folders set", Path("usr/bin"),
       {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/x/data"}, {"XDG_CONFIG_HOME", "/x/config/"}},
       {shipped, "/x/data/kovra/", "/x/config/kovra/", true}},
      {"installed, XDG folders not set", Path("usr/bin/"), {{"HOME", "/home/u"}},
       {shipped, "/home/u/.local/share/kovra/", "/home/u/.config/kovra/", true}},
      {"installed, relative XDG folders are ignored", Path("usr/bin"),
       {{"HOME", "/home/u/"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "./config"}},
       {shipped, "/home/u/.local/share/kovra/", "/home/u/.config/kovra/", true}},
  };
  for (const Case& c : cases) {
    const ProgramFolders f = LocateProgramFolders(c.programFolder, [&](const char* name) {
      auto it = c.environment.find(name);
      return it == c.environment.end() ? std::string() : it->second;
    });
    EXPECT_EQ(f.shipped, c.expected.shipped) << c.what;
    EXPECT_EQ(f.user, c.expected.user) << c.what;
    EXPECT_EQ(f.settings, c.expected.settings) << c.what;
    EXPECT_EQ(f.installed, c.expected.installed) << c.what;
  }
}

// A build tree that cannot be written (a shared, read-only checkout) reads its own data but
// keeps the user's files in the user's folders.
TEST_F(ProgramFoldersTest, ProgramFolderThatCannotBeWrittenKeepsItsDataButNotTheUsers) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes every folder";
  fs::permissions(root_ / "build" / "bin", fs::perms(0555));
  const ProgramFolders f =
      LocateProgramFolders(Path("build/bin"), [](const char* name) { return std::string(name) == "HOME" ? "/h" : ""; });
  fs::permissions(root_ / "build" / "bin", fs::perms(0755));
  EXPECT_TRUE(f.installed);
  EXPECT_EQ(f.shipped, Path("build/bin/"));
  EXPECT_EQ(f.user, "/h/.local/share/kovra/");
}

TEST_F(ProgramFoldersTest, UserFoldersAreMadePrivateAtTheFirstStart) {
  const fs::path data = root_ / "home" / ".local" / "share";
  ProgramFolders installed{Path("usr/share/kovra/"), (data / "kovra").string() + "/", Path("home/.config/kovra/"), true};
  fs::create_directories(root_ / "home");
  fs::permissions(root_ / "home", fs::perms(0755));
  const mode_t umask = ::umask(0);  // the modes come from the program, not from the umask
  ASSERT_TRUE(PrepareUserFolders(installed));
  ::umask(umask);
  for (const fs::path& folder : {data / "kovra", data / "kovra" / "LogFiles", data / "kovra" / "Report",
                                 root_ / "home" / ".local", data})
    EXPECT_EQ(ModeOf(folder), 0700) << folder;
  EXPECT_EQ(ModeOf(root_ / "home"), 0755) << "an existing folder keeps its mode";
  EXPECT_FALSE(fs::exists(root_ / "usr" / "share" / "kovra" / "LogFiles")) << "nothing beside the shipped data";
  EXPECT_TRUE(PrepareUserFolders(installed)) << "a second start finds them";

  // The build tree's layout is left as it is.
  const std::string build = Path("build/bin/");
  ASSERT_TRUE(PrepareUserFolders({build, build, build, false}));
  EXPECT_FALSE(fs::exists(root_ / "build" / "bin" / "LogFiles"));

  // A folder that cannot be made is said.
  std::ofstream(root_ / "file") << "x";
  EXPECT_FALSE(MakePrivateFolders(Path("file/kovra")));
}

TEST_F(ProgramFoldersTest, FilesThatOthersMayReadAreNarrowedToTheirOwner) {
  const struct {
    int before, after;
    bool narrowed;
  } cases[] = {{0644, 0600, true}, {0666, 0600, true}, {0604, 0600, true}, {0640, 0600, true},
               {0600, 0600, false}, {0400, 0400, false}, {0755, 0700, true}};
  const fs::path file = root_ / "kovra.db";
  std::ofstream(file) << "x";
  for (const auto& c : cases) {
    fs::permissions(file, fs::perms(c.before));
    EXPECT_EQ(NarrowToOwner(file.string()), c.narrowed) << std::oct << c.before;
    EXPECT_EQ(ModeOf(file), c.after) << std::oct << c.before;
  }
  EXPECT_FALSE(NarrowToOwner(Path("missing.db")));
}
