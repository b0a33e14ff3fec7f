// Where the program keeps its files: beside itself in the build tree, the user's XDG folders
// once installed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

// The file may be a database that a connection of this process holds locked: narrowing it,
// or finding nothing to narrow, must leave the process's locks on it, which the closing of any
// descriptor of the file would drop (another process would then take the database for unused).
TEST_F(ProgramFoldersTest, NarrowingLeavesTheProcesssLocksOnTheFile) {
  const fs::path file = root_ / "kovra.db";
  std::ofstream(file) << std::string(4096, 'x');
  const struct {
    int before;
    bool narrowed;
  } cases[] = {{0644, true}, {0600, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.before));
    fs::permissions(file, fs::perms(c.before));
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 1024;
    lock.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);

    EXPECT_EQ(NarrowToOwner(file.string()), c.narrowed);
    EXPECT_EQ(ModeOf(file), 0600);

    // Another process asks who holds the byte: still this one.
    const pid_t self = ::getpid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
      struct flock asked {};
      asked.l_type = F_WRLCK;
      asked.l_whence = SEEK_SET;
      asked.l_start = 1024;
      asked.l_len = 1;
      ::_exit(other >= 0 && ::fcntl(other, F_GETLK, &asked) == 0 && asked.l_type == F_WRLCK && asked.l_pid == self ? 0
                                                                                                                   : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock was dropped";
    ::close(fd);
  }
}

// A name that is a link is never narrowed, whatever it points to: the target of a kovra.db that
// links to another file of the same owner (a stand-in for /etc/passwd) keeps its mode. Nor is
// anything narrowed that is not of the kind asked.
TEST_F(ProgramFoldersTest, LinksAndOtherKindsAreNeverNarrowed) {
  const fs::path target = root_ / "passwd", folder = root_ / "folder", fifo = root_ / "fifo";
  std::ofstream(target) << "root:x:0:0:root:/root:/bin/bash\n";
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink(target, root_ / "kovra.db");
  fs::create_directory_symlink(folder, root_ / "kovra");
  const struct {
    const char* what;
    fs::path name;
    bool asFolder;
    fs::path changed;
  } cases[] = {
      {"a link to a file", root_ / "kovra.db", false, target},
      {"a link to a folder, as a folder", root_ / "kovra", true, folder},
      {"a link to a folder, with the folder's trailing '/'", root_ / "kovra/", true, folder},
      {"a folder, as a file", folder, false, folder},
      {"a file, as a folder", target, true, target},
      {"a FIFO (the opening must not wait for a writer)", fifo, false, fifo},
  };
  for (const auto& c : cases) {
    fs::permissions(target, fs::perms(0644));
    fs::permissions(folder, fs::perms(0755));
    fs::permissions(fifo, fs::perms(0644));
    const int before = ModeOf(c.changed);
    EXPECT_FALSE(c.asFolder ? NarrowFolderToOwner(c.name.string()) : NarrowToOwner(c.name.string())) << c.what;
    EXPECT_EQ(ModeOf(c.changed), before) << c.what;
  }
  // The folder itself, named with or without its '/', is narrowed.
  EXPECT_TRUE(NarrowFolderToOwner(folder.string() + "/"));
  EXPECT_EQ(ModeOf(folder), 0700);
  EXPECT_FALSE(NarrowFolderToOwner(folder.string()));
}

// An installed program's data folder that an earlier version left open to others is narrowed
// at the start, and standard error says so once; its parents keep their modes, a data folder
// that is a link is left to the user, and the build tree's folder (the program's own) as well.
TEST_F(ProgramFoldersTest, AnExistingDataFolderIsNarrowedToItsOwner) {
  const fs::path share = root_ / "home" / ".local" / "share";
  const fs::path data = share / "kovra";
  fs::create_directories(data / "LogFiles");
  for (const fs::path& folder : {root_ / "home", root_ / "home" / ".local", share, data, data / "LogFiles"})
    fs::permissions(folder, fs::perms(0755));
  const ProgramFolders installed{Path("usr/share/kovra/"), data.string() + "/", Path("home/.config/kovra/"), true};

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(PrepareUserFolders(installed));
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ModeOf(data), 0700);
  for (const fs::path& parent : {root_ / "home", root_ / "home" / ".local", share})
    EXPECT_EQ(ModeOf(parent), 0755) << parent;
  EXPECT_NE(said.find(data.string() + "/ 可被其他用户读取，已改为仅本人可读写"), std::string::npos) << said;

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(PrepareUserFolders(installed));
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "") << "said once";

  // The data folder a link to a folder elsewhere.
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, fs::perms(0755));
  fs::remove_all(data);
  fs::create_directory_symlink(elsewhere, data);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(PrepareUserFolders(installed));
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ModeOf(elsewhere), 0755);
  EXPECT_EQ(said, "");

  const std::string build = Path("build/bin/");
  fs::permissions(root_ / "build" / "bin", fs::perms(0755));
  ASSERT_TRUE(PrepareUserFolders({build, build, build, false}));
  EXPECT_EQ(ModeOf(root_ / "build" / "bin"), 0755);
}

// A data folder that is not the user's alone is refused before anything is made in it: another
// user who may write it could delete or replace the database. One of the user's own that others
// may write is narrowed and used; a link to one is not narrowed, so it stays open and is refused.
TEST_F(ProgramFoldersTest, ADataFolderThatIsNotTheUsersAloneIsRefused) {
  constexpr uid_t kOtherUser = 65534;  // nobody
  const struct {
    const char* what;
    int mode;
    bool otherOwner;
    bool link;
    const char* refusal;  // empty: used
    int modeAfter;
  } cases[] = {
      {"another user's, open to all", 0777, true, false, "属于其他用户", 0777},
      {"another user's, private to him", 0700, true, false, "属于其他用户", 0700},
      {"a link to a folder of ours open to all", 0777, false, true, "可被其他用户写入", 0777},
      {"ours, open to all", 0777, false, false, "", 0700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && ::geteuid() != 0) continue;  // only root gives a folder away
    const fs::path shared = root_ / "shared", data = shared / "kovra", target = root_ / "target";
    fs::remove_all(shared);
    fs::remove_all(target);
    fs::create_directories(shared);
    fs::create_directories(c.link ? target : data);
    if (c.link) fs::create_directory_symlink(target, data);
    const fs::path folder = c.link ? target : data;
    fs::permissions(folder, fs::perms(c.mode));
    if (c.otherOwner) {
      ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    }
    const ProgramFolders installed{Path("usr/share/kovra/"), data.string() + "/", Path("config/kovra/"), true};

    std::string refusal;
    ::testing::internal::CaptureStderr();
    const bool used = PrepareUserFolders(installed, &refusal);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(used, std::string(c.refusal).empty());
    EXPECT_EQ(ModeOf(folder), c.modeAfter);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.otherOwner ? kOtherUser : ::geteuid());
    if (used) {
      EXPECT_TRUE(fs::is_directory(data / "LogFiles"));
      EXPECT_TRUE(fs::is_directory(data / "Report"));
    } else {
      EXPECT_NE(refusal.find("数据文件夹 " + data.string() + "/ "), std::string::npos) << refusal;
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("XDG_DATA_HOME"), std::string::npos) << "what to do: " << refusal;
      EXPECT_FALSE(fs::exists(folder / "LogFiles")) << "nothing made in it";
      EXPECT_FALSE(fs::exists(folder / "Report")) << "nothing made in it";
    }
  }
}

// In the build tree the program's folder holds what it ships beside the user's database, logs
// and reports: only the shipped files (and the running program) count as its own, found by
// device and inode whatever the path that names them.
TEST_F(ProgramFoldersTest, TheProgramsOwnFilesAreKnownByDeviceAndInode) {
  const fs::path bin = root_ / "build" / "bin";
  for (const char* dir : {"reportmodels", "help", "sample", "LogFiles/博客", "Report/博客_Report"})
    fs::create_directories(bin / dir);
  for (const char* file : {"ip.dbf", "rur.ini", "reportmodels/dayreport.htm", "help/index.html", "sample/ex261102.log",
                           "kovra.db", "LogFiles/博客/ex1.log", "Report/博客_Report/dayexcel4.xlsx"})
    std::ofstream(bin / file) << file;
  fs::create_symlink(bin / "ip.dbf", root_ / "ip-link.dbf");
  fs::create_hard_link(bin / "sample" / "ex261102.log", bin / "LogFiles" / "博客" / "same.log");
  fs::create_symlink(fs::read_symlink("/proc/self/exe"), root_ / "program-link");
  const std::string shipped = Path("build/bin/");
  struct Case {
    std::string path;
    std::string own;  // "" when the path names none of the program's files
  };
  const Case cases[] = {
      {shipped + "ip.dbf", shipped + "ip.dbf"},
      {shipped + "rur.ini", shipped + "rur.ini"},
      {shipped + "schema.sql", shipped + "schema.sql"},
      {shipped + "reportmodels/dayreport.htm", shipped + "reportmodels/dayreport.htm"},
      {shipped + "help/index.html", shipped + "help/index.html"},
      {shipped + "sample/ex261102.log", shipped + "sample/ex261102.log"},
      {shipped + "sample/../ip.dbf", shipped + "ip.dbf"},
      {Path("ip-link.dbf"), shipped + "ip.dbf"},
      {shipped + "LogFiles/博客/same.log", shipped + "sample/ex261102.log"},
      {Path("program-link"), fs::read_symlink("/proc/self/exe").string()},
      {shipped + "kovra.db", ""},
      {shipped + "LogFiles/博客/ex1.log", ""},
      {shipped + "Report/博客_Report/dayexcel4.xlsx", ""},
      {shipped + "sample/new.log", ""},
      {shipped + "reportmodels", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramFileAt(c.path, shipped), c.own) << c.path;
}

// The names of what the build copies beside the program, and what it makes there (ip.dbf).
TEST_F(ProgramFoldersTest, TheShippedEntriesAreWhatTheBuildLaysOutBesideTheProgram) {
  std::set<std::string> laidOut{"ip.dbf"};
  for (const fs::directory_entry& entry : fs::directory_iterator(KOVRA_DATA_SOURCE))
    if (entry.path().filename() != "iptable") laidOut.insert(entry.path().filename().string());
  EXPECT_EQ(std::set<std::string>(std::begin(kShippedEntries), std::end(kShippedEntries)), laidOut);
}
