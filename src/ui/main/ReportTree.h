#pragma once
// The report tree: 10 categories with their 36 reports, 46 nodes in two levels. A node's
// absolute index (counting every node from the top, categories included) is its ReportIndex;
// the report window's tree has the same nodes in the same order.
#include <array>

class QTreeWidget;
class QTreeWidgetItem;

namespace kovra {

struct ReportTreeNode {
  const char* name;
  bool category;
};

inline constexpr std::array<ReportTreeNode, 46> kReportTree = {{
    {"常规分析", true},       {"概要分析", false},         {"指标分析", false},
    {"频道分析", false},      {"原始访问纪录", false},     {"错误分析", false},
    {"访问状态分析", false},  {"浏览数分析", true},        {"浏览数地区分析", false},
    {"浏览数时段分析", false}, {"访问数分析", true},       {"访问数地区分析", false},
    {"访问数时段分析", false}, {"用户数分析", true},       {"用户数地区分析", false},
    {"用户数时段分析", false}, {"唯一IP分析", false},      {"趋势分析", true},
    {"浏览数趋势分析", false}, {"访问数趋势分析", false},  {"用户数趋势分析", false},
    {"停留时间趋势分析", false}, {"首页浏览数趋势分析", false}, {"点击数趋势分析", false},
    {"网页分析", true},       {"网页浏览数分析", false},   {"网页停留时间分析", false},
    {"网页类型分析", false},  {"访问行为分析", true},      {"进入网页分析", false},
    {"离开网页分析", false},  {"访问次数分析", false},     {"访问时长分析", false},
    {"访问轨迹分析", false},  {"客户来源分析", true},      {"来源网站分析", false},
    {"搜索引擎分析", false},  {"搜索关键字分析", false},   {"技术分析", true},
    {"接入方式分析", false},  {"运营商分析", false},       {"用户浏览器类型分析", false},
    {"用户操作系统类型分析", false}, {"流量分析", true},   {"地区流量分析", false},
    {"时段流量分析", false},
}};

inline constexpr int kSummaryReport = 1;  // 概要分析

// The trend reports have no day report.
inline constexpr bool IsTrendReport(int index) { return index >= 18 && index <= 23; }
inline constexpr bool IsReportCategory(int index) {
  return index >= 0 && index < static_cast<int>(kReportTree.size()) && kReportTree[index].category;
}

// Fills the tree with the nodes, each carrying its ReportIndex.
void FillReportTree(QTreeWidget* tree);
// The ReportIndex of a node of such a tree; -1 for none.
int ReportIndexOf(const QTreeWidgetItem* node);
// The node of the index; null when there is none.
QTreeWidgetItem* ReportNode(QTreeWidget* tree, int index);

}  // namespace kovra
