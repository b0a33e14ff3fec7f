// The Excel buttons offscreen: the report window's "Excel格式", the extension and summary
// windows' "Excel", with fake report sources standing for the builders; a workbook the desktop
// cannot open is named in a box.
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "export/excel/ExcelExport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"
#include "reports/RowActions.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/SummaryWindow.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportWindow.h"
#include "ui/UiFixture.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/MainWindow.h"
#include "ui/reports/ListHeader.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Fixture behind both suites here. The report window's source hands out the member table, so a
// test shapes a list by editing table and then calling Open. Extension and summary tests set their
// own sources.
class ExcelWindowTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    Exec(kNewsSiteInsert);
    Exec("insert into daytotal(CENTERID,RIQI,PAGEVIEW,CYEAR,CMONTH,CDAY) values (30,'2007/09/07',5,'2007','09','07')");
    StartProgram();
    // The lambda reads table when a report is requested and returns a copy. Filling it below, or
    // changing it later in a test, therefore still reaches the next showing.
    reportWindow->SetReportSource([this](const ReportRequest&) { return table; });
    table.built = true;
    table.AddRow("1", {"北京", "12", "60.00"});
    table.AddRow("2", {"上海", "8", "40.00"});
    excelFileName.clear();
  }

  void TearDown() override {
    // TearDown also runs after a SetUp that failed part way, so the window pointers are tested
    // before use.
    if (reportWindow) reportWindow->hide();
    if (summaryWindow) summaryWindow->hide();
    UiFixture::TearDown();
  }

  // Opens the report window on 新闻网 as the main window does.
  void Open(int index) {
    ReportWindow* w = reportWindow;
    // Hidden first so that the show() at the end is a real showing, which builds the list again. A
    // test can then call Open twice with different rows in table.
    w->hide();
    // The switch comes before the labels are filled, because currentSiteName and currentCenterId
    // are read below. A failed assertion here leaves only Open, not the calling test.
    ASSERT_TRUE(mainWindow->SwitchSite(1));
    const ReportPeriod period = DayPeriod("2007/09/07");
    w->bblx->setText(Q(period.kind));
    w->ksrq->setText(Q(period.start));
    w->jsrq->setText(Q(period.end));
    w->nn->setText(Q(period.shown));
    w->wz->setText(Q(currentSiteName));
    w->wzym->setText(Q(currentCenterId));
    w->bbindex->setText(QString::number(index));
    // The index must be one the catalog knows, since the node is dereferenced unchecked.
    w->bb->setText(Q(ReportNodeAt(index)->text));
    {
      // Clearing and refilling a combo box emits index changes. They are held back until the copy
      // is complete, and the inner scope ends before show() so signals work again by then.
      QSignalBlocker block(w->ComboBox7);
      w->ComboBox7->clear();
      for (int i = 0; i < Part<QComboBox>("ComboBox7")->count(); ++i)
        w->ComboBox7->addItem(Part<QComboBox>("ComboBox7")->itemText(i));
      w->ComboBox7->setCurrentIndex(Part<QComboBox>("ComboBox7")->currentIndex());
    }
    w->show();
  }

  // Gives the texts alone, in the order the boxes appeared, for direct comparison with string
  // lists. Captions have to be read from RecordedServices().boxes.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const BoxRequest& box : RecordedServices().boxes) texts.push_back(box.text);
    return texts;
  }

  // Shows the summary window on 新闻网's day for the index.
  void ShowSummary(int index) {
    SummaryWindow* w = summaryWindow;
    w->hide();
    w->bblx->setText("日");
    w->ksrq->setText("2007/09/07");
    w->jsrq->setText("2007/09/07");
    w->ShowSiteName("新闻网");
    w->wzym->setText("30");
    w->nn->setText("2007年09月07日");
    w->bbindex->setText(QString::number(index));
    w->show();
  }

  // Matches the site name that Open and ShowSummary put in their windows. A test that shows
  // another site has to build its own path.
  std::string Folder() const { return Home() + "Report/新闻网_Report"; }

  ReportTable table;
};

TEST_F(ExcelWindowTest, ReportWindowWritesTheWorkbookOfTheShownListAndOpensIt) {
  Open(kRegionViewsReport);
  ASSERT_EQ(reportWindow->ListView1->RowCount(), 2);
  // Boxes from opening the window are dropped, so the checks below see those of the export alone.
  RecordedServices().boxes.clear();
  reportWindow->BitBtn2->click();
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(RecordedServices().opened, std::vector<std::string>{Folder() + "/dayexcel4.xlsx"});
  EXPECT_TRUE(std::filesystem::exists(Folder() + "/dayexcel4.xlsx"));

  // The same export once the folder cannot take the file: the error, and the earlier
  // workbook is not opened in its place.
  std::filesystem::remove_all(Folder());
  // A plain file now holds the folder's name, so no workbook can be created beneath that path.
  std::ofstream(Folder()) << "not a folder";
  // Without this the successful export's entry would remain and the last check would fail.
  RecordedServices().opened.clear();
  reportWindow->BitBtn2Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{kExcelFailed});
  EXPECT_EQ(RecordedServices().boxes.back().caption, kExcelCaption);
  EXPECT_TRUE(RecordedServices().opened.empty());
}

// The first worksheet's rows as openpyxl reads them back, each cell's text joined by tabs.
std::vector<std::string> WorkbookRows(const std::string& path) {
  QProcess python;
  python.start("/usr/bin/python3",
               {"-c",
                "import openpyxl, sys\n"
                "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                "for row in ws.iter_rows(values_only=True):\n"
                "    print('\\t'.join('' if v is None else str(v) for v in row))\n",
                Q(path)});
  // waitForFinished is false when python does not start as well as after 60 seconds. Either case,
  // or a nonzero exit, records a failure and returns no rows, so a caller should check the size
  // before indexing.
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    ADD_FAILURE() << "openpyxl could not read " << path << ": " << python.readAllStandardError().toStdString();
    return {};
  }
  std::vector<std::string> rows;
  // Skipping empty parts drops the piece after the last newline. A row of several blank cells is
  // kept, because its tabs make the line nonempty.
  for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    rows.push_back(line.toStdString());
  return rows;
}

// The workbook lists the rows as the list shows them after a click on a column's header.
TEST_F(ExcelWindowTest, AWorkbookAfterAHeaderSortListsTheSortedRows) {
  table.AddRow("3", {"广州", "20", "100.00"});
  Open(kRegionViewsReport);
  // Column 0 is the rank, so 2 is the page views: 12, 8 and 20 become 20, 12, 8, which puts 广州
  // first.
  ClickHeader(reportWindow->ListView1, 2);  // page views, largest first
  ASSERT_EQ(ColumnCells(reportWindow->ListView1, 1), (std::vector<std::string>{"广州", "北京", "上海"}));
  RecordedServices().boxes.clear();
  reportWindow->BitBtn2->click();
  EXPECT_TRUE(Boxes().empty());
  const std::string workbook = Folder() + "/dayexcel4.xlsx";
  ASSERT_EQ(RecordedServices().opened, std::vector<std::string>{workbook});
  const std::vector<std::string> rows = WorkbookRows(workbook);
  ASSERT_EQ(rows.size(), 7u);  // title, site, date, header, then the list
  // The rank cells move with their rows and are not renumbered: 3, 1, 2. The share "100.00" reads
  // back as 100, so the sheet holds a number there, not the list's text.
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 4, rows.end()),
            (std::vector<std::string>{"3\t广州\t20\t100", "1\t北京\t12\t60", "2\t上海\t8\t40"}));
}

TEST_F(ExcelWindowTest, ReportWindowRefusesAnEmptyListAndAReportWithoutASheet) {
  // built stays true, so this is a report that was built but has no rows.
  table.rows.clear();
  Open(kRegionViewsReport);
  RecordedServices().boxes.clear();
  reportWindow->BitBtn2Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{kExcelNoData});
  EXPECT_TRUE(RecordedServices().opened.empty());
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/dayexcel4.xlsx"));

  // A shown list under an index the sheets do not know (the window's index set by hand).
  table.AddRow("1", {"北京", "12", "60.00"});
  Open(kRegionViewsReport);
  reportWindow->BitBtn2Click();
  // This export has to succeed first, so that a workbook exists which the refusal below could
  // wrongly open.
  ASSERT_EQ(RecordedServices().opened.size(), 1u);
  // Only the index changes and the list keeps its row, so the refusal that follows comes from the
  // index and not from an empty list.
  reportWindow->reportIndex = kViewsCategory;
  RecordedServices().boxes.clear();
  RecordedServices().opened.clear();
  reportWindow->BitBtn2Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{kExcelNoData});
  EXPECT_TRUE(RecordedServices().opened.empty()) << "never the workbook of the earlier export";
}

TEST_F(ExcelWindowTest, ExtensionWindowSavesInTheReportWindowsSiteFolderAndOpens) {
  // The blanks around the name must not reach the path: " 商城 " gives 商城_Report. The request below
  // names 新闻网 instead, which shows that the label decides and not the request.
  reportWindow->wz->setText(" 商城 ");  // the site the report window shows decides the folder
  const std::string folder = Home() + "Report/商城_Report";
  std::filesystem::create_directories(folder);
  ExtensionReportWindow* w = extensionReportWindow;
  w->SetReportSource([](const ExtensionRequest&) {
    ReportTable t;
    t.built = true;
    t.AddRow("1", {"北京", "3", "75.00"});
    t.AddRow("2", {"上海", "1", "25.00"});
    return t;
  });
  const ReportRow page{"1", {"/a.asp"}};
  const RowAction action = RegionButton(kPageViewReport, &page);
  // The kind is asserted before action.drill is used, since the drill-down belongs to an extension
  // action.
  ASSERT_EQ(action.kind, RowActionKind::Extension);
  ReportRequest request;
  request.kind = "日";
  request.start = request.end = "2007/09/07";
  request.centerId = "30";
  request.siteName = "新闻网";
  w->Prepare(action.drill, request, "2007年09月07日", "Kovra 分析报表--日报表");
  w->show();
  RecordedServices().boxes.clear();
  w->BitBtn2->click();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(RecordedServices().opened, std::vector<std::string>{folder + "/dayexcel41.xlsx"});
  EXPECT_TRUE(std::filesystem::exists(folder + "/dayexcel41.xlsx"));
  // TearDown hides the report and summary windows but not this one, so the test closes it itself.
  w->done(0);
}

// Without a desktop opener each Excel button still writes its workbook and names it, by its
// full path, in a box.
TEST_F(ExcelWindowTest, AWorkbookTheDesktopCannotOpenIsNamedInABox) {
  // The responder refuses every target, yet the attempt is still recorded in opened, which the
  // loop below relies on.
  SetShellResponder([](const std::string&) { return false; });
  Open(kRegionViewsReport);
  ExtensionReportWindow* ext = extensionReportWindow;
  ext->SetReportSource([](const ExtensionRequest&) {
    ReportTable t;
    t.built = true;
    t.AddRow("1", {"北京", "3", "75.00"});
    return t;
  });
  const ReportRow page{"1", {"/a.asp"}};
  summaryWindow->SetReportSource([](const ReportRequest&) {
    ReportTable t;
    t.built = true;
    for (int i = 0; i < 25; ++i) t.AddRow("item", std::vector<std::string>(4, "1"));
    return t;
  });
  struct Case {
    std::function<void()> click;
    std::string workbook;
  };
  // Open has already run, because the second case takes its request from the report window. The
  // lambdas capture page and ext by reference, so both must outlive the loop.
  const std::vector<Case> cases = {
      {[] { reportWindow->BitBtn2->click(); }, Folder() + "/dayexcel4.xlsx"},
      {[&] {
         ext->Prepare(RegionButton(kPageViewReport, &page).drill, reportWindow->CurrentRequest(), "2007年09月07日",
                      "Kovra 分析报表--日报表");
         ext->show();
         ext->BitBtn2->click();
         ext->done(0);
       },
       Folder() + "/dayexcel41.xlsx"},
      {[this] {
         ShowSummary(kSummaryReport);
         summaryWindow->BitBtn2->click();
       },
       Folder() + "/daytotal.xlsx"},
  };
  for (const Case& c : cases) {
    // Cleared per case, but before the click, so boxes raised while a window is being shown count
    // too.
    RecordedServices().boxes.clear();
    RecordedServices().opened.clear();
    c.click();
    EXPECT_EQ(RecordedServices().opened, std::vector<std::string>{c.workbook});
    EXPECT_TRUE(std::filesystem::exists(c.workbook)) << c.workbook;
    ASSERT_FALSE(Boxes().empty()) << c.workbook;
    // The last box is the one checked, because the summary window puts up its kExcelCloseFirst
    // notice before it. The newlines around the path require it to stand on a line of its own.
    EXPECT_NE(Boxes().back().find("\n" + c.workbook + "\n"), std::string::npos) << Boxes().back();
  }
}

using SummaryWindowTest = ExcelWindowTest;

// The alias gives these tests a suite name of their own on the same fixture.
TEST_F(SummaryWindowTest, BuildsIntoItsOwnListAndExportsItByItsIndex) {
  struct Case {
    int index;
    int items, subItems;
    std::string file;
  };
  for (const Case& c : {Case{kSummaryReport, 25, 4, "daytotal.xlsx"}, Case{kIndicatorReport, 15, 2, "dayzbfx.xlsx"}}) {
    SCOPED_TRACE(c.index);
    std::vector<ReportRequest> requests;
    // Set anew for each case, because it captures that pass's requests and c by reference.
    summaryWindow->SetReportSource([&](const ReportRequest& r) {
      requests.push_back(r);
      ReportTable t;
      t.built = true;
      for (int i = 0; i < c.items; ++i) t.AddRow("item" + std::to_string(i), std::vector<std::string>(std::size_t(c.subItems), "1"));
      return t;
    });
    ShowSummary(c.index);
    // One showing must ask for the report exactly once.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].index, c.index);
    EXPECT_EQ(requests[0].centerId, "30");
    EXPECT_EQ(summaryWindow->ListView1->RowCount(), c.items);
    // The item text takes a column of its own before the sub-items, so 4 sub-items make 5 columns
    // and 2 make 3.
    EXPECT_EQ(summaryWindow->ListView1->ColumnCount(), c.subItems + 1);
    EXPECT_EQ(reportWindow->ListView1->RowCount(), 0) << "the report window's list is left alone";
    RecordedServices() = ServiceLog{};
    summaryWindow->BitBtn2->click();
    // The summary window shows this notice even when the export succeeds, so one box is expected
    // here, not none.
    EXPECT_EQ(Boxes(), std::vector<std::string>{kExcelCloseFirst});
    EXPECT_EQ(RecordedServices().opened, std::vector<std::string>{Folder() + "/" + c.file});
  }
}

TEST_F(SummaryWindowTest, AnyOtherIndexBuildsNothingAndExportsNothing) {
  int built = 0;
  // The source would give the two rows of table, so an empty list and a zero count together show
  // that it was not asked.
  summaryWindow->SetReportSource([&](const ReportRequest&) {
    ++built;
    return table;
  });
  ShowSummary(kChannelReport);
  EXPECT_EQ(built, 0);
  EXPECT_EQ(summaryWindow->ListView1->RowCount(), 0);
  RecordedServices().boxes.clear();
  summaryWindow->BitBtn2Click();
  // The order matters: the notice comes first, and the missing data is reported after it.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kExcelCloseFirst, kExcelNoData}));
  EXPECT_TRUE(RecordedServices().opened.empty());
}

}  // namespace
}  // namespace kovra::test
