// A header click on a large list as the user makes it, offscreen: the list filled, shown, a row
// in its middle selected or none, the header section clicked; prints the wall and processor
// seconds from the click to the list drawn again, and whether the selected row stayed selected
// and in view. The path list is clicked on its number column and on each of its two text
// columns, each on a list of its own (the first click of the list).
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reports/ListSorting.h"
#include "ui/ipquery/IpQueryList.h"
#include "ui/reports/ReportList.h"
#include "ProcessPeak.h"

namespace {

double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What a site's pages do, as a function path names them: words that many paths begin alike.
const char* const kFunctions[] = {"首页",     "新闻中心", "公司新闻", "行业动态", "产品介绍", "产品展示",
                                  "联系我们", "关于我们", "在线留言", "下载中心", "技术支持", "人才招聘",
                                  "客户服务", "常见问题", "网站地图", "搜索结果", "会员登录", "会员注册",
                                  "购物车",   "订单查询", "企业文化", "荣誉资质", "合作伙伴", "招商加盟",
                                  "视频中心", "图片中心", "专题报道", "通知公告", "政策法规", "办事指南"};

// A list of the path report's shape: rank, page path, function path, "步骤数", "发生次数".
std::unique_ptr<kovra::ReportList> PathList(int rows) {
  static int flip = 0;
  auto made = std::make_shared<kovra::ReportList*>(nullptr);
  auto* list = kovra::NewReportList(nullptr, [made](int column) {
    (*made)->SortBy(column, column == 0 || column >= 3 ? kovra::SortKind::Number : kovra::SortKind::Text, flip);
  });
  *made = list;
  std::unique_ptr<kovra::ReportList> owned(list);
  list->SetColumns({{"排行", 40}, {"网页行为路径", 200}, {"功能行为路径", 200}, {"步骤数", 60}, {"发生次数", 60}});
  std::mt19937 random(7);
  auto table = std::make_shared<std::vector<kovra::ReportRow>>();
  table->reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const int steps = 1 + static_cast<int>(random() % 12);
    std::string path, functions;
    for (int s = 0; s < steps; ++s) {
      path += (s ? "->/p" : "/p") + std::to_string(random() % 500) + ".htm";
      functions += std::string(s ? "->" : "") + kFunctions[random() % std::size(kFunctions)];
    }
    table->push_back({std::to_string(i + 1), {path, functions, std::to_string(steps), std::to_string(1 + random() % 40)}});
  }
  list->ShowRows(std::move(table));
  return owned;
}

// The IP query tab's list: "序号", "开始IP", "结束IP", "所在省", "国家", "城市".
std::unique_ptr<QTreeWidget> IpList(int rows) {
  static bool descending = false;
  auto list = std::make_unique<QTreeWidget>();
  list->setHeaderLabels({"序号", "开始IP", "结束IP", "所在省", "国家", "城市"});
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->header()->setSectionsClickable(true);
  QTreeWidget* raw = list.get();
  QObject::connect(list->header(), &QHeaderView::sectionClicked, raw, [raw](int column) {
    kovra::SortIpQueryList(raw, column, descending);
    descending = !descending;
  });
  static const char* const kCities[] = {"北京市", "上海市", "广州市", "深圳市", "杭州市", "Intranet", ""};
  static const char* const kProvinces[] = {"北京", "上海", "广东", "浙江", ""};
  std::mt19937 random(11);
  QList<QTreeWidgetItem*> items;
  for (int i = 0; i < rows; ++i) {
    char start[16], end[16];
    const unsigned a = static_cast<unsigned>(i) * 256;
    std::snprintf(start, sizeof start, "%03u.%03u.%03u.000", a >> 24, (a >> 16) & 255, (a >> 8) & 255);
    std::snprintf(end, sizeof end, "%03u.%03u.%03u.255", a >> 24, (a >> 16) & 255, (a >> 8) & 255);
    items.append(new QTreeWidgetItem(QStringList{QString::number(i + 1), start, end,
                                                 QString::fromUtf8(kProvinces[random() % 5]), QString::fromUtf8("中国"),
                                                 QString::fromUtf8(kCities[random() % 7])}));
  }
  list->addTopLevelItems(items);
  return list;
}

void ClickHeader(QTreeView* list, int column) {
  QHeaderView* header = list->header();
  const int left = header->sectionViewportPosition(column);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(left + header->sectionSize(column) / 2, header->viewport()->height() / 2));
}

// How one list is asked for its rows and its selection.
struct ListRows {
  std::function<int()> count;
  std::function<void()> selectMiddle;  // makes the middle row current, selected and in view
  std::function<bool()> keptInView;    // that row is still selected, current and in view
};

ListRows RowsOf(kovra::ReportList* list) {
  auto chosen = std::make_shared<std::string>();
  return {[list] { return list->RowCount(); },
          [list, chosen] {
            const int row = list->RowCount() / 2;
            *chosen = list->Row(row).caption;
            list->SetCurrentRow(row);
            list->scrollTo(list->currentIndex());
          },
          [list, chosen] {
            const int row = list->CurrentRow();
            return row >= 0 && list->SelectedRows() == std::vector<int>{row} && list->Row(row).caption == *chosen &&
                   list->viewport()->rect().intersects(list->RowRect(row));
          }};
}

ListRows RowsOf(QTreeWidget* list) {
  auto chosen = std::make_shared<QTreeWidgetItem*>(nullptr);
  return {[list] { return list->topLevelItemCount(); },
          [list, chosen] {
            *chosen = list->topLevelItem(list->topLevelItemCount() / 2);
            list->setCurrentItem(*chosen);
            list->scrollToItem(*chosen);
          },
          [list, chosen] {
            return (*chosen)->isSelected() && list->currentItem() == *chosen &&
                   list->viewport()->rect().intersects(list->visualItemRect(*chosen));
          }};
}

template <typename List>
void Run(const std::string& name, std::unique_ptr<List> list, int column, bool select) {
  list->resize(700, 400);
  list->show();
  const ListRows rows = RowsOf(list.get());
  if (select) rows.selectMiddle();
  QApplication::processEvents();
  const double peakBefore = kovra::bench::PeakMiB();
  const auto wall = std::chrono::steady_clock::now();
  const double processor = ProcessorSeconds();
  ClickHeader(list.get(), column);
  QApplication::processEvents();
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  const double processorSeconds = ProcessorSeconds() - processor;
  const std::string kept = select ? (rows.keptInView() ? "yes" : "no") : "-";
  std::printf("%-20s %-13s %8d rows  wall %8.3f s  processor %8.3f s  selection kept in view: %s  peak %.0f -> %.0f MiB\n",
              name.c_str(), select ? "row selected" : "none selected", rows.count(), wallSeconds, processorSeconds,
              kept.c_str(), peakBefore, kovra::bench::PeakMiB());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
  const std::string which = argc > 2 ? argv[2] : "";
  // "步骤数", then the two paths, which sort as text.
  const std::pair<int, const char*> pathColumns[] = {{3, "steps"}, {1, "page path"}, {2, "function path"}};
  for (const bool select : {false, true}) {
    if (which.empty() || which == "report")
      for (const auto& [column, caption] : pathColumns)
        Run(std::string("report ") + caption, PathList(rows), column, select);
    if (which.empty() || which == "ip") Run("ip", IpList(rows), 5, select);
  }
  return 0;
}
