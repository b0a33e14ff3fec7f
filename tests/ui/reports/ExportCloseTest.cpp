// A window closed while its page or workbook of a long list is written: the close is carried
// out once the file is whole. Closing the report or the extension window still opens the file
// (the main window stays); closing the main window ends the program and opens nothing.
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "export/excel/ExcelExport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"
#include "reports/RowActions.h"
#include "ui/UiFixture.h"
#include "ui/main/MainWindow.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/OpenReportWindow.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportWindow.h"

namespace kovra::test {
namespace {

constexpr int kRows = 20000;

std::string RegionOf(int row) { return "地区" + std::to_string(row); }

ReportTable LongList() {
  ReportTable t;
  t.built = true;
  for (int i = 1; i <= kRows; ++i) t.AddRow(std::to_string(i), {RegionOf(i), std::to_string(kRows + 1 - i), "0.01"});
  return t;
}

// The number of rows of the workbook's first sheet and the region of its last, as openpyxl
// reads them: a workbook cut short does not open or lacks its last rows.
std::string WorkbookEnd(const std::string& path) {
  QProcess python;
  python.start("/usr/bin/python3", {"-c",
                                     "import openpyxl, sys\n"
                                     "rows = list(openpyxl.load_workbook(sys.argv[1], read_only=True).active.values)\n"
                                     "print(len(rows), rows[-1][1])\n",
                                     QString::fromStdString(path)});
  if (!python.waitForFinished(120000) || python.exitCode() != 0)
    return "unreadable: " + python.readAllStandardError().toStdString();
  return QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString();
}

std::string PageText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ExportCloseTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    std::filesystem::copy(std::filesystem::path(KOVRA_DATA_SOURCE) / "reportmodels", Home() + "reportmodels");
    MakeDatabase();
    Exec(kNewsSiteInsert);
    Exec("insert into daytotal(CENTERID,RIQI,PAGEVIEW,CYEAR,CMONTH,CDAY) values (30,'2007/09/07',5,'2007','09','07')");
    StartProgram();
    reportWindow->SetReportSource([](const ReportRequest&) { return LongList(); });
    extensionReportWindow->SetReportSource([](const ExtensionRequest&) { return LongList(); });
    mainWindow->show();
    ASSERT_TRUE(OpenReportWindow(1, DayPeriod("2007/09/07"), kRegionViewsReport));
    ASSERT_EQ(reportWindow->ListView1->RowCount(), kRows);
    RecordedServices().opened.clear();
    RecordedServices().boxes.clear();
  }

  void TearDown() override {
    QApplication::setQuitOnLastWindowClosed(false);
    for (QWidget* w : {static_cast<QWidget*>(extensionReportWindow), static_cast<QWidget*>(reportWindow)})
      if (w) w->hide();
    UiFixture::TearDown();
  }

  // The extension window over the report window, on the regions of a page, with the long list.
  static void OpenExtension() {
    static const ReportRow page{"1", {"/a.asp"}};
    extensionReportWindow->Prepare(RegionButton(kPageViewReport, &page).drill, reportWindow->CurrentRequest(),
                                   "2007年09月07日", "Kovra 分析报表--日报表");
    extensionReportWindow->show();
    ASSERT_EQ(extensionReportWindow->ListView1->RowCount(), kRows);
  }

  // Clicks the export's button and sends the close while the export is under way: the first
  // time the window's thread handles events under the export's wait cursor, which only the
  // export's own wait for its thread does.
  static bool CloseDuringExport(QPushButton* button, const std::function<void()>& close) {
    bool sent = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (sent || !QApplication::overrideCursor()) return;
      sent = true;
      close();
    });
    watcher.start();
    QTest::mouseClick(button, Qt::LeftButton);
    return sent;
  }

  std::string Folder() const { return Home() + "Report/新闻网_Report"; }
};

// The window system's close of a window (its title bar's button), as the platform delivers it.
void CloseFromTitleBar(QWidget* window) { window->windowHandle()->close(); }

TEST_F(ExportCloseTest, AWindowClosedWhileItsFileIsWrittenClosesOnceTheFileIsWhole) {
  struct Case {
    const char* what;
    std::function<QWidget*()> open;  // the window whose button exports
    std::function<QPushButton*()> button;
    std::string file;
    int headRows;  // a workbook's rows above the list; 0 for a page
  };
  const auto report = [] { return static_cast<QWidget*>(reportWindow); };
  const auto extension = [this]() -> QWidget* {
    OpenExtension();
    return extensionReportWindow;
  };
  const std::vector<Case> cases = {
      {"report window, Excel格式", report, [] { return reportWindow->BitBtn2; },
       Folder() + "/dayexcel4.xlsx", 4},
      {"report window, HTML显示", report, [] { return reportWindow->BitBtn3; }, "", 0},
      {"extension window, Excel", extension, [] { return extensionReportWindow->BitBtn2; },
       Folder() + "/dayexcel41.xlsx", 5},  // the subject above the header
      {"extension window, HTML显示", extension, [] { return extensionReportWindow->BitBtn3; }, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenReportWindow(1, DayPeriod("2007/09/07"), kRegionViewsReport));
    QWidget* window = c.open();
    ASSERT_TRUE(window->isVisible());
    RecordedServices().opened.clear();
    RecordedServices().boxes.clear();
    EXPECT_TRUE(CloseDuringExport(c.button(), [window] { CloseFromTitleBar(window); }));
    EXPECT_FALSE(window->isVisible()) << "the close was lost";
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back().text;
    ASSERT_EQ(RecordedServices().opened.size(), 1u) << "the file is opened as after any export";
    const std::string written = RecordedServices().opened[0];
    if (!c.file.empty()) {
      EXPECT_EQ(written, c.file);
    }
    if (c.headRows > 0) {
      EXPECT_EQ(WorkbookEnd(written), std::to_string(c.headRows + kRows) + " " + RegionOf(kRows));
    } else {
      const std::string page = PageText(written);
      EXPECT_NE(page.find(">" + RegionOf(kRows) + "<"), std::string::npos);
      EXPECT_NE(page.find("</html>"), std::string::npos);
    }
    // Closed, the window is emptied as after any close.
    const ReportList* list = window == reportWindow ? reportWindow->ListView1 : extensionReportWindow->ListView1;
    EXPECT_EQ(list->RowCount(), 0);
  }
}

// The main window closed (which ends the program) while the report window writes the workbook:
// the program ends once the workbook is whole, and no opener is started for it.
TEST_F(ExportCloseTest, TheProgramClosedWhileAWorkbookIsWrittenEndsOnceItIsWhole) {
  QApplication::setQuitOnLastWindowClosed(true);
  bool sent = false;
  QTimer watcher;
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!sent) {
      if (!QApplication::overrideCursor()) return;
      sent = true;
      mainWindow->close();
      watcher.setInterval(50);
      return;
    }
    // The export is over: a program that has not ended by now lost the close.
    if (QApplication::overrideCursor()) return;
    watcher.stop();
    QTimer::singleShot(3000, [] { QCoreApplication::exit(99); });
  });
  watcher.start();
  QTimer::singleShot(0, [] { QTest::mouseClick(reportWindow->BitBtn2, Qt::LeftButton); });
  const int ended = QApplication::exec();
  EXPECT_TRUE(sent);
  EXPECT_EQ(ended, 0) << "the program did not end";
  EXPECT_FALSE(mainWindow->isVisible());
  EXPECT_FALSE(reportWindow->isVisible());
  EXPECT_TRUE(RecordedServices().opened.empty());
  EXPECT_TRUE(Boxes().empty()) << Boxes().back().text;
  EXPECT_EQ(WorkbookEnd(Folder() + "/dayexcel4.xlsx"), std::to_string(4 + kRows) + " " + RegionOf(kRows));
}

}  // namespace
}  // namespace kovra::test
