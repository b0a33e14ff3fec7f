/*
 * Tests the dialog in which the log for a run is chosen: its folder and file lists, the FTP fields
 * of the current site, and the ways to confirm, cancel or download. The fixture inserts one site
 * before the program starts; in the site list index 0 is the demonstration site and index 1 the
 * inserted one. Open repeats the preparation for a run, then the tests set fields and call the
 * button handlers directly, and read the outcome from result() and LogFileName. Because the dialog
 * is mostly not shown on the screen, FormShow is called by hand whenever the lists must be read
 * again.
 */
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <fstream>

#include "ui/UiFixture.h"
#include "ui/main/CurrentSite.h"
#include "ui/ftp/RemoteLogBrowser.h"
#include "ui/main/MainWindow.h"
#include "ui/analysis/LogSourceDialog.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

class LogSourceDialogTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    // The FTP path, user and password are stored with spaces at both ends, while the tests expect
    // them trimmed: " bu " must appear as "bu". Port 2121 differs from the usual 21, so a default
    // cannot pass for the stored value.
    Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT)"
         " values (5,5,'博客',' http://ftp.blog.cn/Logs/W3SVC1/ ',' www.blog.cn ',' bu ',' bp ',2121)");
    StartProgram();
    dialog = logSourceDialog;
  }

  // Prepared as the start of a run does it, for the current site.
  void Open() {
    QStringList sites;
    for (int i = 0; i < Part<QComboBox>("ComboBox7")->count(); ++i) sites << Part<QComboBox>("ComboBox7")->itemText(i);
    // The current site is read at each call, so a SwitchSite before Open decides which site's
    // folder is proposed.
    std::string folder = SiteLogFolder(currentCenterId, currentSiteName);
    MakeFolders(folder);
    dialog->Prepare(folder, sites, Part<QComboBox>("ComboBox7")->currentIndex());
    // The same dialog object serves every Open of a test. Clearing the result of an earlier
    // confirm lets a later 0 mean that the dialog has not been closed.
    dialog->setResult(0);
    dialog->FormShow();
  }

  // A missing name fails the test, but the assertion returns only from this helper and the test
  // body goes on.
  void Select(const char* name) {
    auto found = dialog->FileListBox1->findItems(name, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << name;
    found[0]->setSelected(true);
  }

  // The names come in the order of the list, so a comparison checks the order as well.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (int i = 0; i < dialog->FileListBox1->count(); ++i)
      names.push_back(dialog->FileListBox1->item(i)->text().toStdString());
    return names;
  }

  // The program's global dialog, taken over after StartProgram; the fixture does not delete it.
  LogSourceDialog* dialog = nullptr;
};

TEST_F(LogSourceDialogTest, ShowsTheSitesFolderWithTheMaskAndTheSitesFtpFields) {
  Open();
  EXPECT_EQ(dialog->ShownFolder(), Home() + "LogFiles/博客_LogFiles");
  EXPECT_EQ(dialog->ComboBox7->currentText().toStdString(), "博客");
  EXPECT_EQ(dialog->ym->text().toStdString(), "http://ftp.blog.cn/Logs/W3SVC1/");
  EXPECT_EQ(dialog->Edit1->text().toStdString(), "bu");
  EXPECT_EQ(dialog->Edit2->text().toStdString(), "bp");
  EXPECT_EQ(dialog->Edit3->text().toStdString(), "2121");
  // Files that arrived since the last showing appear.
  std::ofstream(dialog->ShownFolder() + "/new.log") << "x";
  // This file exists on disk from here on but is listed only once the mask is changed to "*.*".
  std::ofstream(dialog->ShownFolder() + "/notes.txt") << "x";
  dialog->FormShow();
  EXPECT_EQ(Files(), std::vector<std::string>{"new.log"});
  dialog->ComboBox1->setCurrentText("*.*");
  EXPECT_EQ(Files(), (std::vector<std::string>{"new.log", "notes.txt"}));
}

TEST_F(LogSourceDialogTest, ConfirmTakesTheFirstSelectedFileThatExists) {
  mainWindow->SwitchSite(0);
  Open();
  EXPECT_EQ(dialog->ShownFolder(), Home() + "sample");
  // Both files are selected and one is then deleted, so the confirm has to pass over it and take
  // the other without a warning.
  Select("in261102.log");
  Select("ns261102.log");
  fs::remove(Home() + "sample/in261102.log");  // vanished since the list was read
  dialog->BitBtn2Click();
  EXPECT_EQ(dialog->result(), LogSourceDialog::kOk);
  EXPECT_EQ(dialog->LogFileName, Home() + "sample/ns261102.log");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LogSourceDialogTest, ConfirmWithoutAFileWarnsAndStaysOpen) {
  mainWindow->SwitchSite(0);
  Open();
  // A value set beforehand shows that a refused confirm leaves LogFileName alone.
  dialog->LogFileName = "earlier";
  dialog->BitBtn2Click();
  EXPECT_EQ(dialog->result(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "没有选择访问数据?...");
  EXPECT_EQ(Boxes()[0].caption, "警告...");
  EXPECT_EQ(dialog->LogFileName, "earlier");
  Select("ex261102.log");
  // A selected file that has vanished counts as no choice, so this confirm brings a second
  // warning.
  fs::remove(Home() + "sample/ex261102.log");
  dialog->BitBtn2Click();
  EXPECT_EQ(Boxes().size(), 2u);
  dialog->BitBtn1Click();
  EXPECT_EQ(dialog->result(), LogSourceDialog::kCancel);
  EXPECT_EQ(dialog->filename->text().toStdString(), "");
}

TEST_F(LogSourceDialogTest, AFolderClickShowsThatFolder) {
  mainWindow->SwitchSite(0);
  Open();
  fs::create_directories(Home() + "sample/older");
  std::ofstream(Home() + "sample/older/a.log") << "x";
  // The folder was made after Open had filled the lists, so they are read again.
  dialog->FormShow();
  auto found = dialog->DirectoryListBox1->findItems("older", Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  dialog->DirectoryListBox1Click(found[0]);
  EXPECT_EQ(dialog->ShownFolder(), Home() + "sample/older");
  EXPECT_EQ(Files(), std::vector<std::string>{"a.log"});
  dialog->DirectoryListBox1Click(dialog->DirectoryListBox1->item(0));  // ".."
  EXPECT_EQ(dialog->ShownFolder(), Home() + "sample");
}

// A user's double click: press, release, double click, release at the item's middle.
void DoubleClick(QListWidget* list, QListWidgetItem* item) {
  // Taken once before the loop: if a handler refills the list during the first events, the item
  // may no longer exist. The position is in viewport coordinates, which is also where the events
  // are sent.
  const QPoint at = list->visualItemRect(item).center();
  QWidget* viewport = list->viewport();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    // The held buttons describe the state after the event, so a release has none, although the
    // button that caused it is still the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
}

TEST_F(LogSourceDialogTest, ADoubleClickOpensExactlyOneFolder) {
  mainWindow->SwitchSite(0);
  // Two nested levels make a double click that acts twice visible: it would end in
  // sample/older/oldest or back in sample instead of in sample/older.
  fs::create_directories(Home() + "sample/older/oldest");
  Open();
  // Shown so that the list is laid out and the item has a position to click.
  dialog->show();
  auto older = dialog->DirectoryListBox1->findItems("older", Qt::MatchExactly);
  ASSERT_EQ(older.size(), 1);
  DoubleClick(dialog->DirectoryListBox1, older[0]);
  EXPECT_EQ(dialog->ShownFolder(), Home() + "sample/older");
  // ".." is the first entry in every folder: one double click climbs one level.
  ASSERT_EQ(dialog->DirectoryListBox1->item(0)->text().toStdString(), "..");
  DoubleClick(dialog->DirectoryListBox1, dialog->DirectoryListBox1->item(0));
  EXPECT_EQ(dialog->ShownFolder(), Home() + "sample");
  dialog->hide();
}

TEST_F(LogSourceDialogTest, ATypedPathOfAnExistingFileIsTaken) {
  mainWindow->SwitchSite(0);
  fs::create_directories(Home() + "elsewhere");
  std::ofstream(Home() + "elsewhere/big.log") << "x";
  Open();
  // A full path wins over the selection; a name is looked up in the shown folder.
  Select("ex261102.log");
  // The spaces around the path must be dropped before the file is looked up.
  dialog->filename->setText(QString::fromStdString(" " + Home() + "elsewhere/big.log "));
  dialog->BitBtn2Click();
  EXPECT_EQ(dialog->result(), LogSourceDialog::kOk);
  EXPECT_EQ(dialog->LogFileName, Home() + "elsewhere/big.log");

  Open();
  EXPECT_EQ(dialog->ShownFolder(), Home() + "elsewhere");  // the folder last used
  // The last confirm made the other folder the current one, so the sample folder is set again
  // before a bare name is looked up in it.
  dialog->SetShownFolder(Home() + "sample");
  dialog->filename->setText("ns261102.log");
  dialog->BitBtn2Click();
  EXPECT_EQ(dialog->result(), LogSourceDialog::kOk);
  EXPECT_EQ(dialog->LogFileName, Home() + "sample/ns261102.log");

  Open();
  // A full path to a file that does not exist is refused with the same warning as no choice at
  // all.
  dialog->filename->setText(QString::fromStdString(Home() + "elsewhere/missing.log"));
  dialog->BitBtn2Click();
  EXPECT_EQ(dialog->result(), 0);
  EXPECT_EQ(Boxes().back().text, "没有选择访问数据?...");
}

TEST_F(LogSourceDialogTest, OpensInTheFolderLastUsedForTheSite) {
  fs::create_directories(Home() + "LogFiles/博客_LogFiles/2026");
  std::ofstream(Home() + "LogFiles/博客_LogFiles/2026/ex261102.log") << "x";
  Open();
  dialog->SetShownFolder(Home() + "LogFiles/博客_LogFiles/2026");
  Select("ex261102.log");
  dialog->BitBtn2Click();
  ASSERT_EQ(dialog->result(), LogSourceDialog::kOk);

  Open();
  EXPECT_EQ(dialog->ShownFolder(), Home() + "LogFiles/博客_LogFiles/2026");
  // Another site keeps its own folder; coming back finds the last one again.
  dialog->ComboBox7->setCurrentIndex(0);
  // The tests run the handler themselves after setting the index, so they do not depend on a
  // signal to do it.
  dialog->ComboBox7Change();
  EXPECT_EQ(dialog->ShownFolder(), Home() + "sample");
  dialog->ComboBox7->setCurrentIndex(1);
  dialog->ComboBox7Change();
  EXPECT_EQ(dialog->ShownFolder(), Home() + "LogFiles/博客_LogFiles/2026");
  // A folder that is gone gives way to the site's log folder.
  fs::remove_all(Home() + "LogFiles/博客_LogFiles/2026");
  Open();
  EXPECT_EQ(dialog->ShownFolder(), Home() + "LogFiles/博客_LogFiles");
}

TEST_F(LogSourceDialogTest, ASiteChangeClearsTheChosenName) {
  Open();
  dialog->filename->setText("ex261102.log");
  dialog->ComboBox7->setCurrentIndex(0);
  dialog->ComboBox7Change();
  EXPECT_EQ(dialog->filename->text().toStdString(), "");
  // The other site's folder holds a file of that name: nothing is taken without a new choice.
  dialog->BitBtn2Click();
  EXPECT_EQ(dialog->result(), 0);
}

TEST_F(LogSourceDialogTest, ASiteChosenHereBecomesTheMainWindowsSiteAlsoAfterCancel) {
  Open();
  dialog->ComboBox7->setCurrentIndex(0);
  dialog->ComboBox7Change();
  EXPECT_EQ(currentCenterId, "0");
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->currentIndex(), 0);
  EXPECT_EQ(dialog->ShownFolder(), Home() + "sample");
  // The port changes from 2121 to 21, which shows that the FTP fields follow the site.
  EXPECT_EQ(dialog->Edit3->text().toStdString(), "21");
  dialog->BitBtn1Click();
  // Cancelling does not undo the site change, which took effect when the site was chosen.
  EXPECT_EQ(currentCenterId, "0");
  dialog->ComboBox7->setCurrentIndex(1);
  dialog->ComboBox7Change();
  EXPECT_EQ(currentSiteName, "博客");
  EXPECT_EQ(dialog->Edit1->text().toStdString(), "bu");
  EXPECT_TRUE(fs::is_directory(Home() + "LogFiles/博客_LogFiles"));
}

TEST_F(LogSourceDialogTest, TheFtpButtonOpensTheBrowserAndADownloadBecomesTheLog) {
  Open();
  // Takes the place of the browser's own work: it only records a downloaded file and accepts.
  modals["RemoteLogBrowser"] = [](QDialog&) {
    remoteLogBrowser->DownloadedFile = "/tmp/downloaded.log";
    return int(QDialog::Accepted);
  };
  dialog->BitBtn3Click();
  EXPECT_EQ(remoteLogBrowser->FtpHost, "ftp.blog.cn");
  EXPECT_EQ(remoteLogBrowser->InitialDirectory(), "Logs/W3SVC1");
  EXPECT_EQ(remoteLogBrowser->FtpPort, 2121);
  EXPECT_EQ(remoteLogBrowser->FtpUser, "bu");
  EXPECT_EQ(remoteLogBrowser->FtpPassword, "bp");
  EXPECT_EQ(remoteLogBrowser->LogFolder(), Home() + "LogFiles/博客_LogFiles");
  EXPECT_EQ(remoteLogBrowser->windowTitle().toStdString(), "下载 < 博客> 访问数据");
  // An accepted browser confirms this dialog too, without a further click on its own button.
  EXPECT_EQ(dialog->result(), LogSourceDialog::kOk);
  EXPECT_EQ(dialog->LogFileName, "/tmp/downloaded.log");
  EXPECT_EQ(dialog->StatusText(), "");
}

TEST_F(LogSourceDialogTest, AVisitToTheBrowserWithoutDownloadReturnsUnchanged) {
  Open();
  // The status text exists only while the browser is open, so it has to be checked from inside the
  // modal call.
  modals["RemoteLogBrowser"] = [this](QDialog&) {
    EXPECT_EQ(dialog->StatusText(), "当前状态：正在通过FTP登陆服务器获取网站访问数据，请稍候...");
    return int(QDialog::Rejected);
  };
  // An empty port is not an error: it becomes 21, for the browser and in the field itself.
  dialog->Edit3->setText("");
  dialog->BitBtn3Click();
  EXPECT_EQ(remoteLogBrowser->FtpPort, 21);
  EXPECT_EQ(dialog->Edit3->text().toStdString(), "21");
  EXPECT_EQ(dialog->result(), 0);
  EXPECT_EQ(dialog->StatusText(), "");
}

TEST_F(LogSourceDialogTest, TheFtpButtonRefusesMissingFieldsAndTheDemonstrationSite) {
  Open();
  struct Case {
    const char *path, *user, *pwd, *port, *message;
  };
  // Each row has one wrong field, so the message can only belong to that field. A user of a single
  // space counts as empty, -1 and 70000 lie on either side of the allowed range, and "2x" is not a
  // number.
  const Case cases[] = {
      {"", "u", "p", "21", "FTP存储路径不能为空"},
      {"h", " ", "p", "21", "FTP用户名不能为空"},
      {"h", "u", "", "21", "FTP密码不能为空"},
      {"h", "u", "p", "-1", "FTP端口号必须在1到65535之间"},
      {"h", "u", "p", "70000", "FTP端口号必须在1到65535之间"},
      {"h", "u", "p", "2x", "FTP端口号必须是整数"},
  };
  for (const Case& c : cases) {
    // The recorded boxes are shared by the whole test; clearing them lets the count of one stand
    // for this click alone.
    Boxes().clear();
    dialog->ym->setText(c.path);
    dialog->Edit1->setText(c.user);
    dialog->Edit2->setText(c.pwd);
    dialog->Edit3->setText(c.port);
    dialog->BitBtn3Click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, c.message);
    EXPECT_EQ(Boxes()[0].caption, "错误信息");
  }
  mainWindow->SwitchSite(0);
  Boxes().clear();
  // All four fields are valid now, so the site is the one reason left to refuse.
  dialog->ym->setText("h");
  dialog->Edit1->setText("u");
  dialog->Edit2->setText("p");
  dialog->Edit3->setText("21");
  dialog->BitBtn3Click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Demo网站不能下载访问数据");
  EXPECT_EQ(Boxes()[0].caption, "Kovra提示信息");
  // Nothing was cleared from this record during the test, so none of the refused clicks got as far
  // as opening the browser.
  EXPECT_TRUE(RecordedServices().modals.empty());
}

}  // namespace
}  // namespace kovra::test
