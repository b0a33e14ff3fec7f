#include "reports/extension/ExtensionReports.h"

#include <string>
#include <vector>

#include "engine/SiteRecords.h"
#include "platform/Database.h"
#include "platform/Text.h"
#include "reports/PeriodQuery.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportCells.h"
#include "reports/VisitClasses.h"

namespace kovra {
namespace {

// How the item becomes the value bound to the filter column.
enum class KeyKind { Text, VisitCount, VisitLength, Channel };
// How a selected column becomes a cell; Percent takes the value column against the total,
// PageFunction the page address when the stored function is "-".
enum class CellKind { Text, Count, Seconds, Percent, PageFunction, HourRange };
// Ranked rows charted as the first ten horizontal bars, or hours charted as 24 vertical bars.
enum class Shape { TopTen, Hours };

struct Cell {
  CellKind kind;
  int column = 0;
};

struct ExtMember {
  const char* name;
  int parent;
  const char* dimension;  // nullptr: every dimension not served by an earlier row of the parent
  // select <columns> from <from> where centerid=? and riqi>=? and riqi<=? and <filter>=?
  //   group by <groupBy> order by <orderBy>; columns are numbered from 0.
  const char* columns;
  const char* from;
  const char* filter;
  const char* groupBy;
  const char* orderBy;
  const char* total;  // "select <total> where centerid=? and riqi..."; nullptr: no percent
  KeyKind key;
  std::vector<Cell> cells;
  int valueColumn;  // percent and chart value
  bool labelBeforeQuery;
  Shape shape;
  const char* stem;
  const char* title;
};

using C = CellKind;
constexpr auto kText = KeyKind::Text;
constexpr auto kTopTen = Shape::TopTen;
constexpr auto kHours = Shape::Hours;
constexpr const char* kRegion = "地区";
constexpr const char* kHour = "时段";
constexpr const char* kPages = "页面";

constexpr const char* kAllPageViews = "sum(pageview) from daytotal";
constexpr const char* kAllErrors = "sum(pageview) from dayerror";
constexpr const char* kAllSearches = "sum(sscs) from daysearch";

// One row per builder. Within a parent the first row whose dimension matches wins. Rows with
// equal counts list by their key texts, the same order on every machine.
const std::vector<ExtMember>& Members() {
  static const std::vector<ExtMember> members = {
      {"BuildExtChannelRegions", 3, kRegion, "region,sum(pageview),sum(visitor)", "daycolumnregion", "columnid",
       "region", "2 desc,1", kAllPageViews, KeyKind::Channel,
       {{C::Text, 0}, {C::Count, 1}, {C::Count, 2}, {C::Percent}}, 1, false, kTopTen, "daycolumnregion",
       "频道地区浏览数前十名"},
      {"BuildExtChannelHours", 3, kHour, "period,sum(pageview),sum(visitor)", "daycolumntime", "columnid", "period",
       "1", kAllPageViews, KeyKind::Channel, {{C::HourRange, 0}, {C::Count, 1}, {C::Count, 2}, {C::Percent}}, 1,
       false, kHours, "daycolumntime", "频道时段浏览数趋势图"},
      {"BuildExtChannelPages", 3, kPages, "page,pagefunc,sum(pageview)", "daycolumnpage", "columnid",
       "page,pagefunc", "3 desc,1,2", kAllPageViews, KeyKind::Channel,
       {{C::Text, 0}, {C::Text, 1}, {C::Count, 2}, {C::Percent}}, 2, false, kTopTen, "daycolumnpage",
       "频道网页浏览数前十名"},
      {"BuildExtErrorRegions", 5, kRegion, "region,sum(pageview)", "dayerrorregion", "errorid", "region", "2 desc,1",
       kAllErrors, kText, {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, false, kTopTen, "dayerrorregion",
       "错误地区发生次数前十名"},
      {"BuildExtErrorHours", 5, nullptr, "period,sum(pageview)", "dayerrortime", "errorid", "period", "1", kAllErrors,
       kText, {{C::HourRange, 0}, {C::Count, 1}, {C::Percent}}, 1, false, kHours, "dayerrortime",
       "错误时段发生次数趋势图"},
      {"BuildExtIpPages", 16, nullptr, "page,pagefunc,sum(pageview)", "dayippage", "ip", "page,pagefunc",
       "3 desc,1,2", nullptr, kText, {{C::Text, 0}, {C::PageFunction, 1}, {C::Count, 2}}, 2, false, kTopTen,
       "dayippage", "IP网页浏览数前十名"},
      {"BuildExtPageRegions", 25, kRegion, "region,sum(pageview)", "daypageregion", "page", "region", "2 desc,1",
       kAllPageViews, kText, {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, false, kTopTen, "daypageregion",
       "网页地区浏览数前十名"},
      {"BuildExtPageHours", 25, nullptr, "period,sum(pageview)", "daypagetime", "page", "period", "1", kAllPageViews,
       kText, {{C::HourRange, 0}, {C::Count, 1}, {C::Percent}}, 1, false, kHours, "daypagetime",
       "网页时段浏览数趋势图"},
      {"BuildExtVisitCountRegions", 31, nullptr, "region,sum(pageview),sum(visitor),sum(viewtime)", "dayfwcsregion",
       "fwcs", "region", "2 desc,1", nullptr, KeyKind::VisitCount,
       {{C::Text, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}}, 1, false, kTopTen, "dayfwcsregion",
       "访问次数地区浏览数前十名"},
      {"BuildExtVisitLengthRegions", 32, nullptr, "region,sum(pageview),sum(visitor),sum(viewtime)", "dayfwscregion",
       "fwsc", "region", "2 desc,1", nullptr, KeyKind::VisitLength,
       {{C::Text, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}}, 1, false, kTopTen, "dayfwscregion",
       "访问时长地区浏览数前十名"},
      {"BuildExtReferrerPages", 35, nullptr, "drym,sum(pageview)", "daylldrpage", "drwz", "drym", "2 desc,1",
       "sum(pageview) from daylldr", kText, {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, true, kTopTen,
       "daylldrpage", "来源URL前十名"},
      {"BuildExtEngineKeywords", 36, nullptr, "SEARCHDETAIL,sum(sscs),DRYM", "daysearchdetail", "SEARCHENGINES",
       "SEARCHDETAIL,DRYM", "2 desc,1,3", kAllSearches, kText,
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}, {C::Text, 2}}, 1, false, kTopTen, "dayssnr", "搜索关键字前十名"},
      {"BuildExtKeywordEngines", 37, nullptr, "SEARCHENGINES,sum(sscs),DRYM", "daysearchdetail", "SEARCHDETAIL",
       "SEARCHENGINES,DRYM", "2 desc,1,3", kAllSearches, kText,
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}, {C::Text, 2}}, 1, false, kTopTen, "dayssyq", "搜索引擎前十名"},
      {"BuildExtAccessTypeRegions", 39, kRegion, "region,sum(pageview),sum(visitor),sum(viewtime)", "dayjrfsregion",
       "jrfs", "region", "2 desc,1", nullptr, kText, {{C::Text, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}},
       1, false, kTopTen, "dayjrfsregion", "接入方式地区浏览数前十名"},
      {"BuildExtAccessTypeHours", 39, nullptr, "period,sum(pageview),sum(visitor),sum(viewtime)", "dayjrfstime",
       "jrfs", "period", "1", nullptr, kText, {{C::HourRange, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}}, 1,
       false, kHours, "dayjrfstime", "接入方式时段浏览数趋势图"},
      {"BuildExtProviderRegions", 40, kRegion, "region,sum(pageview),sum(visitor),sum(viewtime)",
       "dayproviderregion", "provider", "region", "2 desc,1", nullptr, kText,
       {{C::Text, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}}, 1, false, kTopTen, "dayproviderregion",
       "运营商地区浏览数前十名"},
      {"BuildExtProviderHours", 40, nullptr, "period,sum(pageview),sum(visitor),sum(viewtime)", "dayprovidertime",
       "provider", "period", "1", nullptr, kText,
       {{C::HourRange, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}}, 1, false, kHours, "dayprovidertime",
       "运营商时段浏览数趋势图"},
  };
  return members;
}

const ExtMember* MemberFor(int parent, const std::string& dimension) {
  for (const ExtMember& m : Members())
    if (m.parent == parent && (!m.dimension || dimension == m.dimension)) return &m;
  return nullptr;
}

constexpr std::size_t kChartBars = 10;
constexpr int kHoursOfDay = 24;


// The value bound to the filter column; false when the item names nothing of the site.
struct Key {
  bool found = false;
  bool numeric = false;
  long long number = 0;
  std::string text;
};

Key ResolveKey(Database& db, const ExtMember& m, const ExtensionRequest& r, std::string& error) {
  Key key;
  switch (m.key) {
    case KeyKind::Text:
      key.found = true;
      key.text = r.item;
      break;
    case KeyKind::VisitCount:
    case KeyKind::VisitLength: {
      const int number = VisitClassNumber(
          m.key == KeyKind::VisitCount ? VisitClassTable::Counts : VisitClassTable::Lengths, r.item);
      key.found = number >= 0;
      key.numeric = true;
      key.number = number;
      break;
    }
    case KeyKind::Channel:
      key.numeric = true;
      try {
        Statement st = db.Prepare("select columnid from webcolumn where centerid=? and name=?");
        st.BindAll(r.period.CenterIdValue(), r.item);
        if (st.Step()) {
          key.found = true;
          key.number = st.Int(0);
        }
      } catch (const DbError& e) {
        error = ReadError(e);
      }
      break;
  }
  return key;
}

double MemberTotal(Database& db, const ExtMember& m, const ReportRequest& r, std::string& error) {
  return PeriodTotal(db, m.total, r, error);
}

std::string CountText(double value) { return std::to_string(static_cast<long long>(value)); }

std::string HourRange(long long hour) { return std::to_string(hour) + "--" + std::to_string(hour + 1); }

std::string CellText(const ExtMember& m, const Cell& cell, const std::vector<std::string>& texts,
                     const std::vector<double>& numbers, double total) {
  const auto column = static_cast<std::size_t>(cell.column);
  switch (cell.kind) {
    case CellKind::Text: return texts[column];
    case CellKind::Count: return CountText(numbers[column]);
    case CellKind::Seconds: return FormatSeconds(numbers[column]);
    case CellKind::Percent: return PercentCell(numbers[static_cast<std::size_t>(m.valueColumn)], total);
    case CellKind::PageFunction: return texts[column] == "-" ? texts[0] : texts[column];
    case CellKind::HourRange: return HourRange(static_cast<long long>(numbers[column]));
  }
  return "";
}

// The chart of the build: the first ten rows as labelled bars, or the 24 hours with 0 for
// the hours without a row. An hour outside 0..23 is listed but has no bar.
class ExtChart {
 public:
  explicit ExtChart(const ExtMember& m) : member_(m) {
    chart_.kind = m.shape == kHours ? 2 : 0;
    chart_.stem = m.stem;
    chart_.title = m.title;
    if (m.shape == kHours)
      for (int h = 0; h < kHoursOfDay; ++h) {
        chart_.labels.push_back(std::to_string(h));
        chart_.values.push_back(0);
      }
  }

  void Add(const std::vector<std::string>& texts, const std::vector<double>& numbers) {
    const double value = numbers[static_cast<std::size_t>(member_.valueColumn)];
    if (member_.shape == kHours) {
      const double hour = numbers[0];
      if (hour >= 0 && hour < kHoursOfDay) chart_.values[static_cast<std::size_t>(hour)] = value;
      return;
    }
    if (chart_.labels.size() >= kChartBars) return;
    const std::string& label = texts[0];
    chart_.labels.push_back(member_.labelBeforeQuery ? label.substr(0, label.find('?')) : label);
    chart_.values.push_back(value);
  }

  ChartRequest Take() { return std::move(chart_); }

 private:
  const ExtMember& member_;
  ChartRequest chart_;
};

}  // namespace

std::string ExtBuilderName(int parentIndex, const std::string& dimension) {
  const ExtMember* m = MemberFor(parentIndex, Trim(dimension));
  return m ? m->name : "";
}

ReportTable BuildExtReport(Database& db, const ExtensionRequest& request) {
  ReportTable table;
  const ExtMember* member = MemberFor(request.period.index, Trim(request.dimension));
  if (!member) return table;
  table.built = true;
  std::string error;
  const double total = MemberTotal(db, *member, request.period, error);
  const Key key = ResolveKey(db, *member, request, error);
  ExtChart chart(*member);
  if (key.found) {
    try {
      Statement st = db.Prepare(std::string("select ") + member->columns + " from " + member->from +
                                kPeriodCondition + " and " + member->filter + "=? group by " + member->groupBy +
                                " order by " + member->orderBy);
      const int next = BindPeriod(st, request.period);
      if (key.numeric)
        st.Bind(next, key.number);
      else
        st.Bind(next, key.text);
      std::vector<std::string> texts;
      std::vector<double> numbers;
      while (st.Step()) {
        ReadColumns(st, texts, numbers);
        std::vector<std::string> cells;
        for (const Cell& cell : member->cells) cells.push_back(CellText(*member, cell, texts, numbers, total));
        table.AddRow(std::to_string(table.rows.size() + 1), std::move(cells));
        chart.Add(texts, numbers);
      }
    } catch (const DbError& e) {
      // The rows listed so far stay; the status bar says why the list may be short.
      error = ReadError(e);
    }
  }
  table.jlzs = std::to_string(table.rows.size());
  table.chart = chart.Take();
  table.status = error;
  return table;
}

SortKind ExtColumnSortKind(int parentIndex, const std::string& dimension, int column) {
  const ReportDrill* drill = DrillOf(parentIndex, dimension);
  return drill ? SortKindOf(drill->sortKinds, column) : SortKind::Text;
}

int ExtColumnCount(int parentIndex) {
  const ReportNode* node = ReportNodeAt(parentIndex);
  if (node)
    for (const ReportDrill& drill : node->drills)
      if (!drill.pathView) return static_cast<int>(drill.columns.size());
  return 5;
}

std::string ExtRowAddress(int parentIndex, const std::string& dimension, const ReportRow& row,
                          const std::string& siteRoot) {
  auto cell = [&row](std::size_t k) { return k < row.subItems.size() ? Trim(row.subItems[k]) : std::string(); };
  std::string address;
  bool pagePath = false;
  if ((parentIndex == 3 && Trim(dimension) == kPages) || parentIndex == 16) {
    address = cell(0);
    pagePath = true;
  } else if (parentIndex == 35) {
    address = cell(0);
  } else if (parentIndex == 36 || parentIndex == 37) {
    address = cell(3);
  }
  if (IsWebAddress(address)) return address;
  // A page of the site is stored as its path.
  if (pagePath && !siteRoot.empty() && !address.empty() && address[0] == '/') {
    address = siteRoot + address.substr(1);
    if (IsWebAddress(address)) return address;
  }
  return "";
}

std::string SiteRootOf(Database& db, const std::string& centerId) {
  const long long id = ToInt64(Trim(centerId), -1);
  try {
    Statement st = db.Prepare("select DOMAIN1 from webservice where CENTERID=?");
    st.Bind(1, id);
    if (st.Step()) return SiteRootAddress(st.Text(0));
  } catch (const DbError&) {
  }
  return "";
}

}  // namespace kovra
