#include "reports/RowActions.h"

#include <array>

#include "platform/Text.h"

namespace kovra {
namespace {

constexpr int kRawRecords = 4;
constexpr int kChannels = 3;
constexpr int kPaths = 33;

constexpr const char* kPickARow = "请首先从上面的列表中单击选择一条记录...";

RowAction Refusal(const std::string& message, const std::string& caption = "提示", BoxIcon icon = BoxIcon::Question) {
  RowAction a;
  a.kind = RowActionKind::Refuse;
  a.message = message;
  a.caption = caption;
  a.icon = icon;
  return a;
}

std::string CellOf(const ReportRow& row, int column) {
  if (column == 0) return Trim(row.caption);
  const auto k = static_cast<std::size_t>(column - 1);
  return k < row.subItems.size() ? Trim(row.subItems[k]) : "";
}

// One drill-down of a report: its subject prefix, title, columns and the extension window's
// URL button and list hint.
struct DrillRow {
  int index;
  const char* prefix;
  const char* title;
  std::vector<ReportColumn> columns;
  bool urlButton;
};

const std::vector<DrillRow>& RegionDrills() {
  static const std::vector<DrillRow> rows = {
      {3, "频道名称：", "《频道地区分析》", {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"用户数", 150}, {"占总浏览数%", 100}}, false},
      {5, "错误代码：", "《错误类型地区分析》", {{"排行", 40}, {"地区", 200}, {"发生次数", 200}, {"占总错误数%", 100}}, false},
      {16, "IP：", "《唯一IP访问网页分析》", {{"排行", 40}, {"网页URL", 200}, {"网页功能描述", 150}, {"浏览数", 150}}, true},
      {25, "网页URL：", "《网页地区分析》", {{"排行", 40}, {"地区", 200}, {"浏览数", 200}, {"占总浏览数%", 100}}, false},
      {31, "访问次数：", "《访问次数地区分析》", {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"客户数", 150}, {"访问时长", 150}}, false},
      {32, "访问时长：", "《访问时长地区分析》", {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"客户数", 150}, {"访问时长", 150}}, false},
      {35, "来源网站：", "《来源URL分析》", {{"排行", 40}, {"来源URL", 150}, {"来源次数", 150}, {"占总次数%", 150}}, true},
      {36, "搜索引擎：", "《搜索关键字分析》",
       {{"排行", 40}, {"搜索关键字", 150}, {"搜索次数", 100}, {"占总搜索次数%", 100}, {"搜索网页URL", 150}}, true},
      {37, "搜索关键字：", "《搜索引擎分析》",
       {{"排行", 40}, {"搜索引擎", 150}, {"搜索次数", 100}, {"占总搜索次数%", 100}, {"搜索网页URL", 150}}, true},
      {39, "接入方式：", "《接入方式地区分析》", {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}}, false},
      {40, "运营商：", "《运营商地区分析》", {{"排行", 40}, {"地区", 150}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}}, false},
  };
  return rows;
}

const std::vector<DrillRow>& HourDrills() {
  static const std::vector<DrillRow> rows = {
      {3, "频道名称：", "《频道时段分析》", {{"排行", 40}, {"时段", 100}, {"浏览数", 150}, {"用户数", 150}, {"占总浏览数%", 100}}, false},
      {5, "错误代码：", "《错误类型时段分析》", {{"排行", 40}, {"时段", 150}, {"发生次数", 200}, {"占总错误数%", 100}}, false},
      {25, "网页URL：", "《网页时段分析》", {{"排行", 40}, {"时段", 150}, {"浏览数", 200}, {"占总浏览数%", 100}}, false},
      {39, "接入方式：", "《接入方式时段分析》", {{"排行", 40}, {"时段", 100}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}}, false},
      {40, "运营商：", "《运营商时段分析》", {{"排行", 40}, {"时段", 100}, {"浏览数", 150}, {"用户数", 150}, {"访问时长", 150}}, false},
  };
  return rows;
}

const DrillRow kChannelPages = {
    kChannels, "频道名称：", "《频道网页分析》",
    {{"排行", 40}, {"网页URL", 200}, {"网页功能描述", 150}, {"浏览数", 100}, {"占总浏览数%", 100}}, true};

RowAction Drill(const DrillRow& d, const std::string& dimension, const std::string& item) {
  RowAction a;
  a.kind = RowActionKind::Extension;
  a.drill = {d.index, dimension, item, d.prefix + item, d.title, d.columns, d.urlButton,
             d.urlButton ? "双击访问网页" : ""};
  return a;
}

RowAction DrillFrom(const std::vector<DrillRow>& table, const char* dimension, const char* unknownChannel, int index,
                    const ReportRow* row) {
  if (!row) return Refusal(kPickARow);
  const std::string item = CellOf(*row, 1);
  for (const DrillRow& d : table) {
    if (d.index != index) continue;
    if (index == kChannels && item == "未知") return Refusal(unknownChannel);
    return Drill(d, dimension, item);
  }
  return {};
}

}  // namespace

RowAction RegionButton(int index, const ReportRow* row) {
  if (index == kPaths) {
    if (!row) return Refusal(kPickARow);
    RowAction a;
    a.kind = RowActionKind::PathView;
    a.url = CellOf(*row, 1);
    a.description = CellOf(*row, 2);
    return a;
  }
  return DrillFrom(RegionDrills(), "地区", "未知频道没有频道地区分析报表...", index, row);
}

RowAction HourButton(int index, const ReportRow* row) {
  return DrillFrom(HourDrills(), "时段", "未知频道没有频道时段分析报表...", index, row);
}

RowAction PageButton(int index, const ReportRow* row) {
  if (!row) return Refusal(kPickARow);
  const std::string item = CellOf(*row, 1);
  if (item == "未知") return Refusal("未知频道没有频道网页分析报表...");
  RowAction a = Drill(kChannelPages, "页面", item);
  a.drill.parentIndex = index;
  a.drill.listHint.clear();
  return a;
}

RowAction OpenButton(int number, int index, const ReportRow* row) {
  if (!row) return Refusal(kPickARow);
  int column = 1;
  if (index == kRawRecords && number == 7) column = 4;  // the page address
  if (index == kRawRecords && number == 8) column = 6;  // the referring address
  RowAction a;
  a.url = CellOf(*row, column);
  // Only web addresses reach the desktop opener.
  if (IsWebAddress(a.url)) a.kind = RowActionKind::OpenUrl;
  return a;
}

RowAction DefinePageButton(int index, const ReportRow* row, const std::string& centerId) {
  if (Trim(centerId) == "0") return Refusal("Demo网站不能进行网页定义...", "Kovra提示", BoxIcon::Information);
  if (!row) return Refusal(kPickARow);
  const std::string url = CellOf(*row, index == kRawRecords ? 4 : 1);
  const std::string description = CellOf(*row, index == kRawRecords ? 5 : 2);
  if (description == "访问发生错误网页") return Refusal("不能对访问发生错误的网页进行定义...", "Kovra提示");
  if (description == "不算浏览数网页") return Refusal("不能对不算浏览数网页进行定义...", "Kovra提示");
  if (description != "未定义网页")
    return Refusal("所选择的网页已经定义过，要重新定义请先删除此网页原先的定义...", "Kovra提示");
  RowAction a;
  a.kind = RowActionKind::DefinePage;
  a.url = url;
  return a;
}

int RowMenuOf(int index, bool rowSelected) {
  if (!rowSelected) return 0;
  if (index == kRawRecords) return 1;
  static constexpr std::array<int, 15> kWithMenu = {3, 5, 16, 25, 26, 29, 30, 31, 32, 33, 35, 36, 37, 39, 40};
  for (int i : kWithMenu)
    if (i == index) return 2;
  return 0;
}

std::string SummaryExplanation(int row) {
  static const char* const kTexts[] = {
      "    “基本访问”：单击选择具体统计项目查看统计项说明",
      "    “首页浏览数HomePage Views”：网站首页被访客浏览的次数之和。",
      "    “浏览数PageViews”：网页(含文件及动态网页)被访客浏览的次数。Page "
      "View的计算范围包括了所有格式的网页，例如：.htm、.html、.asp、.cfm、 "
      "asa、cdx、htmls、shtm、shtml、txt等等，可以由用户根据实际情况自己设定。",
      "    “访问数Sessions”：也称为登陆数，一个登陆是指客户开始访问网站到离开网站的过程。其中：相邻两次点击网页时间间隔"
      "在30分钟以内为一次登陆，大于30分钟为两次登陆。",
      "    “用户数Unique Visitors”：也称为唯一客户数，是指一天内访问本网站的唯一IP个数。",
      "    “点击数Hits”：网站所有内容（包括网页和各种图片）被访客点击的次数之和，也就是日志文件中的总记录数。",
      "    “停留时间Visiting "
      "Times”：也称为访问时长，是用同一个访问过程中最后一个网页的访问时间减去第一个网页的访问时间，得到此访问在网站上"
      "的停留时间。",
      "    “最大访问时段”：一天内按照24个时段统计出时段访问的峰值数据。",
      "    “最大时段浏览数”：一天内按照24个时段归类统计出浏览数最大时段发生的浏览次数。",
      "    “最大浏览时段”：一天内按照24个时段归类统计出发生浏览次数最大的时段。",
      "    “最大时段访问数”：一天内按照24个时段归类统计出访问数最大时段发生的访问次数。",
      "    “最大访问时段”：一天内按照24个时段归类统计出发生访问次数最大的时段。",
      "    “最大访问地区”：按照访问者来源地区归类统计出地区访问的峰值数据。",
      "    “最大地区浏览数”：按照访问者来源地区归类统计出浏览数最大地区发生的浏览次数。",
      "    “最大浏览地区”：按照访问者来源地区归类统计出发生浏览次数最大的地区。",
      "    “最大地区访问数”：按照访问者来源地区归类统计出访问数最大地区发生的访问次数。",
      "    “最大访问地区”：按照访问者来源地区归类统计出发生访问次数最大的地区。",
      "    “技术统计”：单击选择具体统计项目查看统计项说明",
      "    “最常发生错误”：按照网站在统计时间段内发生各种错误的代码归类分析，给出发生次数最多的错误代码和错误描述。",
      "    “浏览数最大网页”：网站所有网页中被浏览次数最多的网页URL。",
      "    “最常离开网页”：用户在一次访问过程中最后访问的网页URL称为离开网页，网站所有网页中最后访问次数最多的网页为最"
      "常离开网页。",
      "    “最常进入网页”：用户在一次访问过程中第一个访问的网页URL称为进入网页，网站所有网页中访问进入次数最多的网页为最"
      "常进入网页。",
      "    “发送字节数(MB)”：从服务器端向客户端发出的字节数。",
      "    “接收字节数(MB)”：服务器端从客户端接收的字节数。",
      "    “总字节数(MB)”：是发送字节数和接收字节数的总和，即总字节数＝发送字节数＋接收字节数。",
  };
  if (row < 0 || row >= static_cast<int>(std::size(kTexts))) return kExplanationHint;
  return kTexts[row];
}

}  // namespace kovra
