// The ranked-list reports: one day table of the site and period, largest first (or in class
// order), with the item's texts, counts, times and share of a total, and the first ten rows
// as horizontal bars. Each report's query is a field of its catalog row (RankedQuery.h); one
// routine builds them all, and the visit paths merge their rows in one of their own.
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
#include "reports/ReportCatalog.h"
#include "reports/ReportBuilders.h"
#include "reports/ReportCells.h"
#include "reports/VisitClasses.h"

namespace kovra {
namespace {

using C = RankedCellKind;

constexpr std::size_t kChartBars = 10;
constexpr std::size_t kLongestBarLabel = 9999;
// Rows whose groups are asked for together.
constexpr std::size_t kRowBlock = 32;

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
  RankedTable(const RankedQuery& query, double total) : query_(query), total_(total) {
    chart_.kind = 0;
    chart_.stem = query.stem;
    chart_.title = query.chartTitle;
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
    cells.reserve(query_.cells.size());
    for (const RankedCell& cell : query_.cells) cells.push_back(CellText(cell, texts, numbers));
    return {std::move(running), std::move(cells)};
  }

  void AddBar(const std::string& running, const std::vector<std::string>& texts, const std::vector<double>& numbers) {
    const double value = numbers[static_cast<std::size_t>(query_.valueColumn)];
    chart_.values.push_back(query_.barInMegabytes ? value / 1048576.0 : value);
    const std::string& labelText = texts[0];
    switch (query_.label) {
      case BarLabel::Column: chart_.labels.push_back(BarLabelText(labelText)); break;
      case BarLabel::PageBeforeQuery: chart_.labels.push_back(BarLabelText(labelText.substr(0, labelText.find('?')))); break;
      case BarLabel::RunningNumber: chart_.labels.push_back(running); break;
      case BarLabel::ClassText:
        chart_.labels.push_back(VisitClassText(query_.classes, static_cast<long long>(numbers[0])));
        break;
    }
  }

  // A text cell takes its column's text; no query shows a text column twice.
  std::string CellText(const RankedCell& cell, std::vector<std::string>& texts, const std::vector<double>& numbers) const {
    const auto column = static_cast<std::size_t>(cell.column);
    switch (cell.kind) {
      case C::Text: return std::move(texts[column]);
      case C::Count: return std::to_string(static_cast<long long>(numbers[column]));
      case C::Seconds: return FormatSeconds(numbers[column]);
      case C::Megabytes: return FormatMB(numbers[column]);
      case C::ClassText: return VisitClassText(query_.classes, static_cast<long long>(numbers[column]));
      case C::Percent: return PercentCell(numbers[static_cast<std::size_t>(query_.valueColumn)], total_);
    }
    return "";
  }

  const RankedQuery& query_;
  double total_;
  ChartRequest chart_;
};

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

// Whether the order has a term for every key column: then no two groups tie on all of them,
// and where a group stands among the others never shows.
bool EveryKeyOrders(const std::vector<GroupOrder>& terms, int keyColumns) {
  for (int key = 0; key < keyColumns; ++key)
    if (std::none_of(terms.begin(), terms.end(), [&](const GroupOrder& t) { return t.column == key; })) return false;
  return true;
}

}  // namespace

ReportTable BuildRankedList(Database& db, const ReportRequest& request) {
  const RankedQuery* found = RankedQueryOf(request.index);
  if (!found) return {};
  const RankedQuery& query = *found;
  std::string error;
  const std::string keys = query.keys;
  const int keyColumns = static_cast<int>(std::count(keys.begin(), keys.end(), ',')) + 1;
  // A total that sums the list's own value column over its own rows is the sum of the groups
  // once every part is read: a second pass over a year's rows is spared.
  const bool totalOfGroups = query.total && query.valueColumn == keyColumns &&
                             std::string(query.sums).find(',') == std::string::npos &&
                             std::string(query.total) == "sum(" + std::string(query.sums) + ") from " + query.from;
  // The total over the period; 0 when it fails or finds nothing (percents then empty).
  double total = totalOfGroups ? 0 : PeriodTotal(db, query.total, request, error);
  const std::string sql = "select " + keys + "," + query.sums + " from " + query.from + kPeriodCondition;
  const PeriodParts period = PartsOf(db, request);
  std::vector<GroupedSums> groups(period.parts.size(), GroupedSums(keyColumns));
  std::vector<std::string> errors(period.parts.size());
  ReadDayParts(db, period.parts, [&](Database& from, const DayRange& days, std::size_t part) {
    try {
      Statement st = from.Prepare(sql);
      st.BindAll(period.site, days.start, days.end);
      groups[part].AddRows(st);
    } catch (const DbError& e) {
      // The groups summed so far stay listed; the status bar says why the list may be short.
      errors[part] = ReadError(e);
    }
  });
  std::string readError;
  const std::size_t kept = PartsToKeep(errors, readError);
  // A list cut short by a failure sums fewer rows than the period holds.
  if (totalOfGroups && !readError.empty()) total = PeriodTotal(db, query.total, request, error);
  if (!readError.empty()) error = readError;
  groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(kept), groups.end());
  const std::vector<GroupOrder> terms = ParseGroupOrder(query.orderBy);
  if (EveryKeyOrders(terms, keyColumns))
    GroupedSums::MergeSpread(groups, StepThreads());
  else
    MergeInOrder(groups, [](GroupedSums& into, GroupedSums&& later) { into.Merge(std::move(later)); });
  const GroupedSums& all = groups[0];
  if (totalOfGroups && readError.empty())
    for (std::size_t g = 0; g < all.Count(); ++g) total += all.Row(g).Sum(0);
  RankedTable ranked(query, total);
  const std::vector<std::size_t> order = all.Order(terms);
  ranked.Fill(order.size(), [&](std::size_t i, std::vector<std::string>& texts, std::vector<double>& numbers) {
    // The groups are read in the order of their sums, all over memory: at the start of each
    // block of rows, its groups' key texts are read, and the keys and sums of the next block's
    // (so the texts' places are at hand when that block starts), each in a sweep of its own.
    if (i % kRowBlock == 0) {
      std::uint64_t seen = 0;
      for (std::size_t k = i; k < std::min(i + kRowBlock, order.size()); ++k) seen += all.Touch(order[k], true);
      for (std::size_t k = i + kRowBlock; k < std::min(i + 2 * kRowBlock, order.size()); ++k)
        seen += all.Touch(order[k], false);
      KeepRead(seen);
    }
    GroupColumns(all.Row(order[i]), all.KeyColumns(), all.SumColumns(), texts, numbers);
  });
  ReportTable table = ranked.Finish();
  table.status = error;
  return table;
}

namespace {

// The visit paths over a period: the rows merged by their path without regard to case (an empty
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

}  // namespace

// The visit paths: a day lists its paths as stored; a period merges the days' rows by path.
// The query's keys are the path, its descriptions, its steps and its count, in this order.
ReportTable BuildPathReport(Database& db, const ReportRequest& request) {
  const RankedQuery* found = RankedQueryOf(request.index);
  if (!found) return {};
  const RankedQuery& query = *found;
  RankedTable ranked(query, 0);
  const std::string select = std::string("select ") + query.keys + " from " + query.from + kPeriodCondition;
  std::string error;
  if (request.IsDay()) {
    std::vector<std::string> texts;
    std::vector<double> numbers;
    try {
      Statement st = db.Prepare(select + " order by fscs desc,path");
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
  const std::string sql = select + " order by riqi,rowid";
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

}  // namespace kovra
