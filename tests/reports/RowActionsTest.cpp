// What the row buttons decide for the selected row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/ReportCatalog.h"
#include "reports/RowActions.h"

namespace kovra {
namespace {

TEST(RowActions, DrillButtonsByReport) {
  // The first value is the row's caption, here the running number, and the cells follow it. The
  // drill item is the first cell, so every case below yields 404 whatever its report.
  const ReportRow row{"1", {"404", "未找到", "3", "75.00"}};
  struct Case {
    int index;
    int button;  // 4 region, 5 hour, 6 page
    RowActionKind kind;
    // The subject is a label that depends on the report, followed by the item, as in 错误代码：404.
    std::string dimension, subject, title;
    std::size_t columns;
    bool urlButton;
  };
  const std::vector<Case> cases = {
      {kErrorReport, 4, RowActionKind::Extension, "地区", "错误代码：404", "《错误类型地区分析》", 4, false},
      {kErrorReport, 5, RowActionKind::Extension, "时段", "错误代码：404", "《错误类型时段分析》", 4, false},
      {kUniqueIpReport, 4, RowActionKind::Extension, "地区", "IP：404", "《唯一IP访问网页分析》", 4, true},
      {kSearchKeywordReport, 4, RowActionKind::Extension, "地区", "搜索关键字：404", "《搜索引擎分析》", 5, true},
      {kCarrierReport, 5, RowActionKind::Extension, "时段", "运营商：404", "《运营商时段分析》", 5, false},
      {kChannelReport, 6, RowActionKind::Extension, "页面", "频道名称：404", "《频道网页分析》", 5, true},
      {kRegionViewsReport, 4, RowActionKind::Nothing, "", "", "", 0, false},   // no drill-down for regions
      {kUniqueIpReport, 5, RowActionKind::Nothing, "", "", "", 0, false},
  };
  for (const Case& c : cases) {
    const RowAction a = c.button == 4 ? RegionButton(c.index, &row)
                        : c.button == 5 ? HourButton(c.index, &row)
                                        : PageButton(c.index, &row);
    EXPECT_EQ(a.kind, c.kind) << c.index << "/" << c.button;
    // An action of kind Nothing has no drill worth comparing, so those cases end after the kind.
    if (c.kind != RowActionKind::Extension) continue;
    EXPECT_EQ(a.drill.parentIndex, c.index);
    EXPECT_EQ(a.drill.dimension, c.dimension);
    EXPECT_EQ(a.drill.item, "404");
    EXPECT_EQ(a.drill.subject, c.subject);
    EXPECT_EQ(a.drill.title, c.title);
    EXPECT_EQ(a.drill.columns.size(), c.columns);
    EXPECT_EQ(a.drill.urlButton, c.urlButton);
  }
}

TEST(RowActions, RefusalsAndThePathView) {
  // A null row means that nothing is selected, and the answer is a message asking for a selection.
  EXPECT_EQ(RegionButton(5, nullptr).message, "请首先从上面的列表中单击选择一条记录...");
  const ReportRow unknown{"3", {"未知", "40", "29", "1:00:00", "25.00"}};
  // The channel called 未知 has no drill reports, and each of the three buttons refuses it with its
  // own message.
  EXPECT_EQ(RegionButton(3, &unknown).message, "未知频道没有频道地区分析报表...");
  EXPECT_EQ(HourButton(3, &unknown).message, "未知频道没有频道时段分析报表...");
  EXPECT_EQ(PageButton(3, &unknown).message, "未知频道没有频道网页分析报表...");
  // Only the channels drill to their pages; another report's item opens no channel report.
  const ReportRow error{"1", {"404", "找不到网页", "12", "60.00"}};
  EXPECT_EQ(PageButton(5, &error).kind, RowActionKind::Nothing);
  EXPECT_EQ(PageButton(25, &unknown).kind, RowActionKind::Nothing);
  const ReportRow path{"1", {" /a->/b ", "首页->新闻", "2", "7"}};
  // The same region button opens the path view here instead of an extension report. The path comes
  // from the first cell with its blanks removed, and the description from the second.
  const RowAction view = RegionButton(33, &path);
  EXPECT_EQ(view.kind, RowActionKind::PathView);
  EXPECT_EQ(view.url, "/a->/b");
  EXPECT_EQ(view.description, "首页->新闻");
}

TEST(RowActions, OnlyWebAddressesAreOpened) {
  // In a raw record row button 7 opens the page address in the fourth cell, and button 8 the
  // referrer in the sixth. The scheme is matched without regard to case, and the address is passed
  // on as written.
  const ReportRow raw{"2007/09/01", {"08:00:00", "1.1.1.1", "北京", "HTTP://www.a.cn/x.htm", "未定义网页", "", "200"}};
  EXPECT_EQ(OpenButton(7, 4, &raw).kind, RowActionKind::OpenUrl);
  EXPECT_EQ(OpenButton(7, 4, &raw).url, "HTTP://www.a.cn/x.htm");
  EXPECT_EQ(OpenButton(8, 4, &raw).kind, RowActionKind::Nothing);  // an empty referrer opens nothing
  const std::vector<std::string> refused = {"北京", "javascript:alert(1)", "file:///etc/passwd", "/a.htm", ""};
  for (const std::string& text : refused) {
    const ReportRow row{"1", {text}};
    EXPECT_EQ(OpenButton(9, 25, &row).kind, RowActionKind::Nothing) << text;
  }
  // The blanks are removed before the scheme is checked; otherwise this address would be refused.
  const ReportRow secure{"1", {" https://www.a.cn/ "}};
  EXPECT_EQ(OpenButton(9, 25, &secure).url, "https://www.a.cn/");
}

TEST(RowActions, PageDefinition) {
  const ReportRow undefined{"1", {"http://a.cn/x.htm", "未定义网页", "3", "1.00"}};
  // Site 0 is refused before the selection is looked at: both reasons apply here, and the site's
  // message wins.
  EXPECT_EQ(DefinePageButton(25, nullptr, "0").message, "Demo网站不能进行网页定义...");
  EXPECT_EQ(DefinePageButton(25, nullptr, "7").message, "请首先从上面的列表中单击选择一条记录...");
  const RowAction ok = DefinePageButton(25, &undefined, "7");
  EXPECT_EQ(ok.kind, RowActionKind::DefinePage);
  EXPECT_EQ(ok.url, "http://a.cn/x.htm");
  // Only a page described as 未定义网页 can be defined. Two descriptions have refusals of their own,
  // and an ordinary name such as 首页 counts as already defined.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"访问发生错误网页", "不能对访问发生错误的网页进行定义..."},
      {"不算浏览数网页", "不能对不算浏览数网页进行定义..."},
      {"首页", "所选择的网页已经定义过，要重新定义请先删除此网页原先的定义..."},
  };
  for (const auto& [description, message] : refusals) {
    const ReportRow row{"1", {"http://a.cn/x.htm", description}};
    EXPECT_EQ(DefinePageButton(25, &row, "7").message, message);
  }
  // Raw records hold the address and description in the fourth and fifth cells, not in the first
  // two, so the position depends on the report.
  const ReportRow raw{"2007/09/01", {"08:00:00", "1.1.1.1", "北京", "http://a.cn/r.htm", "未定义网页", "", "200"}};
  EXPECT_EQ(DefinePageButton(4, &raw, "7").url, "http://a.cn/r.htm");
}

TEST(RowActions, MenusAndExplanations) {
  // The raw record and page view reports have menus of their own, 1 and 2. With the second
  // argument false, the page view report falls back to 0, the value of a report without one.
  EXPECT_EQ(RowMenuOf(kRawRecordReport, true), 1);
  EXPECT_EQ(RowMenuOf(kPageViewReport, true), 2);
  EXPECT_EQ(RowMenuOf(kPageViewReport, false), 0);
  EXPECT_EQ(RowMenuOf(kRegionViewsReport, true), 0);
  EXPECT_EQ(SummaryExplanation(1), "    “首页浏览数HomePage Views”：网站首页被访客浏览的次数之和。");
  EXPECT_EQ(SummaryExplanation(11).rfind("    “最大访问时段”：", 0), 0u);
  // An index that belongs to no summary line gives the general hint instead of an explanation.
  EXPECT_EQ(SummaryExplanation(-1), kExplanationHint);
}

}  // namespace
}  // namespace kovra
