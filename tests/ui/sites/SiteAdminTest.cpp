/*
 * Drives the program's site administration from adding and editing sites through page extensions
 * to the FTP test, and checks the outcome in the database, the main window, the message boxes and
 * the file system. Tests built on the fixture seed a database, start the program and then act on
 * its global windows. A dialog the program opens modally is answered by a handler the test has put
 * into `modals` under the dialog's name, so the handler must be registered before the command that
 * opens it. The handler's return value is taken as the dialog's result. Message boxes are recorded
 * in order and read back through `Boxes()`. `SplitFtpPath` is tested by itself at the end.
 */
#include <QComboBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <unistd.h>

#include "platform/Text.h"
#include "ui/UiFixture.h"
#include "ui/main/CurrentSite.h"
#include "ui/sites/SiteFtpFields.h"
#include "sites/SiteTable.h"
#include "ui/ftp/RemoteLogBrowser.h"
#include "ui/sites/PageExtensionsDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/analysis/LogSourceDialog.h"
#include "ui/sites/SiteDialog.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

// Adds site data and typing helpers to `UiFixture`. The helpers reach the windows through globals
// such as `siteDialog` and `mainWindow`, so they are called after `StartWithSites`.
class SiteAdminTest : public UiFixture {
 protected:
  // Sites 0, 3 and 7; site 3 has a home page defined.
  void StartWithSites() {
    // The rows go in between making the database and starting the program, so the tree and the
    // combo show them from the start.
    MakeDatabase();
    // The two rows differ on purpose-relevant points: site 3 has a bare domain and port 21, site 7
    // a full address and port 2121. The tree is expected to show both domains in the full form.
    Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
         " values (3,3,'新闻网','ftp.news.cn/logs','www.news.cn','u3','p3',21,'htm asp'),"
         " (7,7,'商城','ftp.shop.cn','http://www.shop.cn/','u7','p7',2121,'htm')");
    StartProgram();
  }

  // Fills the site dialog as the user would type it.
  static void Type(const char* domain, const char* name, const char* path = "ftp.x.cn/logs",
                   const char* user = "user", const char* pwd = "pwd", const char* port = "21") {
    // `setText` replaces the whole content and bypasses any validator on the field; tests that
    // need real key events use `Retype` or `QTest` instead.
    siteDialog->ym->setText(domain);
    siteDialog->webname->setText(name);
    siteDialog->ftpserver->setText(path);
    siteDialog->ftpuser->setText(user);
    siteDialog->ftppwd->setText(pwd);
    siteDialog->port->setText(port);
  }

  // Adds a site through the add command and the dialog's save.
  void AddSite(const char* domain, const char* name) {
    // The handler copies the two pointers, not the texts, and stays registered after this call, so
    // the strings must outlive any later opening of the dialog. String literals do.
    modals["SiteDialog"] = [=](QDialog& d) {
      Type(domain, name);
      // Whether the save went through is read from the dialog's own result afterwards: a `QDialog`
      // that was never accepted reports `Rejected`, so a refused save and an open dialog look the
      // same here.
      siteDialog->BitBtnSAVEClick();
      return d.result();
    };
    mainWindow->Sites().AddWebClick();
  }

  // Replaces a field's text as the user does: select all, delete, type.
  static void Retype(QLineEdit* field, const char* text) {
    // Key events pass through the field's validator, unlike `setText`. With an empty `text` the
    // field is simply left empty, which is how a field is cleared before `Compose`.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }

  // Types Chinese as an input method does: the composed text committed into the field.
  static void Compose(QLineEdit* field, const std::string& text) {
    // `QTest::keyClicks` sends Latin-1 characters, so Chinese cannot be typed with it. The commit
    // string is inserted at the cursor and does not replace what the field holds; clear the field
    // first.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromStdString(text));
    QApplication::sendEvent(field, &commit);
  }

  // Reads column 0 of the top-level items in display order, so a comparison checks both content
  // and order.
  static std::vector<std::string> TreeTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < Part<QTreeWidget>("TreeViewWebs")->topLevelItemCount(); ++i)
      texts.push_back(Part<QTreeWidget>("TreeViewWebs")->topLevelItem(i)->text(0).toStdString());
    return texts;
  }
  // Combo entries stand in the same order as the tree rows: index 1 and top-level item 1 are both
  // site 3.
  static std::vector<std::string> ComboTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < Part<QComboBox>("ComboBox7")->count(); ++i)
      texts.push_back(Part<QComboBox>("ComboBox7")->itemText(i).toStdString());
    return texts;
  }
};

TEST_F(SiteAdminTest, ListsTheSitesInIdOrderAndMakesTheLastCurrent) {
  StartWithSites();
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"http://www.kovra-demo.cn/", "http://www.news.cn/",
                                                    "http://www.shop.cn/"}));
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Demo网站", "新闻网", "商城"}));
  // With ids 0, 3 and 7 the last site is 7, at combo index 2. The id is kept as a string and is
  // not the index.
  EXPECT_EQ(currentCenterId, "7");
  EXPECT_EQ(currentSiteName, "商城");
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->currentIndex(), 2);
  EXPECT_EQ(Part<QLabel>("ftpserver")->text().toStdString(), "ftp.shop.cn");
  EXPECT_EQ(Part<QLabel>("port")->text().toStdString(), "2121");
  EXPECT_EQ(mainWindow->Sites().SiteDocviewExt, "htm");
}

TEST_F(SiteAdminTest, TheComboSwitchesTheCurrentSite) {
  StartWithSites();
  Part<QComboBox>("ComboBox7")->setCurrentIndex(1);
  // The handler is called directly, so the test does not depend on which combo signal it is
  // connected to.
  mainWindow->ComboBox7Change();
  EXPECT_EQ(currentCenterId, "3");
  EXPECT_EQ(currentSiteName, "新闻网");
  EXPECT_EQ(currentSiteUrl, "http://www.news.cn/");
  EXPECT_EQ(Part<QTreeWidget>("TreeViewWebs")->currentItem(), Part<QTreeWidget>("TreeViewWebs")->topLevelItem(1));
  EXPECT_EQ(Part<QLabel>("webname")->text().toStdString(), "新闻网");
  EXPECT_EQ(mainWindow->Sites().SiteDocviewExt, "htm asp");
  // Selecting in the tree does the same and moves the combo.
  Part<QTreeWidget>("TreeViewWebs")->setCurrentItem(Part<QTreeWidget>("TreeViewWebs")->topLevelItem(0));
  // Here no handler was called: changing the tree's current item has to carry the switch by
  // itself.
  EXPECT_EQ(currentCenterId, "0");
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->currentIndex(), 0);
}

TEST_F(SiteAdminTest, ANewSiteTakesTheCounterAndItsHomeChannelTheNextId) {
  StartWithSites();
  // Read before the site is added, because adding moves the counter by two. If it stands at 8, the
  // site becomes 8, its home channel 9, and the counter is left at 10.
  long long n = Scalar("select nextval from dualnew");
  AddSite("www.new.cn", "新站");
  EXPECT_TRUE(HasBox("网站添加成功..."));
  EXPECT_EQ(Scalar("select count(*) from webservice where CENTERID=" + std::to_string(n) +
                   " and SERVICEID=" + std::to_string(n) + " and DOMAIN1='http://www.new.cn/' and NOTES='新站'"),
            1);
  EXPECT_EQ(Scalar("select COLUMNID from webcolumn where NAME='首页' and CENTERID=" + std::to_string(n)), n + 1);
  EXPECT_EQ(Scalar("select nextval from dualnew"), n + 2);
  EXPECT_EQ(Scalar("select FTPPORT from webservice where CENTERID=" + std::to_string(n)), 21);
  EXPECT_EQ(currentCenterId, std::to_string(n));
  EXPECT_EQ(ComboTexts().back(), "新站");
  // Three sites were listed before, so the new one is at index 3 and has become the current one.
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->currentIndex(), 3);
  EXPECT_TRUE(fs::is_directory(Home() + "Report/新站_Report"));
  EXPECT_TRUE(fs::is_directory(Home() + "LogFiles/新站_LogFiles"));
  EXPECT_EQ(Part<QLabel>("ym")->text().toStdString(), "http://www.new.cn/");
  EXPECT_EQ(siteDialog->result(), QDialog::Accepted);
  // The default page-view extensions went in with the row.
  Database db;
  // `Scalar` yields numbers, so the text column is read through a connection of the test's own.
  db.Open(DbPath());
  Statement q = db.Prepare("select DocviewExt from webservice where CENTERID=?");
  q.Bind(1, n);
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(Split(q.Text(0), ' ').size(), 28u);
}

TEST_F(SiteAdminTest, TheDomainIsStoredWithSchemeAndTrailingSlash) {
  StartWithSites();
  struct Case {
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {"www.a.cn", "http://www.a.cn/"},
      {"HTTP://www.b.cn/", "HTTP://www.b.cn/"},
      {"https://www.c.cn", "https://www.c.cn/"},
      {"  www.d.cn  ", "http://www.d.cn/"},
      {"www.e.cn:8080/blog", "http://www.e.cn:8080/blog/"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Validation is called without the add command, so the mode that command would need is set by
    // hand; 'i' is the mode for a new site.
    mainWindow->Sites().SiteEditMode = 'i';
    // Each case gets its own name, 站0, 站1 and so on. The temporary string lives until `Type`
    // returns, by which time the field has its own copy.
    Type(c.typed, ("站" + std::to_string(i++)).c_str());
    ASSERT_TRUE(mainWindow->Sites().ValidateSiteFields());
    // Validation writes the normalised address back into the field, which is where it is read
    // here.
    EXPECT_EQ(siteDialog->ym->text().toStdString(), c.stored);
  }
}

TEST_F(SiteAdminTest, ADomainThatCannotBeAHostNameIsRefusedAndKeptAsTyped) {
  StartWithSites();
  // A text of three blanks gets the illegal-domain message, whereas a truly empty field is told
  // that the domain must not be empty. 99999 fails because a port ends at 65535.
  for (const char* typed : {"not a domain!!", "ftp://www.c.cn", "   ", "http://", "www.a.cn:99999"}) {
    SCOPED_TRACE(typed);
    Boxes().clear();
    mainWindow->Sites().SiteEditMode = 'i';
    Type(typed, "新站");
    EXPECT_FALSE(mainWindow->Sites().ValidateSiteFields());
    ASSERT_EQ(Boxes().size(), 1u);
    // The message quotes the trimmed text while the field keeps its blanks. For three blanks
    // nothing stands between the two spaces of the message.
    EXPECT_EQ(Boxes()[0].text, "域名 " + Trim(typed) + " 不是一个合法的网站域名，请输入如www.example.com的域名");
    EXPECT_EQ(Boxes()[0].caption, "错误信息");
    EXPECT_EQ(siteDialog->ym->text().toStdString(), typed);
  }
}

// The port as the user types it into the site dialog and saves: an integer outside 1 to 65535
// is told the range (70000 is an integer), a text that is no integer is told that. The FTP test
// checks the same way and opens no browser.
TEST_F(SiteAdminTest, OnlyPortsFrom1To65535AreAccepted) {
  StartWithSites();
  Exec("update dualnew set nextval=100");  // clear of the sites' ids
  mainWindow->show();
  const char* range = "FTP端口号必须在1到65535之间";
  const char* integer = "FTP端口号必须是整数";
  struct Case {
    const char* port;
    const char* refusal;  // none when saved
    int stored;
  };
  // "021" is read as decimal and stored as 21, not as octal 17. "99999999999" does not fit 32 bits
  // but still counts as an integer out of range, while "2x" must not be read as 2.
  const Case cases[] = {
      {"1", nullptr, 1},      {"21", nullptr, 21},  {"65535", nullptr, 65535}, {"021", nullptr, 21},
      {"70000", range, 0},    {"0", range, 0},      {"65536", range, 0},       {"-21", range, 0},
      {"99999999999", range, 0}, {"abc", integer, 0}, {"2x", integer, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    // A fresh name and domain for each case keep the duplicate rule from refusing a case after
    // earlier ones were saved.
    const std::string name = "端口" + std::to_string(++n);
    Boxes().clear();
    modals["SiteDialog"] = [&](QDialog& d) {
      // The port is left empty here so that the next line can enter it by keys.
      Type(("www.p" + std::to_string(n) + ".cn").c_str(), name.c_str(), "ftp.p.cn", "u", "w", "");
      QTest::keyClicks(siteDialog->port, c.port);
      QTest::mouseClick(siteDialog->BitBtnSAVE, Qt::LeftButton);
      if (c.refusal) {
        // The dialog stays open on a refusal; its FTP test refuses the same port.
        EXPECT_EQ(Boxes().back().text, c.refusal);
        // Cleared so that the count below covers the FTP test's boxes alone, without those of the
        // save.
        Boxes().clear();
        QTest::mouseClick(siteDialog->BitBtn_Try, Qt::LeftButton);
        EXPECT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes().back().text, c.refusal);
        EXPECT_EQ(Boxes().back().caption, "错误信息");
      }
      return d.result();
    };
    QTest::mouseClick(Part<QPushButton>("SpeedButton2"), Qt::LeftButton);
    // -1 is what `Scalar` gives when no row matches, so it shows that a refused port stored no
    // site.
    EXPECT_EQ(Scalar("select FTPPORT from webservice where NOTES='" + name + "'"), c.refusal ? -1 : c.stored);
  }
  // One entry per case, eleven in all, and nothing else: had the FTP test opened its browser,
  // another name would be in the list.
  EXPECT_EQ(RecordedServices().modals, std::vector<std::string>(std::size(cases), "SiteDialog"));
}

TEST_F(SiteAdminTest, PasswordsAreShownMaskedAndReachTheDialogsWhole) {
  StartWithSites();
  // Six stars stand for the two-character password p7, so the label does not give away its length.
  EXPECT_EQ(Part<QLabel>("ftppwd")->text().toStdString(), "******");
  EXPECT_EQ(mainWindow->Sites().FtpPasswordLabel(), "p7");
  std::string edited;
  // The text is copied out while the dialog is open; rejecting it then leaves the site as it was.
  modals["SiteDialog"] = [&](QDialog&) {
    edited = siteDialog->ftppwd->text().toStdString();
    return int(QDialog::Rejected);
  };
  mainWindow->Sites().editinfoClick();
  EXPECT_EQ(edited, "p7");
  EXPECT_NE(siteDialog->ftppwd->echoMode(), QLineEdit::Normal);
  logSourceDialog->FormShow();
  EXPECT_EQ(logSourceDialog->Edit2->text().toStdString(), "p7");
  EXPECT_EQ(logSourceDialog->Edit2->echoMode(), QLineEdit::Password);
  mainWindow->SwitchSite(0);  // the demonstration site has no password
  EXPECT_EQ(Part<QLabel>("ftppwd")->text().toStdString(), "");
}

TEST_F(SiteAdminTest, FieldRulesRefuseInOrderWithTheirMessages) {
  StartWithSites();
  struct Case {
    const char *domain, *name, *path, *user, *pwd, *port;
    const char* message;
    const char* caption;
  };
  // Kept in a named string because `cases` stores its `c_str()` pointer, which must stay valid
  // through the loop.
  const std::string badName = std::string("保存失败：网站名称 a/b 非法，不能含有如下字符") + "\\/:'\"<>|?";
  const Case cases[] = {
      {"", "n", "p", "u", "w", "21", "域名不能为空", "错误信息"},
      {"d", "", "p", "u", "w", "21", "网站名称不能为空", "错误信息"},
      {"d", "a/b", "p", "u", "w", "21", badName.c_str(), "数据保存..."},
      {"d", "n", "", "u", "w", "21", "FTP存储路径不能为空", "错误信息"},
      {"d", "n", "p", "", "w", "21", "FTP用户名不能为空", "错误信息"},
      {"d", "n", "p", "u", "", "21", "FTP密码不能为空", "错误信息"},
      {"d", "n", "p", "u", "w", "abc", "FTP端口号必须是整数", "错误信息"},
      {"d", "n", "p", "u", "w", "   ", "FTP端口号必须是整数", "错误信息"},
      {"d", "n", "p", "u", "w", "-1", "FTP端口号必须在1到65535之间", "错误信息"},
      {"www.shop.cn", "n", "p", "u", "w", "21", "不能和已经存在的其它网站有相同的域名或名称！", "错误信息"},
      {"d", " 商城 ", "p", "u", "w", "21", "不能和已经存在的其它网站有相同的域名或名称！", "错误信息"},
      {"WWW.NEWS.CN", "n", "p", "u", "w", "21", "不能和已经存在的其它网站有相同的域名或名称！", "错误信息"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Boxes().clear();
    // Set again for each case, so that every validation runs as for a new site.
    mainWindow->Sites().SiteEditMode = 'i';
    Type(c.domain, c.name, c.path, c.user, c.pwd, c.port);
    EXPECT_FALSE(mainWindow->Sites().ValidateSiteFields());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, c.message);
    EXPECT_EQ(Boxes()[0].caption, c.caption);
    EXPECT_EQ(Boxes()[0].icon, BoxIcon::Critical);
  }
}

// Goes through real clicks and keys, for both commands, and checks that neither the rows nor the
// folders change.
TEST_F(SiteAdminTest, ANameOfBlanksIsRefusedWhenAddingAndWhenEditing) {
  StartWithSites();
  mainWindow->show();
  struct Case {
    QPushButton* command;
    const char* name;
  };
  const Case cases[] = {
      {Part<QPushButton>("editinfo"), "   "},
      {Part<QPushButton>("SpeedButton2"), "   "},
      {Part<QPushButton>("SpeedButton2"), " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command->text().toStdString() + " [" + c.name + "]");
    Boxes().clear();
    bool refusedOpen = false;
    modals["SiteDialog"] = [&](QDialog& d) {
      // The handler takes the place of the modal loop, so it shows the dialog itself. Without this
      // `isVisible()` would be false whether or not the save was refused.
      d.show();
      // When adding, the other fields are filled so that the name is what gets refused. When
      // editing they already hold site 7's values.
      if (c.command == Part<QPushButton>("SpeedButton2")) {
        Retype(siteDialog->ym, "www.blank.cn");
        Retype(siteDialog->ftpserver, "ftp.blank.cn");
        Retype(siteDialog->ftpuser, "u");
        Retype(siteDialog->ftppwd, "p");
      }
      Retype(siteDialog->webname, c.name);
      QTest::mouseClick(siteDialog->BitBtnSAVE, Qt::LeftButton);
      refusedOpen = d.isVisible();
      // A dialog still open after the refusal is left by its return button, as a user would leave
      // it.
      if (d.isVisible()) QTest::mouseClick(siteDialog->BitBtn1, Qt::LeftButton);  // "返回"
      return d.result();
    };
    QTreeWidget* sites = Part<QTreeWidget>("TreeViewWebs");
    // Editing applies to the selected site, so site 7 in row 2 is selected first. `visualItemRect`
    // gives viewport coordinates, hence the click goes to the viewport and not to the tree itself.
    QTest::mouseClick(sites->viewport(), Qt::LeftButton, {}, sites->visualItemRect(sites->topLevelItem(2)).center());
    QTest::mouseClick(c.command, Qt::LeftButton);

    ASSERT_EQ(RecordedServices().modals.back(), "SiteDialog");
    EXPECT_TRUE(refusedOpen);
    // The save question comes before validation and is the first box, so the refusal is the
    // second.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "网站名称不能为空");
    EXPECT_EQ(Boxes()[1].caption, "错误信息");
    EXPECT_EQ(Scalar("select count(*) from webservice"), 3);
    EXPECT_EQ(Scalar("select count(*) from webservice where CENTERID=7 and NOTES='商城'"), 1);
    EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Demo网站", "新闻网", "商城"}));
    // An empty name in front of the suffixes would give folders named just "_LogFiles" and
    // "_Report".
    EXPECT_FALSE(fs::exists(Home() + "LogFiles/_LogFiles"));
    EXPECT_FALSE(fs::exists(Home() + "Report/_Report"));
  }
}

// Repeats whole strings, not bytes, so a multi-byte character is never cut. Zero or fewer times
// gives an empty string.
static std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The log folder adds "_LogFiles" (9 bytes) to the name, and a folder's name takes at most 255
// bytes on the usual file systems: 82 Chinese characters (246 bytes) fit, one letter more does
// not. A refused name saves nothing, when adding and when editing.
TEST_F(SiteAdminTest, ANameItsFoldersCannotTakeIsRefusedWhenAddingAndWhenEditing) {
  // The byte counts below hold for a limit of 255. Any other answer, including -1 for no limit or
  // an error, skips the test.
  if (::pathconf(Home().c_str(), _PC_NAME_MAX) != 255) GTEST_SKIP() << "a file system with another name limit";
  StartWithSites();
  mainWindow->show();
  // 82 × 3 = 246 bytes, and with "_LogFiles" 255. The suffix "_Report" is shorter and gives 253.
  const std::string longest = Repeat("站", 82);
  struct Case {
    QPushButton* command;
    std::string name;
    bool saved;
  };
  // The accepted name stands last because the refused cases expect three sites. With one letter
  // more the folder name would take 247 + 9 = 256 bytes.
  const Case cases[] = {
      {Part<QPushButton>("SpeedButton2"), Repeat("站", 300), false},
      {Part<QPushButton>("SpeedButton2"), longest + "a", false},
      {Part<QPushButton>("editinfo"), Repeat("站", 300), false},
      {Part<QPushButton>("SpeedButton2"), longest, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command->text().toStdString() + " " + std::to_string(c.name.size()) + " bytes");
    Boxes().clear();
    bool keptOpen = false;
    modals["SiteDialog"] = [&](QDialog& d) {
      d.show();
      if (c.command == Part<QPushButton>("SpeedButton2")) {
        Retype(siteDialog->ym, ("www.s" + std::to_string(c.name.size()) + ".cn").c_str());
        Retype(siteDialog->ftpserver, "ftp.s.cn");
        Retype(siteDialog->ftpuser, "u");
        Retype(siteDialog->ftppwd, "p");
      }
      // Clears the field, since the composed text is inserted into whatever is there.
      Retype(siteDialog->webname, "");
      Compose(siteDialog->webname, c.name);
      QTest::mouseClick(siteDialog->BitBtnSAVE, Qt::LeftButton);
      keptOpen = d.isVisible();
      if (d.isVisible()) QTest::mouseClick(siteDialog->BitBtn1, Qt::LeftButton);  // "返回"
      return d.result();
    };
    QTreeWidget* sites = Part<QTreeWidget>("TreeViewWebs");
    QTest::mouseClick(sites->viewport(), Qt::LeftButton, {}, sites->visualItemRect(sites->topLevelItem(2)).center());
    QTest::mouseClick(c.command, Qt::LeftButton);

    ASSERT_EQ(RecordedServices().modals.back(), "SiteDialog");
    // Both outcomes give two boxes: the save question, then either the success message or the
    // refusal.
    ASSERT_EQ(Boxes().size(), 2u);
    if (c.saved) {
      EXPECT_FALSE(keptOpen);
      EXPECT_EQ(Boxes()[1].text, "网站添加成功...");
      EXPECT_TRUE(fs::is_directory(fs::u8path(Home() + "LogFiles/" + c.name + "_LogFiles")));
      EXPECT_TRUE(fs::is_directory(fs::u8path(Home() + "Report/" + c.name + "_Report")));
      EXPECT_EQ(ComboTexts().back(), c.name);
      // The checks below describe a refusal and do not apply to the saved name.
      continue;
    }
    EXPECT_TRUE(keptOpen);
    // The limit the user is told is 246, that is 255 less the 9 bytes of the longer suffix.
    EXPECT_EQ(Boxes()[1].text, "保存失败：网站名称太长，不能用作网站文件夹的名称。网站名称最多246字节（一个汉字占3字节）。");
    EXPECT_EQ(Boxes()[1].caption, "数据保存...");
    EXPECT_EQ(Boxes()[1].icon, BoxIcon::Critical);
    EXPECT_EQ(Scalar("select count(*) from webservice"), 3);
    EXPECT_EQ(Scalar("select count(*) from webservice where CENTERID=7 and NOTES='商城'"), 1);
    EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Demo网站", "新闻网", "商城"}));
  }
}

// The site is stored, but its folders cannot be made: the user is told so, not that all went well.
TEST_F(SiteAdminTest, ANewSiteWhoseFoldersCannotBeMadeSaysSo) {
  StartWithSites();
  // A plain file takes the folder's place, so no folder can be made beneath it. This fails for
  // every user, whereas withdrawn write permission would not stop root.
  fs::remove_all(Home() + "LogFiles");
  // The temporary stream is closed at the end of the statement, so the file exists before the site
  // is added.
  std::ofstream(Home() + "LogFiles") << "not a folder";
  AddSite("www.new.cn", "新站");
  EXPECT_FALSE(HasBox("网站添加成功..."));
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().text, "网站已添加，但不能创建文件夹 " + Home() + "LogFiles/新站_LogFiles，该网站的日志和报表不能保存。");
  EXPECT_EQ(Boxes().back().icon, BoxIcon::Warning);
  // The row stands: the site is there, as the box says.
  EXPECT_EQ(Scalar("select count(*) from webservice where NOTES='新站'"), 1);
  EXPECT_EQ(ComboTexts().back(), "新站");
  EXPECT_EQ(siteDialog->result(), QDialog::Accepted);
}

TEST_F(SiteAdminTest, ANameWhoseGbkTrailByteIsAForbiddenCharacterIsRefused) {
  StartWithSites();
  // "珅" is 0xAB 0x7C in GBK: its second byte is the vertical bar.
  ASSERT_EQ(Utf8ToGbk("珅"), "\xAB\x7C");
  // In UTF-8 the character is E7 8F 85, with no byte equal to a forbidden character. The name is
  // refused only if the check looks at the GBK bytes.
  mainWindow->Sites().SiteEditMode = 'i';
  Type("www.z.cn", "珅");
  EXPECT_FALSE(mainWindow->Sites().ValidateSiteFields());
  EXPECT_EQ(Boxes().at(0).caption, "数据保存...");
}

TEST_F(SiteAdminTest, AnEmptyPortIsSavedAs21) {
  StartWithSites();
  mainWindow->Sites().SiteEditMode = 'i';
  Type("www.p.cn", "端口", "ftp.p.cn", "u", "w", "");
  EXPECT_TRUE(mainWindow->Sites().ValidateSiteFields());
  // The default is written into the field itself, so what is saved is also what the user sees.
  EXPECT_EQ(siteDialog->port->text().toStdString(), "21");
}

TEST_F(SiteAdminTest, EditingASiteUpdatesItsRowTreeAndCombo) {
  StartWithSites();
  modals["SiteDialog"] = [](QDialog& d) {
    // The dialog opens filled from site 7, the current site after the start; only the name is
    // changed below.
    EXPECT_EQ(siteDialog->ym->text().toStdString(), "http://www.shop.cn/");
    EXPECT_EQ(siteDialog->port->text().toStdString(), "2121");
    siteDialog->webname->setText("大商城");
    siteDialog->BitBtnSAVEClick();
    return d.result();
  };
  mainWindow->Sites().editinfoClick();
  EXPECT_TRUE(HasBox("网站信息修改成功..."));
  EXPECT_EQ(Scalar("select count(*) from webservice where CENTERID=7 and NOTES='大商城' and FTPPORT=2121"), 1);
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Demo网站", "新闻网", "大商城"}));
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->currentIndex(), 2);
  EXPECT_EQ(Part<QLabel>("webname")->text().toStdString(), "大商城");
  // The current-site values keep the old name until the site is selected again.
  EXPECT_EQ(currentSiteName, "商城");
  // Selecting the site again is what refreshes the current-site values.
  mainWindow->Sites().TreeViewWebsClick();
  EXPECT_EQ(currentSiteName, "大商城");
}

// The site's own row holds the same domain and name as the dialog, so the duplicate check has to
// leave out the site being edited.
TEST_F(SiteAdminTest, SavingAnEditedSiteUnchangedIsAccepted) {
  StartWithSites();
  modals["SiteDialog"] = [](QDialog& d) {
    siteDialog->BitBtnSAVEClick();
    return d.result();
  };
  mainWindow->Sites().editinfoClick();
  EXPECT_TRUE(HasBox("网站信息修改成功..."));
  EXPECT_EQ(siteDialog->result(), QDialog::Accepted);
}

TEST_F(SiteAdminTest, NoToTheSaveQuestionKeepsTheDialogOpenAndSavesNothing) {
  StartWithSites();
  // Answers by caption: No to the save question, OK to any other box, so a box that should not
  // appear cannot block the test.
  boxAnswer = [](const BoxRequest& r) { return r.caption == "存盘确认" ? int(kBoxNo) : int(kBoxOk); };
  long long before = Scalar("select count(*) from webservice");
  AddSite("www.no.cn", "不存");
  EXPECT_EQ(Scalar("select count(*) from webservice"), before);
  EXPECT_EQ(siteDialog->result(), QDialog::Rejected);
  EXPECT_EQ(Boxes().at(0).text, "确认保存参数设置吗......？");
}

TEST_F(SiteAdminTest, TheDemonstrationSiteCannotBeEdited) {
  StartWithSites();
  // Site 7 is current after the start, so the demonstration site has to be selected first.
  Part<QTreeWidget>("TreeViewWebs")->setCurrentItem(Part<QTreeWidget>("TreeViewWebs")->topLevelItem(0));
  mainWindow->Sites().editinfoClick();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Demo网站信息不能修改...");
  EXPECT_EQ(Boxes()[0].caption, "Kovra提示");
  EXPECT_EQ(Boxes()[0].icon, BoxIcon::Information);
  // The refusal comes before the dialog is opened, not when saving.
  EXPECT_TRUE(RecordedServices().modals.empty());
}

TEST_F(SiteAdminTest, AnUnreadableCounterStopsTheSaveWithAnError) {
  StartWithSites();
  // Without this table no id can be drawn for the site, so the save has to stop before a row is
  // written.
  Exec("drop table dualnew");
  long long before = Scalar("select count(*) from webservice");
  AddSite("www.id.cn", "无编号");
  EXPECT_TRUE(HasBox("error:table dual not exists!"));
  EXPECT_FALSE(HasBox("网站添加成功..."));
  EXPECT_EQ(Scalar("select count(*) from webservice"), before);
  EXPECT_EQ(siteDialog->result(), QDialog::Rejected);
  // The program's own site list is checked as well as the table, so the two cannot drift apart
  // after a failed save.
  EXPECT_EQ(mainWindow->Sites().SiteCount(), 3);
}

TEST_F(SiteAdminTest, AFailedInsertShowsAnErrorAndKeepsTheDialogOpen) {
  StartWithSites();
  // The trigger makes SQLite abort the insert with this text, which a real failure would report in
  // the same way.
  Exec("create trigger refuse before insert on webservice begin select raise(abort, 'disk full'); end;");
  AddSite("www.fail.cn", "失败");
  EXPECT_FALSE(HasBox("网站添加成功..."));
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().caption, "错误信息");
  // Looks for the database's text anywhere in the message, leaving the words around it open.
  EXPECT_NE(Boxes().back().text.find("disk full"), std::string::npos);
  EXPECT_EQ(siteDialog->result(), QDialog::Rejected);
  EXPECT_EQ(mainWindow->Sites().SiteCount(), 3);
}

TEST_F(SiteAdminTest, AFailedUpdateShowsAnErrorAndKeepsTheDialogOpen) {
  StartWithSites();
  // Aborts on update only, so the rows can still be read and the dialog filled as usual.
  Exec("create trigger refuse before update on webservice begin select raise(abort, 'locked'); end;");
  modals["SiteDialog"] = [](QDialog& d) {
    siteDialog->webname->setText("改名");
    siteDialog->BitBtnSAVEClick();
    return d.result();
  };
  mainWindow->Sites().editinfoClick();
  EXPECT_FALSE(HasBox("网站信息修改成功..."));
  EXPECT_EQ(Boxes().back().caption, "错误信息");
  EXPECT_EQ(siteDialog->result(), QDialog::Rejected);
  // The main window must go on showing the stored name, not the one the database refused.
  EXPECT_EQ(Part<QLabel>("webname")->text().toStdString(), "商城");
}

TEST_F(SiteAdminTest, TheExtensionListLoadsEmptyEntriesAndBuildsItsTextSorted) {
  StartWithSites();
  // Two blanks in a row enclose an empty entry, so the list holds "htm", "" and "asp".
  pageExtensionsDialog->SetDocviewExt("htm  asp");
  ASSERT_EQ(pageExtensionsDialog->ListBox1->count(), 3);
  pageExtensionsDialog->BitBtnADDClick();
  // Sorted, the entries are "", "asp" and "htm", and each is followed by a blank; the empty one
  // leaves the blank at the front.
  EXPECT_EQ(pageExtensionsDialog->ExtList, " asp htm ");
  EXPECT_EQ(pageExtensionsDialog->result(), PageExtensionsDialog::kOk);
}

TEST_F(SiteAdminTest, TheExtensionDialogRefusesEmptyDuplicateAndMissingSelection) {
  StartWithSites();
  mainWindow->Sites().SiteEditMode = 'i';
  pageExtensionsDialog->SetDocviewExt("htm asp");
  // Blanks alone count as no input.
  pageExtensionsDialog->Edit1->setText("  ");
  pageExtensionsDialog->BitBtn1Click();
  pageExtensionsDialog->Edit1->setText("asp");
  pageExtensionsDialog->BitBtn1Click();
  // A list widget keeps its selection and its current item apart, so both are cleared; otherwise
  // one could still point at an entry to delete.
  pageExtensionsDialog->ListBox1->clearSelection();
  pageExtensionsDialog->ListBox1->setCurrentItem(nullptr);
  pageExtensionsDialog->BitBtnDELETEClick();
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[0].text, "没有输入要增加的后缀名");
  EXPECT_EQ(Boxes()[1].text, "此对象已在表中，不能够再增加....");
  EXPECT_EQ(Boxes()[2].text, "没有选择要删除的后缀名");
  pageExtensionsDialog->Edit1->setText("ASP");  // case counts
  pageExtensionsDialog->BitBtn1Click();
  // "ASP" was added beside "asp", making three entries; the refused attempts before added nothing.
  EXPECT_EQ(pageExtensionsDialog->ListBox1->count(), 3);
  pageExtensionsDialog->ListBox1->setCurrentRow(0);
  pageExtensionsDialog->BitBtnDELETEClick();
  EXPECT_EQ(pageExtensionsDialog->ListBox1->count(), 2);
}

TEST_F(SiteAdminTest, ConfirmingExtensionsWhileEditingStoresThemAtOnce) {
  StartWithSites();
  // The handlers nest: the site dialog's handler opens the extension dialog, whose own handler
  // runs before the first one returns. Both must be in place before the edit command.
  modals["PageExtensionsDialog"] = [](QDialog& d) {
    pageExtensionsDialog->Edit1->setText("php");
    pageExtensionsDialog->BitBtn1Click();
    pageExtensionsDialog->BitBtnADDClick();
    return d.result();
  };
  modals["SiteDialog"] = [](QDialog& d) {
    siteDialog->BitBtnPVClick();
    return int(QDialog::Rejected);  // left with "返回"
  };
  mainWindow->Sites().editinfoClick();
  Database db;
  db.Open(DbPath());
  Statement q = db.Prepare("select DocviewExt from webservice where CENTERID=7");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Text(0), "htm php ");
  // The row, the current-site value and the selected site's record all hold the new list, although
  // the site dialog was rejected.
  EXPECT_EQ(mainWindow->Sites().SiteDocviewExt, "htm php ");
  EXPECT_EQ(mainWindow->Sites().SelectedSite()->DocviewExt, "htm php ");
}

TEST_F(SiteAdminTest, TheFtpTestOpensTheBrowserOnHostAndFolder) {
  StartWithSites();
  // One call covers the whole clean-up: the scheme in capitals, the closing slash, blanks around
  // user and password, and an empty port.
  Type("www.t.cn", "测试站", "HTTP://ftp.t.cn/logs/w3svc1/", " user ", " pwd ", "");
  int shown = 0;
  modals["RemoteLogBrowser"] = [&](QDialog&) {
    ++shown;
    return int(QDialog::Rejected);
  };
  siteDialog->BitBtn_TryClick();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(remoteLogBrowser->FtpHost, "ftp.t.cn");
  EXPECT_EQ(remoteLogBrowser->InitialDirectory(), "logs/w3svc1");
  EXPECT_EQ(remoteLogBrowser->FtpPort, 21);
  EXPECT_EQ(remoteLogBrowser->FtpUser, "user");
  EXPECT_EQ(remoteLogBrowser->FtpPassword, "pwd");
  // The folder follows the name typed in the dialog, which belongs to no saved site, and it is
  // made by the test command itself.
  EXPECT_EQ(remoteLogBrowser->LogFolder(), Home() + "LogFiles/测试站_LogFiles");
  EXPECT_TRUE(fs::is_directory(Home() + "LogFiles/测试站_LogFiles"));
  EXPECT_EQ(siteDialog->port->text().toStdString(), "21");
  // A host alone leaves the initial folder as it was.
  siteDialog->ftpserver->setText("ftp.other.cn/");
  siteDialog->BitBtn_TryClick();
  EXPECT_EQ(remoteLogBrowser->FtpHost, "ftp.other.cn");
  EXPECT_EQ(remoteLogBrowser->InitialDirectory(), "logs/w3svc1");
}

TEST_F(SiteAdminTest, TheFtpTestRefusesMissingFields) {
  StartWithSites();
  struct Case {
    const char *path, *user, *pwd, *port, *message;
  };
  // Blanks count as missing for the path and the password, as an empty text does for the user.
  const Case cases[] = {
      {" ", "u", "p", "21", "FTP存储路径不能为空"},
      {"h", "", "p", "21", "FTP用户名不能为空"},
      {"h", "u", " ", "21", "FTP密码不能为空"},
      {"h", "u", "p", "x1", "FTP端口号必须是整数"},
  };
  for (const Case& c : cases) {
    Boxes().clear();
    Type("www.f.cn", "f", c.path, c.user, c.pwd, c.port);
    siteDialog->BitBtn_TryClick();
    ASSERT_EQ(Boxes().size(), 1u) << c.message;
    EXPECT_EQ(Boxes()[0].text, c.message);
    EXPECT_EQ(Boxes()[0].caption, "错误信息");
  }
  // No browser was opened for any of the cases.
  EXPECT_TRUE(RecordedServices().modals.empty());
}

TEST_F(SiteAdminTest, FieldHintsFollowTheFocus) {
  StartWithSites();
  siteDialog->show();
  siteDialog->activateWindow();
  siteDialog->ym->setText(" www.h.cn ");
  // Emptied so that the domain, filled in when the field gains the focus, can be seen; it arrives
  // without its blanks.
  siteDialog->ftpserver->clear();
  siteDialog->ftpserver->setFocus();
  QCoreApplication::processEvents();
  // The events are sent directly because a test window may not be given the focus by the window
  // system.
  QFocusEvent in(QEvent::FocusIn);
  QCoreApplication::sendEvent(siteDialog->ftpserver, &in);
  // `rfind` with position 0 matches at the start alone, so this asks whether the hint begins with
  // the text.
  EXPECT_EQ(siteDialog->StatusText().rfind("日志文件FTP存储路径，如", 0), 0u);
  EXPECT_EQ(siteDialog->ftpserver->text().toStdString(), "www.h.cn");
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(siteDialog->ftpserver, &out);
  EXPECT_EQ(siteDialog->StatusText(), "");
  siteDialog->hide();
}

// Needs no database or window, so it uses plain `TEST` without the fixture.
TEST(SiteFtpFields, SplitsHostAndFolder) {
  struct Case {
    const char *path, *host, *folder;
  };
  const Case cases[] = {
      {"http://ftp.a.cn/x/y/", "ftp.a.cn", "x/y"},
      {"HTTP://ftp.a.cn/X", "ftp.a.cn", "X"},
      {"ftp.b.cn/", "ftp.b.cn", "/"},
      {"ftp.b.cn", "ftp.b.cn", "/"},
      {"ftp.c.cn/a//", "ftp.c.cn", "a/"},
      {"ftp://ftp.d.cn/logs", "ftp.d.cn", "logs"},
      {"FTP://ftp.e.cn", "ftp.e.cn", "/"},
      {"sftp://ftp.f.cn/logs", "sftp:", "/ftp.f.cn/logs"},
  };
  for (const Case& c : cases) {
    // Fresh strings for each case, so a result left over from the one before cannot pass.
    std::string host, folder;
    SplitFtpPath(c.path, host, folder);
    EXPECT_EQ(host, c.host) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
  }
}

}  // namespace
}  // namespace kovra::test
