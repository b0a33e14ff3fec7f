/*
 * Starts the whole program inside the test process and checks the state it comes up in, the help
 * and exit commands, and the ways a start can end early. StartProgram is used where the start
 * should succeed, CreateProgramWindows where its false result is the point. Windows are reached
 * through globals such as mainWindow and child widgets by name through Part. The fixture records
 * boxes, modal dialogs and opened addresses, so a test acts first and then reads Boxes() or
 * RecordedServices(). Whatever a start must find, such as a changed table or schema file, has to
 * be in place before that call.
 */
#include <QAction>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "engine/ProgramDatabase.h"
#include "ui/main/AboutBox.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/LinkLabel.h"
#include "ui/main/MainWindow.h"
#include "ui/FakeOpener.h"
#include "ui/UiFixture.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

using StartUpTest = UiFixture;

// Whole sequences are compared, so a window that is missing, created twice or moved among the 22
// names fails the test.
TEST_F(StartUpTest, CreatesEveryWindowOnceInTheFixedOrder) {
  StartProgram();
  const std::vector<std::string> expected = {
      "ProgramDatabase", "MainWindow",    "AboutBox",        "PageDefinitionDialog", "PageExtensionsDialog",  "DownloadBox",
      "ChartRenderer",   "LogSourceDialog", "VersionBox",        "RemoteLogBrowser", "SiteDialog",  "LogDownloadWindow",
      "ExtensionReportWindow", "ReportWindow", "SummaryWindow",  "ChannelDialog",  "AppendOrReplaceQuestion",   "PathView",
      "SupportBox",     "HomePageDialog",   "BrowserAddressPicker",       "PageDialog"};
  EXPECT_EQ(CreatedWindows(), expected);
  // Starting only creates the main window; tests that need it on screen call show() themselves.
  EXPECT_FALSE(mainWindow->isVisible());
}

TEST_F(StartUpTest, StartsOnTheSiteTabOfTheDemonstrationSiteWithANewDatabase) {
  // Without this precondition the later check for the file would not prove that the start created
  // it.
  ASSERT_FALSE(fs::exists(DbPath()));
  StartProgram();
  mainWindow->show();
  EXPECT_TRUE(fs::exists(DbPath()));
  EXPECT_EQ(Part<QTabWidget>("PageControl1")->currentWidget(), Part<QWidget>("TabSheetCfg"));
  EXPECT_EQ(mainWindow->StatusText(), "当前状态：进入网站管理状态...");
  EXPECT_EQ(currentCenterId, "0");
  EXPECT_EQ(currentSiteName, "Demo网站");
  EXPECT_EQ(currentSiteUrl, "http://www.kovra-demo.cn/");
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->currentText().toStdString(), "Demo网站");
  // 'u' goes with a selected site; with an empty site list the mode becomes 'i', as the last test
  // here shows.
  EXPECT_EQ(mainWindow->Sites().SiteEditMode, 'u');
  EXPECT_EQ(Part<QLabel>("webname")->text().toStdString(), "Demo网站");
  EXPECT_FALSE(Part<QPushButton>("BitBtn_Stop")->isEnabled());
  EXPECT_TRUE(Part<QPushButton>("BitBtnAssignAnaly")->isEnabled());
  EXPECT_EQ(Part<QLabel>("Label_Lines2")->text().toStdString(), "0000");
  EXPECT_TRUE(Part<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
  EXPECT_EQ(mainWindow->windowTitle().toStdString().substr(0, 5), "Kovra");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(StartUpTest, EachTabSetsItsStatusText) {
  StartProgram();
  mainWindow->show();
  struct Case {
    QWidget* tab;
    const char* status;
  };
  // TabSheetCfg comes last because the program starts on it: making the current tab current again
  // emits no change signal, so as first case it would test nothing.
  const Case cases[] = {
      {Part<QWidget>("TabSheetRun"), "当前状态：等待分析状态..."},
      {Part<QWidget>("TabSheet3"), "当前状态：进入报表查询状态..."},
      {Part<QWidget>("TabSheet5"), "当前状态：进入IP查询状态..."},
      {Part<QWidget>("TabSheetPageDef"), "当前状态：进入网页管理状态..."},
      {Part<QWidget>("TabSheetCfg"), "当前状态：进入网站管理状态..."},
  };
  for (const Case& c : cases) {
    Part<QTabWidget>("PageControl1")->setCurrentWidget(c.tab);
    EXPECT_EQ(mainWindow->StatusText(), c.status);
  }
}

TEST_F(StartUpTest, ExitAsksFirstAndNoKeepsTheWindow) {
  StartProgram();
  mainWindow->show();
  boxAnswer = [](const BoxRequest&) { return int(kBoxNo); };
  Part<QPushButton>("Btn_Exit")->click();
  // A fatal check, since the next lines index Boxes()[0].
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "确认退出系统吗？");
  EXPECT_EQ(Boxes()[0].caption, "警告...");
  EXPECT_EQ(Boxes()[0].icon, BoxIcon::Question);
  EXPECT_EQ(Boxes()[0].buttons, kBoxYes | kBoxNo);
  EXPECT_TRUE(mainWindow->isVisible());
  // Without an answer function the question is answered so that the exit goes ahead.
  boxAnswer = nullptr;
  Part<QPushButton>("Btn_Exit")->click();
  EXPECT_FALSE(mainWindow->isVisible());
}

TEST_F(StartUpTest, LinksOpenTheProgramsOwnHelpPage) {
  StartProgram();
  mainWindow->Label19Click();
  mainWindow->Sites().Label4Click();
  mainWindow->IpQuery().Label10Click();
  Part<QAction>("N1")->trigger();
  Part<QAction>("N3")->trigger();
  const std::string page = "file://" + Home() + "help/index.html#";
  // Same order as the five calls above; "forum" stands twice because Label19 and N3 both lead
  // there.
  const std::vector<std::string> expected = {page + "forum", page + "remote", page + "ipdata", page + "help",
                                             page + "forum"};
  EXPECT_EQ(RecordedServices().opened, expected);
}

// Without a desktop opener every help entry, and the link of the about box, names its page
// in a box.
TEST_F(StartUpTest, AHelpPageTheDesktopCannotOpenIsNamedInABox) {
  StartProgram();
  // The responder reports failure, but the address is still recorded, so requests and boxes can be
  // compared one to one.
  SetShellResponder([](const std::string&) { return false; });
  Part<QAction>("N1")->trigger();
  Part<QAction>("N3")->trigger();
  mainWindow->Label19Click();
  mainWindow->Sites().Label4Click();
  mainWindow->IpQuery().Label10Click();
  // The about box is not shown here; the release event goes straight to its link label.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(aboutBox->link(), &release);
  const std::string page = "file://" + Home() + "help/index.html#";
  const std::vector<std::string> anchors = {"help", "forum", "forum", "remote", "ipdata"};
  // Five anchors plus the about box link make six requests and six boxes, paired by index below.
  ASSERT_EQ(RecordedServices().opened.size(), anchors.size() + 1);
  ASSERT_EQ(Boxes().size(), anchors.size() + 1);
  for (std::size_t i = 0; i < Boxes().size(); ++i) {
    const std::string& target = RecordedServices().opened[i];
    if (i < anchors.size()) {
      EXPECT_EQ(target, page + anchors[i]);
    }
    // rfind from position 0 can match only at the start, so this is a prefix test; for the sixth
    // target, which has no entry in anchors, it is the only check on the address.
    EXPECT_EQ(target.rfind(page, 0), 0u) << target;
    // The line breaks around the target require the address to stand on a line of its own in the
    // box.
    EXPECT_NE(Boxes()[i].text.find("\n" + target + "\n"), std::string::npos) << Boxes()[i].text;
  }
}

// The help page chosen in the help menu, on a desktop whose opener runs but finds no program
// for it and exits 4, is named in the same box once the opener has ended.
TEST_F(StartUpTest, AHelpPageWhoseOpenerFailsIsNamedInABox) {
  StartProgram();
  mainWindow->show();
  // With no responder set, the request reaches a real opener process, here the script of
  // FakeOpener.
  SetShellResponder(nullptr);
  FakeOpener opener("exit 4");
  QTest::mouseClick(Part<QPushButton>("BitBtn9"), Qt::LeftButton);
  QMenu* menu = Part<QMenu>("PopupMenu1");
  // The item can be clicked by its geometry only once the popup is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Part<QAction>("N1")).center());
  // The exit code is known only after the process has ended, so the box must not be looked for
  // earlier.
  ASSERT_TRUE(FakeOpener::AllEnded());
  const std::string page = "file://" + Home() + "help/index.html#help";
  EXPECT_EQ(opener.Arguments(), std::vector<std::string>{page});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("\n" + page + "\n"), std::string::npos) << Boxes()[0].text;
  EXPECT_EQ(Boxes()[0].caption, "Kovra提示");
}

TEST_F(StartUpTest, HelpMenuShowsTheAboutVersionAndSupportBoxes) {
  StartProgram();
  Part<QAction>("N2")->trigger();
  Part<QAction>("N4")->trigger();
  Part<QAction>("N5")->trigger();
  Part<QPushButton>("BitBtn11")->click();
  // SupportBox is expected twice: once from N5 and once from BitBtn11.
  const std::vector<std::string> expected = {"AboutBox", "VersionBox", "SupportBox", "SupportBox"};
  EXPECT_EQ(RecordedServices().modals, expected);
  const QStringList items = [] {
    QStringList texts;
    for (QAction* a : Part<QMenu>("PopupMenu1")->actions())
      if (!a->isSeparator()) texts << a->text();
    return texts;
  }();
  EXPECT_EQ(items, (QStringList{"在线帮助及演示", "关于Kovra", "免费技术支持", "Kovra 论坛", "版本说明"}));
}

TEST_F(StartUpTest, LinkLabelsTurnRedUnderTheMouseAndBlueAgain) {
  StartProgram();
  LinkLabel* link = Part<LinkLabel>("Label19");
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_TRUE(link->font().underline());
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(link, &enter);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::red));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(link, &leave);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

TEST_F(StartUpTest, AnUnreadableSiteListEndsTheStart) {
  // The database is made beforehand so that the start finds an existing file that lacks just this
  // table.
  MakeDatabase();
  Exec("drop table webservice");
  EXPECT_FALSE(CreateProgramWindows());
  EXPECT_TRUE(HasBox("系统错误...数据库访问错误"));
  // A failed start must leave no half-built windows behind.
  EXPECT_EQ(mainWindow, nullptr);
  EXPECT_TRUE(CreatedWindows().empty());
}

// A kovra.db without a single table (two starts at once left it so in an earlier version) holds
// nothing to lose: the start makes it afresh instead of ending on the site list.
TEST_F(StartUpTest, ADatabaseWithoutTablesIsMadeAfreshAtTheStart) {
  {
    // Opening without running a schema leaves a file with no tables; the inner block destroys the
    // connection before the start opens the same file.
    Database db;
    db.Open(DbPath(), true, Database::Threading::Shared, kNewDatabasePageSize);
  }
  StartProgram();
  EXPECT_FALSE(HasBox("系统错误...数据库访问错误"));
  EXPECT_EQ(currentSiteName, "Demo网站");
}

TEST_F(StartUpTest, AFailedConnectionIsShownWithItsAdviceAndTheStartEnds) {
  // No database exists yet, so the start has to build one from this script, which is not valid
  // SQL. The temporary stream is closed at the end of the statement, so the text is on disk in
  // time.
  std::ofstream(Home() + "schema.sql") << "create table broken(;";
  EXPECT_FALSE(CreateProgramWindows());
  ASSERT_GE(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].caption, "系统初始化...");
  EXPECT_NE(Boxes()[0].text.find("1. 系统无法连接数据库，请尝试以下提示:"), std::string::npos);
  EXPECT_EQ(Boxes()[1].text, "系统错误...数据库访问错误");
}

TEST_F(StartUpTest, AnEmptySiteListAsksForANewSiteOnceTheWindowIsShown) {
  MakeDatabase();
  // The table stays readable but empty, which must not end the start as a dropped table does.
  Exec("delete from webservice");
  StartProgram();
  EXPECT_EQ(mainWindow->Sites().SiteCount(), 0);
  EXPECT_FALSE(Part<QPushButton>("BitBtnDelFun")->isEnabled());
  EXPECT_TRUE(RecordedServices().modals.empty());
  mainWindow->show();
  // The dialog is not opened by the start itself but some time after show(), so the test waits for
  // it.
  ASSERT_TRUE(WaitFor([] { return !RecordedServices().modals.empty(); }));
  EXPECT_EQ(RecordedServices().modals[0], "SiteDialog");
  EXPECT_EQ(mainWindow->Sites().SiteEditMode, 'i');
}

}  // namespace
}  // namespace kovra::test
