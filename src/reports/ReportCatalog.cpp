/*
 * Holds the fixed tree of reports as one constant list of nodes, and answers lookups in it by
 * number or by name. The list is built on the first call that needs it and is not changed
 * afterwards, so the pointers and references handed out stay good until the program ends. A node's
 * place in the list is its number; the lookups by number go through one bounds check and give null
 * or false for a number outside the list. The two layout functions and the splitting of
 * introductions stand apart from the list and keep no state that changes.
 */
#include "reports/ReportCatalog.h"

#include <initializer_list>
#include <utility>

#include "platform/Text.h"
#include "reports/ReportBuilders.h"

namespace kovra {
namespace {

using Popup = std::array<std::string, kPopupItemCount>;
using RC = RankedCellKind;
using EC = ExtCellKind;

// The key of a report's first drill, which DrillOf compares with the dimension it is asked for. It
// is a key and not a description: the drill of the unique IP report lists pages, and those of the
// source reports list addresses, keywords or engines, yet all carry this key. Column captions that
// read the same are literals of their own, so changing this text changes which requests are
// matched and leaves the headings as they were.
constexpr const char* kRegion = "地区";
// The key of the drills by hour. The drills under this key go together with ExtShape::Hours, a
// first cell of kind HourRange, ordering by "1" (the period) and the sort letter 'h' for their
// second column; a new one needs all of these to behave like the rest.
constexpr const char* kHour = "时段";
// Used by the channel report alone, which has three drills. Its list of drills is in the order of
// its drill buttons and of the popup items kN4, kN5 and kN6: region, hour, pages.
constexpr const char* kPages = "页面";

// The totals the extension reports take their percents of.
constexpr const char* kAllPageViews = "sum(pageview) from daytotal";
// The same text stands in the error report's own ranked query as its total, so the shares in the
// list and in its two drills have one base. Change both together, or the percentages of a list and
// of its drill can no longer be compared.
constexpr const char* kAllErrors = "sum(pageview) from dayerror";
// The base is daysearch although both drills that use it read their rows from daysearchdetail. The
// lists of engines and of keywords take the same total, so a share means the same in the list and
// in the drill opened from it.
constexpr const char* kAllSearches = "sum(sscs) from daysearch";
// The page views, visitors and time of an item by region or by hour.
constexpr const char* kRegionVisits = "region,sum(pageview),sum(visitor),sum(viewtime)";
// Cells refer to these columns by position, counted from 0: period is 0 and is shown as an hour
// range, then come two counts and a time in seconds at 3. The order of the fragment is therefore
// part of its meaning; swapping two columns would put values under the wrong headings without any
// error from the database.
constexpr const char* kHourVisits = "period,sum(pageview),sum(visitor),sum(viewtime)";

// Turns a short list of item and caption pairs into the full array of popup captions, so that a
// node names only the items it shows. Each item is used directly as an array index without a
// check, so it must be below kPopupItemCount, and a caption must not be null because it is
// assigned to a std::string.
Popup Items(std::initializer_list<std::pair<PopupItem, const char*>> shown) {
  // The strings start out empty, so an item that the list does not name ends up with an empty
  // caption.
  Popup items;
  // Pairs are applied in the order written; if an item were named twice, the later caption would
  // replace the earlier one.
  for (const auto& [item, caption] : shown) items[item] = caption;
  return items;
}

// Builds the nodes in tree order: each category is followed directly by its reports. Positions
// count from 0 and are the report numbers used elsewhere, so the first category is 0, the raw
// records are 4 and the hourly traffic is 45. Inserting, removing or moving a node renumbers those
// after it, and the parent constants and saved or written numbers must then follow. The designated
// initialisers have to keep the order in which the structs declare their fields; a field left out
// takes its default.
std::vector<ReportNode> MakeCatalog() {
  // Several fields of a node must agree. Where sortKinds is given, it has one letter per column. A
  // ranked query has one cell fewer than there are columns, because the rank has no cell. Cells
  // and valueColumn count query columns from 0, but orderBy counts from 1: with keys
  // "errorid,errordesc" and one sum, the sum is "3 desc" in orderBy and 2 in its cell. A drill's
  // addressCell counts cells instead: in the engine drill it is 3, the fourth cell, which shows
  // query column 2. List and extension sheets are named by their number of columns.
  return {
      {.text = "常规分析",
       .category = true,
       .introduction = "    “常规分析”：给出网站总体访问情况报表，包括概要分析、指标分析、频道分析、原始访问记录、错误分析、"
                       "访问状态分析共六个分析报表。"},
      {.text = "概要分析",
       .parent = kGeneralCategory,
       .title = "《概要分析报表》",
       .introduction = "    “概要分析”：给出网站在查询时间内（日、月、任意时间段）的基本访问情况、访问峰值情况、简要技术"
                       "统计以及同期比较情况。",
       .columns = {{"统计项目", 200}, {"当前时间段数据", 100}, {"上一时间段数据", 100}, {"变化量", 100}, {"变化率%", 100}},
       .area = ReportArea::Explanation,
       .sheet = ReportSheet::Summary,
       .builder = BuildSummaryReport,
       .page = ReportPage::Summary},
      {.text = "指标分析",
       .parent = kGeneralCategory,
       .title = "《指标分析报表》",
       .introduction = "    “指标分析”：给出网站相对值分析指标，包括重复访问用户比例、用户粘着度指数、重度访问用户、轻度访"
                       "问用户、拒绝率等指标。",
       .columns = {{"统计项目", 150}, {"统计说明", 360}, {"统计数据", 80}},
       .area = ReportArea::Plain,
       .sheet = ReportSheet::Indicator,
       .builder = BuildIndicatorReport,
       .page = ReportPage::Indicator},
      {.text = "频道分析",
       .parent = kGeneralCategory,
       .title = "《频道分析》",
       .introduction = "    “频道分析”：给出网站各个频道中的访问情况。包括频道地区分析报表、频道时段分析报表和频道网页分析"
                       "报表三个扩展报表。",
       .columns = {{"排行", 40}, {"频道名称", 150}, {"浏览数", 100}, {"访问数", 100}, {"访问时长", 150}, {"占总浏览数%", 150}},
       .drillButtons = {"频道地区", "频道时段", "频道网页"},
       .popupItems = Items({{kN4, "频道地区"}, {kN5, "频道时段"}, {kN6, "频道网页"}}),
       .sortKinds = "ntnndn",
       .drills = {{.dimension = kRegion, .prefix = "频道名称：", .title = "《频道地区分析》",
                   .columns = {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"用户数", 150}, {"占总浏览数%", 100}},
                   .sortKinds = "ntnnn", .unknownRefusal = "未知频道没有频道地区分析报表...",
                   .query = ExtensionQuery{.name = "BuildExtChannelRegions",
                                           .columns = "region,sum(pageview),sum(visitor)",
                                           .from = "daycolumnregion", .filter = "columnid", .groupBy = "region",
                                           .orderBy = "2 desc,1", .total = kAllPageViews,
                                           .key = ExtKeyKind::Channel,
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Count, 2}, {EC::Percent}},
                                           .stem = "daycolumnregion", .chartTitle = "频道地区浏览数前十名"}},
                  {.dimension = kHour, .prefix = "频道名称：", .title = "《频道时段分析》",
                   .columns = {{"排行", 40}, {"时段", 100}, {"浏览数", 150}, {"用户数", 150}, {"占总浏览数%", 100}},
                   .sortKinds = "nhnnn", .unknownRefusal = "未知频道没有频道时段分析报表...",
                   .query = ExtensionQuery{.name = "BuildExtChannelHours",
                                           .columns = "period,sum(pageview),sum(visitor)",
                                           .from = "daycolumntime", .filter = "columnid", .groupBy = "period",
                                           .orderBy = "1", .total = kAllPageViews, .key = ExtKeyKind::Channel,
                                           .cells = {{EC::HourRange, 0}, {EC::Count, 1}, {EC::Count, 2}, {EC::Percent}},
                                           .shape = ExtShape::Hours, .stem = "daycolumntime",
                                           .chartTitle = "频道时段浏览数趋势图"}},
                  {.dimension = kPages, .prefix = "频道名称：", .title = "《频道网页分析》",
                   .columns = {{"排行", 40}, {"网页URL", 200}, {"网页功能描述", 150}, {"浏览数", 100}, {"占总浏览数%", 100}},
                   .sortKinds = "nttnn", .addressCell = 0, .sitePage = true, .unknownRefusal = "未知频道没有频道网页分析报表...",
                   .query = ExtensionQuery{.name = "BuildExtChannelPages",
                                           .columns = "page,pagefunc,sum(pageview)", .from = "daycolumnpage",
                                           .filter = "columnid", .groupBy = "page,pagefunc",
                                           .orderBy = "3 desc,1,2", .total = kAllPageViews,
                                           .key = ExtKeyKind::Channel,
                                           .cells = {{EC::Text, 0}, {EC::Text, 1}, {EC::Count, 2}, {EC::Percent}},
                                           .valueColumn = 2, .stem = "daycolumnpage",
                                           .chartTitle = "频道网页浏览数前十名"}}},
       .sheet = ReportSheet::List6,
       .drillSheet = ReportSheet::ExtensionList5,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "columnname", .sums = "pageview,VISITOR,VIEWTIMES",
                             .from = "daycolumntotal", .orderBy = "2 desc,1",
                             .total = "sum(pageview) from daytotal",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Count, 2}, {RC::Seconds, 3}, {RC::Percent}},
                             .valueColumn = 1, .stem = "daycolumn", .chartTitle = "频道浏览数前十名"}},
      {.text = "原始访问纪录",
       .parent = kGeneralCategory,
       .title = "《原始访问纪录》",
       .introduction = "    “原始访问纪录”：按照访问时间顺序给出网站在查询时间段内的所有访问记录。",
       .columns = {{"访问日期", 70}, {"访问时间", 60}, {"访问IP", 100}, {"来源地区", 60}, {"访问网页URL", 150},
                   {"网页功能描述", 90}, {"来源网页URL", 150}, {"访问状态代码", 90}},
       .area = ReportArea::RawRecords,
       .bitBtn7 = "显示访问网页",
       .bitBtn8 = "显示来源URL",
       .bitBtn11Left = 206,
       .sortKinds = "tttttttt",
       .sheet = ReportSheet::List8,
       .builder = BuildRawRecordReport,
       .page = ReportPage::RawRecords},
      {.text = "错误分析",
       .parent = kGeneralCategory,
       .title = "《错误类型分析》",
       .introduction = "    “错误类型分析”：按照网站发生的错误类型聚类分析，给出不同错误类型发生的次数。包括错误地区分析和"
                       "错误时段分析两个扩展报表，分别给出不同地区、不同时段发生错误的情况。",
       .columns = {{"排行", 40}, {"错误代码", 80}, {"错误描述", 200}, {"发生次数", 100}, {"占总错误数%", 150}},
       .drillButtons = {"错误地区", "错误时段"},
       .popupItems = Items({{kN4, "错误地区"}, {kN5, "错误时段"}}),
       .sortKinds = "nttnn",
       .drills = {{.dimension = kRegion, .prefix = "错误代码：", .title = "《错误类型地区分析》",
                   .columns = {{"排行", 40}, {"地区", 200}, {"发生次数", 200}, {"占总错误数%", 100}}, .sortKinds = "ntnn",
                   .query = ExtensionQuery{.name = "BuildExtErrorRegions", .columns = "region,sum(pageview)",
                                           .from = "dayerrorregion", .filter = "errorid", .groupBy = "region",
                                           .orderBy = "2 desc,1", .total = kAllErrors,
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Percent}},
                                           .stem = "dayerrorregion", .chartTitle = "错误地区发生次数前十名"}},
                  {.dimension = kHour, .prefix = "错误代码：", .title = "《错误类型时段分析》",
                   .columns = {{"排行", 40}, {"时段", 150}, {"发生次数", 200}, {"占总错误数%", 100}}, .sortKinds = "nhnn",
                   .query = ExtensionQuery{.name = "BuildExtErrorHours", .columns = "period,sum(pageview)",
                                           .from = "dayerrortime", .filter = "errorid", .groupBy = "period",
                                           .orderBy = "1", .total = kAllErrors,
                                           .cells = {{EC::HourRange, 0}, {EC::Count, 1}, {EC::Percent}},
                                           .shape = ExtShape::Hours, .stem = "dayerrortime",
                                           .chartTitle = "错误时段发生次数趋势图"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List5,
       .drillSheet = ReportSheet::ExtensionList4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "errorid,errordesc", .sums = "pageview", .from = "dayerror",
                             .orderBy = "3 desc,1,2", .total = "sum(pageview) from dayerror",
                             .cells = {{RC::Text, 0}, {RC::Text, 1}, {RC::Count, 2}, {RC::Percent}},
                             .valueColumn = 2, .stem = "dayerror", .chartTitle = "错误发生次数前十名"}},
      {.text = "访问状态分析",
       .parent = kGeneralCategory,
       .title = "《访问状态分析》",
       .introduction = "    “访问状态分析”：按照网站在响应用户请求时的状态代码聚类分析，给出不同状态代码发生的次数。",
       .columns = {{"排行", 40}, {"状态代码", 100}, {"状态描述", 200}, {"发生次数", 150}, {"占总发生次数%", 150}},
       .sortKinds = "nttnn",
       .sheet = ReportSheet::List5,
       .builder = BuildRankedList,
       // Codes that status lacks are not listed, but count in the total.
       .ranked = RankedQuery{.keys = "a.code,b.STATUSDESC", .sums = "pageview",
                             .from = "dayhttptype a join status b on a.code=b.code", .orderBy = "3 desc,1,2",
                             .total = "sum(pageview) from dayhttptype",
                             .cells = {{RC::Text, 0}, {RC::Text, 1}, {RC::Count, 2}, {RC::Percent}},
                             .valueColumn = 2, .stem = "dayhttptype", .chartTitle = "访问状态发生次数前十名"}},
      {.text = "浏览数分析",
       .category = true,
       .introduction = "    “浏览数分析”：给出网站在查询时间内总的浏览情况分析报表，包括浏览数地区分析和浏览数时段分析两个"
                       "报表，分别给出不同地区、不同时段的浏览情况分析报表。"},
      {.text = "浏览数地区分析",
       .parent = kViewsCategory,
       .title = "《浏览数地区分析》",
       .introduction = "    “浏览数地区分析”：按照浏览数从大到小的降幂排列给出网站在不同地区的访问情况。",
       .columns = {{"排行", 40}, {"地区", 170}, {"浏览数", 100}, {"占总浏览数%", 100}},
       .sortKinds = "ntnn",
       .sheet = ReportSheet::List4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "region", .sums = "pageview", .from = "dayregion", .orderBy = "2 desc,1",
                             .total = "sum(pageview) from daytotal",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Percent}}, .valueColumn = 1,
                             .stem = "dayregion", .chartTitle = "浏览数地区前十名"}},
      {.text = "浏览数时段分析",
       .parent = kViewsCategory,
       .title = "《浏览数时段分析》",
       .introduction = "    “浏览数时段分析”：给出访问网站的浏览数在24个时段的发展趋势。",
       .columns = {{"排行", 40}, {"时段", 170}, {"浏览数", 100}, {"占总浏览数%", 100}},
       .sortKinds = "nhnn",
       .sheet = ReportSheet::List4,
       .builder = BuildHourReport,
       .measure = ReportMeasure{.column = "pageview", .chartTitle = "浏览数时段趋势图"}},
      {.text = "访问数分析",
       .category = true,
       .introduction = "    “访问数分析”：给出网站在查询时间内总的用户登陆情况分析报表，包括访问数地区分析和访问数时段分析"
                       "两个报表，分别给出不同地区、不同时段的用户登陆情况分析报表。"},
      {.text = "访问数地区分析",
       .parent = kVisitsCategory,
       .title = "《访问数地区分析》",
       .introduction = "    “访问数地区分析”：按照访问数从大到小的降幂排列给出网站在不同地区的访问情况。",
       .columns = {{"排行", 40}, {"地区", 170}, {"访问数", 100}, {"占总访问数%", 100}},
       .sortKinds = "ntnn",
       .sheet = ReportSheet::List4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "region", .sums = "session1", .from = "dayregion", .orderBy = "2 desc,1",
                             .total = "sum(session1) from daytotal",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Percent}}, .valueColumn = 1,
                             .stem = "dayregion", .chartTitle = "访问数地区前十名"}},
      {.text = "访问数时段分析",
       .parent = kVisitsCategory,
       .title = "《访问数时段分析》",
       .introduction = "    “访问数时段分析”：给出访问网站的访问数在24个时段的发展趋势。",
       .columns = {{"排行", 40}, {"时段", 170}, {"访问数", 100}, {"占总访问数%", 100}},
       .sortKinds = "nhnn",
       .sheet = ReportSheet::List4,
       .builder = BuildHourReport,
       .measure = ReportMeasure{.column = "session1", .chartTitle = "访问数时段趋势图"}},
      {.text = "用户数分析",
       .category = true,
       .introduction = "    “用户数分析”：给出网站在查询时间内总的用户访问情况分析报表，包括用户数地区分析、用户数时段分析"
                       "和唯一IP分析三个报表，分别给出不同地区、不同时段和不同IP的用户访问情况分析报表。"},
      {.text = "用户数地区分析",
       .parent = kVisitorsCategory,
       .title = "《用户数地区分析》",
       .introduction = "    “用户数地区分析”：按照用户数从大到小的降幂排列给出访问网站的用户在不同地区的来源情况。",
       .columns = {{"排行", 40}, {"地区", 170}, {"用户数", 100}, {"占总用户数%", 100}},
       .sortKinds = "ntnn",
       .sheet = ReportSheet::List4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "region", .sums = "visitor", .from = "dayregion", .orderBy = "2 desc,1",
                             .total = "sum(visitor) from daytotal",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Percent}}, .valueColumn = 1,
                             .stem = "dayregion", .chartTitle = "用户数地区前十名"}},
      {.text = "用户数时段分析",
       .parent = kVisitorsCategory,
       .title = "《用户数时段分析》",
       .introduction = "    “用户数时段分析”：给出访问网站的用户数在24个时段的发展趋势。",
       .columns = {{"排行", 40}, {"时段", 170}, {"用户数", 100}, {"占总用户数%", 100}},
       .sortKinds = "nhnn",
       .sheet = ReportSheet::List4,
       .builder = BuildHourReport,
       .measure = ReportMeasure{.column = "visitor", .chartTitle = "用户数时段趋势图"}},
      {.text = "唯一IP分析",
       .parent = kVisitorsCategory,
       .title = "《唯一IP分析》",
       .introduction = "    “唯一IP分析”：给出每个唯一IP地址在网站的访问情况。包括访问网页分析扩展报表，给出此IP地址对网站"
                       "各个网页的访问情况。",
       .columns = {{"排行", 40}, {"IP地址", 150}, {"所属地区", 150}, {"浏览数", 150}, {"访问时长", 150}},
       .drillButtons = {"访问网页分析"},
       .popupItems = Items({{kN4, "访问网页分析"}}),
       .sortKinds = "nttnd",
       .drills = {{.dimension = kRegion, .prefix = "IP：", .title = "《唯一IP访问网页分析》",
                   .columns = {{"排行", 40}, {"网页URL", 200}, {"网页功能描述", 150}, {"浏览数", 150}}, .sortKinds = "nttn",
                   .addressCell = 0, .sitePage = true, .listHint = "双击访问网页",
                   .query = ExtensionQuery{.name = "BuildExtIpPages", .columns = "page,pagefunc,sum(pageview)",
                                           .from = "dayippage", .filter = "ip", .groupBy = "page,pagefunc",
                                           .orderBy = "3 desc,1,2",
                                           .cells = {{EC::Text, 0}, {EC::PageFunction, 1}, {EC::Count, 2}},
                                           .valueColumn = 2, .stem = "dayippage",
                                           .chartTitle = "IP网页浏览数前十名"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List5,
       .drillSheet = ReportSheet::ExtensionList4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "ip,region", .sums = "pageview,VIEWTIME", .from = "dayip",
                             .orderBy = "3 desc,1,2",
                             .cells = {{RC::Text, 0}, {RC::Text, 1}, {RC::Count, 2}, {RC::Seconds, 3}},
                             .valueColumn = 2, .stem = "dayip", .chartTitle = "唯一IP浏览数前十名"}},
      {.text = "趋势分析",
       .category = true,
       .introduction = "    “趋势分析”：给出网站的各种访问指标在一月（或指定时间段）区间内的发展趋势，以及每一天与均值之间"
                       "偏差情况。日报表里没有趋势分析报表。包括浏览数趋势分析、访问数趋势分析、用户数趋势分析、停留时间趋"
                       "势分析、首页浏览数趋势分析、点击数趋势分析共六个分析报表。"},
      {.text = "浏览数趋势分析",
       .parent = kTrendCategory,
       .title = "《浏览数趋势分析》",
       .introduction = "    “浏览数趋势分析”：给出网站浏览数在一月（或指定时间段）区间内的发展趋势，以及每一天与均值之间偏"
                       "差情况。日报表里没有趋势分析报表。",
       .columns = {{"日期", 150}, {"浏览数", 150}, {"与均值之差", 150}, {"与均值之差%", 150}},
       .sortKinds = "tnnn",
       .sheet = ReportSheet::List4,
       .builder = BuildTrendReport,
       .measure = ReportMeasure{.column = "PAGEVIEW", .chartTitle = "浏览数趋势图"}},
      {.text = "访问数趋势分析",
       .parent = kTrendCategory,
       .title = "《访问数趋势分析》",
       .introduction = "    “访问数趋势分析”：给出网站访问数在一月（或指定时间段）区间内的发展趋势，以及每一天与均值之间偏"
                       "差情况。日报表里没有趋势分析报表。",
       .columns = {{"日期", 150}, {"访问数", 150}, {"与均值之差", 150}, {"与均值之差%", 150}},
       .sortKinds = "tnnn",
       .sheet = ReportSheet::List4,
       .builder = BuildTrendReport,
       .measure = ReportMeasure{.column = "SESSION1", .chartTitle = "访问数趋势图"}},
      {.text = "用户数趋势分析",
       .parent = kTrendCategory,
       .title = "《用户数趋势分析》",
       .introduction = "    “用户数趋势分析”：给出网站用户数在一月（或指定时间段）区间内的发展趋势，以及每一天与均值之间偏"
                       "差情况。日报表里没有趋势分析报表。",
       .columns = {{"日期", 150}, {"用户数", 150}, {"与均值之差", 150}, {"与均值之差%", 150}},
       .sortKinds = "tnnn",
       .sheet = ReportSheet::List4,
       .builder = BuildTrendReport,
       .measure = ReportMeasure{.column = "VISITOR", .chartTitle = "用户数趋势图"}},
      {.text = "停留时间趋势分析",
       .parent = kTrendCategory,
       .title = "《停留时间趋势分析》",
       .introduction = "    “停留时间趋势分析”：给出网站停留时间在一月（或指定时间段）区间内的发展趋势，以及每一天与均值之"
                       "间偏差情况。日报表里没有趋势分析报表。",
       .columns = {{"日期", 150}, {"停留时间", 150}, {"与均值之差", 150}, {"与均值之差%", 150}},
       .sortKinds = "tddn",
       .sheet = ReportSheet::List4,
       .builder = BuildTrendReport,
       .measure = ReportMeasure{.column = "VISITORTIME", .chartTitle = "停留时间趋势图", .seconds = true}},
      {.text = "首页浏览数趋势分析",
       .parent = kTrendCategory,
       .title = "《首页浏览数趋势分析》",
       .introduction = "    “首页浏览数趋势分析”：给出网站首页浏览数在一月（或指定时间段）区间内的发展趋势，以及每一天与均"
                       "值之间偏差情况。日报表里没有趋势分析报表。",
       .columns = {{"日期", 150}, {"首页浏览数", 150}, {"与均值之差", 150}, {"与均值之差%", 150}},
       .sortKinds = "tnnn",
       .sheet = ReportSheet::List4,
       .builder = BuildTrendReport,
       .measure = ReportMeasure{.column = "HOMEVIEW", .chartTitle = "首页浏览数趋势图"}},
      {.text = "点击数趋势分析",
       .parent = kTrendCategory,
       .title = "《点击数趋势分析》",
       .introduction = "    “点击数趋势分析”：给出网站点击数在一月（或指定时间段）区间内的发展趋势，以及每一天与均值之间偏"
                       "差情况。日报表里没有趋势分析报表。",
       .columns = {{"日期", 150}, {"点击数", 150}, {"与均值之差", 150}, {"与均值之差%", 150}},
       .sortKinds = "tnnn",
       .sheet = ReportSheet::List4,
       .builder = BuildTrendReport,
       .measure = ReportMeasure{.column = "HITS", .chartTitle = "点击数趋势图"}},
      {.text = "网页分析",
       .category = true,
       .introduction = "    “网页分析”：给出网站中各个网页被访问情况的分析报表，包括网页浏览数分析、网页停留时间分析、网页"
                       "类型分析共三个报表，分别给出各个网页被浏览的情况、各个网页被用户浏览的时间情况以及不同类型网页被用"
                       "户浏览的情况分析报表。"},
      {.text = "网页浏览数分析",
       .parent = kPageCategory,
       .title = "《网页浏览数分析》",
       .introduction = "    “网页浏览数分析”：给出网站中各个网页的浏览情况。包括网页地区分析和网页时段分析两个扩展报表，分"
                       "别给出网页在不同地区的浏览情况和网页在24个时段的浏览情况。",
       .columns = {{"排行", 40}, {"网页URL", 200}, {"功能描述", 150}, {"浏览数", 100}, {"占总浏览数%", 150}},
       .drillButtons = {"网页地区", "网页时段"},
       .popupItems = Items({{kN4, "网页地区"}, {kN5, "网页时段"}, {kN9, "显示访问网页"}, {kN11, "网页定义"}}),
       .buttonBar = ButtonBar::PageViews,
       .bitBtn9 = true,
       .sortKinds = "nttnn",
       .drills = {{.dimension = kRegion, .prefix = "网页URL：", .title = "《网页地区分析》",
                   .columns = {{"排行", 40}, {"地区", 200}, {"浏览数", 200}, {"占总浏览数%", 100}}, .sortKinds = "ntnn",
                   .query = ExtensionQuery{.name = "BuildExtPageRegions", .columns = "region,sum(pageview)",
                                           .from = "daypageregion", .filter = "page", .groupBy = "region",
                                           .orderBy = "2 desc,1", .total = kAllPageViews,
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Percent}},
                                           .stem = "daypageregion", .chartTitle = "网页地区浏览数前十名"}},
                  {.dimension = kHour, .prefix = "网页URL：", .title = "《网页时段分析》",
                   .columns = {{"排行", 40}, {"时段", 150}, {"浏览数", 200}, {"占总浏览数%", 100}}, .sortKinds = "nhnn",
                   .query = ExtensionQuery{.name = "BuildExtPageHours", .columns = "period,sum(pageview)",
                                           .from = "daypagetime", .filter = "page", .groupBy = "period",
                                           .orderBy = "1", .total = kAllPageViews,
                                           .cells = {{EC::HourRange, 0}, {EC::Count, 1}, {EC::Percent}},
                                           .shape = ExtShape::Hours, .stem = "daypagetime",
                                           .chartTitle = "网页时段浏览数趋势图"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List5,
       .drillSheet = ReportSheet::ExtensionList4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "PAGE,PAGEFUNC", .sums = "pageview", .from = "daypage",
                             .orderBy = "3 desc,1,2", .total = "sum(pageview) from daytotal",
                             .cells = {{RC::Text, 0}, {RC::Text, 1}, {RC::Count, 2}, {RC::Percent}},
                             .valueColumn = 2, .label = BarLabel::PageBeforeQuery, .stem = "daypage",
                             .chartTitle = "网页浏览数前十名"}},
      {.text = "网页停留时间分析",
       .parent = kPageCategory,
       .title = "《网页停留时间分析》",
       .introduction = "    “网页停留时间分析”：给出网站中各个网页的停留时间分析情况。按照网页停留时间降幂排列。",
       .columns = {{"排行", 40}, {"网页URL", 200}, {"功能描述", 150}, {"停留时间", 100}, {"占总停留时间%", 150}},
       .popupItems = Items({{kN7, "显示访问网页"}, {kN11, "网页定义"}}),
       .bitBtn7 = "显示访问网页",
       .bitBtn11Left = 321,
       .sortKinds = "nttdn",
       .sheet = ReportSheet::List5,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "PAGE,PAGEFUNC", .sums = "viewtime", .from = "daypage",
                             .orderBy = "3 desc,1,2", .total = "sum(VISITORTIME) from daytotal",
                             .cells = {{RC::Text, 0}, {RC::Text, 1}, {RC::Seconds, 2}, {RC::Percent}},
                             .valueColumn = 2, .label = BarLabel::PageBeforeQuery, .stem = "daypage",
                             .chartTitle = "网页停留时间前十名"}},
      {.text = "网页类型分析",
       .parent = kPageCategory,
       .title = "《网页类型分析》",
       .introduction = "    “网页类型分析”：给出网站中各种类型的网页的浏览情况。",
       .columns = {{"排行", 40}, {"网页类型", 150}, {"浏览数", 150}, {"占总浏览数%", 150}},
       .sortKinds = "ntnn",
       .sheet = ReportSheet::List4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "PAGE", .sums = "pageview", .from = "daypagefl", .orderBy = "2 desc,1",
                             .total = "sum(pageview) from daytotal",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Percent}}, .valueColumn = 1,
                             .label = BarLabel::PageBeforeQuery, .stem = "daypage",
                             .chartTitle = "网页类型浏览数前十名"}},
      {.text = "访问行为分析",
       .category = true,
       .introduction = "    “访问行为分析”：聚类分析给出用户访问网站的各种访问行为，包括进入网页分析、离开网页分析、访问次"
                       "数分析、访问时长分析、访问轨迹分析等共五个分析报表。"},
      {.text = "进入网页分析",
       .parent = kBehaviourCategory,
       .title = "《进入网页分析》",
       .introduction = "    “进入网页分析”：对用户访问网站的第一个网页（即进入网页）进行分析，按照进入次数降幂排序，给出TOP"
                       "排名。",
       .columns = {{"排行", 40}, {"进入网面URL", 200}, {"进入网面功能描述", 150}, {"进入次数", 100}, {"占总进入次数%", 150}},
       .popupItems = Items({{kN7, "显示进入网页"}, {kN11, "网页定义"}}),
       .bitBtn7 = "显示进入网页",
       .bitBtn11Left = 321,
       .sortKinds = "nttnn",
       .sheet = ReportSheet::List5,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "PAGE,PAGEFUNC", .sums = "pageview", .from = "dayfirstpage",
                             .orderBy = "3 desc,1,2", .total = "sum(pageview) from dayfirstpage",
                             .cells = {{RC::Text, 0}, {RC::Text, 1}, {RC::Count, 2}, {RC::Percent}},
                             .valueColumn = 2, .stem = "dayaction", .chartTitle = "进入网页前十名"}},
      {.text = "离开网页分析",
       .parent = kBehaviourCategory,
       .title = "《离开网页分析》",
       .introduction = "    “离开网页分析”：对用户访问网站的最后一个网页（即离开网页）进行分析，按照离开次数降幂排序，给出"
                       "TOP排名。",
       .columns = {{"排行", 40}, {"离开网页URL", 200}, {"离开网页功能描述", 150}, {"离开次数", 100}, {"占总离开次数%", 150}},
       .popupItems = Items({{kN7, "显示离开网页"}, {kN11, "网页定义"}}),
       .bitBtn7 = "显示离开网页",
       .bitBtn11Left = 321,
       .sortKinds = "nttnn",
       .sheet = ReportSheet::List5,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "PAGE,PAGEFUNC", .sums = "pageview", .from = "dayleftpage",
                             .orderBy = "3 desc,1,2", .total = "sum(pageview) from dayleftpage",
                             .cells = {{RC::Text, 0}, {RC::Text, 1}, {RC::Count, 2}, {RC::Percent}},
                             .valueColumn = 2, .stem = "dayaction", .chartTitle = "离开网页前十名"}},
      {.text = "访问次数分析",
       .parent = kBehaviourCategory,
       .title = "《访问次数分析》",
       .introduction = "    “访问次数分析”：按照一天内访问网站的次数归类分析，给出同一客户在一天内的访问次数分析情况。包括"
                       "访问次数地区分析扩展报表，给出不同访问次数的客户的地区来源情况。",
       .columns = {{"排行", 40}, {"访问次数", 150}, {"浏览数", 150}, {"客户数", 150}, {"访问时长", 150}, {"占总浏览数%", 150}},
       .drillButtons = {"地区分析"},
       .popupItems = Items({{kN4, "地区分析"}}),
       .sortKinds = "ntnndn",
       .drills = {{.dimension = kRegion, .prefix = "访问次数：", .title = "《访问次数地区分析》",
                   .columns = {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"客户数", 150}, {"访问时长", 150}},
                   .sortKinds = "ntnnd",
                   .query = ExtensionQuery{.name = "BuildExtVisitCountRegions",
                                           .columns = kRegionVisits,
                                           .from = "dayfwcsregion", .filter = "fwcs", .groupBy = "region",
                                           .orderBy = "2 desc,1", .key = ExtKeyKind::VisitCount,
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Count, 2}, {EC::Seconds, 3}},
                                           .stem = "dayfwcsregion",
                                           .chartTitle = "访问次数地区浏览数前十名"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List6,
       .drillSheet = ReportSheet::ExtensionList5,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "fwcs", .sums = "pageview,VISITOR,VIEWTIME", .from = "dayfwcs",
                             .orderBy = "1", .total = "sum(pageview) from daytotal",
                             .cells = {{RC::ClassText, 0}, {RC::Count, 1}, {RC::Count, 2}, {RC::Seconds, 3}, {RC::Percent}},
                             .valueColumn = 1, .label = BarLabel::ClassText, .stem = "daycolumn",
                             .chartTitle = "访问次数浏览数趋势图"}},
      {.text = "访问时长分析",
       .parent = kBehaviourCategory,
       .title = "《访问时长分析》",
       .introduction = "    “访问时长分析”：按照客户每次登陆的访问时长归类分析，给出客户在一天内的访问时长分析情况。包括访"
                       "问时长地区分析扩展报表，给出不同访问时长在不同地区的来源情况。",
       .columns = {{"排行", 40}, {"访问时长", 150}, {"浏览数", 150}, {"客户数", 150}, {"停留时间", 150}, {"占总浏览数%", 150}},
       .drillButtons = {"地区分析"},
       .popupItems = Items({{kN4, "地区分析"}}),
       .sortKinds = "ntnndn",
       .drills = {{.dimension = kRegion, .prefix = "访问时长：", .title = "《访问时长地区分析》",
                   .columns = {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"客户数", 150}, {"访问时长", 150}},
                   .sortKinds = "ntnnd",
                   .query = ExtensionQuery{.name = "BuildExtVisitLengthRegions",
                                           .columns = kRegionVisits,
                                           .from = "dayfwscregion", .filter = "fwsc", .groupBy = "region",
                                           .orderBy = "2 desc,1", .key = ExtKeyKind::VisitLength,
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Count, 2}, {EC::Seconds, 3}},
                                           .stem = "dayfwscregion",
                                           .chartTitle = "访问时长地区浏览数前十名"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List6,
       .drillSheet = ReportSheet::ExtensionList5,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "fwsc", .sums = "pageview,VISITOR,VIEWTIME", .from = "dayfwsc",
                             .orderBy = "1", .total = "sum(pageview) from daytotal",
                             .cells = {{RC::ClassText, 0}, {RC::Count, 1}, {RC::Count, 2}, {RC::Seconds, 3}, {RC::Percent}},
                             .valueColumn = 1, .label = BarLabel::ClassText,
                             .classes = VisitClassTable::Lengths, .stem = "daycolumn",
                             .chartTitle = "访问时长浏览数趋势图"}},
      {.text = "访问轨迹分析",
       .parent = kBehaviourCategory,
       .title = "《访问轨迹分析》",
       .introduction = "    “访问轨迹分析”：按照客户每次登陆的访问网页行为轨迹进行聚类分析，给出不同行为轨迹的发生次数。",
       .columns = {{"排行", 40}, {"网页行为路径", 200}, {"功能行为路径", 200}, {"步骤数", 150}, {"发生次数", 150}},
       .drillButtons = {"行为详细步骤"},
       .popupItems = Items({{kN4, "行为详细步骤"}}),
       .sortKinds = "nttnn",
       .drills = {{.dimension = kRegion, .pathView = true}},
       .sheet = ReportSheet::List5,
       .builder = BuildPathReport,
       .page = ReportPage::PathList,
       .ranked = RankedQuery{.keys = "path,apath,pcount,fscs", .from = "dayaction",
                             .cells = {{RC::Text, 0}, {RC::Text, 1}, {RC::Count, 2}, {RC::Count, 3}},
                             .valueColumn = 3, .label = BarLabel::RunningNumber, .stem = "dayaction",
                             .chartTitle = "访问轨迹发生次数前十名"}},
      {.text = "客户来源分析",
       .category = true,
       .introduction = "    “客户来源分析”：给出用户是通过什么途径找到并访问你的网站的分析报表，包括来源网站分析、搜索引擎"
                       "分析、搜索关键字分析共三个分析报表。"},
      {.text = "来源网站分析",
       .parent = kSourceCategory,
       .title = "《来源网站分析》",
       .introduction = "    “来源网站分析”：给出从不同外网站进入本网站的情况，并按照来源次数多少，降幂TOP排名。包括来源URL"
                       "分析扩展报表，给出具体来源的网页URL。",
       .columns = {{"排行", 40}, {"来源网站", 200}, {"来源次数", 150}, {"占总次数%", 150}},
       .drillButtons = {"来源URL"},
       .popupItems = Items({{kN4, "来源URL"}}),
       .sortKinds = "ntnn",
       .drills = {{.dimension = kRegion, .prefix = "来源网站：", .title = "《来源URL分析》",
                   .columns = {{"排行", 40}, {"来源URL", 150}, {"来源次数", 150}, {"占总次数%", 150}}, .sortKinds = "ntnn",
                   .addressCell = 0, .listHint = "双击访问网页",
                   .query = ExtensionQuery{.name = "BuildExtReferrerPages", .columns = "drym,sum(pageview)",
                                           .from = "daylldrpage", .filter = "drwz", .groupBy = "drym",
                                           .orderBy = "2 desc,1", .total = "sum(pageview) from daylldr",
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Percent}},
                                           .labelBeforeQuery = true, .stem = "daylldrpage",
                                           .chartTitle = "来源URL前十名"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List4,
       .drillSheet = ReportSheet::ExtensionList4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "drwz", .sums = "pageview", .from = "daylldr", .orderBy = "2 desc,1",
                             .total = "sum(pageview) from daylldr",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Percent}}, .valueColumn = 1,
                             .stem = "daylldr", .chartTitle = "来源网站前十名"}},
      {.text = "搜索引擎分析",
       .parent = kSourceCategory,
       .title = "《搜索引擎分析》",
       .introduction = "    “搜索引擎分析”：给出用户通过各种搜索引擎检索后访问本网站的情况。包括搜索关键字分析扩展报表，给"
                       "出具体用户是通过搜索什么关键字检索到并访问本网站的情况",
       .columns = {{"排行", 40}, {"搜索引擎", 200}, {"搜索次数", 150}, {"占总搜索次数%", 150}},
       .drillButtons = {"搜索关键字分析"},
       .popupItems = Items({{kN4, "搜索关键字分析"}}),
       .sortKinds = "ntnn",
       .drills = {{.dimension = kRegion, .prefix = "搜索引擎：", .title = "《搜索关键字分析》",
                   .columns = {{"排行", 40}, {"搜索关键字", 150}, {"搜索次数", 100}, {"占总搜索次数%", 100}, {"搜索网页URL", 150}},
                   .sortKinds = "ntnnt", .addressCell = 3, .listHint = "双击访问网页",
                   .query = ExtensionQuery{.name = "BuildExtEngineKeywords",
                                           .columns = "SEARCHDETAIL,sum(sscs),DRYM", .from = "daysearchdetail",
                                           .filter = "SEARCHENGINES", .groupBy = "SEARCHDETAIL,DRYM",
                                           .orderBy = "2 desc,1,3", .total = kAllSearches,
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Percent}, {EC::Text, 2}},
                                           .stem = "dayssnr",
                                           .chartTitle = "搜索关键字前十名"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List4,
       .drillSheet = ReportSheet::ExtensionList5,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "SEARCHENGINES", .sums = "SSCS", .from = "daysearch",
                             .orderBy = "2 desc,1", .total = "sum(sscs) from daysearch",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Percent}}, .valueColumn = 1,
                             .stem = "daylldr", .chartTitle = "搜索引擎前十名"}},
      {.text = "搜索关键字分析",
       .parent = kSourceCategory,
       .title = "《搜索关键字分析》",
       .introduction = "    “搜索关键字分析”：给出用户通过各种搜索引擎检索什么关键字后访问本网站的情况。包括搜索引擎分析扩"
                       "展报表，给出用户在不同搜索引擎搜索此关键字的分析情况。",
       .columns = {{"排行", 40}, {"搜索关键字", 200}, {"搜索次数", 150}, {"占总搜索次数%", 150}},
       .drillButtons = {"搜索引擎分析"},
       .popupItems = Items({{kN4, "搜索引擎分析"}}),
       .sortKinds = "ntnn",
       .drills = {{.dimension = kRegion, .prefix = "搜索关键字：", .title = "《搜索引擎分析》",
                   .columns = {{"排行", 40}, {"搜索引擎", 150}, {"搜索次数", 100}, {"占总搜索次数%", 100}, {"搜索网页URL", 150}},
                   .sortKinds = "ntnnt", .addressCell = 3, .listHint = "双击访问网页",
                   .query = ExtensionQuery{.name = "BuildExtKeywordEngines",
                                           .columns = "SEARCHENGINES,sum(sscs),DRYM", .from = "daysearchdetail",
                                           .filter = "SEARCHDETAIL", .groupBy = "SEARCHENGINES,DRYM",
                                           .orderBy = "2 desc,1,3", .total = kAllSearches,
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Percent}, {EC::Text, 2}},
                                           .stem = "dayssyq",
                                           .chartTitle = "搜索引擎前十名"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List4,
       .drillSheet = ReportSheet::ExtensionList5,
       .builder = BuildRankedList,
       // Keywords are shares of all searches counted by engine, not of the keyword rows.
       .ranked = RankedQuery{.keys = "SEARCHDETAIL", .sums = "SSCS", .from = "daysearchdetail",
                             .orderBy = "2 desc,1", .total = "sum(sscs) from daysearch",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Percent}}, .valueColumn = 1,
                             .stem = "daylldr", .chartTitle = "搜索关键字前十名"}},
      {.text = "技术分析",
       .category = true,
       .introduction = "    “技术分析”：给出其他一些技术上的分析报表，包括接入方式分析、运营商分析、用户浏览器类型分析、用"
                       "户操作系统类型分析等共四个分析报表。"},
      {.text = "接入方式分析",
       .parent = kTechnicalCategory,
       .title = "《接入方式分析》",
       .introduction = "    “接入方式分析”：给出按照不同接入互联网方式归类的客户对本网站的访问情况。包括接入地区分析和接入"
                       "时段分析两个扩展报表，分别给出不同接入方式在不同地区和不同时段的访问情况。",
       .columns = {{"排行", 40}, {"接入方式", 150}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}},
       .drillButtons = {"接入地区", "接入时段"},
       .popupItems = Items({{kN4, "接入地区"}, {kN5, "接入时段"}}),
       .sortKinds = "ntnnd",
       .drills = {{.dimension = kRegion, .prefix = "接入方式：", .title = "《接入方式地区分析》",
                   .columns = {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}},
                   .sortKinds = "ntnnd",
                   .query = ExtensionQuery{.name = "BuildExtAccessTypeRegions",
                                           .columns = kRegionVisits,
                                           .from = "dayjrfsregion", .filter = "jrfs", .groupBy = "region",
                                           .orderBy = "2 desc,1",
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Count, 2}, {EC::Seconds, 3}},
                                           .stem = "dayjrfsregion", .chartTitle = "接入方式地区浏览数前十名"}},
                  {.dimension = kHour, .prefix = "接入方式：", .title = "《接入方式时段分析》",
                   .columns = {{"排行", 40}, {"时段", 100}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}},
                   .sortKinds = "nhnnd",
                   .query = ExtensionQuery{.name = "BuildExtAccessTypeHours",
                                           .columns = kHourVisits,
                                           .from = "dayjrfstime", .filter = "jrfs", .groupBy = "period",
                                           .orderBy = "1",
                                           .cells = {{EC::HourRange, 0}, {EC::Count, 1}, {EC::Count, 2}, {EC::Seconds, 3}},
                                           .shape = ExtShape::Hours, .stem = "dayjrfstime",
                                           .chartTitle = "接入方式时段浏览数趋势图"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List5,
       .drillSheet = ReportSheet::ExtensionList5,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "JRFS", .sums = "pageview,VISITOR,VIEWTIME", .from = "dayjrfs",
                             .orderBy = "2 desc,1",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Count, 2}, {RC::Seconds, 3}},
                             .valueColumn = 1, .stem = "dayprovider", .chartTitle = "接入方式浏览数前十名"}},
      {.text = "运营商分析",
       .parent = kTechnicalCategory,
       .title = "《运营商分析》",
       .introduction = "    “运营商分析”：给出按照不同接入互联网的服务提供商归类的客户对本网站的访问情况。包括运营地区分析"
                       "和运营时段分析两个扩展报表，分别给出不同运营商在不同地区和不同时段的访问情况。",
       .columns = {{"排行", 40}, {"运营商", 150}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}},
       .drillButtons = {"运营地区", "运营时段"},
       .popupItems = Items({{kN4, "运营地区"}, {kN5, "运营时段"}}),
       .sortKinds = "ntnnd",
       .drills = {{.dimension = kRegion, .prefix = "运营商：", .title = "《运营商地区分析》",
                   .columns = {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}},
                   .sortKinds = "ntnnd",
                   .query = ExtensionQuery{.name = "BuildExtProviderRegions",
                                           .columns = kRegionVisits,
                                           .from = "dayproviderregion", .filter = "provider",
                                           .groupBy = "region", .orderBy = "2 desc,1",
                                           .cells = {{EC::Text, 0}, {EC::Count, 1}, {EC::Count, 2}, {EC::Seconds, 3}},
                                           .stem = "dayproviderregion",
                                           .chartTitle = "运营商地区浏览数前十名"}},
                  {.dimension = kHour, .prefix = "运营商：", .title = "《运营商时段分析》",
                   .columns = {{"排行", 40}, {"时段", 100}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}},
                   .sortKinds = "nhnnd",
                   .query = ExtensionQuery{.name = "BuildExtProviderHours",
                                           .columns = kHourVisits,
                                           .from = "dayprovidertime", .filter = "provider", .groupBy = "period",
                                           .orderBy = "1",
                                           .cells = {{EC::HourRange, 0}, {EC::Count, 1}, {EC::Count, 2}, {EC::Seconds, 3}},
                                           .shape = ExtShape::Hours, .stem = "dayprovidertime",
                                           .chartTitle = "运营商时段浏览数趋势图"},
                   .otherDimensions = true}},
       .sheet = ReportSheet::List5,
       .drillSheet = ReportSheet::ExtensionList5,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "PROVIDER", .sums = "pageview,VISITOR,VIEWTIME", .from = "dayprovider",
                             .orderBy = "2 desc,1",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Count, 2}, {RC::Seconds, 3}},
                             .valueColumn = 1, .stem = "dayprovider", .chartTitle = "运营商浏览数前十名"}},
      {.text = "用户浏览器类型分析",
       .parent = kTechnicalCategory,
       .title = "《用户浏览器类型分析》",
       .introduction = "    “用户浏览器类型分析”：给出使用不同的浏览器类型的客户对本网站的访问情况。",
       .columns = {{"排行", 40}, {"用户浏览器类型", 200}, {"访问数", 150}, {"占总访问数%", 100}},
       .sortKinds = "ntnn",
       .sheet = ReportSheet::List4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "USERAGENT", .sums = "pageview", .from = "dayuseragent",
                             .orderBy = "2 desc,1", .total = "sum(pageview) from dayuseragent",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Percent}}, .valueColumn = 1,
                             .stem = "dayuseragent", .chartTitle = "用户浏览器类型前十名"}},
      {.text = "用户操作系统类型分析",
       .parent = kTechnicalCategory,
       .title = "《用户操作系统类型分析》",
       .introduction = "    “用户操作系统类型分析”：给出使用不同的操作系统类型的客户对本网站的访问情况。",
       .columns = {{"排行", 40}, {"用户操作系统类型", 200}, {"访问数", 150}, {"占总访问数%", 100}},
       .sortKinds = "ntnn",
       .sheet = ReportSheet::List4,
       .builder = BuildRankedList,
       .ranked = RankedQuery{.keys = "USERSYSTEM", .sums = "pageview", .from = "dayusersystem",
                             .orderBy = "2 desc,1", .total = "sum(pageview) from dayusersystem",
                             .cells = {{RC::Text, 0}, {RC::Count, 1}, {RC::Percent}}, .valueColumn = 1,
                             .stem = "dayuseragent", .chartTitle = "用户操作系统类型前十名"}},
      {.text = "流量分析",
       .category = true,
       .introduction = "    “流量分析”：给出网站在查询时间内总的流量（流入和流出字节数）情况分析报表，包括地区流量分析和时"
                       "段流量分析两个报表，分别给出不同地区、不同时段的网站流量情况分析报表。"},
      {.text = "地区流量分析",
       .parent = kTrafficCategory,
       .title = "《流量地区分析》",
       .introduction = "    “地区流量分析”：给出网站在查询时间内不同地区的流量（流入和流出字节数）情况分析报表。",
       .columns = {{"排行", 40}, {"地区", 100}, {"流入字节数（MB）", 130}, {"流出字节数（MB）", 130}, {"总字节数（MB）", 100},
                   {"占总字节数%", 150}},
       .sortKinds = "ntnnnn",
       .sheet = ReportSheet::List6,
       .builder = BuildRankedList,
       // Received bytes ("流入") show before sent bytes ("流出"); the bar is the total in megabytes.
       .ranked = RankedQuery{.keys = "region", .sums = "JSBYTES,FSBYTES,FSBYTES+JSBYTES", .from = "dayregion",
                             .orderBy = "4 desc,1", .total = "sum(FSBYTES+JSBYTES) from daytotal",
                             .cells = {{RC::Text, 0}, {RC::Megabytes, 1}, {RC::Megabytes, 2}, {RC::Megabytes, 3}, {RC::Percent}},
                             .valueColumn = 3, .barInMegabytes = true, .stem = "dayregionll",
                             .chartTitle = "流量地区前十名"}},
      // No "排行" column, unlike the region traffic report.
      {.text = "时段流量分析",
       .parent = kTrafficCategory,
       .title = "《流量时段分析》",
       .introduction = "    “时段流量分析”：给出网站在查询时间内不同时段的流量（流入和流出字节数）情况分析报表。",
       .columns = {{"时段", 100}, {"流入字节数（MB）", 150}, {"流出字节数（MB）", 150}, {"总字节数（MB）", 150}, {"占总字节数%", 150}},
       .sortKinds = "hnnnn",
       .sheet = ReportSheet::List5,
       .builder = BuildHourTrafficReport},
  };
}

}  // namespace

// Chooses the arrangement of a report's page from its area. The layouts are function statics, so
// the returned reference may be kept, and callers share one constant object per area.
const AreaLayout& LayoutOf(ReportArea area) {
  // The list ends at 57 + 190 = 247, while the plain list below starts at the same height and runs
  // to 459. The 212 units between the two ends are what a report with a chart gives up from its
  // list.
  static const AreaLayout kChart{.chart = true, .listTop = 57, .listHeight = 190};
  // The list starts 77 units lower than in the plain layout (134 against 57) and is 77 shorter
  // (325 against 402), so both end at 459. Moving the top without changing the height by the same
  // amount would shift that common lower edge.
  static const AreaLayout kExplanation{.explanation = true, .listTop = 134, .listHeight = 325};
  // Neither a chart, an explanation nor the raw record part is switched on here; the list takes
  // the whole height from 57 to 459.
  static const AreaLayout kPlain{.listTop = 57, .listHeight = 402};
  // This list ends at 130 + 300 = 430, which is 29 units above the end of the plain and
  // explanation lists, so its height cannot be copied from theirs.
  static const AreaLayout kRaw{.rawRecords = true, .listTop = 130, .listHeight = 300};
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when an area is added.
  switch (area) {
    case ReportArea::Explanation: return kExplanation;
    case ReportArea::Plain: return kPlain;
    case ReportArea::RawRecords: return kRaw;
    // Leaves the switch instead of returning, so that the chart layout has a single return that
    // also serves values outside the named areas.
    case ReportArea::Chart: break;
  }
  // Reached for the chart area and for a value that matches no case, so the function returns a
  // valid layout whatever it is given.
  return kChart;
}

// Gives the places of the row of buttons, indexed by button number with entry 0 unused. In the
// standard table entries 4, 5 and 6 have the same slots as 7, 8 and 9, which works because no
// report with a bitBtn7 caption also has drill buttons. Entry 11 has -1 in place of a slot, and
// the reports that define pages carry a bitBtn11Left of their own: 321 where only button 7 is
// captioned (slot 434 is taken), 206 for the raw records, where buttons 7 and 8 take 434 and 321.
const ButtonBarLayout& LayoutOf(ButtonBar bar) {
  // Outside the page-view report the drill-down and the URL buttons share the slots 206,
  // 321 and 434; a report shows one set or the other.
  static const ButtonBarLayout kStandard{
      .place = {{{}, {749, 90}, {649, 90}, {549, 90}, {434, 108}, {321, 104}, {206, 104}, {434, 104}, {321, 104},
                 {206, 104}, {}, {-1, 104}}},
      .bitBtn11Shown = false};
  // The page-view report has drill buttons and a URL button at once, so the shared slots of the
  // standard table would put them on top of each other. Here each used entry has a slot of its
  // own, from 747 down to 167: entries 1 to 5, then 9 and 11. Entries 6, 7, 8 and 10 stay empty,
  // which fits a report with two drills and only bitBtn9 for showing a page. A third drill button
  // there would need a place at entry 6 first.
  static const ButtonBarLayout kPageViews{
      .place = {{{}, {747, 90}, {653, 90}, {559, 90}, {464, 90}, {370, 90}, {}, {}, {}, {262, 104}, {}, {167, 90}}},
      .bitBtn11Shown = true};
  // Any value but PageViews gets the standard bar, so a new kind of bar needs a table and a branch
  // here before it looks different.
  return bar == ButtonBar::PageViews ? kPageViews : kStandard;
}

// The one access to the list; the other lookups go through it and thus share the same nodes. Being
// built inside a function, the list is ready even when the first call comes from the
// initialisation of another static object.
const std::vector<ReportNode>& ReportCatalog() {
  // C++ runs this initialisation once, and threads that arrive meanwhile wait for it, so no lock
  // is needed here. Since the vector is const and never grows, the addresses of its nodes do not
  // change. Calling MakeCatalog elsewhere would produce a second set of nodes with other addresses
  // and copy all the texts again.
  static const std::vector<ReportNode> catalog = MakeCatalog();
  return catalog;
}

// Counts categories as well as reports: 46 nodes, of which 10 are categories. A loop from 0 up to
// this count therefore meets headings that have no builder, and has to skip them with
// IsReportIndex before it builds anything. The narrowing to int suits the int numbers used by the
// lookups.
int ReportNodeCount() { return static_cast<int>(ReportCatalog().size()); }

// The only place where a number is turned into a node. Callers must test for null, which stands
// for a number outside the list; a category is a valid node and is returned like any other. The
// pointer is borrowed from the list and must not be deleted.
const ReportNode* ReportNodeAt(int index) {
  const auto& catalog = ReportCatalog();
  // The size is cast to int so that the comparison is signed; compared as an unsigned size, a
  // negative number would turn into a huge one. With 46 nodes, 45 is the last number accepted, and
  // -1 and 46 both give null. This lets the -1 of ReportIndexOfText be passed in directly.
  if (index < 0 || index >= static_cast<int>(catalog.size())) return nullptr;
  // The cast cannot change the value, since negative numbers have been turned away above.
  return &catalog[static_cast<std::size_t>(index)];
}

// False has two meanings here: the node is a report, or there is no such node. For -1 both this
// function and IsReportIndex are false, so one must not be written as the negation of the other.
bool IsReportCategory(int index) {
  const ReportNode* node = ReportNodeAt(index);
  return node && node->category;
}

// The test to make before building or opening a report by number: it refuses both headings and
// numbers outside the list. For example 4 passes, while 0 (a category) and 46 (past the end) do
// not.
bool IsReportIndex(int index) {
  const ReportNode* node = ReportNodeAt(index);
  // The null test comes first and && stops there, so a number outside the list is never
  // dereferenced.
  return node && !node->category;
}

// Recognises a trend report by its builder and not by its number or its parent, so it stays right
// when nodes move. At present it holds for 18 to 23 and not for 17, their category, which has no
// builder. A trend report given a builder of its own would no longer be recognised.
bool IsTrendReport(int index) {
  const ReportNode* node = ReportNodeAt(index);
  // Compares with the function itself, so a wrapper around BuildTrendReport placed in a node would
  // not count as equal.
  return node && node->builder == BuildTrendReport;
}

// Gives the query description of a ranked list, or null where the node has none, as with
// categories, hourly reports and trends. A result that is not null does not prove that
// BuildRankedList builds the report: the visit paths (33) have a description too, without sums,
// order or total, and are built by BuildPathReport.
const RankedQuery* RankedQueryOf(int index) {
  const ReportNode* node = ReportNodeAt(index);
  // The description is held in an optional inside the node; &* takes the address of that stored
  // value without copying it. The test of the optional before it is required, as dereferencing an
  // empty one is undefined.
  return node && node->ranked ? &*node->ranked : nullptr;
}

// Gives the summed column and chart title of a report that follows one measure: the hourly reports
// 9, 12 and 15 and the trends 18 to 23. The hourly traffic report (45) has no measure although it
// is by hour as well, so null must be expected even from a valid report. Among the measures only
// the one of 21 is marked as seconds.
const ReportMeasure* MeasureOf(int index) {
  const ReportNode* node = ReportNodeAt(index);
  return node && node->measure ? &*node->measure : nullptr;
}

// Finds the drill of a report by its dimension key, such as the second drill of report 3 for "时段".
// The result points into the list and is null when the number is outside it or the report has no
// drills, so a caller has to test it before reading the query or the title. A drill that is found
// need not have a query of its own: the one of the visit paths is marked pathView instead.
const ReportDrill* DrillOf(int index, const std::string& dimension) {
  const ReportNode* node = ReportNodeAt(index);
  // Needed before the loop, which reads the node's drills. Categories get past this line, but
  // their list of drills is empty.
  if (!node) return nullptr;
  // Blanks around the requested text are removed once, before the loop. The keys in the list are
  // written without any, so only the request needs trimming; inside the text the comparison stays
  // exact.
  const std::string wanted = Trim(dimension);
  // The loop takes references, which matters: the address returned is that of the element in the
  // list. Looping over copies would return the address of a local that is gone when the function
  // ends. Drills are tried in the order written in the node.
  for (const ReportDrill& drill : node->drills)
    if (drill.dimension == wanted) return &drill;
  // Reports without a drill, such as 8, come straight here because the loop has nothing to visit.
  return nullptr;
}

// Looks a node up by its text, not by its title, and the two can differ: report 44 is found as
// "地区流量分析", while its title reads "《流量地区分析》". The comparison is exact, without trimming.
// Categories are found too, so "常规分析" gives 0, and a caller that wants a report has to check the
// result with IsReportIndex.
int ReportIndexOfText(const std::string& text) {
  const auto& catalog = ReportCatalog();
  // Runs from the front and stops at the first match, so if two nodes were ever given the same
  // text, the later one could not be reached by name. The texts in the list are distinct now and
  // should stay so.
  for (std::size_t i = 0; i < catalog.size(); ++i)
    if (catalog[i].text == text) return static_cast<int>(i);
  // Also the answer for an empty text, as no node is without one. Passed on to the lookups by
  // number, it gives null or false.
  return -1;
}

// Cuts an introduction into what precedes the quoted name, the name with its quotation marks and
// colon, and the explanation after it. The three parts joined together are the input again, byte
// for byte. For report 4 the parts are four blanks, then "“原始访问纪录”：", then the sentence that
// follows. Text without this pattern is returned whole in the first part with the other two empty,
// so a caller can show the parts one after another in either case.
IntroductionParts SplitIntroduction(const std::string& introduction) {
  // Each of these marks takes three bytes in UTF-8, which is why the steps below add the size of a
  // mark and not 1.
  static const std::string kOpen = "“", kClose = "”", kColon = "：";
  const std::size_t open = introduction.find(kOpen);
  // Starts behind the opening mark, and passes a failed search on: when there was no opening mark,
  // close becomes npos as well and nothing is searched. Without this, npos plus 3 would wrap
  // around to 2 and the search would begin near the start of the text.
  const std::size_t close = open == std::string::npos ? open : introduction.find(kClose, open + kOpen.size());
  // Looks for the colon only behind the closing mark, so a colon within the quoted name does not
  // end the second part. The colon need not follow the mark at once; text between the two would go
  // to the second part.
  const std::size_t colon = close == std::string::npos ? close : introduction.find(kColon, close + kClose.size());
  // One test is enough for all three marks, because a missing opening or closing mark has already
  // made colon npos.
  if (colon == std::string::npos) return {introduction, "", ""};
  // UTF-8 is self-synchronising: a byte match of these marks starts on a character.
  const std::size_t end = colon + kColon.size();
  // Positions are in bytes. In the introduction of report 4 the opening mark is at 4, the six
  // characters of the name fill 7 to 24, the closing mark is at 25 and the colon at 28, so end is
  // 31: the parts are bytes 0 to 3, 4 to 30 and the rest. If the text ends with the colon, end
  // equals its length, which substr accepts and answers with an empty string.
  return {introduction.substr(0, open), introduction.substr(open, end - open), introduction.substr(end)};
}

}  // namespace kovra
