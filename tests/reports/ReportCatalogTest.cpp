// The catalog of the report tree against the tree as the windows show it: node order,
// categories, and the layout data of a sample of reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "reports/ReportBuilders.h"
#include "reports/ReportCatalog.h"
#include "reports/extension/ExtensionReports.h"

namespace kovra {
namespace {

// Joins each caption and its width into one string, such as "排行 40", so one vector comparison
// checks the captions, the widths and the column order together.
std::vector<std::string> Captions(const ReportNode& node) {
  std::vector<std::string> captions;
  for (const ReportColumn& c : node.columns) captions.push_back(c.caption + " " + std::to_string(c.width));
  return captions;
}

// Walks the nodes in index order and keeps the last category passed. A report's parent must be
// that index, so moving a report behind another category without changing its parent fails here.
TEST(ReportCatalog, TenCategoriesEachFollowedByItsReports) {
  // Fatal on a mismatch, since the loop below dereferences ReportNodeAt(i) for every index up to
  // the count.
  ASSERT_EQ(static_cast<std::size_t>(ReportNodeCount()), ReportCatalog().size());
  std::vector<int> categories;
  int lastCategory = -1;
  for (int i = 0; i < ReportNodeCount(); ++i) {
    const ReportNode& n = *ReportNodeAt(i);
    if (n.category) {
      categories.push_back(i);
      lastCategory = i;
      EXPECT_EQ(n.parent, -1) << i;
      EXPECT_TRUE(n.columns.empty()) << i;
      EXPECT_EQ(n.builder, nullptr) << i;
    } else {
      EXPECT_EQ(n.parent, lastCategory) << i << " " << n.text;
      EXPECT_FALSE(n.columns.empty()) << i;
      // rfind with position 0 can match only at the very start, so this is a starts-with test;
      // anything else gives npos rather than 0.
      EXPECT_EQ(n.title.rfind("《", 0), 0u) << i;
    }
  }
  // Compares the order as well as the set: an eleventh category, a missing one or two that changed
  // places all fail.
  EXPECT_EQ(categories, (std::vector<int>{kGeneralCategory, kViewsCategory, kVisitsCategory, kVisitorsCategory,
                                          kTrendCategory, kPageCategory, kBehaviourCategory, kSourceCategory,
                                          kTechnicalCategory, kTrafficCategory}));
  // Valid indices run from 0 to the count minus one; an index just outside either end gives
  // nullptr instead of a node.
  EXPECT_EQ(ReportNodeAt(-1), nullptr);
  EXPECT_EQ(ReportNodeAt(ReportNodeCount()), nullptr);
  EXPECT_NE(ReportNodeAt(ReportNodeCount() - 1), nullptr);
  EXPECT_FALSE(IsReportIndex(kTrendCategory));
  EXPECT_TRUE(IsReportCategory(kTrendCategory));
  // The index one past the end is neither a category nor a report, so one predicate cannot be
  // replaced by the negation of the other.
  EXPECT_FALSE(IsReportCategory(ReportNodeCount()));
  EXPECT_FALSE(IsReportIndex(ReportNodeCount()));
}

// The lookup covers category nodes as well as reports, and a text that no node carries gives -1.
TEST(ReportCatalog, IndicesOfNamedNodes) {
  EXPECT_EQ(ReportIndexOfText("时段流量分析"), kHourTrafficReport);
  EXPECT_EQ(ReportIndexOfText("浏览数地区分析"), kRegionViewsReport);
  EXPECT_EQ(ReportIndexOfText("趋势分析"), kTrendCategory);
  EXPECT_EQ(ReportIndexOfText("概要分析"), kSummaryReport);
  EXPECT_EQ(ReportIndexOfText("原始访问纪录"), kRawRecordReport);
  EXPECT_EQ(ReportIndexOfText("网页浏览数分析"), kPageViewReport);
  EXPECT_EQ(ReportIndexOfText("不存在"), -1);
  // The trend reports must stay one unbroken run of indices, because the predicate is compared
  // with a plain range. The loop visits every node, so a node outside the run that counts as a
  // trend report fails too.
  for (int i = 0; i < ReportNodeCount(); ++i)
    EXPECT_EQ(IsTrendReport(i), i >= kViewsTrendReport && i <= kHitsTrendReport) << i;
}

// Each name stands for the node of its text, so a node placed in the middle is caught here.
TEST(ReportCatalog, NamedIndicesAreTheirNodes) {
  const std::vector<std::pair<int, std::string>> named = {
      {kGeneralCategory, "常规分析"},
      {kSummaryReport, "概要分析"},
      {kIndicatorReport, "指标分析"},
      {kChannelReport, "频道分析"},
      {kRawRecordReport, "原始访问纪录"},
      {kErrorReport, "错误分析"},
      {kStatusReport, "访问状态分析"},
      {kViewsCategory, "浏览数分析"},
      {kRegionViewsReport, "浏览数地区分析"},
      {kHourViewsReport, "浏览数时段分析"},
      {kVisitsCategory, "访问数分析"},
      {kRegionVisitsReport, "访问数地区分析"},
      {kHourVisitsReport, "访问数时段分析"},
      {kVisitorsCategory, "用户数分析"},
      {kRegionVisitorsReport, "用户数地区分析"},
      {kHourVisitorsReport, "用户数时段分析"},
      {kUniqueIpReport, "唯一IP分析"},
      {kTrendCategory, "趋势分析"},
      {kViewsTrendReport, "浏览数趋势分析"},
      {kVisitsTrendReport, "访问数趋势分析"},
      {kVisitorsTrendReport, "用户数趋势分析"},
      {kViewTimeTrendReport, "停留时间趋势分析"},
      {kHomeViewsTrendReport, "首页浏览数趋势分析"},
      {kHitsTrendReport, "点击数趋势分析"},
      {kPageCategory, "网页分析"},
      {kPageViewReport, "网页浏览数分析"},
      {kPageTimeReport, "网页停留时间分析"},
      {kPageTypeReport, "网页类型分析"},
      {kBehaviourCategory, "访问行为分析"},
      {kEntryPageReport, "进入网页分析"},
      {kExitPageReport, "离开网页分析"},
      {kVisitCountReport, "访问次数分析"},
      {kVisitLengthReport, "访问时长分析"},
      {kPathReport, "访问轨迹分析"},
      {kSourceCategory, "客户来源分析"},
      {kReferrerSiteReport, "来源网站分析"},
      {kSearchEngineReport, "搜索引擎分析"},
      {kSearchKeywordReport, "搜索关键字分析"},
      {kTechnicalCategory, "技术分析"},
      {kAccessTypeReport, "接入方式分析"},
      {kCarrierReport, "运营商分析"},
      {kBrowserReport, "用户浏览器类型分析"},
      {kOperatingSystemReport, "用户操作系统类型分析"},
      {kTrafficCategory, "流量分析"},
      {kRegionTrafficReport, "地区流量分析"},
      {kHourTrafficReport, "时段流量分析"},
  };
  // The lookup goes from text to index, so the order of the pairs above does not matter. A renamed
  // node gives -1 here, a moved one a different index.
  for (const auto& [index, text] : named) EXPECT_EQ(ReportIndexOfText(text), index) << text;
}

// The expected window data of one report. The columns are written in the form Captions returns,
// caption and width in one string.
struct Sample {
  int index;
  std::string text, title;
  std::vector<std::string> columns;
  // Captions of BitBtn4, BitBtn5 and BitBtn6 in that order; an empty string where the report has
  // no drill of that dimension.
  std::array<std::string, 3> drill;
  std::string bitBtn7, bitBtn8;
  bool bitBtn9;
  // -1 when the node gives BitBtn11 no place of its own. The page view report has -1 as well,
  // because its place, left 167, comes from the PageViews button bar.
  int bitBtn11Left;
};

// Text and title are separate data and must both be kept: the hour traffic node reads 时段流量分析 while
// its title is 《流量时段分析》, so neither can be derived from the other.
TEST(ReportCatalog, SampleReportsAsTheWindowLaysThemOut) {
  const std::vector<Sample> samples = {
      {kRegionViewsReport, "浏览数地区分析", "《浏览数地区分析》", {"排行 40", "地区 170", "浏览数 100", "占总浏览数% 100"},
       {}, "", "", false, -1},
      {kHourTrafficReport, "时段流量分析", "《流量时段分析》",
       {"时段 100", "流入字节数（MB） 150", "流出字节数（MB） 150", "总字节数（MB） 150", "占总字节数% 150"}, {}, "", "", false, -1},
      {kRegionTrafficReport, "地区流量分析", "《流量地区分析》",
       {"排行 40", "地区 100", "流入字节数（MB） 130", "流出字节数（MB） 130", "总字节数（MB） 100", "占总字节数% 150"}, {},
       "", "", false, -1},
      {kEntryPageReport, "进入网页分析", "《进入网页分析》",
       {"排行 40", "进入网面URL 200", "进入网面功能描述 150", "进入次数 100", "占总进入次数% 150"}, {}, "显示进入网页", "",
       false, 321},
      {kRawRecordReport, "原始访问纪录", "《原始访问纪录》",
       {"访问日期 70", "访问时间 60", "访问IP 100", "来源地区 60", "访问网页URL 150", "网页功能描述 90", "来源网页URL 150",
        "访问状态代码 90"},
       {}, "显示访问网页", "显示来源URL", false, 206},
      {kPageViewReport, "网页浏览数分析", "《网页浏览数分析》",
       {"排行 40", "网页URL 200", "功能描述 150", "浏览数 100", "占总浏览数% 150"},
       {"网页地区", "网页时段", ""}, "", "", true, -1},
      {kChannelReport, "频道分析", "《频道分析》",
       {"排行 40", "频道名称 150", "浏览数 100", "访问数 100", "访问时长 150", "占总浏览数% 150"},
       {"频道地区", "频道时段", "频道网页"}, "", "", false, -1},
      {kViewTimeTrendReport, "停留时间趋势分析", "《停留时间趋势分析》",
       {"日期 150", "停留时间 150", "与均值之差 150", "与均值之差% 150"}, {}, "", "", false, -1},
      {kOperatingSystemReport, "用户操作系统类型分析", "《用户操作系统类型分析》",
       {"排行 40", "用户操作系统类型 200", "访问数 150", "占总访问数% 100"}, {}, "", "", false, -1},
  };
  for (const Sample& s : samples) {
    // The checks below carry no message of their own; the trace adds the report's index to
    // whichever fails.
    SCOPED_TRACE(s.index);
    const ReportNode& n = *ReportNodeAt(s.index);
    EXPECT_EQ(n.text, s.text);
    EXPECT_EQ(n.title, s.title);
    EXPECT_EQ(Captions(n), s.columns);
    EXPECT_EQ(n.drillButtons, s.drill);
    EXPECT_EQ(n.bitBtn7, s.bitBtn7);
    EXPECT_EQ(n.bitBtn8, s.bitBtn8);
    EXPECT_EQ(n.bitBtn9, s.bitBtn9);
    EXPECT_EQ(n.bitBtn11Left, s.bitBtn11Left);
  }
}

TEST(ReportCatalog, ShownDrillButtonsAndTheirPopupItemsShareCaptions) {
  for (int i = 0; i < ReportNodeCount(); ++i) {
    const ReportNode& n = *ReportNodeAt(i);
    // Steps through the three drill buttons and the popup entries side by side, so the entries for
    // them must lie next to each other from kN4 on, in button order.
    for (int b = 0; b < 3; ++b) EXPECT_EQ(n.drillButtons[b], n.popupItems[kN4 + b]) << i;
    // N8 stays empty for every node, even for the raw record report, whose BitBtn8 has the caption
    // 显示来源URL.
    EXPECT_EQ(n.popupItems[kN8], "") << i;
    // N7, N9 and N11 mirror the URL buttons and the page-definition button.
    EXPECT_EQ(n.popupItems[kN7], n.bitBtn7 == "" || i == kRawRecordReport ? "" : n.bitBtn7) << i;
    // Only the presence of a caption is tied to BitBtn9 here; its wording is not compared.
    EXPECT_EQ(n.popupItems[kN9].empty(), !n.bitBtn9) << i;
    // A report offers the page definition in one of two ways: through the PageViews bar, or
    // through its own place for BitBtn11. The entry page report with left 321 therefore has the
    // popup entry, and the region views report with -1 does not. The raw record report places the
    // button at 206 but has no such entry, hence the exception.
    const bool pageDefinition = n.buttonBar == ButtonBar::PageViews || (n.bitBtn11Left >= 0 && i != kRawRecordReport);
    EXPECT_EQ(n.popupItems[kN11] == "网页定义", pageDefinition) << i;
  }
}

TEST(ReportCatalog, AreasAndButtonBar) {
  // The flags are written as 0 or 1 so that all five values of an area fit one integer vector. The
  // summary and indicator lists end at the same height, 134 + 325 = 57 + 402 = 459, while a list
  // that shares the window with a chart ends at 57 + 190 = 247.
  const std::vector<std::pair<int, std::vector<int>>> areas = {
      // index: explanation, chart, raw records, list top, list height
      {kSummaryReport, {1, 0, 0, 134, 325}},
      {kIndicatorReport, {0, 0, 0, 57, 402}},
      {kRawRecordReport, {0, 0, 1, 130, 300}},
      {kRegionViewsReport, {0, 1, 0, 57, 190}},
      {kTrendCategory, {0, 1, 0, 57, 190}},
      {kHourTrafficReport, {0, 1, 0, 57, 190}},
  };
  for (const auto& [index, want] : areas) {
    // A node holds only the kind of its area, and LayoutOf turns the kind into positions. Category
    // nodes have an area too, as the trend category in the list shows.
    const AreaLayout& a = LayoutOf(ReportNodeAt(index)->area);
    EXPECT_EQ((std::vector<int>{a.explanation, a.chart, a.rawRecords, a.listTop, a.listHeight}), want) << index;
  }
  // The PageViews bar belongs to a single report, and this loop fails if another node takes it or
  // the page view report loses it.
  for (int i = 0; i < ReportNodeCount(); ++i)
    EXPECT_EQ(ReportNodeAt(i)->buttonBar == ButtonBar::PageViews, i == kPageViewReport) << i;
  // The places are indexed by button number, so place[11] belongs to BitBtn11. A left of -1 marks
  // a button without a place in that bar: BitBtn11 in the standard bar, BitBtn6 in the page view
  // bar.
  const ButtonBarLayout& standard = LayoutOf(ButtonBar::Standard);
  const ButtonBarLayout& pageViews = LayoutOf(ButtonBar::PageViews);
  EXPECT_EQ(standard.place[1].left, 749);
  EXPECT_EQ(standard.place[4].width, 108);
  EXPECT_EQ(standard.place[11].left, -1);
  EXPECT_FALSE(standard.bitBtn11Shown);
  EXPECT_EQ(pageViews.place[1].left, 747);
  EXPECT_EQ(pageViews.place[6].left, -1);
  EXPECT_EQ(pageViews.place[11].left, 167);
  EXPECT_TRUE(pageViews.bitBtn11Shown);
}

// An introduction splits into a lead of four spaces, a heading from “ through ”： and the
// explanation after it. A new node's introduction must keep this shape, or its heading comes out
// empty or cut in the wrong place.
TEST(ReportCatalog, EveryHeadingRunsFromTheQuoteThroughTheColon) {
  for (int i = 0; i < ReportNodeCount(); ++i) {
    const IntroductionParts p = SplitIntroduction(ReportNodeAt(i)->introduction);
    EXPECT_EQ(p.lead, "    ") << i;
    EXPECT_EQ(p.heading.rfind("“", 0), 0u) << i;
    // Takes the tail by byte length, not by characters: in UTF-8 each of the two marks takes three
    // bytes, so the last six bytes of the heading are compared.
    EXPECT_EQ(p.heading.substr(p.heading.size() - std::string("”：").size()), "”：") << i;
    EXPECT_FALSE(p.rest.empty()) << i;
  }
  // A heading is text of its own and need not repeat the node's text: the error report is the node
  // 错误分析, but its heading says 错误类型分析.
  const std::vector<std::pair<int, std::string>> headings = {
      {kGeneralCategory, "“常规分析”："},       {kUniqueIpReport, "“唯一IP分析”："},
      {kBehaviourCategory, "“访问行为分析”："},  {kRegionTrafficReport, "“地区流量分析”："},
      {kErrorReport, "“错误类型分析”："}};
  for (const auto& [index, heading] : headings) EXPECT_EQ(SplitIntroduction(ReportNodeAt(index)->introduction).heading, heading);
  // A colon inside the quoted name does not end the heading; a text without the shape is all lead.
  EXPECT_EQ(SplitIntroduction("  “甲：乙”：说明").heading, "“甲：乙”：");
  EXPECT_EQ(SplitIntroduction("没有标题").lead, "没有标题");
  // An opening quote alone is not enough; without the closing ”： there is no heading.
  EXPECT_EQ(SplitIntroduction("“未完").heading, "");
}

// Every report node describes the whole report: a builder, a sheet, a sort kind per column
// (the fixed lists 1 and 2 none), and one drill per drill button, each opening the path
// view or an extension report that has a builder, with a sort kind per column. A report
// added without one of them fails here.
TEST(ReportCatalog, EveryReportNodeHasAllItsParts) {
  const std::set<std::string> dimensions = {"地区", "时段", "页面"};
  for (int i = 0; i < ReportNodeCount(); ++i) {
    const ReportNode& n = *ReportNodeAt(i);
    // Categories must have none of the report parts, and the continue keeps them away from the
    // checks below, which hold for reports only.
    if (n.category) {
      EXPECT_TRUE(n.sortKinds.empty() && n.drills.empty()) << i;
      EXPECT_EQ(n.sheet, ReportSheet::None) << i;
      EXPECT_EQ(n.drillSheet, ReportSheet::None) << i;
      continue;
    }
    EXPECT_NE(n.builder, nullptr) << i << " " << n.text;
    EXPECT_NE(n.sheet, ReportSheet::None) << i << " " << n.text;
    // The two extension sheets are reserved for drills, so they may appear in drillSheet but not
    // as a report's own sheet.
    EXPECT_NE(n.sheet, ReportSheet::ExtensionList4) << i;
    EXPECT_NE(n.sheet, ReportSheet::ExtensionList5) << i;
    // The summary and indicator reports do have columns, yet their expected number of sort kinds
    // is zero; every other report needs one letter per column.
    const std::size_t sortKinds = i == kSummaryReport || i == kIndicatorReport ? 0 : n.columns.size();
    EXPECT_EQ(n.sortKinds.size(), sortKinds) << i << " " << n.text;
    // Each column's sort kind is one of the letters n, t, d and h; npos means that no other letter
    // was found.
    EXPECT_EQ(n.sortKinds.find_first_not_of("ntdh"), std::string::npos) << i;

    // Drill buttons by dimension: BitBtn4 地区, BitBtn5 时段, BitBtn6 页面.
    const std::array<std::string, 3> byButton = {"地区", "时段", "页面"};
    // Serves two checks: a failed insert reveals a dimension listed twice, and the finished set is
    // compared with the buttons after the loop.
    std::set<std::string> seen;
    bool opensExtension = false;
    for (const ReportDrill& d : n.drills) {
      const std::string where = std::to_string(i) + " " + d.dimension;
      EXPECT_TRUE(dimensions.count(d.dimension)) << where;
      EXPECT_TRUE(seen.insert(d.dimension).second) << where << " twice";
      // Compares addresses, not contents: DrillOf has to return the very element in the node's
      // list, not an equal copy.
      EXPECT_EQ(DrillOf(i, d.dimension), &d) << where;
      // A drill to the path view is held only to the dimension checks above; what follows applies
      // to extension reports.
      if (d.pathView) continue;
      opensExtension = true;
      EXPECT_NE(ExtBuilderName(i, d.dimension), "") << where;
      EXPECT_EQ(d.title.rfind("《", 0), 0u) << where;
      EXPECT_FALSE(d.prefix.empty()) << where;
      EXPECT_FALSE(d.columns.empty()) << where;
      EXPECT_EQ(d.sortKinds.size(), d.columns.size()) << where;
      EXPECT_EQ(d.sortKinds.find_first_not_of("ntdh"), std::string::npos) << where;
      // ExtColumnCount receives the report index without a dimension, so all extension drills of
      // one report must have the same number of columns. Giving just one of them an extra column
      // fails here.
      EXPECT_EQ(static_cast<int>(d.columns.size()), ExtColumnCount(i)) << where;
    }
    // Checks both directions: a captioned button needs a drill, and a drill needs a captioned
    // button. The page view report shows 网页地区 and 网页时段 but leaves the third caption empty, so it
    // may have no drill for 页面.
    for (std::size_t b = 0; b < byButton.size(); ++b)
      EXPECT_EQ(n.drillButtons[b].empty(), !seen.count(byButton[b])) << i << " button " << b;
    const bool extensionSheet =
        n.drillSheet == ReportSheet::ExtensionList4 || n.drillSheet == ReportSheet::ExtensionList5;
    // One extension drill is enough to require an extension sheet. A report without drills, or
    // with none but path views, must have no drill sheet at all.
    EXPECT_EQ(extensionSheet, opensExtension) << i;
    EXPECT_EQ(n.drillSheet == ReportSheet::None, !opensExtension) << i;
  }
}

// A row names its builder and carries what that builder reads: a ranked list its query, an hour
// or trend report its measure. A ranked row without its query would open empty.
TEST(ReportCatalog, EveryRowCarriesWhatItsBuilderReads) {
  for (int i = 0; i < ReportNodeCount(); ++i) {
    const ReportNode& n = *ReportNodeAt(i);
    SCOPED_TRACE(std::to_string(i) + " " + n.text);
    // The row's builder is recognised by comparing function pointers. The path report counts as
    // ranked because its builder reads a ranked query as well, so a new builder that needs one has
    // to be added here.
    const bool ranked = n.builder == BuildRankedList || n.builder == BuildPathReport;
    EXPECT_EQ(n.ranked.has_value(), ranked);
    // Expects a pointer to the query stored in the node itself, and nullptr for a report of
    // another kind.
    EXPECT_EQ(RankedQueryOf(i), ranked ? &*n.ranked : nullptr);
    const bool measured = n.builder == BuildHourReport || n.builder == BuildTrendReport;
    EXPECT_EQ(n.measure.has_value(), measured);
    if (n.measure) {
      // The query and measure texts are C strings; EXPECT_STRNE compares their characters, where a
      // plain comparison would compare pointers.
      EXPECT_STRNE(n.measure->column, "");
      EXPECT_STRNE(n.measure->chartTitle, "");
    }
    if (!n.ranked) continue;
    const RankedQuery& q = *n.ranked;
    EXPECT_STRNE(q.keys, "");
    EXPECT_STRNE(q.from, "");
    EXPECT_STRNE(q.stem, "");
    EXPECT_STRNE(q.chartTitle, "");
    // The running number is the row's caption; every other column is a cell of the query.
    EXPECT_EQ(q.cells.size() + 1, n.columns.size());
    // Rebuilds the select list from the keys and the sums, with the joining comma only if there
    // are sums. The columns are its commas plus one: keys "a" and sums "sum(b),sum(c)" give two
    // commas and three columns, so the highest index a cell may use is 2.
    const std::string selected = std::string(q.keys) + (*q.sums ? std::string(",") + q.sums : "");
    const int columns = static_cast<int>(std::count(selected.begin(), selected.end(), ',')) + 1;
    EXPECT_LT(q.valueColumn, columns);
    bool percent = false;
    for (const RankedCell& cell : q.cells) {
      EXPECT_LT(cell.column, columns);
      percent = percent || cell.kind == RankedCellKind::Percent;
    }
    // A percent needs a total to be a share of.
    EXPECT_EQ(percent, q.total != nullptr);
  }
}

TEST(ReportCatalog, PagesOfTheirOwn) {
  const std::vector<std::pair<int, ReportPage>> own = {{kSummaryReport, ReportPage::Summary},
                                                       {kIndicatorReport, ReportPage::Indicator},
                                                       {kRawRecordReport, ReportPage::RawRecords},
                                                       {kPathReport, ReportPage::PathList}};
  for (int i = 0; i < ReportNodeCount(); ++i) {
    // The plain list is what every node not named above must have, categories included.
    ReportPage want = ReportPage::List;
    for (const auto& [index, page] : own)
      if (index == i) want = page;
    EXPECT_EQ(ReportNodeAt(i)->page, want) << i;
  }
}

// Every drill that opens an extension report carries its query: a builder of its own name, a cell
// for every list column but the running number, and an address cell inside the row.
TEST(ReportCatalog, EveryExtensionDrillCarriesItsQuery) {
  // Collects builder names across the whole catalog, so the same name under two different reports
  // fails just like a repeat within one.
  std::set<std::string> names;
  for (int i = 0; i < ReportNodeCount(); ++i)
    for (const ReportDrill& d : ReportNodeAt(i)->drills) {
      const std::string where = std::to_string(i) + " " + d.dimension;
      EXPECT_EQ(d.query.has_value(), !d.pathView) << where;
      if (!d.query) continue;
      EXPECT_TRUE(names.insert(d.query->name).second) << where << " " << d.query->name;
      EXPECT_EQ(ExtBuilderName(i, d.dimension), d.query->name) << where;
      // The running number fills the first list column without a cell, so five columns go with
      // four cells.
      EXPECT_EQ(d.query->cells.size() + 1, d.columns.size()) << where;
      // The cast keeps the comparison signed, so a negative addressCell passes; only an index past
      // the last cell is refused.
      EXPECT_LT(d.addressCell, static_cast<int>(d.query->cells.size())) << where;
      EXPECT_STRNE(d.query->stem, "") << where;
    }
  // Without this, a catalog that had lost all its extension drills would pass, since the loop
  // would have nothing to check.
  EXPECT_FALSE(names.empty());
}

}  // namespace
}  // namespace kovra
