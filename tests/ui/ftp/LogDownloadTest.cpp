// Fetching a log by FTP from start to end: the login test growing into the browser, the
// download into the site's log folder, its use as the log of an analysis, a stopped and a
// stalled download, a log still being written, a resume the server does not honour, a refused
// login, a listing cut at the client's bound and the deletion of several files, against
// pyftpdlib.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QScreen>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <unistd.h>

#include "daystats/DayReports.h"
#include "engine/AnalysisThread.h"
#include "engine/OutsideClient.h"
#include "ftp/FtpLiveServer.h"
#include "ui/ftp/FtpFileList.h"
#include "ui/ftp/FtpMessageLog.h"
#include "ui/ftp/FtpFolderTree.h"
#include "ui/ShownText.h"
#include "ui/UiFixture.h"
#include "engine/ProgramDatabase.h"
#include "ui/main/CurrentSite.h"
#include "ui/ftp/RemoteLogBrowser.h"
#include "ui/ftp/LogDownloadWindow.h"
#include "ui/main/MainWindow.h"
#include "ui/analysis/LogSourceDialog.h"
#include "platform/DatabaseFiles.h"
#include "sites/SiteFolders.h"

namespace kovra::test {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// a, b, c ... z, a, b ...: a file whose every stretch shows where it came from.
QByteArray Letters(int size) {
  QByteArray letters;
  for (int i = 0; i < size; ++i) letters += char('a' + i % 26);
  return letters;
}

// Numbered log lines cut to the size: no stretch of the log repeats another.
QByteArray LogLines(int size) {
  QByteArray log;
  for (int i = 1; log.size() < size; ++i)
    log += "2026-11-02 09:00:00 10.0.0.1 GET /page" + QByteArray::number(i).rightJustified(7, '0') + ".html 200\n";
  log.truncate(size);
  return log;
}

// Clicks the toolbar's button for the action, as the user does.
void ClickTool(QToolBar* bar, QAction* action) { QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton); }

// Whether the status bar shows the text whole: as the bar's own message, on one line, or in a
// label inside it, on as many lines as the text needs; why not, when not.
std::string CutStatus(const QStatusBar* bar, const QString& text) {
  const int needs = bar->fontMetrics().horizontalAdvance(text);
  if (bar->currentMessage() == text) {
    // The bar paints its message between six pixels on the left and twelve on the right.
    const int has = bar->width() - 18;
    return needs <= has ? "" : "message needs " + std::to_string(needs) + ", has " + std::to_string(has);
  }
  for (const QLabel* label : bar->findChildren<QLabel*>()) {
    if (label->text() != text || !label->isVisibleTo(bar->window())) continue;
    if (VisiblePart(label) != label->rect()) return "label cut by the bar";
    if (!label->wordWrap()) return needs <= label->contentsRect().width() ? "" : "label too narrow";
    return label->height() >= label->heightForWidth(label->width()) ? "" : "label too low";
  }
  return "not shown";
}

class LogDownloadTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    if (slowServer) qputenv("KOVRA_FTP_SEND_LIMIT", "131072");
    if (noPassive) qputenv("KOVRA_FTP_NO_PASSIVE", "1");
    if (restAnyType) qputenv("KOVRA_FTP_REST_ANY_TYPE", "1");
    if (readFails) qputenv("KOVRA_FTP_READ_FAILS", "1");
    if (stallAfter > 0) qputenv("KOVRA_FTP_STALL_AFTER", QByteArray::number(stallAfter));
    QString error;
    const bool started = server_.Start(&error);
    for (const char* name : {"KOVRA_FTP_SEND_LIMIT", "KOVRA_FTP_NO_PASSIVE", "KOVRA_FTP_REST_ANY_TYPE", "KOVRA_FTP_READ_FAILS",
                             "KOVRA_FTP_STALL_AFTER"})
      qunsetenv(name);
    ASSERT_TRUE(started) << error.toStdString();
    ASSERT_TRUE(QDir(server_.Root()).mkpath("logs/w3svc1"));
    MakeDatabase();
    Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT)"
         " values (5,5,'博客','ftp://127.0.0.1/logs/','www.blog.cn','" +
         server_.User.toStdString() + "','" + server_.Password.toStdString() + "'," +
         std::to_string(server_.Port()) + ")");
    StartProgram();
    ASSERT_TRUE(mainWindow->SwitchSite(1));
    ASSERT_EQ(currentCenterId, "5");
    logFolder = SiteLogFolder(currentCenterId, currentSiteName);
  }

  // The test server started again with these settings, on the same root and a new port.
  void RestartServer(const std::vector<std::pair<const char*, QByteArray>>& settings) {
    server_.Stop();
    for (const auto& [name, value] : settings) qputenv(name, value);
    QString error;
    const bool started = server_.Start(&error);
    for (const auto& [name, value] : settings) qunsetenv(name);
    ASSERT_TRUE(started) << error.toStdString();
  }

  // The browser aimed at the test server, as the site dialog's FTP test aims it.
  void AimBrowser(const QString& password) {
    remoteLogBrowser->FtpHost = "127.0.0.1";
    remoteLogBrowser->FtpPort = server_.Port();
    remoteLogBrowser->FtpUser = server_.User.toStdString();
    remoteLogBrowser->FtpPassword = password.toStdString();
    remoteLogBrowser->SetInitialDirectory("logs");
    remoteLogBrowser->SetLogFolder(logFolder);
    MakeFolders(logFolder);
  }

  static bool Browsing() { return remoteLogBrowser->isVisible() && remoteLogBrowser->Browsing(); }

  static int RowOf(const char* name) {
    FtpFileList& list = *remoteLogBrowser->MFtpListView1;
    for (int i = 0; i < list.RowCount(); ++i)
      if (list.Caption(i) == name) return i;
    return -1;
  }

  // Shows the browser and waits until it lists the named file.
  static bool OpenOn(QDialog& browser, const char* file) {
    browser.show();
    return WaitFor([&] { return Browsing() && RowOf(file) >= 0 && !remoteLogBrowser->MFtp1.Busy(); }, 20000);
  }

  // The save dialog: records the name it offers and answers with the given path.
  void AnswerSaveWith(const std::string& path) {
    modals["SaveDialog1"] = [this, path](QDialog& d) {
      auto& save = static_cast<QFileDialog&>(d);
      offeredSave = save.selectedFiles().value(0).toStdString();
      save.selectFile(QString::fromStdString(path));
      return int(QDialog::Accepted);
    };
  }

  // "下载文件" on the selected ex1.log, saved under the path; a download let through runs for
  // real. Whether the download window was shown; the browser is left by "关闭" when it stays.
  bool DownloadEx1As(const std::string& path) {
    bool downloadShown = false;
    modals["LogDownloadWindow"] = [&](QDialog& d) {
      downloadShown = true;
      d.show();
      WaitFor([&] { return !d.isVisible(); }, 30000);
      return d.result();
    };
    modals["RemoteLogBrowser"] = [](QDialog& d) {
      if (!OpenOn(d, "ex1.log")) return int(QDialog::Rejected);
      remoteLogBrowser->MFtpListView1->SelectRow(RowOf("ex1.log"));
      ClickTool(remoteLogBrowser->ToolBar1, remoteLogBrowser->ToolButton4);
      EXPECT_TRUE(d.isVisible());
      if (!d.isVisible()) return d.result();
      EXPECT_TRUE(remoteLogBrowser->DownloadedFile.empty());
      EXPECT_TRUE(remoteLogBrowser->ToolBar1->isEnabled());
      ClickTool(remoteLogBrowser->ToolBar1, remoteLogBrowser->ToolButton5);
      return d.result();
    };
    AnswerSaveWith(path);
    EXPECT_EQ(RunModal(*remoteLogBrowser), int(QDialog::Rejected));
    modals.erase("LogDownloadWindow");  // it refers to this call's flag
    return downloadShown;
  }

  // The order of a download from the test server's "/logs" into the local path.
  ftplog OrderFor(const char* remoteFile, const std::string& local) const {
    return ftplog{"127.0.0.1", server_.User.toStdString(), server_.Password.toStdString(), server_.Port(),
                  "", 0, "/logs", remoteFile, local};
  }

  // The remote file in "/logs", the part an ended run left of it in the log folder (none when
  // empty), and the order to download it there; the local path.
  std::string OrderWithPart(const char* name, const QByteArray& content, const QByteArray& part) {
    WriteFile(server_.Root() + "/logs/" + name, content);
    MakeFolders(logFolder);
    const std::string local = logFolder + "/" + name;
    if (!part.isEmpty()) WriteFile(QString::fromStdString(local + ".part"), part);
    currentFtpLog = OrderFor(name, local);
    return local;
  }

  // Before one visit: the part an ended run left of the file (none when empty) and the
  // answer to the resume question.
  void LeavePartAndAnswer(const QString& part, const QByteArray& left, int answer) {
    Boxes().clear();
    QFile::remove(part);
    if (!left.isEmpty()) WriteFile(part, left);
    boxAnswer = [answer](const BoxRequest& b) {
      return b.text == LogDownloadWindow::kResumeQuestion ? answer : int(kBoxOk);
    };
  }

  // The download window runs by itself until it closes.
  void LetTheDownloadRun() {
    modals["LogDownloadWindow"] = [](QDialog& d) {
      d.show();
      WaitFor([&] { return !d.isVisible(); }, 30000);
      return d.result();
    };
  }

  bool slowServer = false;
  bool noPassive = false;
  bool restAnyType = false;
  bool readFails = false;
  int stallAfter = 0;  // bytes of every download the server sends before it stops sending
  FtpLiveServer server_;
  std::string logFolder;
  std::string offeredSave;
};

TEST_F(LogDownloadTest, TheLoginTestGrowsIntoTheBrowserAndClosingMakesItAPanelAgain) {
  AimBrowser(server_.Password);
  WriteFile(server_.Root() + "/logs/ex261102.log", "#Fields: date time\n");
  bool sawBrowser = false;
  modals["RemoteLogBrowser"] = [&](QDialog& d) {
    if (!OpenOn(d, "ex261102.log")) return int(QDialog::Rejected);
    RemoteLogBrowser& b = *remoteLogBrowser;
    sawBrowser = true;
    EXPECT_EQ(b.Label1->text().toStdString(), RemoteLogBrowser::kTestPassed);
    EXPECT_EQ(b.size(), QSize(613, 440));
    EXPECT_FALSE(b.PanelTryFtp->isVisible());
    EXPECT_EQ(b.MFtpListView1->ViewStyle(), vsReport);
    EXPECT_TRUE(b.Details1->isChecked());
    EXPECT_EQ(b.MFtpListView1->Caption(0), "w3svc1");
    EXPECT_EQ(b.MFtpTreeView1->topLevelItem(0)->text(0), "ftp://127.0.0.1/");
    EXPECT_EQ(b.MFtpTreeView1->currentItem()->text(0), "logs");
    EXPECT_TRUE(b.MFtpMessenger1->Lines().contains("Login successful"));
    // Cursors while a refresh runs and after it: the message log and the toolbar show the
    // hourglass only while the client is busy; the list and the tree always show the hand.
    std::vector<Qt::CursorShape> whileBusy;
    const auto bound = b.MFtp1.OnFtpBusy;
    b.MFtp1.OnFtpBusy = [&](FtpClient* ftp) {
      bound(ftp);
      whileBusy = {b.BusyCursor, b.MFtpMessenger1->viewport()->cursor().shape(), b.ToolBar1->cursor().shape(),
                   b.MFtpListView1->cursor().shape(), b.MFtpTreeView1->viewport()->cursor().shape()};
    };
    b.ToolButton13Click();
    EXPECT_TRUE(WaitFor([&] { return !b.MFtp1.Busy() && b.ToolBar1->isEnabled(); }, 20000));
    b.MFtp1.OnFtpBusy = bound;
    EXPECT_EQ(whileBusy, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor,
                                                       Qt::PointingHandCursor, Qt::PointingHandCursor}));
    EXPECT_EQ(b.BusyCursor, Qt::ArrowCursor);
    EXPECT_EQ(b.MFtpMessenger1->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(b.ToolBar1->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(b.MFtpListView1->cursor().shape(), Qt::PointingHandCursor);
    b.ToolButton5Click();
    return d.result();
  };
  EXPECT_EQ(RunModal(*remoteLogBrowser), int(QDialog::Rejected));
  EXPECT_TRUE(sawBrowser);
  EXPECT_EQ(remoteLogBrowser->Label1->text().toStdString(), RemoteLogBrowser::kConnecting);
  EXPECT_EQ(remoteLogBrowser->BitBtn1->text(), "返回");
  EXPECT_EQ(remoteLogBrowser->size(), QSize(429, 136));
  EXPECT_FALSE(remoteLogBrowser->Browsing());
  EXPECT_EQ(remoteLogBrowser->MFtpTreeView1->topLevelItemCount(), 0);
  EXPECT_TRUE(remoteLogBrowser->DownloadedFile.empty());
}

// An error ends the busy state as readiness does: the hourglass goes.
TEST(LogBrowserCursors, BusyShowsTheHourglassUntilReadyOrAnError) {
  RemoteLogBrowser b;
  const auto shapes = [&] {
    return std::vector<Qt::CursorShape>{b.BusyCursor, b.MFtpMessenger1->viewport()->cursor().shape(),
                                        b.ToolBar1->cursor().shape(), b.MFtpListView1->cursor().shape(),
                                        b.MFtpTreeView1->viewport()->cursor().shape()};
  };
  using V = std::vector<Qt::CursorShape>;
  const V idle{Qt::ArrowCursor, Qt::ArrowCursor, Qt::ArrowCursor, Qt::PointingHandCursor, Qt::PointingHandCursor};
  const V busy{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor, Qt::PointingHandCursor, Qt::PointingHandCursor};
  EXPECT_EQ(shapes(), idle);
  b.MFtp1.OnFtpBusy(&b.MFtp1);
  EXPECT_EQ(shapes(), busy);
  b.MFtp1.OnFtpReady(&b.MFtp1);
  EXPECT_EQ(shapes(), idle);
  b.MFtp1.OnFtpBusy(&b.MFtp1);
  b.MFtp1.OnFtpError(&b.MFtp1, ftpProtocolError, FtpFailureReport{});
  EXPECT_EQ(shapes(), idle);
}

TEST_F(LogDownloadTest, AListingCutAtTheClientsBoundIsSaidUnderTheListUntilAWholeOne) {
  AimBrowser(server_.Password);
  const auto logName = [this](int day) { return server_.Root() + QStringLiteral("/logs/ex2611%1.log").arg(day, 2, 10, QChar('0')); };
  for (int day = 1; day <= 12; ++day) WriteFile(logName(day), "x\n");
  remoteLogBrowser->MFtp1.ListingMaxEntries = 10;
  bool checked = false;
  modals["RemoteLogBrowser"] = [&](QDialog& d) {
    RemoteLogBrowser& b = *remoteLogBrowser;
    d.show();
    if (!WaitFor([&] { return Browsing() && b.MFtpListView1->RowCount() > 0 && !b.MFtp1.Busy(); }, 20000))
      return int(QDialog::Rejected);
    // The folder w3svc1 and twelve logs: ten are kept.
    EXPECT_EQ(b.MFtpListView1->RowCount(), 10);
    EXPECT_TRUE(b.ListingCutNotice->isVisible());
    EXPECT_EQ(b.ListingCutNotice->text(), "该目录的条目过多，列表只显示了服务器列出的前 10 个，另有 3 个未显示。");
    for (int day = 1; day <= 6; ++day) QFile::remove(logName(day));
    QTest::mouseClick(b.ToolBar1->widgetForAction(b.ToolButton13), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return b.MFtpListView1->RowCount() == 7 && !b.MFtp1.Busy(); }, 20000));
    EXPECT_FALSE(b.ListingCutNotice->isVisible());
    checked = true;
    QTest::mouseClick(b.ToolBar1->widgetForAction(b.ToolButton5), Qt::LeftButton);
    return d.result();
  };
  EXPECT_EQ(RunModal(*remoteLogBrowser), int(QDialog::Rejected));
  EXPECT_TRUE(checked);
}

TEST_F(LogDownloadTest, AWrongPasswordLeavesTheFailedPanelWhoseButtonCancels) {
  AimBrowser("wrong-password");
  modals["RemoteLogBrowser"] = [&](QDialog& d) {
    d.show();
    if (!WaitFor([] { return remoteLogBrowser->Label1->text() == RemoteLogBrowser::kTestFailed; }, 20000))
      return int(QDialog::Rejected);
    EXPECT_EQ(remoteLogBrowser->BitBtn1->text(), "返回");
    EXPECT_FALSE(remoteLogBrowser->Browsing());
    remoteLogBrowser->BitBtn1->click();
    EXPECT_FALSE(d.isVisible());
    return d.result();
  };
  EXPECT_EQ(RunModal(*remoteLogBrowser), int(QDialog::Rejected));
  EXPECT_EQ(RecordedServices().modals, std::vector<std::string>{"RemoteLogBrowser"});
  EXPECT_TRUE(remoteLogBrowser->DownloadedFile.empty());
}

TEST_F(LogDownloadTest, ADownloadedLogIsTheLogOfTheRunAndItsAnalysisCompletes) {
  const QByteArray log = ReadAll(QString::fromStdString(Home() + "sample/ex261102.log"));
  ASSERT_FALSE(log.isEmpty());
  WriteFile(server_.Root() + "/logs/ex261102.log", log);
  const std::string saved = logFolder + "/ex261102.log";
  AnswerSaveWith(saved);
  modals["LogSourceDialog"] = [](QDialog& d) {
    logSourceDialog->FormShow();
    logSourceDialog->BitBtn3Click();
    return d.result();
  };
  modals["RemoteLogBrowser"] = [&](QDialog& d) {
    EXPECT_EQ(remoteLogBrowser->InitialDirectory(), "logs");
    if (!OpenOn(d, "ex261102.log")) return int(QDialog::Rejected);
    remoteLogBrowser->MFtpListView1->SelectRow(RowOf("ex261102.log"));
    remoteLogBrowser->ToolButton4Click();
    return d.result();
  };
  modals["LogDownloadWindow"] = [](QDialog& d) {
    d.show();
    WaitFor([&] { return !d.isVisible(); }, 30000);
    return d.result();
  };
  // The analysis the program runs.
  mainWindow->Run().SetWorkerFactory([this](QObject* runTab) -> std::unique_ptr<AnalysisWorker> {
    return std::make_unique<AnalysisThread>(
        runTab, [](RunContext& run) { return std::make_unique<DayReports>(run); }, RunPaths::ForFolders(CurrentFolders()));
  });
  mainWindow->Run().BitBtnAssignAnalyClick();
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }, 120000));

  EXPECT_EQ(offeredSave, logFolder + "/ex261102.log");
  EXPECT_EQ(currentFtpLog.remoteDir, "/logs");
  EXPECT_EQ(currentFtpLog.remoteFile, "ex261102.log");
  EXPECT_EQ(logDownloadWindow->totalbytes->text(), LogDownloadWindow::FormatK(log.size() / 1024));
  EXPECT_TRUE(HasBox("日志文件成功下载到..." + saved));
  EXPECT_EQ(remoteLogBrowser->DownloadedFile, saved);
  EXPECT_EQ(logSourceDialog->LogFileName, saved);
  EXPECT_EQ(ReadAll(QString::fromStdString(saved)), log);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(saved + ".part")));
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().caption, "分析结束");
  EXPECT_NE(Boxes().back().text.find("2026/11/02"), std::string::npos) << Boxes().back().text;
}

class StoppedDownloadTest : public LogDownloadTest {
 protected:
  StoppedDownloadTest() { slowServer = true; }
};

TEST_F(StoppedDownloadTest, StopInTheMiddleLeavesNoPartialFileAndTheBrowserOpen) {
  AimBrowser(server_.Password);
  WriteFile(server_.Root() + "/logs/big.log", QByteArray(4 * 1024 * 1024, 'x'));
  const std::string saved = logFolder + "/big.log";
  AnswerSaveWith(saved);
  bool stopped = false;
  modals["LogDownloadWindow"] = [&](QDialog& d) {
    d.show();
    if (WaitFor([] { return logDownloadWindow->dowmlodbytes->text() != "000"; }, 20000)) {
      EXPECT_TRUE(logDownloadWindow->stop->isVisible());
      EXPECT_FALSE(logDownloadWindow->Button_Cancel->isVisible());
      logDownloadWindow->stop->click();
      stopped = true;
    }
    WaitFor([&] { return !d.isVisible(); }, 20000);
    return d.result();
  };
  modals["RemoteLogBrowser"] = [&](QDialog& d) {
    if (!OpenOn(d, "big.log")) return int(QDialog::Rejected);
    remoteLogBrowser->MFtpListView1->SelectRow(RowOf("big.log"));
    remoteLogBrowser->ToolButton4Click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(remoteLogBrowser->DownloadedFile.empty());
    EXPECT_TRUE(remoteLogBrowser->ToolBar1->isEnabled());
    remoteLogBrowser->ToolButton5Click();
    return d.result();
  };
  EXPECT_EQ(RunModal(*remoteLogBrowser), int(QDialog::Rejected));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(logDownloadWindow->result(), int(QDialog::Rejected));
  EXPECT_EQ(logDownloadWindow->totalbytes->text(), "4,096K");
  EXPECT_TRUE(HasBox("下载失败或已经强制停止..."));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(saved)));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(saved + ".part")));
  EXPECT_TRUE(QDir(QString::fromStdString(logFolder)).entryList(QDir::Files).isEmpty());
}

// A file named on the server with a direction control is named in the status and in the path
// it goes to with its mark, so that its name cannot read as another's while it downloads.
TEST_F(StoppedDownloadTest, TheStatusNamesTheFileWithItsDirectionMarks) {
  const std::string local = OrderWithPart("\xE2\x80\xAEgol.exe", QByteArray(4 * 1024 * 1024, 'x'), "");
  std::string named;
  std::string path;
  modals["LogDownloadWindow"] = [&](QDialog& d) {
    d.show();
    if (WaitFor([] { return logDownloadWindow->dowmlodbytes->text() != "000"; }, 20000)) {
      named = logDownloadWindow->StatusText();
      path = logDownloadWindow->localdir->toPlainText().toStdString();
      logDownloadWindow->stop->click();
    }
    WaitFor([&] { return !d.isVisible(); }, 20000);
    return d.result();
  };
  RunModal(*logDownloadWindow);
  EXPECT_EQ(named, "正在下载日志文件 <U+202E>gol.exe ...");
  EXPECT_EQ(path, logFolder + "/<U+202E>gol.exe");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(local)));
}

TEST_F(LogDownloadTest, CancelBeforeTheStartEndsWithoutConnecting) {
  currentFtpLog = ftplog{"127.0.0.1", "u", "p", server_.Port(), "", 0, "/logs", "x.log", logFolder + "/x.log"};
  modals["LogDownloadWindow"] = [](QDialog& d) {
    d.show();
    logDownloadWindow->Button_Cancel->click();
    WaitFor([&] { return !d.isVisible(); });
    return d.result();
  };
  EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Rejected));
  EXPECT_FALSE(logDownloadWindow->Running);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(logDownloadWindow->StatusText(), "");
}

TEST_F(LogDownloadTest, EveryFailureEndsTheWindowWithItsReasonInChinese) {
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    closedPort = probe.serverPort();
  }
  const std::string user = server_.User.toStdString();
  const std::string password = server_.Password.toStdString();
  struct Case {
    const char* Name;
    ftplog Order;
    std::string Reason;
  };
  const std::string local = logFolder + "/x.log";
  const Case cases[] = {
      {"a file the server does not have",
       ftplog{"127.0.0.1", user, password, server_.Port(), "", 0, "/logs", "missing.log", local},
       "拒绝访问或文件不存在：550 No such file or directory."},
      {"nothing listening", ftplog{"127.0.0.1", user, password, closedPort, "", 0, "/logs", "x.log", local},
       "服务器拒绝连接"},
      {"a host name that cannot be looked up",
       ftplog{std::string(254, 'a'), user, password, 21, "", 0, "/logs", "x.log", local}, "无法解析服务器地址"},
  };
  MakeFolders(logFolder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes().clear();
    currentFtpLog = c.Order;
    modals["LogDownloadWindow"] = [](QDialog& d) {
      d.show();
      WaitFor([&] { return !d.isVisible(); }, 20000);
      return d.result();
    };
    EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Rejected));
    EXPECT_TRUE(HasBox("下载失败或已经强制停止...\n原因：" + c.Reason))
        << (Boxes().empty() ? std::string("no box") : Boxes().back().text);
    EXPECT_TRUE(QDir(QString::fromStdString(logFolder)).entryList(QDir::Files).isEmpty());
  }
}

// The test server refuses the restart probe, so what an ended download left cannot be
// continued there: it is replaced without a question, and no second part file appears.
TEST_F(LogDownloadTest, WhatAnEndedDownloadLeftIsReplacedWhereTheServerCannotResume) {
  const QByteArray content = Letters(3000);
  const std::string local = OrderWithPart("r.log", content, QByteArray(1000, '#'));
  modals["LogDownloadWindow"] = [](QDialog& d) {
    d.show();
    WaitFor([&] { return !d.isVisible(); }, 20000);
    return d.result();
  };
  EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Accepted));
  EXPECT_FALSE(HasBox(LogDownloadWindow::kResumeQuestion));
  EXPECT_EQ(ReadAll(QString::fromStdString(local)), content);
  EXPECT_EQ(QDir(QString::fromStdString(logFolder)).entryList(QDir::Files), QStringList{"r.log"});
}

TEST_F(LogDownloadTest, DeletingSeveralSelectedFilesDeletesAllOfThem) {
  AimBrowser(server_.Password);
  for (const char* name : {"d1.log", "d2.log", "d3.log", "keep.log"})
    WriteFile(server_.Root() + "/logs/" + name, "x");
  modals["RemoteLogBrowser"] = [&](QDialog& d) {
    if (!OpenOn(d, "d3.log")) return int(QDialog::Rejected);
    for (const char* name : {"d1.log", "d2.log", "d3.log"}) remoteLogBrowser->MFtpListView1->SelectRow(RowOf(name));
    remoteLogBrowser->MFtpListView1->SelectRow(0);  // a folder does not count
    remoteLogBrowser->ToolButton3Click();
    EXPECT_TRUE(WaitFor([] { return RowOf("d1.log") < 0 && RowOf("d3.log") < 0 && HasBox("已删除 3 个日志文件。"); },
                        20000));
    EXPECT_GE(RowOf("keep.log"), 0);
    remoteLogBrowser->ToolButton5Click();
    return d.result();
  };
  RunModal(*remoteLogBrowser);
  EXPECT_TRUE(HasBox("是否确认删除选定的日志文件？"));
  // In the list's order: the browser lists names downwards.
  EXPECT_EQ(remoteLogBrowser->FilesToDelete, (std::vector<std::string>{"d3.log", "d2.log", "d1.log"}));
  EXPECT_EQ(QDir(server_.Root() + "/logs").entryList(QDir::Files), QStringList{"keep.log"});
  EXPECT_TRUE(QDir(server_.Root() + "/logs/w3svc1").exists());
}

TEST_F(LogDownloadTest, AFileThatCannotBeDeletedIsNamedInTheLogAndCountedInTheSummary) {
  AimBrowser(server_.Password);
  for (const char* name : {"a.log", "b.log", "c.log"}) WriteFile(server_.Root() + "/logs/" + name, "x");
  modals["RemoteLogBrowser"] = [&](QDialog& d) {
    if (!OpenOn(d, "c.log")) return int(QDialog::Rejected);
    for (const char* name : {"a.log", "b.log", "c.log"}) remoteLogBrowser->MFtpListView1->SelectRow(RowOf(name));
    // Gone on the server since the listing: its DELE fails, the others go on.
    QFile::remove(server_.Root() + "/logs/b.log");
    remoteLogBrowser->ToolButton3Click();
    EXPECT_TRUE(WaitFor(
        [] { return HasBox("删除 3 个日志文件时有 1 个未能删除，原因见连接信息。") && RowOf("a.log") < 0; }, 20000));
    const QStringList lines = remoteLogBrowser->MFtpMessenger1->Lines();
    const int refused = int(lines.indexOf("DELE b.log"));
    EXPECT_GE(refused, 0) << lines.join('|').toStdString();
    EXPECT_TRUE(refused >= 0 && lines.value(refused + 1).startsWith("550")) << lines.join('|').toStdString();
    remoteLogBrowser->ToolButton5Click();
    return d.result();
  };
  RunModal(*remoteLogBrowser);
  EXPECT_TRUE(QDir(server_.Root() + "/logs").entryList(QDir::Files).isEmpty());
}

class ActiveOnlyServerTest : public LogDownloadTest {
 protected:
  ActiveOnlyServerTest() { noPassive = true; }
};

TEST_F(ActiveOnlyServerTest, ListingAndDownloadFallBackToActiveMode) {
  AimBrowser(server_.Password);
  WriteFile(server_.Root() + "/logs/ex261103.log", QByteArray(3000, 'y'));
  const std::string saved = logFolder + "/ex261103.log";
  AnswerSaveWith(saved);
  modals["LogDownloadWindow"] = [](QDialog& d) {
    d.show();
    WaitFor([&] { return !d.isVisible(); }, 30000);
    return d.result();
  };
  modals["RemoteLogBrowser"] = [&](QDialog& d) {
    if (!OpenOn(d, "ex261103.log")) return int(QDialog::Rejected);
    remoteLogBrowser->MFtpListView1->SelectRow(RowOf("ex261103.log"));
    remoteLogBrowser->ToolButton4Click();
    return d.result();
  };
  EXPECT_EQ(RunModal(*remoteLogBrowser), int(QDialog::Accepted));
  EXPECT_EQ(remoteLogBrowser->DownloadedFile, saved);
  EXPECT_EQ(ReadAll(QString::fromStdString(saved)), QByteArray(3000, 'y'));
}

// The window keeps its client from one visit to the next, but every visit is a new session,
// which the server begins in ASCII: a log of LF lines must still arrive as it is.
TEST_F(LogDownloadTest, EveryVisitDownloadsTheFileByteForByte) {
  const QByteArray log = "#Fields: date time\n2026-11-02\n";
  MakeFolders(logFolder);
  LetTheDownloadRun();
  for (const char* name : {"first.log", "second.log"}) {
    SCOPED_TRACE(name);
    WriteFile(server_.Root() + "/logs/" + name, log);
    const std::string local = logFolder + "/" + name;
    currentFtpLog = OrderFor(name, local);
    EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Accepted));
    EXPECT_EQ(ReadAll(QString::fromStdString(local)), log);
  }
}

// A server that can resume but takes no passive data connection.
class ResumingActiveOnlyServerTest : public LogDownloadTest {
 protected:
  ResumingActiveOnlyServerTest() { noPassive = true; restAnyType = true; }
};

TEST_F(ResumingActiveOnlyServerTest, AChosenResumeGoesOnFromItsPartInActiveMode) {
  const QByteArray content = LogLines(30000);
  const std::string local = OrderWithPart("r.log", content, content.left(10000));
  QStringList dataCommands;
  const int slot = logDownloadWindow->NMFTP1.RegisterInfoEvent([&](FtpClient*, FtpInfo info, const QString& line) {
    if (info != ftpTraceOut) return;
    if (line.startsWith("PASV") || line.startsWith("PORT")) dataCommands << line.left(4);
    if (line.startsWith("RETR") || (line.startsWith("REST") && !dataCommands.isEmpty())) dataCommands << line.trimmed();
  });
  LetTheDownloadRun();
  EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Accepted));
  logDownloadWindow->NMFTP1.UnRegisterInfoEvent(slot);
  EXPECT_TRUE(ReadAll(QString::fromStdString(local)) == content);
  // Passive refused; then the part's last 4096 bytes asked for again over an active connection.
  EXPECT_EQ(dataCommands, (QStringList{"PASV", "PORT", "REST 5904", "RETR r.log"}));
  EXPECT_EQ(std::count_if(Boxes().begin(), Boxes().end(),
                          [](const BoxRequest& b) { return b.text == LogDownloadWindow::kResumeQuestion; }),
            1);
  EXPECT_EQ(QDir(QString::fromStdString(logFolder)).entryList(QDir::Files), QStringList{"r.log"});
}

// A server that begins every transfer and then cannot read the file.
class UnreadableFileServerTest : public LogDownloadTest {
 protected:
  UnreadableFileServerTest() { readFails = true; restAnyType = true; }
};

TEST_F(UnreadableFileServerTest, TheRefusalIsSaidAndNotTriedAgainInActiveMode) {
  const std::string local = OrderWithPart("r.log", QByteArray(3000, 'r'), "");
  const QString part = QString::fromStdString(local + ".part");
  struct Case {
    const char* Name;
    QByteArray Part;  // left by an ended run; empty: none
    int Answer;       // to the resume question
    QStringList Left;  // the files in the log folder afterwards
  };
  const Case cases[] = {
      {"a fresh download", "", kBoxYes, {}},
      {"a part the user chose to continue stays", QByteArray(1000, '#'), kBoxYes, {"r.log.part"}},
      {"a part the user chose not to continue goes", QByteArray(1000, '#'), kBoxNo, {}},
  };
  LetTheDownloadRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    LeavePartAndAnswer(part, c.Part, c.Answer);
    QStringList dataCommands;
    const int slot = logDownloadWindow->NMFTP1.RegisterInfoEvent([&](FtpClient*, FtpInfo info, const QString& line) {
      if (info == ftpTraceOut && (line.startsWith("RETR") || line.startsWith("PORT") || line.startsWith("PASV")))
        dataCommands << line.trimmed();
    });
    EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Rejected));
    logDownloadWindow->NMFTP1.UnRegisterInfoEvent(slot);
    EXPECT_EQ(dataCommands, (QStringList{"PASV", "RETR r.log"}));
    EXPECT_TRUE(HasBox("下载失败或已经强制停止...\n原因：服务器中止了传输：550 Could not read the file."))
        << (Boxes().empty() ? std::string("no box") : Boxes().back().text);
    EXPECT_EQ(QDir(QString::fromStdString(logFolder)).entryList(QDir::Files), c.Left);
    if (!c.Left.isEmpty()) {
      EXPECT_EQ(ReadAll(part), c.Part);
    }
  }
}

// A server that can resume and sends the first 64 KiB of every download, then nothing more,
// without closing the data connection.
class StallingServerTest : public LogDownloadTest {
 protected:
  StallingServerTest() { stallAfter = 64 * 1024; restAnyType = true; }
};

TEST_F(StallingServerTest, AStallInTheMiddleOfTheFileIsSaidAndLeavesOnlyAChosenPart) {
  const QByteArray content = Letters(400 * 1024);
  const std::string local = OrderWithPart("s.log", content, "");
  const QString part = QString::fromStdString(local + ".part");
  struct Case {
    const char* Name;
    QByteArray Part;  // left by an ended run; empty: none
    int Answer;       // to the resume question
    bool PartStays;
  };
  const Case cases[] = {
      {"a fresh download", "", kBoxYes, false},
      {"a part the user chose to continue keeps what has come", content.left(100000), kBoxYes, true},
      {"a part the user chose not to continue goes", content.left(100000), kBoxNo, false},
  };
  // The client's data time-out, short for the test: silence that long is a stall.
  logDownloadWindow->NMFTP1.TimeOut = 1;
  LetTheDownloadRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    LeavePartAndAnswer(part, c.Part, c.Answer);
    EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Rejected));
    EXPECT_TRUE(HasBox("下载失败或已经强制停止...\n原因：数据连接没有建立或已经停滞"))
        << (Boxes().empty() ? std::string("no box") : Boxes().back().text);
    EXPECT_EQ(HasBox(LogDownloadWindow::kResumeQuestion), !c.Part.isEmpty());
    // Part of the file had come when it stalled.
    EXPECT_NE(logDownloadWindow->dowmlodbytes->text(), "000");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(local)));
    if (c.PartStays) {
      const QByteArray kept = ReadAll(part);
      EXPECT_GT(kept.size(), c.Part.size());
      EXPECT_LT(kept.size(), content.size());
      EXPECT_TRUE(kept == content.left(kept.size()));
    } else {
      EXPECT_TRUE(QDir(QString::fromStdString(logFolder)).entryList(QDir::Files).isEmpty());
    }
  }
}

// Lines are appended to the log after SIZE has been answered, as by a site still writing it:
// the log arrives with them.
TEST_F(LogDownloadTest, ALogWrittenWhileItDownloadsArrivesWhole) {
  const QByteArray appended = "2026-11-02 10:00:01 10.0.0.1 GET /index.html 200\n";
  RestartServer({{"KOVRA_FTP_APPEND_AFTER_SIZE", appended}});
  const QByteArray content = LogLines(300000);
  const std::string local = OrderWithPart("ex.log", content, "");
  LetTheDownloadRun();
  EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Accepted));
  EXPECT_TRUE(ReadAll(QString::fromStdString(local)) == content + appended);
  EXPECT_TRUE(Boxes().empty()) << Boxes().back().text;
  EXPECT_EQ(QDir(QString::fromStdString(logFolder)).entryList(QDir::Files), QStringList{"ex.log"});
}

// The user continues a part of 400,000 bytes. The server takes the restart marker (350) and
// sends from the first byte all the same, once or always, and may break its passive transfers
// off with 426 after 100,000 bytes, after which the window tries once more over an active
// connection. Every visit ends with the whole log, byte for byte, and says why it began again.
TEST_F(LogDownloadTest, AResumeTheServerDoesNotHonourEndsWithTheWholeLogAndSaysWhy) {
  const QByteArray content = LogLines(600000);
  struct Case {
    const char* Name;
    QByteArray Ignored;     // "once" or "always"
    QByteArray BreakAfter;  // bytes of each passive transfer; "0": none broken off
    bool SaysWhy;           // whether the status must name the restart
  };
  // Where the passive transfer that ignores the marker is broken off, its 426 may come before
  // any of its data have been read: nothing of it reaches the part, and the active retry, whose
  // marker is taken, has nothing to begin again.
  const Case cases[] = {
      {"ignored once", "once", "0", true},
      {"ignored always", "always", "0", true},
      {"ignored once, passive transfers broken off", "once", "100000", false},
      {"ignored always, passive transfers broken off", "always", "100000", true},
  };
  const std::string saysWhy = "续传位置的数据与未完成的文件不符，已删除未完成的文件并从头下载";
  LetTheDownloadRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RestartServer({{"KOVRA_FTP_REST_ANY_TYPE", "1"},
                   {"KOVRA_FTP_IGNORE_REST", c.Ignored},
                   {"KOVRA_FTP_BREAK_PASSIVE_AFTER", c.BreakAfter}});
    const std::string local = OrderWithPart("big.log", content, "");
    QFile::remove(QString::fromStdString(local));
    LeavePartAndAnswer(QString::fromStdString(local + ".part"), content.left(400000), kBoxYes);
    EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Accepted));
    const QByteArray downloaded = ReadAll(QString::fromStdString(local));
    EXPECT_TRUE(downloaded == content) << downloaded.size() << " bytes";
    EXPECT_TRUE(HasBox(LogDownloadWindow::kResumeQuestion));
    if (c.SaysWhy) {
      EXPECT_EQ(logDownloadWindow->StatusText(), saysWhy);
    }
    EXPECT_EQ(QDir(QString::fromStdString(logFolder)).entryList(QDir::Files), QStringList{"big.log"});
  }
}

// "下载文件" saved under a name of the program's database is refused before anything is opened
// or written: the download window never opens, the data stay, the window's connection keeps
// its locks (another program that reads and closes the database leaves the live log files
// there), and the box names the file.
TEST_F(LogDownloadTest, ADownloadIsNeverSavedOverAFileOfTheProgramsDatabase) {
  AimBrowser(server_.Password);
  WriteFile(server_.Root() + "/logs/ex1.log", LogLines(20000));
  const std::string db = programDatabase->DatabaseKovra.Path();
  ASSERT_FALSE(db.empty());
  const std::string link = logFolder + "/kovra-copy.db";
  ASSERT_EQ(::symlink(db.c_str(), link.c_str()), 0);
  const std::string workFile = Home() + std::string(kDatabaseWorkPrefix) + "Ab12Cd";
  struct Case {
    const char* Name;
    std::string Path;
  };
  const Case cases[] = {
      {"the database", db},
      {"its write-ahead log", db + "-wal"},
      {"its shared memory", db + "-shm"},
      {"a rollback journal it does not have", db + "-journal"},
      {"a work file of the program", workFile},
      {"a link to it in the log folder", link},
  };
  const long long sites = programDatabase->DatabaseKovra.ScalarInt("select count(*) from webservice", -1);
  ASSERT_GT(sites, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes().clear();
    EXPECT_FALSE(DownloadEx1As(c.Path));
    EXPECT_TRUE(HasBox("所选文件是程序的数据库文件，不能用来保存下载的日志：" + c.Path))
        << (Boxes().empty() ? std::string("no box") : Boxes().back().text);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(c.Path + ".part")));
    EXPECT_EQ(programDatabase->DatabaseKovra.ScalarInt("select count(*) from webservice", -1), sites);
    const OutsideOutcome read = RunPython(Home(), kReadAndClose, "'" + db + "'");
    EXPECT_TRUE(read.ok) << read.output;
    for (const char* log : {"-wal", "-shm"})
      EXPECT_TRUE(QFile::exists(QString::fromStdString(db + log))) << log << " removed under the window's connection";
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(db + "-journal")));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(workFile)));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
}

// The program's own shipped files (the build tree's layout: beside the program, as here) are no
// download's target either: a log saved over ip.dbf would locate nobody in any later run. The
// box names the file, and by its shipped name when the path chosen is a link to it.
TEST_F(LogDownloadTest, ADownloadIsNeverSavedOverAFileTheProgramShips) {
  AimBrowser(server_.Password);
  WriteFile(server_.Root() + "/logs/ex1.log", LogLines(20000));
  WriteFile(QString::fromStdString(Home() + "ip.dbf"), Letters(4096));
  ASSERT_TRUE(QFile::copy(KOVRA_DATA_SOURCE "/rur.ini", QString::fromStdString(Home() + "rur.ini")));
  const std::string link = logFolder + "/ip-copy.dbf";
  ASSERT_EQ(::symlink((Home() + "ip.dbf").c_str(), link.c_str()), 0);
  struct Case {
    const char* Name;
    std::string Path;
    std::string Shipped;  // the file the box names beside the path when they differ
  };
  const Case cases[] = {
      {"the IP table", Home() + "ip.dbf", ""},
      {"the access types", Home() + "rur.ini", ""},
      {"the schema", Home() + "schema.sql", ""},
      {"a sample log of the demonstration site", Home() + "sample/ex261102.log", ""},
      {"a link to the IP table in the log folder", link, Home() + "ip.dbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray before = ReadAll(QString::fromStdString(c.Path));
    ASSERT_FALSE(before.isEmpty());
    Boxes().clear();
    EXPECT_FALSE(DownloadEx1As(c.Path));
    const std::string named = c.Shipped.empty() ? c.Path : c.Path + "\n（即 " + c.Shipped + "）";
    EXPECT_TRUE(HasBox("所选文件是程序自带的文件，不能用来保存下载的日志：" + named))
        << (Boxes().empty() ? std::string("no box") : Boxes().back().text);
    EXPECT_TRUE(ReadAll(QString::fromStdString(c.Path)) == before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(c.Path + ".part")));
  }
  EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
}

// Another download of the same file: a process that holds the part file's lock, as every
// download does, writes half of the file and the rest when told, then renames its part.
constexpr const char* kOtherDownload = R"(
import fcntl, os, sys
target, content = sys.argv[1], open(sys.argv[2], 'rb').read()
fd = os.open(target + '.part', os.O_RDWR | os.O_CREAT, 0o644)
fcntl.flock(fd, fcntl.LOCK_EX)
os.ftruncate(fd, 0)
os.write(fd, content[:len(content) // 2])
print('holding', flush=True)
sys.stdin.readline()
os.write(fd, content[len(content) // 2:])
os.rename(target + '.part', target)
os.close(fd)
)";

class ResumingServerTest : public LogDownloadTest {
 protected:
  ResumingServerTest() { restAnyType = true; }
};

// While another download writes ex1.log.part, the user downloads the same file again and
// starts it afresh ("否" to continuing): the window cannot take the part, says why, and leaves
// it to the other download, which ends with the whole file.
TEST_F(ResumingServerTest, AFailedDownloadLeavesThePartAnotherDownloadWrites) {
  AimBrowser(server_.Password);
  const QByteArray content = LogLines(50000);
  WriteFile(server_.Root() + "/logs/ex1.log", content);
  const QString received = QString::fromStdString(Home() + "received");
  WriteFile(received, content);
  const std::string saved = logFolder + "/ex1.log";
  QProcess other;
  other.start("python3", {"-c", kOtherDownload, QString::fromStdString(saved), received});
  // The line may come in more than one read.
  while (!other.canReadLine())
    ASSERT_TRUE(other.waitForReadyRead(20000)) << other.readAllStandardError().toStdString();
  ASSERT_EQ(other.readLine(), "holding\n");

  AnswerSaveWith(saved);
  LetTheDownloadRun();
  Boxes().clear();
  boxAnswer = [](const BoxRequest& b) { return b.text == LogDownloadWindow::kResumeQuestion ? int(kBoxNo) : int(kBoxOk); };
  modals["RemoteLogBrowser"] = [&](QDialog& d) {
    if (!OpenOn(d, "ex1.log")) return int(QDialog::Rejected);
    remoteLogBrowser->MFtpListView1->SelectRow(RowOf("ex1.log"));
    ClickTool(remoteLogBrowser->ToolBar1, remoteLogBrowser->ToolButton4);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(remoteLogBrowser->DownloadedFile.empty());
    ClickTool(remoteLogBrowser->ToolBar1, remoteLogBrowser->ToolButton5);
    return d.result();
  };
  EXPECT_EQ(RunModal(*remoteLogBrowser), int(QDialog::Rejected));
  EXPECT_EQ(logDownloadWindow->result(), int(QDialog::Rejected));
  EXPECT_TRUE(HasBox(LogDownloadWindow::kResumeQuestion));
  EXPECT_TRUE(HasBox("下载失败或已经强制停止...\n原因：该文件正在被另一个下载写入"))
      << (Boxes().empty() ? std::string("no box") : Boxes().back().text);

  other.write("\n");
  other.closeWriteChannel();
  ASSERT_TRUE(other.waitForFinished(20000));
  EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
  EXPECT_TRUE(ReadAll(QString::fromStdString(saved)) == content);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(saved + ".part")));
}

// Every text the window shows is readable whole: the long reason of a resume begun again in
// the window of 359 pixels, wrapped; the path the file goes to, in a window as wide as it needs,
// and over several lines where the screen is narrower than the path.
TEST_F(LogDownloadTest, EveryTextOfTheWindowIsShownWhole) {
  const QByteArray content = LogLines(300000);
  const QString saysWhy = "续传位置的数据与未完成的文件不符，已删除未完成的文件并从头下载";
  // The server stops sending before the end: the window stays open with its texts until the
  // user stops it.
  RestartServer(
      {{"KOVRA_FTP_REST_ANY_TYPE", "1"}, {"KOVRA_FTP_IGNORE_REST", "always"}, {"KOVRA_FTP_STALL_AFTER", "250000"}});
  // Under /tmp itself: a temporary folder named by TMPDIR may be of any length.
  QTemporaryDir shortFolder("/tmp/k-XXXXXX");
  ASSERT_TRUE(shortFolder.isValid());
  const std::string longName = "ex261102-www.blog.cn-access-log-of-the-whole-month.log";
  // The log folder of a site named with 69 characters.
  const std::string wideFolder = LogFolderOf(QString("博客网").repeated(23).toStdString());
  ASSERT_TRUE(MakeFolders(wideFolder));
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    std::string local;
    bool designWidth;  // whether the window keeps its 359 pixels
    bool oneLine;      // whether the path takes one line
  };
  const Case cases[] = {
      {"a short path", shortFolder.path().toStdString() + "/ex.log", true, true},
      {"a long path", logFolder + "/" + longName, false, true},
      {"a path wider than the screen", wideFolder + "/" + longName, false, false},
  };
  WriteFile(server_.Root() + "/logs/ex.log", content);
  MakeFolders(logFolder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    currentFtpLog = OrderFor("ex.log", c.local);
    LeavePartAndAnswer(QString::fromStdString(c.local + ".part"), content.left(200000), kBoxYes);
    std::vector<std::string> cut;
    std::string statusCut = "never said";
    bool pathWhole = false;
    int lines = 0;
    int width = 0;
    QRect frame;
    modals["LogDownloadWindow"] = [&](QDialog& d) {
      d.show();
      WaitFor([&] { return !d.isVisible() || logDownloadWindow->StatusText() == saysWhy.toStdString(); }, 30000);
      QApplication::processEvents();
      if (d.isVisible()) {
        statusCut = CutStatus(logDownloadWindow->StatusBar1, saysWhy);
        cut = CutTexts(&d);
        const QTextEdit* path = logDownloadWindow->localdir;
        pathWhole = path->toPlainText().toStdString() == c.local && path->verticalScrollBar()->maximum() == 0 &&
                    path->horizontalScrollBar()->maximum() == 0 && VisiblePart(path) == path->rect();
        lines = path->document()->firstBlock().layout()->lineCount();
        width = d.width();
        frame = d.frameGeometry();
      }
      QTest::mouseClick(logDownloadWindow->stop, Qt::LeftButton);
      WaitFor([&] { return !d.isVisible(); }, 30000);
      return d.result();
    };
    EXPECT_EQ(RunModal(*logDownloadWindow), int(QDialog::Rejected));
    EXPECT_EQ(statusCut, "");
    EXPECT_EQ(cut, std::vector<std::string>{});
    EXPECT_TRUE(pathWhole) << c.local;
    EXPECT_EQ(lines == 1, c.oneLine) << lines;
    EXPECT_EQ(width == 359, c.designWidth) << width;
    EXPECT_TRUE(free.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  }
}

}  // namespace
}  // namespace kovra::test
