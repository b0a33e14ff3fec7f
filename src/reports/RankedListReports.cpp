// The ranked-list reports: one day table of the site and period, largest first (or in class
// order), with the item's texts, counts, times and share of a total, and the first ten rows
// as horizontal bars. Every member is a row of one table; one routine builds them all.
#include <algorithm>
#include <cstring>
#include <string>
#include <functional>
#include <type_traits>
#include <memory>
#include <vector>

#include "platform/ByteBlocks.h"
#include "platform/Database.h"
#include "platform/Text.h"
#include "reports/DayParts.h"
#include "reports/GroupedSums.h"
#include "reports/ParallelSteps.h"
#include "reports/PeriodQuery.h"
#include "reports/RankOrder.h"
#include "reports/ReportBuilders.h"
#include "reports/ReportCells.h"
#include "reports/VisitClasses.h"

namespace kovra {
namespace {

// How a selected column becomes a cell. Percent takes the member's value column.
enum class CellKind { Text, Count, Seconds, Megabytes, Percent, ClassText };
struct Cell {
  CellKind kind;
  int column = 0;
};

// What labels a chart bar: a column's text, a page cut before its query, the running number,
// or the row's class text.
enum class BarLabel { Column, PageBeforeQuery, RunningNumber, ClassText };

struct RankedMember {
  int index;
  // select <keys>,<sums> from <from> where centerid=? and riqi..., summed by the keys and put in
  // the order of <orderBy> ("2 desc,1": SQL's column numbers). Cells number the columns from 0
  // in the order keys, then sums.
  const char* keys;
  const char* sums;
  const char* from;
  const char* orderBy;
  // "select <total> where centerid=? and riqi..."; nullptr for members without a percent.
  const char* total;
  std::vector<Cell> cells;
  int valueColumn;  // percent and bar value
  BarLabel label;
  int labelColumn;
  bool barInMegabytes;
  VisitClassTable classes;
  const char* stem;
  const char* title;
};

using C = CellKind;
using L = BarLabel;
constexpr auto kCounts = VisitClassTable::Counts;
constexpr auto kLengths = VisitClassTable::Lengths;

// Ties among equal values list by the key text, the same order on every machine.
const std::vector<RankedMember>& Members() {
  static const std::vector<RankedMember> members = {
      {3, "columnname", "pageview,VISITOR,VIEWTIMES", "daycolumntotal", "2 desc,1",
       "sum(pageview) from daytotal", {{C::Text, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}, {C::Percent}}, 1,
       L::Column, 0, false, kCounts, "daycolumn", "频道浏览数前十名"},
      {5, "errorid,errordesc", "pageview", "dayerror", "3 desc,1,2",
       "sum(pageview) from dayerror", {{C::Text, 0}, {C::Text, 1}, {C::Count, 2}, {C::Percent}}, 2, L::Column, 0,
       false, kCounts, "dayerror", "错误发生次数前十名"},
      // Codes that status lacks are not listed, but count in the total.
      {6, "a.code,b.STATUSDESC", "pageview", "dayhttptype a join status b on a.code=b.code", "3 desc,1,2", "sum(pageview) from dayhttptype", {{C::Text, 0}, {C::Text, 1}, {C::Count, 2}, {C::Percent}}, 2,
       L::Column, 0, false, kCounts, "dayhttptype", "访问状态发生次数前十名"},
      {8, "region", "pageview", "dayregion", "2 desc,1", "sum(pageview) from daytotal",
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, L::Column, 0, false, kCounts, "dayregion", "浏览数地区前十名"},
      {11, "region", "session1", "dayregion", "2 desc,1", "sum(session1) from daytotal",
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, L::Column, 0, false, kCounts, "dayregion", "访问数地区前十名"},
      {14, "region", "visitor", "dayregion", "2 desc,1", "sum(visitor) from daytotal",
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, L::Column, 0, false, kCounts, "dayregion", "用户数地区前十名"},
      {16, "ip,region", "pageview,VIEWTIME", "dayip", "3 desc,1,2", nullptr,
       {{C::Text, 0}, {C::Text, 1}, {C::Count, 2}, {C::Seconds, 3}}, 2, L::Column, 0, false, kCounts, "dayip",
       "唯一IP浏览数前十名"},
      {25, "PAGE,PAGEFUNC", "pageview", "daypage", "3 desc,1,2", "sum(pageview) from daytotal",
       {{C::Text, 0}, {C::Text, 1}, {C::Count, 2}, {C::Percent}}, 2, L::PageBeforeQuery, 0, false, kCounts, "daypage",
       "网页浏览数前十名"},
      {26, "PAGE,PAGEFUNC", "viewtime", "daypage", "3 desc,1,2", "sum(VISITORTIME) from daytotal",
       {{C::Text, 0}, {C::Text, 1}, {C::Seconds, 2}, {C::Percent}}, 2, L::PageBeforeQuery, 0, false, kCounts,
       "daypage", "网页停留时间前十名"},
      {27, "PAGE", "pageview", "daypagefl", "2 desc,1", "sum(pageview) from daytotal",
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, L::PageBeforeQuery, 0, false, kCounts, "daypage",
       "网页类型浏览数前十名"},
      {29, "PAGE,PAGEFUNC", "pageview", "dayfirstpage", "3 desc,1,2",
       "sum(pageview) from dayfirstpage", {{C::Text, 0}, {C::Text, 1}, {C::Count, 2}, {C::Percent}}, 2, L::Column, 0,
       false, kCounts, "dayaction", "进入网页前十名"},
      {30, "PAGE,PAGEFUNC", "pageview", "dayleftpage", "3 desc,1,2",
       "sum(pageview) from dayleftpage", {{C::Text, 0}, {C::Text, 1}, {C::Count, 2}, {C::Percent}}, 2, L::Column, 0,
       false, kCounts, "dayaction", "离开网页前十名"},
      {31, "fwcs", "pageview,VISITOR,VIEWTIME", "dayfwcs", "1", "sum(pageview) from daytotal",
       {{C::ClassText, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}, {C::Percent}}, 1, L::ClassText, 0, false,
       kCounts, "daycolumn", "访问次数浏览数趋势图"},
      {32, "fwsc", "pageview,VISITOR,VIEWTIME", "dayfwsc", "1", "sum(pageview) from daytotal",
       {{C::ClassText, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}, {C::Percent}}, 1, L::ClassText, 0, false,
       kLengths, "daycolumn", "访问时长浏览数趋势图"},
      {35, "drwz", "pageview", "daylldr", "2 desc,1", "sum(pageview) from daylldr",
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, L::Column, 0, false, kCounts, "daylldr", "来源网站前十名"},
      {36, "SEARCHENGINES", "SSCS", "daysearch", "2 desc,1", "sum(sscs) from daysearch",
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, L::Column, 0, false, kCounts, "daylldr", "搜索引擎前十名"},
      // Keywords are shares of all searches counted by engine, not of the keyword rows.
      {37, "SEARCHDETAIL", "SSCS", "daysearchdetail", "2 desc,1", "sum(sscs) from daysearch",
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, L::Column, 0, false, kCounts, "daylldr", "搜索关键字前十名"},
      {39, "JRFS", "pageview,VISITOR,VIEWTIME", "dayjrfs", "2 desc,1", nullptr,
       {{C::Text, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}}, 1, L::Column, 0, false, kCounts, "dayprovider",
       "接入方式浏览数前十名"},
      {40, "PROVIDER", "pageview,VISITOR,VIEWTIME", "dayprovider", "2 desc,1", nullptr,
       {{C::Text, 0}, {C::Count, 1}, {C::Count, 2}, {C::Seconds, 3}}, 1, L::Column, 0, false, kCounts, "dayprovider",
       "运营商浏览数前十名"},
      {41, "USERAGENT", "pageview", "dayuseragent", "2 desc,1", "sum(pageview) from dayuseragent",
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, L::Column, 0, false, kCounts, "dayuseragent",
       "用户浏览器类型前十名"},
      {42, "USERSYSTEM", "pageview", "dayusersystem", "2 desc,1", "sum(pageview) from dayusersystem",
       {{C::Text, 0}, {C::Count, 1}, {C::Percent}}, 1, L::Column, 0, false, kCounts, "dayuseragent",
       "用户操作系统类型前十名"},
      // Received bytes ("流入") show before sent bytes ("流出"); the bar is the total in megabytes.
      {44, "region", "JSBYTES,FSBYTES,FSBYTES+JSBYTES", "dayregion", "4 desc,1",
       "sum(FSBYTES+JSBYTES) from daytotal",
       {{C::Text, 0}, {C::Megabytes, 1}, {C::Megabytes, 2}, {C::Megabytes, 3}, {C::Percent}}, 3, L::Column, 0, true,
       kCounts, "dayregionll", "流量地区前十名"},
  };
  return members;
}

const RankedMember* MemberOf(int index) {
  for (const RankedMember& m : Members())
    if (m.index == index) return &m;
  return nullptr;
}

constexpr std::size_t kChartBars = 10;
constexpr std::size_t kLongestBarLabel = 9999;

// A bar label as long as its buffer allows, cut at a character boundary.
std::string BarLabelText(std::string text) {
  if (text.size() <= kLongestBarLabel) return text;
  std::size_t cut = kLongestBarLabel;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

// Collects the rows and the first ten bars of one build.
class RankedTable {
 public:
  RankedTable(const RankedMember& m, double total) : member_(m), total_(total) {
    chart_.kind = 0;
    chart_.stem = m.stem;
    chart_.title = m.title;
  }

  // Adds a row of these column texts (moved into its cells) and numbers.
  void Add(std::vector<std::string>& texts, const std::vector<double>& numbers) {
    std::string running = std::to_string(table.rows.size() + 1);
    if (chart_.labels.size() < kChartBars) AddBar(running, texts, numbers);
    table.rows.push_back(MakeRow(std::move(running), texts, numbers));
  }

  // Fills an empty table with rows 1..count, row i + 1 of the texts and numbers that
  // columns(i, texts, numbers) gives, ranges of them at the same time; the first ten rows are
  // charted in order. columns must only touch what belongs to row i.
  template <typename Columns>
  void Fill(std::size_t count, Columns columns) {
    table.rows.resize(count);
    ForEachRange(count, [&](std::size_t begin, std::size_t end) {
      std::vector<std::string> texts;
      std::vector<double> numbers;
      for (std::size_t i = begin; i < end; ++i) {
        columns(i, texts, numbers);
        std::string running = std::to_string(i + 1);
        // The first range, run on this thread, holds the first ten rows.
        if (i < kChartBars) AddBar(running, texts, numbers);
        table.rows[i] = MakeRow(std::move(running), texts, numbers);
      }
    });
  }

  ReportTable Finish() {
    table.jlzs = std::to_string(table.rows.size());
    table.chart = std::move(chart_);
    return std::move(table);
  }

  ReportTable table;

 private:
  ReportRow MakeRow(std::string running, std::vector<std::string>& texts, const std::vector<double>& numbers) const {
    std::vector<std::string> cells;
    cells.reserve(member_.cells.size());
    for (const Cell& cell : member_.cells) cells.push_back(CellText(cell, texts, numbers));
    return {std::move(running), std::move(cells)};
  }

  void AddBar(const std::string& running, const std::vector<std::string>& texts, const std::vector<double>& numbers) {
    const double value = numbers[static_cast<std::size_t>(member_.valueColumn)];
    chart_.values.push_back(member_.barInMegabytes ? value / 1048576.0 : value);
    const std::string& labelText = texts[static_cast<std::size_t>(member_.labelColumn)];
    switch (member_.label) {
      case BarLabel::Column: chart_.labels.push_back(BarLabelText(labelText)); break;
      case BarLabel::PageBeforeQuery: chart_.labels.push_back(BarLabelText(labelText.substr(0, labelText.find('?')))); break;
      case BarLabel::RunningNumber: chart_.labels.push_back(running); break;
      case BarLabel::ClassText:
        chart_.labels.push_back(VisitClassText(member_.classes, static_cast<long long>(numbers[0])));
        break;
    }
  }

  // A text cell takes its column's text; no member shows a text column twice.
  std::string CellText(const Cell& cell, std::vector<std::string>& texts, const std::vector<double>& numbers) const {
    const auto column = static_cast<std::size_t>(cell.column);
    switch (cell.kind) {
      case CellKind::Text: return std::move(texts[column]);
      case CellKind::Count: return std::to_string(static_cast<long long>(numbers[column]));
      case CellKind::Seconds: return FormatSeconds(numbers[column]);
      case CellKind::Megabytes: return FormatMB(numbers[column]);
      case CellKind::ClassText: return VisitClassText(member_.classes, static_cast<long long>(numbers[column]));
      case CellKind::Percent: return PercentCell(numbers[static_cast<std::size_t>(member_.valueColumn)], total_);
    }
    return "";
  }

  const RankedMember& member_;
  double total_;
  ChartRequest chart_;
};

// The member's total over the period; 0 when it fails or finds nothing (percents then empty).
double MemberTotal(Database& db, const RankedMember& m, const ReportRequest& request, std::string& error) {
  return PeriodTotal(db, m.total, request, error);
}

// The rows of a group as RankedTable::Add takes them: texts of the keys (trimmed) and
// numbers of the keys and sums.
void GroupColumns(const GroupedRow& row, std::size_t keyColumns, std::size_t sumColumns,
                  std::vector<std::string>& texts, std::vector<double>& numbers) {
  texts.resize(keyColumns + sumColumns);
  numbers.resize(keyColumns + sumColumns);
  for (std::size_t i = 0; i < keyColumns; ++i) {
    const GroupKey key = row.Key(i);
    texts[i].assign(TrimView(key.text));
    numbers[i] = key.number;
  }
  for (std::size_t s = 0; s < sumColumns; ++s) numbers[keyColumns + s] = row.Sum(s);
}

// The site and days of the request, and the parts its days are read in: a day at once, a
// longer period cut by SplitDays.
struct PeriodParts {
  long long site;
  std::vector<DayRange> parts;
};
PeriodParts PartsOf(Database& db, const ReportRequest& request) {
  const long long site = request.CenterIdValue();
  const DayRange days{request.start, request.IsDay() ? request.start : request.end};
  if (request.IsDay()) return {site, {days}};
  return {site, SplitDays(db, site, days, DayPartReaders())};
}

// The first error among the parts' errors, and how many parts count: those up to and
// including the first that failed, as one reader of the whole period would have stopped there.
std::size_t PartsToKeep(const std::vector<std::string>& errors, std::string& error) {
  for (std::size_t i = 0; i < errors.size(); ++i)
    if (!errors[i].empty()) {
      error = errors[i];
      return i + 1;
    }
  return errors.size();
}

ReportTable BuildMember(Database& db, const RankedMember& m, const ReportRequest& request) {
  std::string error;
  RankedTable ranked(m, MemberTotal(db, m, request, error));
  const std::string keys = m.keys;
  const int keyColumns = static_cast<int>(std::count(keys.begin(), keys.end(), ',')) + 1;
  const std::string sql = "select " + keys + "," + m.sums + " from " + m.from + kPeriodCondition;
  const PeriodParts period = PartsOf(db, request);
  std::vector<GroupedSums> groups(period.parts.size(), GroupedSums(keyColumns));
  std::vector<std::string> errors(period.parts.size());
  ReadDayParts(db, period.parts, [&](Database& from, const DayRange& days, std::size_t part) {
    try {
      Statement st = from.Prepare(sql);
      st.BindAll(period.site, days.start, days.end);
      while (st.Step()) groups[part].Add(st);
    } catch (const DbError& e) {
      // The groups summed so far stay listed; the status bar says why the list may be short.
      errors[part] = ReadError(e);
    }
  });
  std::string readError;
  const std::size_t kept = PartsToKeep(errors, readError);
  if (!readError.empty()) error = readError;
  groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(kept), groups.end());
  MergeInOrder(groups, [](GroupedSums& into, GroupedSums&& later) { into.Merge(std::move(later)); });
  const GroupedSums& all = groups[0];
  const std::vector<std::size_t> order = all.Order(ParseGroupOrder(m.orderBy));
  ranked.Fill(order.size(), [&](std::size_t i, std::vector<std::string>& texts, std::vector<double>& numbers) {
    GroupColumns(all.Row(order[i]), all.KeyColumns(), all.SumColumns(), texts, numbers);
  });
  ReportTable table = ranked.Finish();
  table.status = error;
  return table;
}

// Report 33 over a period: the rows merged by their path without regard to case (an empty
// path is skipped), each entry keeping the texts and step count of its row of the highest
// count, of the first such row met when several tie.
class PathMerge {
  // One round of a multiply-xorshift hash: every bit of the word reaches the high bits.
  static std::uint64_t Mix(std::uint64_t h) {
    h *= 0xbf58476d1ce4e5b9ULL;
    return h ^ (h >> 31);
  }

 public:
  struct Entry {
    // The path folded to lower case: the path's own text when folding leaves it as it is (most
    // paths are lower case already, and the rows take the path over), else a copy in the
    // merge's blocks.
    std::string_view key;
    std::string path, apath;
    double steps = 0, count = 0;
    double rowCount = 0;  // the count of the row whose texts the entry shows
  };
  // A growing vector must move the entries, not copy them: a key in the path's text moves along.
  static_assert(std::is_nothrow_move_constructible_v<Entry>);

  void Add(const Statement& st) {
    // A month holds hundreds of thousands of long paths: each is folded and hashed eight bytes
    // at a time in one pass, and kept only when it is new; the folded paths lie in large
    // blocks rather than a string each.
    st.Values(row_, 4);
    const std::string_view path = TrimView(row_[0].text);
    if (path.empty()) return;
    key_.resize(path.size());
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ path.size();
    std::size_t i = 0;
    for (; i + 8 <= key_.size(); i += 8) {
      const std::uint64_t folded = AsciiLower8(text_detail::LoadWord(path.data() + i));
      std::memcpy(key_.data() + i, &folded, 8);
      hash = Mix(hash ^ folded);
    }
    const std::uint64_t tail = AsciiLower8(text_detail::LoadTail(path.data() + i, key_.size() - i));
    std::memcpy(key_.data() + i, &tail, key_.size() - i);
    hash = Mix(hash ^ tail);
    const std::size_t at = Find(hash, key_);
    const double count = Number(st, 3);
    if (at < entries_.size()) {
      Entry& e = entries_[at];
      e.count += count;
      if (count > e.rowCount) Take(e, path, TrimView(row_[1].text), Number(st, 2), count);
      return;
    }
    Entry& e = entries_.emplace_back();
    Take(e, path, TrimView(row_[1].text), Number(st, 2), count);
    e.key = KeyOf(e, key_);
    e.count = count;
  }

  // Adds later's entries as if its rows had come after this one's; later is left empty.
  void Merge(PathMerge&& later) {
    for (std::size_t i = 0; i < later.entries_.size(); ++i) {
      Entry& e = later.entries_[i];
      const std::size_t at = Find(later.byKey_.HashAt(i), e.key);
      if (at < entries_.size()) {
        Entry& held = entries_[at];
        held.count += e.count;
        if (e.rowCount > held.rowCount) Take(held, e.path, e.apath, e.steps, e.rowCount);
      } else {
        // A key in the path's text moves with it; one in later's blocks is copied to ours.
        if (!KeyInPath(e)) e.key = blocks_.Keep(e.key);
        entries_.push_back(std::move(e));
      }
    }
    later = PathMerge();
  }

  // The positions of the entries by count, largest first; equal counts by path, then as
  // first met.
  std::vector<std::uint32_t> Order() const {
    std::vector<RankItem> items(entries_.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i].value = entries_[i].count;
      items[i].kind = RankItem::Text;
      items[i].index = static_cast<std::uint32_t>(i);
    }
    RankOrder rank;
    rank.text = [&](std::uint32_t i) { return entries_[i].key; };
    rank.tie = [](std::uint32_t a, std::uint32_t b) { return a < b; };
    SortRanked(items, rank);
    std::vector<std::uint32_t> order(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) order[i] = items[i].index;
    return order;
  }

  // The entry at a position; once its path is moved out, its key is gone (Order no longer works).
  Entry& At(std::size_t position) { return entries_[position]; }

 private:
  // A key in the path's text: only a path whose characters live outside the entry (not in the
  // string's inline buffer, which moves with the entry) can hold it.
  static bool KeyInPath(const Entry& e) { return !e.key.empty() && e.key.data() == e.path.data(); }
  std::string_view KeyOf(const Entry& e, std::string_view folded) {
    const char* inside = reinterpret_cast<const char*>(&e.path);
    const bool inline_text = e.path.data() >= inside && e.path.data() < inside + sizeof(e.path);
    if (!inline_text && std::string_view(e.path) == folded) return e.path;
    return blocks_.Keep(folded);
  }
  // Makes the row's texts and steps the entry's (a row of a higher count than the one shown).
  void Take(Entry& e, std::string_view path, std::string_view apath, double steps, double count) {
    // The same path in other letter case would change a key that is the path's text.
    if (KeyInPath(e) && path != e.path) e.key = blocks_.Keep(e.key);
    e.path.assign(path);
    e.apath.assign(apath);
    e.steps = steps;
    e.rowCount = count;
  }
  // The entry of the folded path; entries_.size() when it is new (its hash is then kept).
  std::size_t Find(std::uint64_t hash, std::string_view key) {
    return byKey_.FindOrAdd(hash, entries_.size(), [&](std::size_t position) { return entries_[position].key == key; });
  }

  // The value of the row's column as a number, as Statement::Real reads it.
  double Number(const Statement& st, int column) const {
    const Statement::Value& value = row_[column];
    return value.kind == Statement::Value::Text ? st.Real(column) : value.number;
  }

  Statement::Value row_[4];
  std::vector<Entry> entries_;
  ByteBlocks blocks_{std::size_t{1} << 20};  // the entries' folded paths
  KeySlots byKey_;  // entry position by folded path
  std::string key_;
};

// Report 33: a day lists its paths as stored; a period merges the days' rows by path.
ReportTable BuildPathMember(Database& db, const ReportRequest& request) {
  static const RankedMember member = {33, "path,apath,pcount,fscs", "", "dayaction", "", nullptr,
                                      {{C::Text, 0}, {C::Text, 1}, {C::Count, 2}, {C::Count, 3}}, 3,
                                      L::RunningNumber, 0, false, kCounts, "dayaction", "访问轨迹发生次数前十名"};
  RankedTable ranked(member, 0);
  std::string error;
  if (request.IsDay()) {
    std::vector<std::string> texts;
    std::vector<double> numbers;
    try {
      Statement st = db.Prepare(std::string("select path,apath,pcount,fscs from dayaction") + kPeriodCondition +
                                " order by fscs desc,path");
      BindPeriod(st, request);
      while (st.Step()) {
        ReadColumns(st, texts, numbers);
        ranked.Add(texts, numbers);
      }
    } catch (const DbError& e) {
      error = ReadError(e);
    }
    ReportTable table = ranked.Finish();
    table.status = error;
    return table;
  }
  // A range reads day by day in the order written, so of rows that tie on their count the
  // first is the same on every run.
  const std::string sql = std::string("select path,apath,pcount,fscs from dayaction") + kPeriodCondition +
                          " order by riqi,rowid";
  const PeriodParts period = PartsOf(db, request);
  std::vector<PathMerge> merges(period.parts.size());
  std::vector<std::string> errors(period.parts.size());
  ReadDayParts(db, period.parts, [&](Database& from, const DayRange& days, std::size_t part) {
    try {
      Statement st = from.Prepare(sql);
      st.BindAll(period.site, days.start, days.end);
      while (st.Step()) merges[part].Add(st);
    } catch (const DbError& e) {
      errors[part] = ReadError(e);
    }
  });
  merges.resize(PartsToKeep(errors, error));
  MergeInOrder(merges, [](PathMerge& into, PathMerge&& later) { into.Merge(std::move(later)); });
  PathMerge& all = merges[0];
  const std::vector<std::uint32_t> order = all.Order();
  ranked.Fill(order.size(), [&](std::size_t i, std::vector<std::string>& texts, std::vector<double>& numbers) {
    PathMerge::Entry& e = all.At(order[i]);
    texts.resize(4);
    texts[0] = std::move(e.path);
    texts[1] = std::move(e.apath);
    numbers.assign({0, 0, e.steps, e.count});
  });
  ReportTable table = ranked.Finish();
  table.status = error;
  return table;
}

ReportTable BuildRankedList(Database& db, const ReportRequest& request) {
  if (request.index == 33) return BuildPathMember(db, request);
  const RankedMember* member = MemberOf(request.index);
  return member ? BuildMember(db, *member, request) : ReportTable{};
}

}  // namespace

// The names by which the catalog and the reader know each family; one routine serves all.
ReportTable BuildColumnReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildRegionReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildIPReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildPageReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildEntryExitReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildPathReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildSourceReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildProviderReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildUserAgentReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildErrorReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildStatusReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildRegionTrafficReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }
ReportTable BuildVisitReport(Database& db, const ReportRequest& r) { return BuildRankedList(db, r); }

}  // namespace kovra
