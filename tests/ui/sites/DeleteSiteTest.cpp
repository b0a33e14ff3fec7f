// Deleting a whole site: its rows, then its folders; the demonstration site stays.
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/UiFixture.h"
#include "ui/WindowPart.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/MainWindow.h"
#include "ui/query/AnalysedDaysFixture.h"

namespace kovra::test {
namespace {

// Checks the deletion of a whole site from the main window, from the question box through the
// database rows to the folders on disk and the site that is current afterwards. SetUp gives 新闻网 a
// report folder and a log folder; each test selects a tree item, runs the deletion through Delete
// and compares what is left. The selection has to come first, as it decides which site goes.
class DeleteSiteTest : public DeleteDataTest {
 protected:
  void SetUp() override {
    DeleteDataTest::SetUp();
    Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheetCfg"));
    reportFolder = Home() + "Report/新闻网_Report";
    logFolder = Home() + "LogFiles/新闻网_LogFiles";
    fs::create_directories(fs::u8path(reportFolder + "/old"));
    fs::create_directories(fs::u8path(logFolder));
    // The folders must exist by now, since an ofstream creates no directories. One file has no
    // extension and one lies in a subfolder, to show how far the deletion reaches.
    for (const std::string& file :
         {reportFolder + "/a.jpg", reportFolder + "/report", reportFolder + "/old/b.htm", logFolder + "/ex070907.log"})
      std::ofstream(fs::u8path(file)) << "x";
  }

  // Site names make these paths non-ASCII UTF-8, which u8path converts whatever the system's
  // narrow encoding is.
  static bool Exists(const std::string& path) { return fs::exists(fs::u8path(path)); }

  std::string reportFolder, logFolder;
};

TEST_F(DeleteSiteTest, ASiteGoesWithItsRowsAndThenItsFiles) {
  Part<QTreeWidget>("TreeViewWebs")->setCurrentItem(Part<QTreeWidget>("TreeViewWebs")->topLevelItem(1));
  // A wrong selection stops the test before anything is deleted.
  ASSERT_EQ(currentCenterId, "30");
  Delete(&SiteTab::BitBtnDelFunClick);

  EXPECT_EQ(Boxes()[0].text, "确认要删除吗？");
  EXPECT_EQ(Boxes().back().text, "网站正确删除！......");
  ExpectDays(30, "");
  ExpectDays(70, "2007/09/07");
  EXPECT_EQ(Scalar("select count(*) from webservice where centerid=30"), 0);
  EXPECT_EQ(Scalar("select count(*) from webcolumn where centerid=30"), 0);
  EXPECT_EQ(Scalar("select count(*) from PageAttr where serviceid=30"), 0);
  EXPECT_EQ(Scalar("select count(*) from PageAttr where serviceid=70"), 1);
  // The log_file row outlives its site, unlike the rows checked above.
  EXPECT_EQ(Scalar("select count(*) from log_file where serviceid=30"), 1);

  // Plain files are gone; a folder with a subfolder stays with it.
  EXPECT_FALSE(Exists(logFolder));
  EXPECT_FALSE(Exists(reportFolder + "/a.jpg"));
  EXPECT_FALSE(Exists(reportFolder + "/report"));
  EXPECT_TRUE(Exists(reportFolder + "/old/b.htm"));

  // The next site is current, in the tree and in the combo.
  EXPECT_EQ(mainWindow->Sites().SiteCount(), 2);
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->count(), 2);
  // 商城 takes index 1, the deleted site's old place in the tree.
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->itemText(1).toStdString(), "商城");
  EXPECT_EQ(currentCenterId, "70");
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->currentIndex(), 1);
  EXPECT_EQ(Part<QTreeWidget>("TV_Web")->topLevelItem(0)->text(0).toStdString(), "首页");
}

TEST_F(DeleteSiteTest, AFailedDeletionKeepsTheSiteItsDataAndItsFiles) {
  // raise(abort) undoes only the failing statement, so rows already deleted from other tables come
  // back only if the whole deletion is rolled back.
  Exec("create trigger keep before delete on webservice begin select raise(abort, 'locked'); end;");
  Part<QTreeWidget>("TreeViewWebs")->setCurrentItem(Part<QTreeWidget>("TreeViewWebs")->topLevelItem(1));
  Delete(&SiteTab::BitBtnDelFunClick);
  EXPECT_FALSE(HasBox("网站正确删除！......"));
  EXPECT_TRUE(HasBox("网站删除失败，网站及其数据未作改动！......"));
  ExpectDays(30, "2007/08/31 2007/09/01 2007/09/07 2007/09/30");
  EXPECT_EQ(Scalar("select count(*) from webcolumn where centerid=30"), 2);
  EXPECT_EQ(Scalar("select count(*) from PageAttr where serviceid=30"), 1);
  // Files go only after the rows, so a failed database step leaves them untouched.
  EXPECT_TRUE(Exists(logFolder + "/ex070907.log"));
  EXPECT_TRUE(Exists(reportFolder + "/a.jpg"));
  EXPECT_EQ(mainWindow->Sites().SiteCount(), 3);
  EXPECT_EQ(currentCenterId, "30");
}

TEST_F(DeleteSiteTest, TheDemonstrationSiteAndANoStayListed) {
  Part<QTreeWidget>("TreeViewWebs")->setCurrentItem(Part<QTreeWidget>("TreeViewWebs")->topLevelItem(0));
  Delete(&SiteTab::BitBtnDelFunClick);
  EXPECT_TRUE(HasBox("Demo网站信息不能删除..."));
  Part<QTreeWidget>("TreeViewWebs")->setCurrentItem(Part<QTreeWidget>("TreeViewWebs")->topLevelItem(1));
  // Set only after the first attempt, so the demonstration site's refusal does not rest on this
  // No.
  boxAnswer = [](const BoxRequest&) { return int(kBoxNo); };
  Delete(&SiteTab::BitBtnDelFunClick);
  EXPECT_EQ(mainWindow->Sites().SiteCount(), 3);
  EXPECT_EQ(Scalar("select count(*) from webservice"), 3);
  EXPECT_TRUE(Exists(reportFolder + "/a.jpg"));
}

}  // namespace
}  // namespace kovra::test
