// The extension report window offscreen: opened by the report window's drill-down on the
// program's own database, its list, chart and page; the URL button and the double click; the
// header clicked, durations and hour ranges by their values, the sort's sense carried over
// between showings; what the desktop cannot open; a chart that cannot be saved.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "reports/ReportCatalog.h"
#include "reports/ReportFiles.h"
#include "reports/RowActions.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/ReportWindow.h"
#include "ui/UiFixture.h"
#include "ui/reports/ListHeader.h"

namespace kovra::test {
namespace {

std::string T(const QLabel* label) { return label->text().toStdString(); }

std::vector<std::string> Headers(const ReportList* list) {
  std::vector<std::string> headers;
  for (int c = 0; c < list->ColumnCount(); ++c)
    headers.push_back(list->Captions()[static_cast<std::size_t>(c)] + " " + std::to_string(list->columnWidth(c)));
  return headers;
}

std::vector<std::vector<std::string>> Rows(const ReportList* list) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < list->RowCount(); ++i) {
    std::vector<std::string> cells;
    for (int c = 0; c < list->ColumnCount(); ++c) cells.push_back(list->Text(i, c).toStdString());
    rows.push_back(cells);
  }
  return rows;
}

std::vector<std::string> Column(const ReportList* list, int column) { return ColumnCells(list, column); }

ReportRequest DayOf(const std::string& site, const std::string& centerId) {
  ReportRequest r;
  r.kind = "日";
  r.start = r.end = "2007/09/07";
  r.centerId = centerId;
  r.siteName = site;
  return r;
}

class ExtensionWindowTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    Exec(std::string(kNewsSiteInsert) + ";"
         "insert into daytotal(CENTERID,RIQI,PAGEVIEW) values (30,'2007/09/07',4);"
         "insert into daypageregion(CENTERID,RIQI,PAGE,REGION,PAGEVIEW) values"
         " (30,'2007/09/07','/it''s.asp','上海',1),(30,'2007/09/07','/it''s.asp','北京',3),"
         " (30,'2007/09/07','/b.asp','广州',9);");
    fs::copy(fs::path(KOVRA_DATA_SOURCE) / "reportmodels", Home() + "reportmodels");
    StartProgram();
    w = extensionReportWindow;
  }

  void TearDown() override {
    if (w) w->hide();
    UiFixture::TearDown();
  }

  // Shows the window for the drill-down as the report window's opener does, with the tables
  // the source gives, and runs the check while it is shown.
  void ShowWith(const DrillDown& drill, const std::function<void()>& check) {
    w->Prepare(drill, DayOf("新闻网", "30"), "2007年09月07日", "Kovra 分析报表--日报表");
    w->show();
    check();
    w->done(0);
  }

  static DrillDown DrillOf(RowAction action) {
    EXPECT_EQ(action.kind, RowActionKind::Extension);
    return action.drill;
  }

  ExtensionReportWindow* w = nullptr;
};

TEST_F(ExtensionWindowTest, DrillDownOfThePageReportShowsItsRegionsChartAndPage) {
  // The report window's list shows the page report; its row "网页地区" drills into the page.
  ReportWindow* parent = reportWindow;
  parent->reportIndex = kPageViewReport;
  parent->reportCenterId = "30";
  parent->bblx->setText("日");
  parent->ksrq->setText("2007/09/07");
  parent->jsrq->setText("2007/09/07");
  parent->wz->setText("新闻网");
  parent->nn->setText("2007年09月07日");
  parent->setWindowTitle("Kovra 分析报表--日报表");
  parent->ListView1->SetCaptions({"排行", "网页", "功能", "浏览数"});
  parent->ListView1->ShowRows({{"1", {" /it's.asp ", "首页", "4"}}});
  parent->ListView1->SetCurrentRow(0);

  bool shown = false;
  std::string chart;
  modals["ExtensionReportWindow"] = [&](QDialog& dialog) {
    // The window builds on showing, through the program's connection of this thread.
    dialog.show();
    shown = true;
    EXPECT_EQ(w->windowTitle().toStdString(), "Kovra 分析报表--日报表");
    EXPECT_EQ(T(w->Panel3), "《网页地区分析》");
    EXPECT_EQ(T(w->nr), "网页URL：/it's.asp");
    EXPECT_EQ(T(w->nn), "2007年09月07日");
    EXPECT_EQ(T(w->bbmc), "地区");
    EXPECT_FALSE(w->BitBtn5->isVisibleTo(w));
    EXPECT_EQ(Headers(w->ListView1),
              (std::vector<std::string>{"排行 40", "地区 200", "浏览数 200", "占总浏览数% 100"}));
    EXPECT_EQ(Rows(w->ListView1), (std::vector<std::vector<std::string>>{{"1", "北京", "3", "75.00"},
                                                                          {"2", "上海", "1", "25.00"}}));
    EXPECT_EQ(T(w->jlzs), "2");
    chart = w->extChartPath;
    EXPECT_EQ(chart, Home() + "Report/新闻网_Report/daypageregion.jpg");
    EXPECT_TRUE(fs::exists(fs::u8path(chart)));
    EXPECT_FALSE(w->Image1->pixmap().isNull());
    w->BitBtn3Click();
    EXPECT_EQ(w->extHtmlPath, Home() + "Report/新闻网_Report/daypageregion.htm");
    w->done(0);
    return 0;
  };
  parent->BitBtn4Click();
  ASSERT_TRUE(shown);
  const std::string page = ReadFileText(w->extHtmlPath);
  EXPECT_NE(page.find("<img src=\"daypageregion.jpg\""), std::string::npos) << page;
  EXPECT_NE(page.find("<td>北京</td><td>3</td><td>75.00</td>"), std::string::npos);
  EXPECT_NE(page.find("网页URL：/it&#39;s.asp"), std::string::npos);
  EXPECT_EQ(RecordedServices().opened.back(), w->extHtmlPath);
  // Closing leaves no columns or rows for the next opening.
  EXPECT_EQ(w->ListView1->ColumnCount(), 0);
  EXPECT_EQ(w->ListView1->RowCount(), 0);
}

TEST_F(ExtensionWindowTest, UrlButtonAndDoubleClickOpenWebAddressesOnly) {
  w->SetReportSource([](const ExtensionRequest& r) {
    ReportTable t;
    t.built = true;
    if (r.dimension == "页面") {
      t.AddRow("1", {"/a.asp", "-", "2", "66.67"});
      t.AddRow("2", {"http://x.com/b", "产品", "1", "33.33"});
      t.AddRow("3", {"javascript:alert(1)", "产品", "1", "33.33"});
    } else {
      t.AddRow("1", {"广东", "2", "2", "100.00"});
    }
    t.jlzs = std::to_string(t.rows.size());
    return t;
  });
  const ReportRow channel{"1", {"新闻"}};
  ShowWith(DrillOf(PageButton(kChannelReport, &channel)), [&] {
    EXPECT_TRUE(w->BitBtn5->isVisibleTo(w));
    w->BitBtn5Click();
    EXPECT_TRUE(HasBox("请首先从上面的列表中单击选择一条记录..."));
    EXPECT_TRUE(RecordedServices().opened.empty());
    for (int row : {0, 1, 2}) {  // double clicks as the system sends them
      ClickRow(w->ListView1, row);
      QTest::mouseDClick(w->ListView1->viewport(), Qt::LeftButton, {}, w->ListView1->RowRect(row).center());
    }
    // The site's root comes from its record: the page path opens under it.
    EXPECT_EQ(RecordedServices().opened, (std::vector<std::string>{"http://www.news.cn/a.asp", "http://x.com/b"}));
  });
  ResetServices();
  SetShellResponder([](const std::string&) { return true; });
  ShowWith(DrillOf(RegionButton(kChannelReport, &channel)), [&] {
    EXPECT_FALSE(w->BitBtn5->isVisibleTo(w));
    w->ListView1->SetCurrentRow(0);
    w->ListView1DblClick();
    EXPECT_TRUE(RecordedServices().opened.empty());
    EXPECT_TRUE(Boxes().empty());
  });
}

TEST_F(ExtensionWindowTest, HeaderSortAndItsSenseCarryOver) {
  w->SetReportSource([](const ExtensionRequest&) {
    ReportTable t;
    t.built = true;
    t.AddRow("1", {"甲", "30", "3", "9:59:59"});
    t.AddRow("2", {"乙", "5", "1", "6347:49:22"});
    t.AddRow("3", {"丙", "100", "2", "0:10:00"});
    t.jlzs = "3";
    return t;
  });
  const ReportRow visits{"1", {"访问一次"}};
  const DrillDown drill = DrillOf(RegionButton(kVisitCountReport, &visits));
  w->extSortFlag = 0;
  ShowWith(drill, [&] {
    ClickHeader(w->ListView1, 2);  // the first click of the run: the largest count first
    EXPECT_EQ(Column(w->ListView1, 2), (std::vector<std::string>{"100", "30", "5"}));
    ClickHeader(w->ListView1, 4);  // the second click reverses: the longest stay first
    EXPECT_EQ(Column(w->ListView1, 4), (std::vector<std::string>{"6347:49:22", "9:59:59", "0:10:00"}));
    ClickHeader(w->ListView1, 4);  // and the shortest first
    EXPECT_EQ(Column(w->ListView1, 4), (std::vector<std::string>{"0:10:00", "9:59:59", "6347:49:22"}));
  });
  ShowWith(drill, [&] {
    EXPECT_EQ(Column(w->ListView1, 0), (std::vector<std::string>{"1", "2", "3"}));
    ClickHeader(w->ListView1, 2);  // the sense carried over from the last showing: smallest first
    EXPECT_EQ(Column(w->ListView1, 2), (std::vector<std::string>{"5", "30", "100"}));
    ClickHeader(w->ListView1, 0);
    EXPECT_EQ(Column(w->ListView1, 0), (std::vector<std::string>{"3", "2", "1"}));
    ClickHeader(w->ListView1, 1);  // names descending: 乙 D2D2, 甲 BCD7, 丙 B1FB
    EXPECT_EQ(Column(w->ListView1, 1), (std::vector<std::string>{"乙", "甲", "丙"}));
  });
}

// Hour ranges order by their first hour in both directions, and the page written next lists
// the rows as sorted.
TEST_F(ExtensionWindowTest, HeaderClicksOrderHourRangesByTheirFirstHour) {
  w->SetReportSource([](const ExtensionRequest&) {
    ReportTable t;
    t.built = true;
    t.AddRow("1", {"2--3", "4", "40.00"});
    t.AddRow("2", {"10--11", "5", "50.00"});
    t.AddRow("3", {"0--1", "1", "10.00"});
    t.jlzs = "3";
    return t;
  });
  const ReportRow page{"1", {"/it's.asp"}};
  w->extSortFlag = 0;
  ShowWith(DrillOf(HourButton(kPageViewReport, &page)), [&] {
    ClickHeader(w->ListView1, 1);
    EXPECT_EQ(Column(w->ListView1, 1), (std::vector<std::string>{"0--1", "2--3", "10--11"}));
    ClickHeader(w->ListView1, 1);
    EXPECT_EQ(Column(w->ListView1, 1), (std::vector<std::string>{"10--11", "2--3", "0--1"}));
    w->BitBtn3->click();
  });
  const std::string html = ReadFileText(w->extHtmlPath);
  EXPECT_NE(html.find("<td>2</td><td>10--11</td><td>5</td><td>50.00</td>"), std::string::npos) << html;
  const std::size_t first = html.find("<td>10--11</td>"), second = html.find("<td>2--3</td>"),
                    third = html.find("<td>0--1</td>");
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(third, std::string::npos);
}

// Without a desktop opener the row's address, the page written and the help page are each
// named in a box, the page by its full path.
TEST_F(ExtensionWindowTest, WhatTheDesktopCannotOpenIsNamedInABox) {
  SetShellResponder([](const std::string&) { return false; });
  w->SetReportSource([](const ExtensionRequest&) {
    ReportTable t;
    t.built = true;
    t.AddRow("1", {"/a.asp", "-", "2", "100.00"});
    t.jlzs = "1";
    return t;
  });
  const ReportRow channel{"1", {"新闻"}};
  std::vector<std::string> targets;
  ShowWith(DrillOf(PageButton(kChannelReport, &channel)), [&] {
    w->ListView1->SetCurrentRow(0);
    w->BitBtn5->click();
    w->BitBtn3->click();
    QTest::mouseClick(w->Label1, Qt::LeftButton);
    targets = {"http://www.news.cn/a.asp", w->extHtmlPath, "file://" + Home() + "help/index.html#reportitems"};
  });
  EXPECT_EQ(w->extHtmlPath.rfind(Home() + "Report/新闻网_Report/", 0), 0u) << w->extHtmlPath;
  EXPECT_TRUE(fs::exists(fs::u8path(w->extHtmlPath)));
  EXPECT_EQ(RecordedServices().opened, targets);
  ASSERT_EQ(Boxes().size(), targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_NE(Boxes()[i].text.find("\n" + targets[i] + "\n"), std::string::npos) << Boxes()[i].text;
    EXPECT_EQ(Boxes()[i].caption, "Kovra提示");
  }
}

TEST_F(ExtensionWindowTest, ChartThatCannotBeSavedLeavesNoPicture) {
  const ReportRow page{"1", {"/it's.asp"}};
  const DrillDown drill = DrillOf(RegionButton(kPageViewReport, &page));
  ShowWith(drill, [&] { EXPECT_FALSE(w->Image1->pixmap().isNull()); });
  // The member's picture is now a folder that cannot be replaced.
  const fs::path chart = fs::u8path(w->extChartPath);
  fs::remove(chart);
  fs::create_directories(chart / "blocked");
  ShowWith(drill, [&] {
    EXPECT_EQ(w->ListView1->RowCount(), 2);
    EXPECT_TRUE(w->Image1->pixmap().isNull());
    w->BitBtn3Click();
  });
  const std::string html = ReadFileText(w->extHtmlPath);
  EXPECT_NE(html.find("<td>北京</td>"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
}

TEST_F(ExtensionWindowTest, EmptyListRefusesThePageAndExcelGoesToItsHook) {
  int excel = 0;
  w->exportExcel = [&] { ++excel; };
  const ReportRow page{"1", {"/nothing.asp"}};
  ShowWith(DrillOf(HourButton(kPageViewReport, &page)), [&] {
    EXPECT_EQ(T(w->jlzs), "0");
    w->BitBtn3Click();
    EXPECT_TRUE(HasBox("本报表没有分析数据，不能导出Html格式报表。"));
    w->BitBtn2Click();
  });
  EXPECT_EQ(excel, 1);
  EXPECT_EQ(w->BitBtn2->text().toStdString(), "Excel");
}

}  // namespace
}  // namespace kovra::test
