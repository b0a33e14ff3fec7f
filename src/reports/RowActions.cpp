/*
 * Turns a click on a report row into a RowAction value, so the window acts on the returned kind
 * and nothing here opens, draws or stores anything. The drill buttons share one path: the selected
 * row's cells are read as trimmed text, the catalog is asked for the report's drill, and both are
 * combined into the action. The open and page-definition buttons read cells the same way, but from
 * columns that depend on whether the report is the raw visit records. A null row means no
 * selection and ends in a refusal message.
 */
#include "reports/RowActions.h"

#include <iterator>

#include "platform/Text.h"

namespace kovra {
namespace {

constexpr const char* kPickARow = "请首先从上面的列表中单击选择一条记录...";

RowAction Refusal(const std::string& message, const std::string& caption = "提示", BoxIcon icon = BoxIcon::Question) {
  RowAction a;
  a.kind = RowActionKind::Refuse;
  a.message = message;
  a.caption = caption;
  a.icon = icon;
  return a;
}

// Columns count as in the list, so column 2 reads subItems[1]. A row with fewer cells gives "",
// which callers then handle like an empty cell.
std::string CellOf(const ReportRow& row, int column) {
  if (column == 0) return Trim(row.caption);
  const auto k = static_cast<std::size_t>(column - 1);
  return k < row.subItems.size() ? Trim(row.subItems[k]) : "";
}

// The drill of the report by the dimension, for the selected row: its extension report or
// path view, a refusal, or nothing when the report has no such drill.
RowAction DrillFrom(int index, const char* dimension, const ReportRow* row) {
  // The selection is tested before the catalog, so without a row even a report lacking this drill
  // answers with the refusal.
  if (!row) return Refusal(kPickARow);
  const ReportDrill* d = DrillOf(index, dimension);
  if (!d) return {};
  RowAction a;
  if (d->pathView) {
    a.kind = RowActionKind::PathView;
    a.url = CellOf(*row, 1);
    a.description = CellOf(*row, 2);
    return a;
  }
  const std::string item = CellOf(*row, 1);
  // The item "未知" is refused only where the drill supplies a text for it; otherwise it opens an
  // extension report like any other item.
  if (!d->unknownRefusal.empty() && item == "未知") return Refusal(d->unknownRefusal);
  a.kind = RowActionKind::Extension;
  // The values follow the member order of DrillDown, so reordering that struct's fields means
  // changing this line too. The URL button appears when the drill names an address cell, 0
  // included.
  a.drill = {index, d->dimension, item, d->prefix + item, d->title, d->columns, d->addressCell >= 0, d->listHint};
  return a;
}

}  // namespace

RowAction RegionButton(int index, const ReportRow* row) { return DrillFrom(index, "地区", row); }
RowAction HourButton(int index, const ReportRow* row) { return DrillFrom(index, "时段", row); }
RowAction PageButton(int index, const ReportRow* row) { return DrillFrom(index, "页面", row); }

RowAction OpenButton(int number, int index, const ReportRow* row) {
  if (!row) return Refusal(kPickARow);
  int column = 1;
  if (index == kRawRecordReport && number == 7) column = 4;  // the page address
  if (index == kRawRecordReport && number == 8) column = 6;  // the referring address
  RowAction a;
  // The url is filled even when the kind stays Nothing, so callers must decide by the kind.
  a.url = CellOf(*row, column);
  // Only web addresses reach the desktop opener.
  if (IsWebAddress(a.url)) a.kind = RowActionKind::OpenUrl;
  return a;
}

RowAction DefinePageButton(int index, const ReportRow* row, const std::string& centerId) {
  // The site test comes first, so site "0" gets this message with or without a selected row.
  if (Trim(centerId) == "0") return Refusal("Demo网站不能进行网页定义...", "Kovra提示", BoxIcon::Information);
  if (!row) return Refusal(kPickARow);
  const std::string url = CellOf(*row, index == kRawRecordReport ? 4 : 1);
  const std::string description = CellOf(*row, index == kRawRecordReport ? 5 : 2);
  // These two descriptions need their own messages, so they are tested before the general test
  // below, which would otherwise report them as already defined. That test also refuses an empty
  // description.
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
  if (index == kRawRecordReport) return 1;
  // The drill-down and row menu of a report that shows any of its items.
  const ReportNode* node = ReportNodeAt(index);
  // An index without a node, or a node whose items are all empty, falls through to 0.
  if (node)
    for (const std::string& item : node->popupItems)
      if (!item.empty()) return 2;
  return 0;
}

std::string SummaryExplanation(int row) {
  // The position in this array is the row number in the summary list, section rows included: row 0
  // is "基本访问", row 6 the visiting time, row 24 the total bytes. Adjacent literals join into one
  // entry until a comma, so a dropped comma would shift every later explanation by one row.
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
