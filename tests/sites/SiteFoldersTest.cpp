// Where a site's logs and reports lie: below the program folder in the build tree, the user's
// data folder once installed.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "engine/ProgramDatabase.h"
#include "sites/SiteFolders.h"

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

class SiteFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    home = dir.path().toStdString() + "/";
    SetProgramFolder(home);
  }
  QTemporaryDir dir;
  std::string home;
};

TEST_F(SiteFoldersTest, EachSiteHasItsLogAndReportFolder) {
  struct Case {
    const char *centerId, *name, *logs, *reports;
  };
  const Case cases[] = {
      {"0", "Demo网站", "sample", "Report/Demo网站_Report"},
      {"30", "新闻网", "LogFiles/新闻网_LogFiles", "Report/新闻网_Report"},
      {"30", " 新闻网 ", "LogFiles/ 新闻网 _LogFiles", "Report/新闻网_Report"},  // only reports trim the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SiteLogFolder(c.centerId, c.name), home + c.logs);
    EXPECT_EQ(SiteReportFolder(c.name), home + c.reports);
  }
  EXPECT_EQ(LogFolderOf("商城"), home + "LogFiles/商城_LogFiles");
}

// Installed, the shipped data cannot be written: only the demonstration site reads its logs
// there; every other folder, the demonstration site's reports too, is the user's.
TEST_F(SiteFoldersTest, InstalledTheSitesFoldersAreTheUsersAndTheDemoLogsTheShippedOnes) {
  const std::string shipped = home + "usr/share/kovra/", user = home + "data/kovra/";
  SetProgramFolders({shipped, user, home + "config/kovra/", true});
  EXPECT_EQ(SiteLogFolder("0", "Demo网站"), shipped + "sample");
  EXPECT_EQ(SiteReportFolder("Demo网站"), user + "Report/Demo网站_Report");
  EXPECT_EQ(SiteLogFolder("30", "新闻网"), user + "LogFiles/新闻网_LogFiles");
  EXPECT_EQ(SiteReportFolder("新闻网"), user + "Report/新闻网_Report");
  SetProgramFolder(home);
}

TEST_F(SiteFoldersTest, FoldersAreMadeWithTheirParents) {
  const std::string folder = LogFolderOf("新站");
  EXPECT_TRUE(MakeFolders(folder));
  EXPECT_TRUE(fs::is_directory(fs::u8path(folder)));
  EXPECT_TRUE(MakeFolders(folder));  // already there
  std::ofstream(fs::u8path(home + "file")) << "x";
  EXPECT_FALSE(MakeFolders(home + "file/sub"));
}

TEST_F(SiteFoldersTest, ADeletedSitesFolderLosesItsFilesAndKeepsItsSubfolders) {
  const std::string kept = SiteReportFolder("新闻网"), gone = LogFolderOf("新闻网");
  fs::create_directories(fs::u8path(kept + "/old"));
  fs::create_directories(fs::u8path(gone));
  for (const std::string& file : {kept + "/a.jpg", kept + "/report", kept + "/old/b.htm", gone + "/ex070907.log"})
    std::ofstream(fs::u8path(file)) << "x";
  RemoveSiteFolder(kept);
  RemoveSiteFolder(gone);
  RemoveSiteFolder(home + "never-made");
  EXPECT_FALSE(fs::exists(fs::u8path(gone)));
  EXPECT_FALSE(fs::exists(fs::u8path(kept + "/a.jpg")));
  EXPECT_FALSE(fs::exists(fs::u8path(kept + "/report")));
  EXPECT_TRUE(fs::exists(fs::u8path(kept + "/old/b.htm")));
}

}  // namespace
}  // namespace kovra::test
