// Report 1 compares a period with the one before it, item by item; report 2 gives eleven
// ratios of the period. Both are fixed lists whose row positions the HTML pages and the
// workbooks read, so the rows come from tables here and nowhere else.
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "platform/Database.h"
#include "platform/Text.h"
#include "reports/DayParts.h"
#include "reports/GroupedSums.h"
#include "reports/ParallelSteps.h"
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

// The tables of which report 1 shows the first group, as "group by ... order by ... limit 1"
// would give it: hours, regions and errors by their counts, the page tables by page views.
// The hours and the regions are read once for both of their counts.
struct SummaryGroups {
  const char* select;  // keys, then values, "from" and the table
  int keyColumns;
};
constexpr SummaryGroups kSummaryGroups[] = {
    {"period,pageview,visitor from daytime", 1},   {"region,pageview,session1 from dayregion", 1},
    {"errorid,errordesc,pageview from dayerror", 2}, {"page,pageview from daypage", 1},
    {"page,pageview from dayleftpage", 1},          {"page,pageview from dayfirstpage", 1},
};
enum SummaryGroup { kHours, kRegions, kErrors, kPages, kExitPages, kEntryPages, kSummaryGroupCount };

// What one part of the period's days reads: the sums of daytotal and the groups above. A
// statement that fails in any part leaves its figures unread, as it would with one reader.
struct SummaryPart {
  long long home = 0, pageviews = 0, visits = 0, users = 0, hits = 0;
  double stay = 0, sent = 0, received = 0;
  bool totalsRead = false;
  std::vector<GroupedSums> groups;
  std::vector<char> failed = std::vector<char>(kSummaryGroupCount, 0);
};

void ReadSummaryPart(Database& db, long long site, const DayRange& days, SummaryPart& part) {
  const std::string where = " where centerid=? and riqi>=? and riqi<=?";
  FirstRow(db,
           "select sum(HOMEVIEW),sum(VISITOR),sum(PAGEVIEW),sum(HITS),sum(SESSION1),sum(VISITORTIME),"
           "sum(FSBYTES),sum(JSBYTES) from daytotal" + where,
           site, days, [&](const Statement& st) {
             part.home = st.Int(0);
             part.users = st.Int(1);
             part.pageviews = st.Int(2);
             part.hits = st.Int(3);
             part.visits = st.Int(4);
             part.stay = st.Real(5);
             part.sent = st.Real(6);
             part.received = st.Real(7);
             part.totalsRead = true;
           });
  for (const SummaryGroups& g : kSummaryGroups) part.groups.emplace_back(g.keyColumns);
  for (std::size_t i = 0; i < part.groups.size(); ++i) {
    try {
      Statement st = db.Prepare(std::string("select ") + kSummaryGroups[i].select + where);
      st.BindAll(site, days.start, days.end);
      while (st.Step()) part.groups[i].Add(st);
    } catch (const DbError&) {
      part.failed[i] = 1;
    }
  }
}

// A day is the range from the day to itself, so one set of statements serves every kind.
// Ties among equal counts list by their key, the same on every machine. A longer period is
// read in parts of its days at the same time (ReadDayParts) and the parts merged in order.
SummaryFigures ReadSummaryFigures(Database& db, long long site, const DayRange& days) {
  const std::vector<DayRange> ranges =
      days.start == days.end ? std::vector<DayRange>{days} : SplitDays(db, site, days, DayPartReaders());
  std::vector<SummaryPart> parts(ranges.size());
  ReadDayParts(db, ranges, [&](Database& from, const DayRange& range, std::size_t i) {
    ReadSummaryPart(from, site, range, parts[i]);
  });

  SummaryFigures f;
  MergeInOrder(parts, [](SummaryPart& into, SummaryPart&& later) {
    into.home += later.home;
    into.users += later.users;
    into.pageviews += later.pageviews;
    into.hits += later.hits;
    into.visits += later.visits;
    into.stay += later.stay;
    into.sent += later.sent;
    into.received += later.received;
    into.totalsRead = into.totalsRead && later.totalsRead;
    for (std::size_t g = 0; g < into.groups.size(); ++g) {
      into.failed[g] |= later.failed[g];
      into.groups[g].Merge(std::move(later.groups[g]));
    }
  });
  SummaryPart& all = parts[0];
  // The sums always give a row; a part without one failed, and the sums then stay 0.
  if (all.totalsRead) {
    f.home = all.home;
    f.users = all.users;
    f.pageviews = all.pageviews;
    f.hits = all.hits;
    f.visits = all.visits;
    f.stay = all.stay;
    f.sent = all.sent;
    f.received = all.received;
  }
  // The first group of the table in the order given, handed to read when there is one.
  const auto first = [&](SummaryGroup table, const char* order, const std::function<void(const GroupedRow&)>& read) {
    if (all.failed[table]) return;
    GroupedSums& groups = all.groups[table];
    const std::size_t at = groups.First(ParseGroupOrder(order));
    if (at < groups.Count()) read(groups.Row(at));
  };
  first(kHours, "2 desc,1", [&](const GroupedRow& g) {
    f.hourOfViews = static_cast<long long>(g.Key(0).number);
    f.hourViews = static_cast<long long>(g.Sum(0));
  });
  first(kHours, "3 desc,1", [&](const GroupedRow& g) {
    f.hourOfVisitors = static_cast<long long>(g.Key(0).number);
    f.hourVisitors = static_cast<long long>(g.Sum(1));
  });
  first(kRegions, "2 desc,1", [&](const GroupedRow& g) {
    f.regionOfViews = Trim(g.Key(0).text);
    f.regionViews = static_cast<long long>(g.Sum(0));
  });
  first(kRegions, "3 desc,1", [&](const GroupedRow& g) {
    f.regionOfVisits = Trim(g.Key(0).text);
    f.regionVisits = static_cast<long long>(g.Sum(1));
  });
  first(kErrors, "3 desc,1,2",
        [&](const GroupedRow& g) { f.error = Trim(g.Key(0).text) + " " + Trim(g.Key(1).text); });
  first(kPages, "2 desc,1", [&](const GroupedRow& g) { f.page = Trim(g.Key(0).text); });
  first(kExitPages, "2 desc,1", [&](const GroupedRow& g) { f.exitPage = Trim(g.Key(0).text); });
  first(kEntryPages, "2 desc,1", [&](const GroupedRow& g) { f.entryPage = Trim(g.Key(0).text); });
  return f;
}

// The change in percent of the previous value: "100.00%" or "0.00%" (with the sign the
// list has always shown) when there was nothing before, else the change's share of it with
// "-" in front of a fall only: no change reads "0.00", a fall too small to show "-0.00", as
// the change beside it carries its minus.
std::string ChangePercent(double current, double previous) {
  if (!(previous > 0)) return current > 0 ? "100.00%" : "0.00%";
  return SignedFixed2(current < previous, (current - previous) * 100 / previous);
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

// A value or a change of one; a fall keeps its minus when it rounds to nothing (-0:00:00, -0.00).
std::string NumberCell(SummaryKind kind, double value) {
  switch (kind) {
    case SummaryKind::Seconds: return FormatSeconds(value);
    case SummaryKind::Megabytes: return SignedFixed2(value < 0, value / 1048576.0);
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
