#pragma once
// The catalog of the report tree: the categories, each followed by its reports, in display
// order. A node's position (categories included) is its ReportIndex, by which the main
// window's query tree, the report window, the builders and the exports all name a report.
// Everything that differs from one report to the next is a field of its node: texts, list
// columns, how each column sorts, buttons, the areas around the list, the drill-downs with their
// extension reports' queries, the worksheets, the HTML page, and the builder with what it reads
// (a ranked list's query, an hour or trend measure); one routine reads each, so a new report is
// one node.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "reports/RankedQuery.h"
#include "reports/ReportTable.h"
#include "reports/extension/ExtensionQuery.h"

namespace kovra {

// Every node by name, in catalog order: the ReportIndex that code and tests refer to. A node
// placed in the middle moves every name after it; ReportCatalog.NamedIndicesAreTheirNodes
// checks each against its node's text.
inline constexpr int kGeneralCategory = 0;           // 常规分析
inline constexpr int kSummaryReport = 1;             // 概要分析
inline constexpr int kIndicatorReport = 2;           // 指标分析
inline constexpr int kChannelReport = 3;             // 频道分析
inline constexpr int kRawRecordReport = 4;           // 原始访问纪录
inline constexpr int kErrorReport = 5;               // 错误分析
inline constexpr int kStatusReport = 6;              // 访问状态分析
inline constexpr int kViewsCategory = 7;             // 浏览数分析
inline constexpr int kRegionViewsReport = 8;         // 浏览数地区分析
inline constexpr int kHourViewsReport = 9;           // 浏览数时段分析
inline constexpr int kVisitsCategory = 10;           // 访问数分析
inline constexpr int kRegionVisitsReport = 11;       // 访问数地区分析
inline constexpr int kHourVisitsReport = 12;         // 访问数时段分析
inline constexpr int kVisitorsCategory = 13;         // 用户数分析
inline constexpr int kRegionVisitorsReport = 14;     // 用户数地区分析
inline constexpr int kHourVisitorsReport = 15;       // 用户数时段分析
inline constexpr int kUniqueIpReport = 16;           // 唯一IP分析
inline constexpr int kTrendCategory = 17;            // 趋势分析
inline constexpr int kViewsTrendReport = 18;         // 浏览数趋势分析
inline constexpr int kVisitsTrendReport = 19;        // 访问数趋势分析
inline constexpr int kVisitorsTrendReport = 20;      // 用户数趋势分析
inline constexpr int kViewTimeTrendReport = 21;      // 停留时间趋势分析
inline constexpr int kHomeViewsTrendReport = 22;     // 首页浏览数趋势分析
inline constexpr int kHitsTrendReport = 23;          // 点击数趋势分析
inline constexpr int kPageCategory = 24;             // 网页分析
inline constexpr int kPageViewReport = 25;           // 网页浏览数分析, with a button bar of its own
inline constexpr int kPageTimeReport = 26;           // 网页停留时间分析
inline constexpr int kPageTypeReport = 27;           // 网页类型分析
inline constexpr int kBehaviourCategory = 28;        // 访问行为分析
inline constexpr int kEntryPageReport = 29;          // 进入网页分析
inline constexpr int kExitPageReport = 30;           // 离开网页分析
inline constexpr int kVisitCountReport = 31;         // 访问次数分析
inline constexpr int kVisitLengthReport = 32;        // 访问时长分析
inline constexpr int kPathReport = 33;               // 访问轨迹分析
inline constexpr int kSourceCategory = 34;           // 客户来源分析
inline constexpr int kReferrerSiteReport = 35;       // 来源网站分析
inline constexpr int kSearchEngineReport = 36;       // 搜索引擎分析
inline constexpr int kSearchKeywordReport = 37;      // 搜索关键字分析
inline constexpr int kTechnicalCategory = 38;        // 技术分析
inline constexpr int kAccessTypeReport = 39;         // 接入方式分析
inline constexpr int kCarrierReport = 40;            // 运营商分析
inline constexpr int kBrowserReport = 41;            // 用户浏览器类型分析
inline constexpr int kOperatingSystemReport = 42;    // 用户操作系统类型分析
inline constexpr int kTrafficCategory = 43;          // 流量分析
inline constexpr int kRegionTrafficReport = 44;      // 地区流量分析
inline constexpr int kHourTrafficReport = 45;        // 时段流量分析

struct ReportColumn {
  std::string caption;
  int width = 0;
};

// What surrounds the list: the chart panel, the explanation box of the summary, or the
// raw records' filters and pager; and where the list stands.
enum class ReportArea { Chart, Explanation, Plain, RawRecords };

struct AreaLayout {
  bool explanation = false;  // GroupBox4
  bool chart = false;        // Panel5
  bool rawRecords = false;   // GroupBox5 and Panel6
  int listTop = 0, listHeight = 0;
};
const AreaLayout& LayoutOf(ReportArea area);

// The bottom button bar: the page-view report's own geometry, or the standard one.
enum class ButtonBar { Standard, PageViews };

struct ButtonPlace {
  int left = -1;  // -1: the left edge is not changed
  int width = -1;
};
// Places of BitBtn1..BitBtn11 by number (slot 0 and slot 10, the query button, unused).
struct ButtonBarLayout {
  std::array<ButtonPlace, 12> place;
  bool bitBtn11Shown = false;
};
const ButtonBarLayout& LayoutOf(ButtonBar bar);

// Which page the "HTML显示" button fills: the general list page (the visit paths' with their
// steps), or a page of its own.
enum class ReportPage { List, PathList, Summary, Indicator, RawRecords };

// One measure of the day tables spread over the hours (daytime) or the days (daytotal).
struct ReportMeasure {
  const char* column = "";
  const char* chartTitle = "";
  bool seconds = false;  // a time, shown as H:MM:SS
};

// The worksheet a report's list exports to, or that of the extension reports its drill-downs
// open; the Excel export maps each kind to its sheet.
enum class ReportSheet { None, Summary, Indicator, List4, List5, List6, List8, ExtensionList4, ExtensionList5 };

// What a drill button does with the selected row: open the extension report of the row's item
// by one dimension, or (pathView) show the steps of the row's path.
struct ReportDrill {
  std::string dimension{};  // bbmc: "地区" (BitBtn4), "时段" (BitBtn5) or "页面" (BitBtn6)
  bool pathView = false;
  std::string prefix{};     // the subject's lead before the item
  std::string title{};      // the extension window's Panel3
  std::vector<ReportColumn> columns{};
  std::string sortKinds{};  // one letter per column, as ReportNode::sortKinds
  // The sub-item of an extension row that holds an address to open (the extension window's
  // BitBtn5 "显示URL" and a double click); -1 for none. sitePage: it may be a page path of the site.
  int addressCell = -1;
  bool sitePage = false;
  std::string listHint{};
  std::string unknownRefusal{};  // refused with this when the item is "未知"; "" never refused
  // The extension report's query; with otherDimensions it also serves every dimension that no
  // other drill of the report has.
  std::optional<ExtensionQuery> query{};
  bool otherDimensions = false;
};

// The items of the row popup menu, in menu order.
enum PopupItem { kN4, kN5, kN6, kN7, kN8, kN9, kN11, kPopupItemCount };

struct ReportNode {
  std::string text{};
  bool category = false;
  int parent = -1;            // a report's category; -1 for a category
  std::string title{};        // Panel3
  std::string introduction{}; // RichEdit1: four blanks, “name”：, then the explanation
  std::vector<ReportColumn> columns{};
  // Captions of the drill-down buttons BitBtn4, BitBtn5, BitBtn6; "" hides the button.
  std::array<std::string, 3> drillButtons{};
  // Captions of the popup items shown; "" leaves the item hidden.
  std::array<std::string, kPopupItemCount> popupItems{};
  ReportArea area = ReportArea::Chart;
  ButtonBar buttonBar = ButtonBar::Standard;
  // What BuildReport does to the row buttons after hiding BitBtn7..9: the captions of
  // BitBtn7 and BitBtn8 when shown (""), BitBtn9 shown, BitBtn11 shown at this left edge.
  std::string bitBtn7{}, bitBtn8{};
  bool bitBtn9 = false;
  int bitBtn11Left = -1;
  // One letter per list column for a header click: 'n' sorts as a number, 'd' as a duration
  // (H:MM:SS), 'h' as an hour range ("10--11"), 't' as text. Ranks, counts, bytes and
  // percentages are numbers; names, addresses and dates are text. "" for a list of fixed rows,
  // which never sorts.
  std::string sortKinds{};
  std::vector<ReportDrill> drills{};
  ReportSheet sheet = ReportSheet::None;
  ReportSheet drillSheet = ReportSheet::None;  // of the extension reports of the drills
  ReportBuilder builder = nullptr;
  ReportPage page = ReportPage::List;
  // What the row's builder reads: a ranked list's query, or the measure of an hour or trend report.
  std::optional<RankedQuery> ranked{};
  std::optional<ReportMeasure> measure{};
};

// The nodes in display order.
const std::vector<ReportNode>& ReportCatalog();
// How many nodes the catalog holds: every walk over the reports stops here, so a new row is
// walked without raising a count by hand.
int ReportNodeCount();
// The node at the index; null outside 0..ReportNodeCount() - 1.
const ReportNode* ReportNodeAt(int index);
bool IsReportCategory(int index);
bool IsReportIndex(int index);  // a report node, not a category
// The trend reports, which have no day report.
bool IsTrendReport(int index);
// The ranked query or the measure of the report at the index; null when it has none.
const RankedQuery* RankedQueryOf(int index);
const ReportMeasure* MeasureOf(int index);
// The drill of the report by that dimension (trimmed); null when it has none.
const ReportDrill* DrillOf(int index, const std::string& dimension);
// The index of the node with the text; -1 when none.
int ReportIndexOfText(const std::string& text);

// An introduction cut where its blue heading begins and ends: the heading runs from the
// opening quotation mark through the first full-width colon after the closing one, by
// characters. A text without that shape is all lead.
struct IntroductionParts {
  std::string lead, heading, rest;
};
IntroductionParts SplitIntroduction(const std::string& introduction);

}  // namespace kovra
