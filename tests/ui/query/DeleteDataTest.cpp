// Deleting the analysed data of a day, a month or a period, and the compaction after a deletion.
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <optional>
#include <vector>

#include "ui/UiFixture.h"
#include "sites/AnalysedData.h"
#include "sites/DayRows.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/MainWindow.h"
#include "ui/WindowPart.h"
#include "ui/query/AnalysedDaysFixture.h"

namespace kovra::test {
namespace {

TEST_F(DeleteDataTest, DeletingADayRemovesExactlyThatDaysRows) {
  ASSERT_EQ(Part<QComboBox>("ComboBox4")->currentText().toStdString(), "30");
  Part<QComboBox>("ComboBox3")->setCurrentIndex(1);
  emit Part<QComboBox>("ComboBox3")->activated(1);
  Part<QComboBox>("ComboBox4")->setCurrentText("07");
  Delete(&QueryTab::SpeedButton3Click);

  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes()[0].text, "确认要删除新闻网2007/09/07的所有分析数据吗？");
  EXPECT_EQ(Boxes()[0].caption, "删除分析结果...");
  EXPECT_EQ(Boxes().back().text, "删除选定站点选定日期的报表数据完成！...");
  ExpectDays(30, "2007/08/31 2007/09/01 2007/09/30");
  ExpectDays(70, "2007/09/07");
  EXPECT_EQ(Scalar("select count(*) from log_file"), 1);
  // The lists were refilled without the day.
  EXPECT_EQ(Items(Part<QComboBox>("ComboBox4")), (std::vector<std::string>{"01", "30"}));
}

TEST_F(DeleteDataTest, DeletingAMonthReachesItsLastDay) {
  Part<QComboBox>("ComboBox5")->setCurrentText("2007");
  Part<QComboBox>("ComboBox6")->setCurrentText("08");
  Delete(&QueryTab::SpeedButton9Click);
  EXPECT_EQ(Boxes()[0].text, "确认要删除新闻网2007年08月的所有分析数据吗？");
  ExpectDays(30, "2007/09/01 2007/09/07 2007/09/30");

  Part<QComboBox>("ComboBox6")->setCurrentText("09");
  Delete(&QueryTab::SpeedButton9Click);
  ExpectDays(30, "");
  ExpectDays(70, "2007/09/07");
  EXPECT_EQ(Part<QComboBox>("ComboBox2")->count(), 0);
}

TEST_F(DeleteDataTest, APeriodIsDeletedFromItsStartToItsEnd) {
  Part<QDateEdit>("DateTimePicker4")->setDate(QDate(2007, 9, 1));
  Part<QDateEdit>("DateTimePicker5")->setDate(QDate(2007, 9, 7));
  Delete(&QueryTab::SpeedButton10Click);
  EXPECT_EQ(Boxes()[0].text, "确认要删除新闻网2007/09/01--2007/09/07的所有分析数据吗？");
  ExpectDays(30, "2007/08/31 2007/09/30");

  // A period without analysed data still completes.
  Boxes().clear();
  Part<QDateEdit>("DateTimePicker4")->setDate(QDate(2001, 1, 1));
  Part<QDateEdit>("DateTimePicker5")->setDate(QDate(2001, 1, 1));
  Delete(&QueryTab::SpeedButton10Click);
  EXPECT_EQ(Boxes().back().text, "删除选定站点选定日期的报表数据完成！...");

  Boxes().clear();
  Part<QDateEdit>("DateTimePicker4")->setDate(QDate(2007, 9, 2));
  Part<QDateEdit>("DateTimePicker5")->setDate(QDate(2007, 9, 1));
  Delete(&QueryTab::SpeedButton10Click);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "结束日期不能早于开始日期！...");
}

TEST_F(DeleteDataTest, AFailedDeletionChangesNothingAndSaysSo) {
  // One table that refuses deletions, as a locked table would.
  Exec("create trigger keep before delete on dayvisitorrcd begin select raise(abort, 'locked'); end;");
  Delete(&QueryTab::SpeedButton3Click);  // the latest day, 2007/09/30
  EXPECT_FALSE(HasBox("删除选定站点选定日期的报表数据完成！..."));
  EXPECT_TRUE(HasBox("删除选定站点选定日期的报表数据失败，数据未作改动！..."));
  ExpectDays(30, "2007/08/31 2007/09/01 2007/09/07 2007/09/30");
}

TEST_F(DeleteDataTest, ATableMissingFromTheDatabaseIsPassedOver) {
  Exec("drop table dayfirstaction");
  Delete(&QueryTab::SpeedButton3Click);
  EXPECT_TRUE(HasBox("删除选定站点选定日期的报表数据完成！..."));
  EXPECT_EQ(DaysIn("daytotal", 30), "2007/08/31 2007/09/01 2007/09/07");
}

TEST_F(DeleteDataTest, NothingIsDeletedWithoutAYesOrADate) {
  boxAnswer = [](const BoxRequest&) { return int(kBoxNo); };
  Delete(&QueryTab::SpeedButton3Click);
  Delete(&QueryTab::SpeedButton9Click);
  ExpectDays(30, "2007/08/31 2007/09/01 2007/09/07 2007/09/30");
  boxAnswer = nullptr;
  ASSERT_TRUE(mainWindow->SwitchSite(0));
  mainWindow->Query().LoadDateCombos();
  Boxes().clear();
  Delete(&QueryTab::SpeedButton3Click);
  Delete(&QueryTab::SpeedButton9Click);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, "删除日期不正确！...");
}

// Days of site 30 with enough visitor records that the file's size tells: about 6 MB.
class CompactionTest : public DeleteDataTest {
 protected:
  void SetUp() override {
    DeleteDataTest::SetUp();
    for (const char* day : {"2007/09/01", "2007/09/07", "2007/09/30"})
      Exec(std::string("with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
                       "insert into dayvisitorrcd(CENTERID,RIQI,PAGE) select 30,'") +
           day + "',hex(randomblob(250)) from n; PRAGMA wal_checkpoint(TRUNCATE);");
    sizeBefore = FileBytes();
    ASSERT_GT(sizeBefore, 5'000'000);
    Part<QDateEdit>("DateTimePicker4")->setDate(QDate(2007, 9, 1));
    Part<QDateEdit>("DateTimePicker5")->setDate(QDate(2007, 9, 30));
  }
  void TearDown() override {
    SetFreeDiskResponder({});
    DeleteDataTest::TearDown();
  }

  // The database as it lies on the disk: the file and its write-ahead log.
  std::uintmax_t FileBytes() const {
    std::error_code ec;
    std::uintmax_t wal = fs::file_size(DbPath() + "-wal", ec);
    return fs::file_size(DbPath()) + (ec ? 0 : wal);
  }

  std::uintmax_t sizeBefore = 0;
};

TEST_F(CompactionTest, DeletedDaysGiveTheirRoomBackToTheDisk) {
  Delete(&QueryTab::SpeedButton10Click);
  EXPECT_EQ(Boxes().back().text, "删除选定站点选定日期的报表数据完成！...");
  ExpectDays(30, "2007/08/31");
  EXPECT_LT(FileBytes(), sizeBefore / 4);
  EXPECT_EQ(Scalar("select count(*) from dayvisitorrcd where CENTERID=70"), 1);
}

TEST_F(CompactionTest, WithoutRoomForTheRebuildTheDaysGoAndTheBoxSaysSo) {
  std::int64_t offered = 0;
  SetFreeDiskResponder([&](const std::string& path) -> std::optional<std::int64_t> {
    EXPECT_EQ(path, DbPath());
    offered = 1'000'000;  // less than the data left
    return offered;
  });
  Delete(&QueryTab::SpeedButton10Click);
  EXPECT_GT(offered, 0);
  EXPECT_EQ(Boxes().back().text,
            "删除选定站点选定日期的报表数据完成！...\n数据库文件所在磁盘的剩余空间不足，数据库文件没有压缩；"
            "删除的数据所占的空间留给以后的分析数据使用。");
  ExpectDays(30, "2007/08/31");
  EXPECT_GE(FileBytes(), sizeBefore);
}

TEST_F(CompactionTest, ARebuildThatFailsOnAFullDiskKeepsTheDeletionAndAnIntactFile) {
  // The disk is full once the rebuild begins: no file can be written past 64 KiB, far less
  // than the data left. Whatever happens, the test gives the disk back.
  struct FullDisk {
    FullDisk() {
      ::getrlimit(RLIMIT_FSIZE, &before);
      previous = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FullDisk() {
      ::setrlimit(RLIMIT_FSIZE, &before);
      std::signal(SIGXFSZ, previous);
    }
    void Fill() {
      struct rlimit full = before;
      full.rlim_cur = 64 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &full);
    }
    struct rlimit before {};
    void (*previous)(int) = nullptr;
  };
  {
    FullDisk disk;
    SetFreeDiskResponder([&](const std::string&) -> std::optional<std::int64_t> {
      disk.Fill();
      return std::int64_t(1) << 40;
    });
    Delete(&QueryTab::SpeedButton10Click);
  }

  const std::string& box = Boxes().back().text;
  EXPECT_EQ(box.rfind("删除选定站点选定日期的报表数据完成！...\n数据库文件没有压缩（", 0), 0u) << box;
  ExpectDays(30, "2007/08/31");
  Database db;
  db.Open(DbPath());
  Statement check = db.Prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.Step());
  EXPECT_EQ(check.Text(0), "ok");
  // The program's own connection goes on working: the lists were refilled.
  EXPECT_EQ(Part<QComboBox>("ComboBox2")->count(), 1);
}

TEST_F(CompactionTest, AnotherProgramReadingTheFileKeepsItAsItIsAndTheBoxSaysSo) {
  const std::string done = "删除选定站点选定日期的报表数据完成！...";
  const std::string notCompacted =
      done + "\n其他程序正在读写数据库文件，数据库文件没有压缩；删除的数据所占的空间留给以后的分析数据使用。";
  Database& program = programDatabase->DatabaseKovra;
  const long long programWait = program.ScalarInt("PRAGMA busy_timeout", 0);
  Database reader;  // another program's connection to the file
  reader.Open(DbPath());
  const auto beginRead = [&] {
    reader.Exec("BEGIN");
    reader.ScalarInt("select count(*) from dayvisitorrcd", 0);
  };
  enum When { kBeforeTheDeletion, kAsTheCompactionBegins, kFinishedBefore };
  struct Case {
    When when;
    const char* day;   // deleted
    const char* left;  // days of site 30 after it
    bool compacted;
  };
  // One after the other, each on what the previous left; the reader lets go after each.
  const Case cases[] = {
      {kBeforeTheDeletion, "2007/09/01", "2007/08/31 2007/09/07 2007/09/30", false},
      {kAsTheCompactionBegins, "2007/09/07", "2007/08/31 2007/09/30", false},
      {kFinishedBefore, "2007/09/30", "2007/08/31", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    if (c.when == kBeforeTheDeletion) beginRead();
    if (c.when == kFinishedBefore) {
      beginRead();
      reader.Exec("COMMIT");
    }
    // The free disk is asked for once the rows are gone, just before the rebuild.
    std::uintmax_t walAfterDeletion = 0;
    SetFreeDiskResponder([&](const std::string&) -> std::optional<std::int64_t> {
      walAfterDeletion = fs::file_size(DbPath() + "-wal");
      if (c.when == kAsTheCompactionBegins) beginRead();
      return std::nullopt;
    });
    const std::uintmax_t dbBefore = fs::file_size(DbPath());
    const QDate day = QDate::fromString(QString::fromStdString(c.day), "yyyy/MM/dd");
    Part<QDateEdit>("DateTimePicker4")->setDate(day);
    Part<QDateEdit>("DateTimePicker5")->setDate(day);
    Boxes().clear();
    QTest::mouseClick(Part<QPushButton>("SpeedButton10"), Qt::LeftButton);
    WaitForCompaction();

    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, c.compacted ? done : notCompacted);
    if (c.compacted) {
      EXPECT_LT(FileBytes(), sizeBefore / 4);
    } else {
      // Neither the file nor its log took a rebuilt copy.
      EXPECT_LE(fs::file_size(DbPath()), dbBefore);
      EXPECT_LE(fs::file_size(DbPath() + "-wal"), walAfterDeletion);
    }
    EXPECT_EQ(program.ScalarInt("PRAGMA busy_timeout", 0), programWait);
    if (reader.InTransaction()) reader.Exec("ROLLBACK");
    ExpectDays(30, c.left);
    ExpectDays(70, "2007/09/07");
    for (const char* kept : {"2007/09/01", "2007/09/07", "2007/09/30"}) {
      if (std::string(c.left).find(kept) == std::string::npos) continue;
      EXPECT_EQ(Scalar(std::string("select count(*) from dayvisitorrcd where CENTERID=30 and RIQI='") + kept + "'"), 4001)
          << kept;
    }
  }
  SetFreeDiskResponder({});
}

// The deletion and the compaction after it take seconds on a large file: the window goes on
// meanwhile, says what it does, and lets nothing write until they end.
TEST_F(CompactionTest, TheWindowGoesOnWhileTheFileIsRebuiltWithNothingThatWritesEnabled) {
  const QThread* windowThread = QThread::currentThread();
  std::atomic<bool> onTheWindowsThread{true};
  std::promise<void> goOn;
  std::shared_future<void> go = goOn.get_future().share();
  // Held in the rebuild until the test has looked; a window that waits for it goes on after 20 s.
  SetCompactionRebuiltHook([&] {
    onTheWindowsThread = QThread::currentThread() == windowThread;
    go.wait_for(std::chrono::seconds(20));
  });
  const QLabel* status = mainWindow->findChild<QLabel*>("StatusText");
  ASSERT_NE(status, nullptr);
  const QString statusBefore = status->text();
  const std::vector<QWidget*> writers = {Part<QPushButton>("SpeedButton3"),  Part<QPushButton>("SpeedButton9"),
                                         Part<QPushButton>("SpeedButton10"), Part<QPushButton>("BitBtnAssignAnaly"),
                                         Part<QWidget>("TabSheetCfg"),       Part<QWidget>("TabSheetPageDef"),
                                         Part<QPushButton>("BitBtnDelFun"),  Part<QComboBox>("ComboBox7")};
  for (QWidget* w : writers) ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();

  Boxes().clear();
  QTest::mouseClick(Part<QPushButton>("SpeedButton10"), Qt::LeftButton);
  // Back from the click with the file still being rebuilt: only the question was asked.
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(status->text().toStdString(), "当前状态：正在删除数据并压缩数据库文件，请稍候...");
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  for (QWidget* w : writers) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // A second deletion asked for meanwhile is not taken.
  QTest::mouseClick(Part<QPushButton>("SpeedButton9"), Qt::LeftButton);
  EXPECT_EQ(Boxes().size(), 1u);
  // The window's thread still answers its events.
  bool ticked = false;
  QTimer::singleShot(0, mainWindow, [&] { ticked = true; });
  EXPECT_TRUE(WaitFor([&] { return ticked; }));

  goOn.set_value();
  WaitForCompaction();
  SetCompactionRebuiltHook({});
  EXPECT_FALSE(onTheWindowsThread);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].text, "删除选定站点选定日期的报表数据完成！...");
  EXPECT_EQ(status->text(), statusBefore);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  for (QWidget* w : writers) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  ExpectDays(30, "2007/08/31");
  EXPECT_LT(FileBytes(), sizeBefore / 4);
}

// Closing the program during the rebuild neither waits for it nor harms the file: the
// deletion stands, the rebuild is given up, no box follows.
TEST_F(CompactionTest, ClosingTheProgramDuringTheRebuildGivesItUpAndKeepsTheFileWhole) {
  std::promise<void> reached, closing;
  std::shared_future<void> closed = closing.get_future().share();
  // Asked for after the deletion, just before the rebuild.
  SetFreeDiskResponder([&](const std::string&) -> std::optional<std::int64_t> {
    reached.set_value();
    closed.wait_for(std::chrono::seconds(20));  // a window that waits for it goes on after 20 s
    return std::nullopt;
  });
  std::future<void> rebuildBegins = reached.get_future();
  Boxes().clear();
  QTest::mouseClick(Part<QPushButton>("SpeedButton10"), Qt::LeftButton);
  ASSERT_EQ(rebuildBegins.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  closing.set_value();
  EXPECT_TRUE(mainWindow->close());
  QCoreApplication::processEvents();
  EXPECT_FALSE(mainWindow->isVisible());
  EXPECT_FALSE(mainWindow->Compacting());
  EXPECT_EQ(Boxes().size(), 1u);  // the question only
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  ExpectDays(30, "2007/08/31");
  ExpectDays(70, "2007/09/07");
  Database db;
  db.Open(DbPath());
  Statement check = db.Prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.Step());
  EXPECT_EQ(check.Text(0), "ok");
  EXPECT_EQ(db.ScalarInt("select count(*) from dayvisitorrcd where CENTERID=30", -1), 1);
}

// A reader of another program that begins while the file is rebuilt holds the rebuilt copy in
// the log beside the file; once it lets go the log is emptied, and the box said so.
TEST_F(CompactionTest, ARebuildAReaderHeldInTheLogLeavesItOnceTheReaderEnds) {
  Database reader;  // another program's connection to the file
  reader.Open(DbPath());
  SetCompactionRebuiltHook([&] {
    reader.Exec("BEGIN");
    reader.ScalarInt("select count(*) from dayvisitorrcd", 0);
  });
  Boxes().clear();
  QTest::mouseClick(Part<QPushButton>("SpeedButton10"), Qt::LeftButton);
  WaitForCompaction();
  SetCompactionRebuiltHook({});
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].text,
            "删除选定站点选定日期的报表数据完成！...\n数据库文件已压缩；其他程序正在读取数据库文件，"
            "压缩释放的空间在它读完后还给磁盘。");
  EXPECT_GT(fs::file_size(DbPath() + "-wal"), 0u);
  reader.Exec("COMMIT");

  EXPECT_TRUE(WaitFor([&] { return fs::file_size(DbPath() + "-wal") == 0; }, 30000));
  EXPECT_LT(FileBytes(), sizeBefore / 4);
  ExpectDays(30, "2007/08/31");
  ExpectDays(70, "2007/09/07");
}

}  // namespace
}  // namespace kovra::test
