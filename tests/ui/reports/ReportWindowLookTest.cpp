// The report windows as they are drawn: the selected row of every report list, the date boxes
// and the raw records' paging bar at the window's size, and every text of the report window,
// the extension window and the summary window whole in each period kind and area.
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "reports/BuildReport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"
#include "reports/RowActions.h"
#include "ui/ShownText.h"
#include "ui/UiFixture.h"
#include "ui/reports/OpenReportWindow.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/MainWindow.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/SummaryWindow.h"

namespace kovra::test {
namespace {

using Cut = std::vector<std::string>;

const ReportPeriod kPeriods[] = {DayPeriod("2007/09/07"), MonthPeriod("2007", "09"),
                                 RangePeriod("2007/09/01", "2007/09/07")};

// One site with analysed days in two years; every report source answers with two rows.
class ReportLookTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    Exec(kNewsSiteInsert);
    for (const char* day : {"2006/12/05", "2007/09/01", "2007/09/07"})
      Exec(std::string("insert into daytotal(CENTERID,RIQI,PAGEVIEW,CYEAR,CMONTH,CDAY) values (30,'") + day +
           "',5,'" + std::string(day).substr(0, 4) + "','" + std::string(day).substr(5, 2) + "','" +
           std::string(day).substr(8, 2) + "')");
    StartProgram();
    reportWindow->SetReportSource([this](const ReportRequest& r) { return TableFor(r.index); });
    summaryWindow->SetReportSource([this](const ReportRequest& r) { return TableFor(r.index); });
    extensionReportWindow->SetReportSource([this](const ExtensionRequest&) { return TableFor(8); });
  }

  void TearDown() override {
    for (QWidget* w : std::initializer_list<QWidget*>{reportWindow, summaryWindow, extensionReportWindow})
      if (w) w->hide();
    UiFixture::TearDown();
  }

  ReportTable TableFor(int index) const {
    ReportTable t;
    t.built = true;
    t.AddRow("1", {"/news/2007/09/index.htm", "1234567", "60.00", "x", "y", "z", "w"});
    t.AddRow("2", {"/news/2007/09/sport.htm", "823456", "40.00", "x", "y", "z", "w"});
    t.jlzs = "2";
    if (index == kRawRecordReport) {
      t.jlzs = rawTotal;
      t.labels = {{"Label20", rawTotal}, {"zys", "12346"}, {"dqy", "12345"}};
    }
    return t;
  }

  // The site 新闻网 is at position 1; 0 is the demonstration site, without days.
  void OpenReport(const ReportPeriod& period, int index) {
    ASSERT_TRUE(OpenReportWindow(1, period, index));
    ASSERT_EQ(currentCenterId, "30");
    QCoreApplication::processEvents();
  }

  void OpenSummary(const ReportPeriod& period, int index) {
    SummaryWindow* w = summaryWindow;
    w->hide();
    w->bblx->setText(QString::fromStdString(period.kind));
    w->ksrq->setText(QString::fromStdString(period.start));
    w->jsrq->setText(QString::fromStdString(period.end));
    w->nn->setText(QString::fromStdString(period.shown));
    w->wz->setText("新闻网");
    w->wzym->setText("30");
    w->bbindex->setText(QString::number(index));
    w->Panel3->setText(QString::fromStdString(ReportNodeAt(index)->title));
    w->show();
    QCoreApplication::processEvents();
  }

  void OpenExtension(const ReportPeriod& period) {
    ExtensionReportWindow* w = extensionReportWindow;
    w->hide();
    const ReportRow page{"1", {"/news/2007/09/index.htm"}};
    const RowAction action = RegionButton(kPageViewReport, &page);
    ASSERT_EQ(action.kind, RowActionKind::Extension);
    ReportRequest request;
    request.kind = period.kind;
    request.start = period.start;
    request.end = period.end;
    request.centerId = "30";
    request.siteName = "新闻网";
    w->Prepare(action.drill, request, period.shown, period.caption);
    w->show();
    QCoreApplication::processEvents();
  }

  std::string rawTotal = "1234567";
};

// Within the small steps of a style's gradient.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 48;
}

// A selected row is painted in the platform's highlight with its text in the highlight's text
// colour; the other rows keep their grid lines.
TEST_F(ReportLookTest, SelectedRowIsReadableInEveryReportList) {
  struct Case {
    const char* window;
    QWidget* shown;
    ReportList* list;
  };
  for (const Case& c : {Case{"report window", reportWindow, reportWindow->ListView1},
                        Case{"summary window", summaryWindow, summaryWindow->ListView1},
                        Case{"extension window", extensionReportWindow, extensionReportWindow->ListView1}}) {
    SCOPED_TRACE(c.window);
    c.list->SetCaptions({"序号", "浏览数", "比例"});
    c.list->ShowRows({{"1", {"浏览数", "1234"}}, {"2", {"访问数", "567"}}, {"3", {"用户数", "89"}}});
    c.shown->show();
    c.list->setFocus();
    c.list->SetCurrentRow(1);
    QCoreApplication::processEvents();

    const QPalette palette = c.list->palette();
    const QRgb highlight = palette.color(QPalette::Highlight).rgb() & 0xffffff;
    const QRgb inactive = palette.color(QPalette::Inactive, QPalette::Highlight).rgb() & 0xffffff;
    const QRgb highlightedText = palette.color(QPalette::HighlightedText).rgb() & 0xffffff;
    const auto colours = RowColours(c.list, c.list->RowRect(1));
    int total = 0, background = 0, text = 0;
    for (const auto& [colour, count] : colours) {
      total += count;
      if (Near(colour, highlight) || Near(colour, inactive)) background += count;
      // Text pixels, smoothed at their edges: nearer the text colour than the highlight.
      if (std::abs(qGray(colour) - qGray(highlightedText)) < std::abs(qGray(colour) - qGray(highlight))) text += count;
    }
    EXPECT_GT(background, total / 2) << "the selected row is not painted in the highlight";
    EXPECT_GT(text, 40) << "the selected row's text is not drawn in the highlight's text colour";

    const auto plain = RowColours(c.list, c.list->RowRect(0));
    EXPECT_GT(plain.count(qRgb(0xd8, 0xd8, 0xd8) & 0xffffff), 0u) << "the grid lines are gone";
    c.shown->hide();
  }
}

// The year, month and day boxes show four-digit years and two-digit months and days whole; in
// the period kind the two date boxes show their days whole.
TEST_F(ReportLookTest, DateBoxesShowTheirWholeTextInEveryPeriodKind) {
  for (const ReportPeriod& period : kPeriods) {
    SCOPED_TRACE(period.kind);
    OpenReport(period, kRegionViewsReport);
    ASSERT_EQ(reportWindow->ComboBox2->currentText().toStdString(), "2007");
    EXPECT_EQ(CutTexts(reportWindow->GroupBox1), Cut{});
  }
}

// The paging bar of a busy month: every text whole with a seven-digit total and five-digit pages.
TEST_F(ReportLookTest, RawRecordPagingBarShowsEveryTextWithASevenDigitTotal) {
  OpenReport(kPeriods[1], kRawRecordReport);
  ASSERT_EQ(reportWindow->Label20->text().toStdString(), "1234567");
  EXPECT_TRUE(reportWindow->Panel6->isVisible());
  EXPECT_EQ(CutTexts(reportWindow->Panel6), Cut{});
}

// Every label, combo box and button the three windows show, in each period kind and for
// reports of each area (explanation, chart, raw records, indicators).
TEST_F(ReportLookTest, NoTextOfTheReportWindowsIsCut) {
  for (const ReportPeriod& period : kPeriods) {
    SCOPED_TRACE(period.kind);
    for (int index : {kSummaryReport, kIndicatorReport, kChannelReport, kRawRecordReport, kErrorReport,
                      kRegionViewsReport, kPageViewReport, kPathReport, kRegionTrafficReport}) {
      if (!ReportRefusal([&] {
            ReportRequest r;
            r.kind = period.kind;
            r.index = index;
            return r;
          }()).empty())
        continue;
      SCOPED_TRACE(index);
      OpenReport(period, index);
      EXPECT_EQ(CutTexts(reportWindow), Cut{});
    }
    for (int index : {kSummaryReport, kIndicatorReport}) {
      SCOPED_TRACE(index);
      OpenSummary(period, index);
      EXPECT_EQ(CutTexts(summaryWindow), Cut{});
    }
    OpenExtension(period);
    EXPECT_EQ(CutTexts(extensionReportWindow), Cut{});
  }
}

}  // namespace
}  // namespace kovra::test
