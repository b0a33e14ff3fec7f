// Report 1 compares a period with the one before it, item by item; report 2 gives eleven
// ratios of the period. Both are fixed lists whose row positions the HTML pages and the
// workbooks read, so the rows come from tables here and nowhere else.
#include <cmath>
#include <functional>
#include <future>
#include <utility>
#include <string>
#include <vector>

#include "platform/Database.h"
#include "platform/Text.h"
#include "reports/GroupedSums.h"
#include "reports/ReportBuilders.h"
#include "reports/ReportCells.h"
#include "reports/ReportPeriod.h"

namespace kovra {
namespace {

// What report 1 reads of one period. A statement that fails or finds nothing leaves its
// figures at 0 and "".
struct SummaryFigures {
  long long home = 0, pageviews = 0, visits = 0, users = 0, hits = 0;
  double stay = 0, sent = 0, received = 0;
  long long hourOfViews = -1, hourViews = 0, hourOfVisitors = -1, hourVisitors = 0;
  std::string regionOfViews, regionOfVisits;
  long long regionViews = 0, regionVisits = 0;
  std::string error, page, exitPage, entryPage;
};

// Runs the statement over the site and the days, and hands its first row to read; a database
// error is swallowed, keeping what was read before it.
void FirstRow(Database& db, const std::string& sql, long long site, const DayRange& days,
              const std::function<void(const Statement&)>& read) {
  try {
    Statement st = db.Prepare(sql);
    st.BindAll(site, days.start, days.end);
    if (st.Step()) read(st);
  } catch (const DbError&) {
  }
}

// The first group of "select <keys and values> ..." summed by its first keyColumns columns
// in the order given, as "group by ... order by ... limit 1" would give it; a database error
// is swallowed and no group is read then.
void FirstGroup(Database& db, const std::string& select, int keyColumns, const char* order, long long site,
                const DayRange& days, const std::function<void(const GroupedRow&)>& read) {
  GroupedSums groups(keyColumns);
  try {
    Statement st = db.Prepare("select " + select);
    st.BindAll(site, days.start, days.end);
    while (st.Step()) groups.Add(st);
  } catch (const DbError&) {
    return;
  }
  if (const GroupedRow* first = groups.First(ParseGroupOrder(order))) read(*first);
}

// A day is the range from the day to itself, so one set of statements serves every kind.
// Ties among equal counts list by their key, the same on every machine.
SummaryFigures ReadSummaryFigures(Database& db, long long site, const DayRange& days) {
  SummaryFigures f;
  const std::string where = " where centerid=? and riqi>=? and riqi<=?";
  FirstRow(db,
           "select sum(HOMEVIEW),sum(VISITOR),sum(PAGEVIEW),sum(HITS),sum(SESSION1),sum(VISITORTIME),"
           "sum(FSBYTES),sum(JSBYTES) from daytotal" + where,
           site, days, [&](const Statement& st) {
             f.home = st.Int(0);
             f.users = st.Int(1);
             f.pageviews = st.Int(2);
             f.hits = st.Int(3);
             f.visits = st.Int(4);
             f.stay = st.Real(5);
             f.sent = st.Real(6);
             f.received = st.Real(7);
           });
  FirstGroup(db, "period,pageview from daytime" + where, 1, "2 desc,1", site, days, [&](const GroupedRow& g) {
    f.hourOfViews = static_cast<long long>(g.keys[0].number);
    f.hourViews = static_cast<long long>(g.sums[0]);
  });
  FirstGroup(db, "period,visitor from daytime" + where, 1, "2 desc,1", site, days, [&](const GroupedRow& g) {
    f.hourOfVisitors = static_cast<long long>(g.keys[0].number);
    f.hourVisitors = static_cast<long long>(g.sums[0]);
  });
  FirstGroup(db, "region,pageview from dayregion" + where, 1, "2 desc,1", site, days, [&](const GroupedRow& g) {
    f.regionOfViews = Trim(g.keys[0].text);
    f.regionViews = static_cast<long long>(g.sums[0]);
  });
  FirstGroup(db, "region,session1 from dayregion" + where, 1, "2 desc,1", site, days, [&](const GroupedRow& g) {
    f.regionOfVisits = Trim(g.keys[0].text);
    f.regionVisits = static_cast<long long>(g.sums[0]);
  });
  FirstGroup(db, "errorid,errordesc,pageview from dayerror" + where, 2, "3 desc,1,2", site, days,
             [&](const GroupedRow& g) { f.error = Trim(g.keys[0].text) + " " + Trim(g.keys[1].text); });
  // The three page tables hold most of a month's rows: each is read on a connection of its own
  // at the same time. A day is read at once (opening connections would cost more than it saves);
  // so is a connection inside a transaction (the others would not see its changes) and a
  // database without a file.
  const std::pair<const char*, std::string*> pages[] = {
      {"daypage", &f.page}, {"dayleftpage", &f.exitPage}, {"dayfirstpage", &f.entryPage}};
  const auto topPage = [&](Database& from, const char* table, std::string& page) {
    FirstGroup(from, std::string("page,pageview from ") + table + where, 1, "2 desc,1", site, days,
               [&](const GroupedRow& g) { page = Trim(g.keys[0].text); });
  };
  const bool ownConnections =
      days.start != days.end && !db.InTransaction() && !db.Path().empty() && db.Path() != ":memory:";
  std::vector<std::future<bool>> readers;
  for (const auto& [table, page] : pages) {
    if (!ownConnections) {
      topPage(db, table, *page);
      continue;
    }
    readers.push_back(std::async(std::launch::async, [&, table = table, page = page] {
      try {
        Database own;
        own.Open(db.Path());
        topPage(own, table, *page);
        return true;
      } catch (const DbError&) {
        return false;
      }
    }));
  }
  for (std::size_t i = 0; i < readers.size(); ++i)
    if (!readers[i].get()) topPage(db, pages[i].first, *pages[i].second);
  return f;
}

// The change in percent of the previous value: "100.00%" or "0.00%" (with the sign the
// list has always shown) when there was nothing before, else the change's share of it with
// "-" in front of a fall or no change.
std::string ChangePercent(double current, double previous) {
  if (!(previous > 0)) return current > 0 ? "100.00%" : "0.00%";
  const double change = current - previous;
  if (change > 0) return FormatFixed2(change * 100 / previous);
  return "-" + FormatFixed2(std::fabs(change) * 100 / previous);
}

std::string HourRange(long long hour, long long value) {
  if (value == 0 || hour < 0) return "";
  return std::to_string(hour) + "--" + std::to_string(hour + 1);
}

// One row of report 1: its caption and how its four cells come from the two periods.
enum class SummaryKind { Section, Count, Seconds, Megabytes, Text };
struct SummaryRow {
  const char* caption;
  SummaryKind kind;
  std::function<double(const SummaryFigures&)> number;
  std::function<std::string(const SummaryFigures&)> text;
};

const std::vector<SummaryRow>& SummaryRows() {
  using F = const SummaryFigures&;
  static const std::vector<SummaryRow> rows = {
      {"基本访问", SummaryKind::Section, nullptr, nullptr},
      {"  首页浏览数", SummaryKind::Count, [](F f) { return double(f.home); }, nullptr},
      {"  浏览数", SummaryKind::Count, [](F f) { return double(f.pageviews); }, nullptr},
      {"  访问数", SummaryKind::Count, [](F f) { return double(f.visits); }, nullptr},
      {"  用户数（唯一IP数）", SummaryKind::Count, [](F f) { return double(f.users); }, nullptr},
      {"  点击数", SummaryKind::Count, [](F f) { return double(f.hits); }, nullptr},
      {"  停留时间", SummaryKind::Seconds, [](F f) { return f.stay; }, nullptr},
      {"最大访问时段", SummaryKind::Section, nullptr, nullptr},
      {"  最大时段浏览数", SummaryKind::Count, [](F f) { return double(f.hourViews); }, nullptr},
      {"  最大浏览时段", SummaryKind::Text, nullptr, [](F f) { return HourRange(f.hourOfViews, f.hourViews); }},
      {"  最大时段访问数", SummaryKind::Count, [](F f) { return double(f.hourVisitors); }, nullptr},
      {"  最大访问数时段", SummaryKind::Text, nullptr,
       [](F f) { return HourRange(f.hourOfVisitors, f.hourVisitors); }},
      {"最大访问地区", SummaryKind::Section, nullptr, nullptr},
      {"  最大地区浏览数", SummaryKind::Count, [](F f) { return double(f.regionViews); }, nullptr},
      {"  最大浏览地区", SummaryKind::Text, nullptr, [](F f) { return f.regionOfViews; }},
      {"  最大地区访问数", SummaryKind::Count, [](F f) { return double(f.regionVisits); }, nullptr},
      {"  最大访问数地区", SummaryKind::Text, nullptr, [](F f) { return f.regionOfVisits; }},
      {"技术统计", SummaryKind::Section, nullptr, nullptr},
      {"  最常发生错误", SummaryKind::Text, nullptr, [](F f) { return f.error; }},
      {"  浏览数最大网页", SummaryKind::Text, nullptr, [](F f) { return f.page; }},
      {"  最常离开网页", SummaryKind::Text, nullptr, [](F f) { return f.exitPage; }},
      {"  最常进入网页", SummaryKind::Text, nullptr, [](F f) { return f.entryPage; }},
      {"  发送字节数(MB)", SummaryKind::Megabytes, [](F f) { return f.sent; }, nullptr},
      {"  接收字节数(MB)", SummaryKind::Megabytes, [](F f) { return f.received; }, nullptr},
      {"  总字节数(MB)", SummaryKind::Megabytes, [](F f) { return f.sent + f.received; }, nullptr},
  };
  return rows;
}

std::string NumberCell(SummaryKind kind, double value) {
  switch (kind) {
    case SummaryKind::Seconds: return FormatSeconds(value);
    case SummaryKind::Megabytes: return FormatMB(value);
    default: return std::to_string(static_cast<long long>(value));
  }
}

// What report 2 reads: the day totals and the shortest and longest visit-length classes.
struct IndicatorCounts {
  long long visitors = 0, pageviews = 0, visits = 0, homeOnly = 0, once = 0, onePage = 0, elevenPages = 0;
  long long shortVisits = 0, shortViews = 0, longVisits = 0, longViews = 0;
};

std::string Ratio(long long numerator, long long denominator) {
  if (denominator == 0) return "0.00";
  return FormatFixed2(static_cast<double>(numerator) / static_cast<double>(denominator));
}

}  // namespace

ReportTable BuildSummaryReport(Database& db, const ReportRequest& request) {
  ReportTable table;
  table.jlzs = "1";
  const long long site = request.CenterIdValue();
  const DayRange current{request.start, request.IsDay() ? request.start : request.end};
  const SummaryFigures now = ReadSummaryFigures(db, site, current);
  const SummaryFigures before = ReadSummaryFigures(db, site, PreviousPeriod(request));

  if (request.IsDay())
    table.captionOverrides = {{1, "本日数据"}, {2, "前日数据"}};
  else if (request.kind == kMonthKind)
    table.captionOverrides = {{1, "本月数据"}, {2, "前月数据"}};

  for (const SummaryRow& row : SummaryRows()) {
    switch (row.kind) {
      case SummaryKind::Section: table.AddRow(row.caption, {"", "", "", ""}); break;
      case SummaryKind::Text: table.AddRow(row.caption, {row.text(now), row.text(before), "", ""}); break;
      default: {
        const double c = row.number(now), p = row.number(before);
        table.AddRow(row.caption, {NumberCell(row.kind, c), NumberCell(row.kind, p), NumberCell(row.kind, c - p),
                                   ChangePercent(c, p)});
      }
    }
  }
  if (now.home == 0)
    table.notices.push_back({"首页浏览数为0，原因可能是还没有定义网站首页或者网站首页定义错误！", "Kovra 提示...",
                             BoxIcon::Question});
  return table;
}

ReportTable BuildIndicatorReport(Database& db, const ReportRequest& request) {
  ReportTable table;
  table.jlzs = "1";
  IndicatorCounts n;
  const long long site = request.CenterIdValue();
  const DayRange days{request.start, request.IsDay() ? request.start : request.end};
  const std::string where = " where centerid=? and riqi>=? and riqi<=?";
  FirstRow(db,
           "select sum(VISITOR),sum(PAGEVIEW),sum(SESSION1),sum(SINGLEHOMEVISITOR),sum(VISITORONCE),"
           "sum(ONEPAGESESSION),sum(MORETENPAGESESSION) from daytotal" + where,
           site, days, [&](const Statement& st) {
             n.visitors = st.Int(0);
             n.pageviews = st.Int(1);
             n.visits = st.Int(2);
             n.homeOnly = st.Int(3);
             n.once = st.Int(4);
             n.onePage = st.Int(5);
             n.elevenPages = st.Int(6);
           });
  FirstRow(db, "select sum(VISITOR),sum(PAGEVIEW) from dayfwsc" + where + " and fwsc=0", site, days,
           [&](const Statement& st) {
             n.shortVisits = st.Int(0);
             n.shortViews = st.Int(1);
           });
  FirstRow(db, "select sum(VISITOR),sum(PAGEVIEW) from dayfwsc" + where + " and fwsc=12", site, days,
           [&](const Statement& st) {
             n.longVisits = st.Int(0);
             n.longViews = st.Int(1);
           });

  struct Row {
    const char* caption;
    const char* formula;  // nullptr: a section row
    long long numerator, denominator;
  };
  const Row rows[] = {
      {"基本指标", nullptr, 0, 0},
      {"  重复访问用户比例", "重复访问用户比例=访问多次的客户数÷用户数", n.visitors - n.once, n.visitors},
      {"  用户黏度指数", "用户黏度指数=总访问数÷用户数", n.visits, n.visitors},
      {"重度用户", nullptr, 0, 0},
      {"  重度用户比例（次数）", "重度用户比例（次数）=（浏览≥11网页的访问数）÷总访问数", n.elevenPages, n.visits},
      {"  重度用户比例（时长）", "重度用户比例（时长）=（>20分钟的访问数）÷总访问数", n.longVisits, n.visits},
      {"  重度用户指数", "重度用户指数=（>20分钟的浏览数）÷（>20分钟的访问数）", n.longViews, n.longVisits},
      {"  重度访问量比例", "重度访问量比例=（>20分钟的浏览数）÷总浏览数", n.longViews, n.pageviews},
      {"轻度用户", nullptr, 0, 0},
      {"  轻度用户比例", "轻度用户比例=（0-1分钟的访问数）÷总访问数", n.shortVisits, n.visits},
      {"  轻度用户指数", "轻度用户指数=（0-1分钟的浏览数）÷（0-1分钟的访问数）", n.shortViews, n.shortVisits},
      {"  轻度访问量比例", "轻度访问量比例=（0-1分钟的浏览数）÷总浏览数", n.shortViews, n.pageviews},
      {"拒绝率", nullptr, 0, 0},
      {"  拒绝率（一个网页）", "拒绝率（一个网页）=访问1个网页的访问数÷总访问数", n.onePage, n.visits},
      {"  拒绝率（首页）", "拒绝率（首页）=只访问首页的访问数÷总访问数", n.homeOnly, n.visits},
  };
  for (const Row& row : rows) {
    if (!row.formula)
      table.AddRow(row.caption, {"", ""});
    else
      table.AddRow(row.caption, {row.formula, Ratio(row.numerator, row.denominator)});
  }
  return table;
}

}  // namespace kovra
