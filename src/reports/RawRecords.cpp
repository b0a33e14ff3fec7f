// Report 4: the single page views of the site and period in order of time, narrowed by five
// filters and shown 100 to a page. The filters are bound values: the times as texts, the
// address, region and page as "contains this text" with the LIKE wildcards taken literally.
//
// The query counts the selection and shows its first page. A range of days is counted day by
// day, on several connections at once where the steps of a report may share threads (WAL lets
// readers run side by side), and each day keeps the rowids of its first rows, so the first
// page is read by rowid instead of walking the selection again. A "contains" filter over a
// selection that is most of the table reads the table in rowid order instead, counting and
// keeping the first page's rowids in one pass (ScanWithoutIndex). A page of an already
// counted selection is read in one statement.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Database.h"
#include "platform/Text.h"
#include "reports/ParallelSteps.h"
#include "reports/RawRecordFunctions.h"
#include "reports/ReportBuilders.h"

namespace kovra {
namespace {

constexpr long long kRowsPerPage = 100;
// Up to this many day texts are bound one by one (well below SQLite's limit on parameters).
constexpr std::size_t kMostDaysLookedUp = 4000;

constexpr const char* kColumns = "select RIQI,FWSJ,IP,REGION,PAGE,PAGEFUNC,DRYM,CODE from dayvisitorrcd";

// "%text%" with '%', '_' and the escape character itself escaped.
std::string ContainsPattern(const std::string& text) {
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// Every "yyyy/mm/dd" text from the first to the last, month by month with days 01..31 whatever
// the month's length, so that it holds every day text that the range holds; empty when the
// texts are not of that form or there would be more than `most`.
std::vector<std::string> DayTextsOf(const std::string& first, const std::string& last, std::size_t most) {
  std::vector<std::string> days;
  const auto number = [](const std::string& t, std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return -1;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  if (first.size() != 10 || last.size() != 10 || first > last) return days;
  int year = number(first, 0, 4), month = number(first, 5, 2);
  const int lastYear = number(last, 0, 4), lastMonth = number(last, 5, 2);
  if (year < 0 || month < 1 || month > 12 || lastYear < 0 || lastMonth < 1 || lastMonth > 12) return days;
  for (; year < lastYear || (year == lastYear && month <= lastMonth); month == 12 ? (++year, month = 1) : ++month) {
    for (int day = 1; day <= 31; ++day) {
      char text[32];  // wide enough for any int year: nothing is ever cut
      std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
      if (first <= text && text <= last) days.emplace_back(text);
      if (days.size() > most) return {};
    }
  }
  return days;
}

// A stretch of the selection's days: the rows of the day text `low`, or of the day texts from
// `low` up to `high`, with `high` itself or before it. Stretches in order of day, one after
// another, hold the selection in its order.
struct DayStretch {
  enum Kind { Day, UpTo, Before } kind;
  std::string low, high;
};

struct RawSelection {
  std::string where;                // after "from dayvisitorrcd", the whole selection
  std::vector<std::string> values;  // bound after the site, in order
  std::vector<DayStretch> stretches;
  std::string filterTerms;                 // " and ..." after a stretch's days
  std::vector<std::string> filterValues;   // bound after the stretch's days
  bool byFunction = false;
  bool byTime = false;                     // a time filter is among them
};

// The selection's statements; "contains" is asked of kovra_contains when the connections
// know it (`byFunction`), else of LIKE.
RawSelection SelectionOf(const ReportRequest& request, bool byFunction) {
  RawSelection s;
  s.byFunction = byFunction;
  const auto filter = [&](std::size_t i) { return i < request.filters.size() ? Trim(request.filters[i]) : ""; };
  static const char* const kTerms[] = {" and fwsj>=?", " and fwsj<=?", " and ip like ? escape '\\'",
                                       " and REGION like ? escape '\\'", " and page like ? escape '\\'"};
  static const char* const kFunctionTerms[] = {" and kovra_contains(ip,?)", " and kovra_contains(REGION,?)",
                                               " and kovra_contains(page,?)"};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string t = filter(i);
    if (t.empty()) continue;
    if (i < 2) {
      s.filterTerms += kTerms[i];
      s.filterValues.push_back(t);
    } else if (byFunction) {
      s.filterTerms += kFunctionTerms[i - 2];
      s.filterValues.push_back(t);
    } else {
      s.filterTerms += kTerms[i];
      s.filterValues.push_back(ContainsPattern(t));
    }
  }
  const bool byTime = s.byTime = !filter(0).empty() || !filter(1).empty();
  std::vector<std::string> days;
  if (!request.IsDay()) days = DayTextsOf(request.start, request.end, kMostDaysLookedUp);

  // A time filter over a range is looked up day by day ("riqi in"), where the index leads
  // straight to the filtered times of each day instead of reading every record of the range.
  if (request.IsDay()) {
    s.where = " where centerid=? and riqi=?";
    s.values = {request.start};
    s.stretches = {{DayStretch::Day, request.start, ""}};
  } else if (days.empty()) {
    s.where = " where centerid=? and riqi>=? and riqi<=?";
    s.values = {request.start, request.end};
    s.stretches = {{DayStretch::UpTo, request.start, request.end}};
  } else if (byTime) {
    s.where = " where centerid=? and riqi in (?";
    for (std::size_t i = 1; i < days.size(); ++i) s.where += ",?";
    s.where += ")";
    for (const std::string& day : days) s.stretches.push_back({DayStretch::Day, day, ""});
    s.values = std::move(days);
  } else {
    s.where = " where centerid=? and riqi>=? and riqi<=?";
    s.values = {request.start, request.end};
    // Texts between two day texts (not of the form, say) go with the day before them, so
    // the stretches hold exactly the range.
    for (std::size_t i = 0; i < days.size(); ++i) {
      const std::string& low = i == 0 ? request.start : days[i];
      if (i + 1 < days.size())
        s.stretches.push_back({DayStretch::Before, low, days[i + 1]});
      else
        s.stretches.push_back({DayStretch::UpTo, low, request.end});
    }
  }
  s.where += s.filterTerms;
  s.values.insert(s.values.end(), s.filterValues.begin(), s.filterValues.end());
  return s;
}

int BindSelection(Statement& st, const ReportRequest& request, const RawSelection& s) {
  int n = 1;
  st.Bind(n++, request.CenterIdValue());
  for (const std::string& v : s.values) st.Bind(n++, v);
  return n;
}

std::string StretchWhere(DayStretch::Kind kind, const RawSelection& s) {
  static const char* const kDays[] = {" where centerid=? and riqi=?", " where centerid=? and riqi>=? and riqi<=?",
                                      " where centerid=? and riqi>=? and riqi<?"};
  return kDays[kind] + s.filterTerms;
}

int BindStretch(Statement& st, const ReportRequest& request, const RawSelection& s, const DayStretch& stretch) {
  int n = 1;
  st.Reset();
  st.Bind(n++, request.CenterIdValue());
  st.Bind(n++, stretch.low);
  if (stretch.kind != DayStretch::Day) st.Bind(n++, stretch.high);
  for (const std::string& v : s.filterValues) st.Bind(n++, v);
  return n;
}

// What a stretch holds: its number of rows and the rowids of its first rows (a page at most)
// in the selection's order.
struct StretchRows {
  long long count = 0;
  std::vector<long long> first;
};

// Reads stretches on one connection, each kind of stretch with statements prepared once.
class StretchReader {
 public:
  StretchReader(Database& db, const ReportRequest& request, const RawSelection& s)
      : db_(db), request_(request), s_(s) {}

  // The walk to a stretch's first rows stops at a page; when it ends before that, it has
  // counted the stretch too. Otherwise count(*) walks the stretch without handing back
  // every row.
  StretchRows Read(const DayStretch& stretch) {
    StretchRows rows;
    Statements& st = statements_[stretch.kind];
    if (!st.rowids.Valid()) {
      const std::string where = StretchWhere(stretch.kind, s_);
      st.rowids = db_.Prepare("select rowid from dayvisitorrcd" + where + " order by riqi,fwsj,rowid limit " +
                              std::to_string(kRowsPerPage));
      st.count = db_.Prepare("select count(*) from dayvisitorrcd" + where);
    }
    BindStretch(st.rowids, request_, s_, stretch);
    while (st.rowids.Step()) rows.first.push_back(st.rowids.Int(0));
    rows.count = static_cast<long long>(rows.first.size());
    if (rows.count >= kRowsPerPage) {
      BindStretch(st.count, request_, s_, stretch);
      rows.count = st.count.Step() ? st.count.Int(0) : 0;
      st.count.Rewind();
    }
    return rows;
  }

 private:
  struct Statements {
    Statement rowids, count;
  };
  Database& db_;
  const ReportRequest& request_;
  const RawSelection& s_;
  Statements statements_[3];
};

// Reads every stretch: on the caller's connection and, when `spread` and the steps of a report
// may share threads (StepThreads), on connections of their own at the same time. A stretch that another connection could not read (it would not open,
// a statement failed) is read again on the caller's; a failure there ends the report.
std::vector<StretchRows> ReadStretches(Database& db, const ReportRequest& request, const RawSelection& s,
                                       bool spread) {
  const std::size_t n = s.stretches.size();
  std::vector<StretchRows> parts(n);
  std::vector<char> done(n, 0);  // each element written by the thread that read its stretch
  std::atomic<std::size_t> next{0};
  const auto readOn = [&](Database& from) {
    StretchReader reader(from, request, s);
    for (std::size_t i; (i = next.fetch_add(1)) < n;) {
      parts[i] = reader.Read(s.stretches[i]);
      done[i] = 1;
    }
  };
  // Each connection, once open, starts two more while stretches are left, so a count that
  // the caller's connection soon ends alone opens few of them.
  const std::size_t wanted = spread ? std::min(StepThreads(), n) : 1;
  std::mutex readersLock;
  std::vector<std::thread> readers;  // guarded by readersLock
  std::function<void()> startReader = [&] {
    std::lock_guard<std::mutex> lock(readersLock);
    if (readers.size() + 1 >= wanted || next.load() >= n) return;
    try {
      readers.emplace_back([&] {
        try {
          Database own;
          // Read, not mapped: a fresh map of the file faults in every page it passes, which
          // on a virtual machine costs more than copying the pages in.
          own.Open(db.Path(), false, Database::Threading::OneThreadAtATime);
          if (s.byFunction && !AddContainsFunction(own)) return;
          startReader();
          startReader();
          readOn(own);
        } catch (const std::exception&) {
        }
      });
    } catch (const std::system_error&) {
      // No more threads: those started and the caller's read it all.
    }
  };
  startReader();
  std::exception_ptr failure;
  try {
    readOn(db);
  } catch (...) {
    failure = std::current_exception();
    next = n;
  }
  // Every stretch is taken now, so no reader starts another.
  std::vector<std::thread> started;
  {
    std::lock_guard<std::mutex> lock(readersLock);
    started.swap(readers);
  }
  for (std::thread& t : started) t.join();
  if (failure) std::rethrow_exception(failure);
  StretchReader reader(db, request, s);
  for (std::size_t i = 0; i < n; ++i)
    if (!done[i]) parts[i] = reader.Read(s.stretches[i]);
  return parts;
}

// Rowids from which a part of a scan is worth a connection of its own.
constexpr long long kRowsPerPart = 500000;

}  // namespace

std::vector<std::vector<std::pair<long long, long long>>> CutSpans(
    const std::vector<std::pair<long long, long long>>& ranges, std::size_t most, long long perPart) {
  long long span = 0;
  for (const auto& [low, high] : ranges) span += high - low + 1;
  const long long parts = std::clamp<long long>(span / std::max<long long>(1, perPart), 1,
                                                static_cast<long long>(std::max<std::size_t>(1, most)));
  std::vector<std::vector<std::pair<long long, long long>>> cut(1);
  const long long share = (span + parts - 1) / parts;
  long long room = share;  // rowids the current part still takes
  for (auto [low, high] : ranges) {
    while (high - low + 1 > room && static_cast<long long>(cut.size()) < parts) {
      if (room > 0) cut.back().push_back({low, low + room - 1});
      low += room;
      cut.emplace_back();
      room = share;
    }
    if (low <= high) {
      cut.back().push_back({low, high});
      room -= high - low + 1;
    }
  }
  return cut;
}

namespace {

// A "contains" filter reads every row of the selection. Through the index each row costs a
// comparison of its key with the range's end, its rowid read from the key and a seek into the
// table; read in rowid order, a row costs little more than the filter itself. So where the
// selection is most of the table, the rowids of the rows outside it are gathered by the index
// (they are few), and the table is read between them, where every row belongs to the
// selection: no row is asked its site or day. The count comes with the first page's rowids,
// kept in the selection's order by kovra_keep. Empty when the selection is not read so (a
// time filter, which the index narrows, a selection that is a small part of the table, or
// rows outside it that are many or scattered).
std::optional<StretchRows> ScanWithoutIndex(Database& db, const ReportRequest& request, const RawSelection& s,
                                            bool keepFirst) {
  if (!s.byFunction || s.byTime || s.filterValues.empty()) return std::nullopt;
  const std::string first = request.start, last = request.IsDay() ? request.start : request.end;
  if (first > last) return std::nullopt;
  const long long site = request.CenterIdValue();
  // How much of the table the selection is, as the day totals' page views have it: only a
  // guess (counting the table would read its index), which the rows outside then bound.
  long long rows = 0, selected = 0;
  try {
    rows = db.ScalarInt("select coalesce(sum(PAGEVIEW),0) from daytotal", 0);
    selected = db.ScalarInt(
        "select coalesce(sum(PAGEVIEW),0) from daytotal where centerid=? and riqi>=? and riqi<=?", 0, site, first, last);
  } catch (const DbError&) {
    return std::nullopt;  // no day totals to guess by
  }
  if (selected <= 0 || rows - selected > selected / 2) return std::nullopt;
  const std::size_t mostOutside = static_cast<std::size_t>(selected / 2) + 1024;

  // The rowids up to the last one now: a row written after this takes a later one and is not
  // counted, as a statement begun now would not see it.
  const long long lowest = db.ScalarInt("select min(rowid) from dayvisitorrcd", 0);
  const long long highest = db.ScalarInt("select max(rowid) from dayvisitorrcd", 0);
  // Every row is either of the selection or of one of these: the index orders sites and days
  // as the selection's conditions compare them.
  std::vector<long long> outside;
  const struct {
    const char* where;
    const std::string* bound;  // after the site, when the condition has a day
  } kOutside[] = {
      {"centerid is null", nullptr},  {"centerid<?", nullptr},
      {"centerid>?", nullptr},        {"centerid=? and riqi is null", nullptr},
      {"centerid=? and riqi<?", &first}, {"centerid=? and riqi>?", &last},
  };
  for (const auto& [where, bound] : kOutside) {
    Statement st = db.Prepare(std::string("select rowid from dayvisitorrcd where ") + where);
    if (std::strchr(where, '?')) st.Bind(1, site);
    if (bound) st.Bind(2, *bound);
    while (st.Step()) {
      outside.push_back(st.Int(0));
      if (outside.size() > mostOutside) return std::nullopt;
    }
  }
  std::sort(outside.begin(), outside.end());
  // The stretches of rowids between the rows outside.
  std::vector<std::pair<long long, long long>> between;
  long long from = lowest;
  bool more = true;  // rowids from `from` on are left
  for (long long rowid : outside) {
    if (rowid > highest) break;  // written meanwhile
    if (rowid > from) between.push_back({from, rowid - 1});
    if (rowid == highest) {
      more = false;
      break;
    }
    from = rowid + 1;
  }
  if (more && from <= highest) between.push_back({from, highest});
  if (between.size() > static_cast<std::size_t>(selected / 256) + 16) return std::nullopt;

  // A long selection (a year) is cut into parts of about the same span of rowids, each counted
  // on a connection of its own at the same time when the build shares threads; a part whose
  // connection fails is counted again on the caller's.
  const bool beside = !db.InTransaction() && !db.Path().empty() && db.Path() != ":memory:";
  const std::vector<std::vector<std::pair<long long, long long>>> parts =
      CutSpans(between, beside ? StepThreads() : 1, kRowsPerPart);
  std::vector<long long> counts(parts.size(), 0);
  std::vector<FirstRows> kept(parts.size(), FirstRows(static_cast<std::size_t>(kRowsPerPage)));
  const auto countPart = [&](Database& from, std::size_t part) {
    kept[part] = FirstRows(static_cast<std::size_t>(kRowsPerPage));
    counts[part] = 0;
    Statement count = from.Prepare("select count(*) from dayvisitorrcd where rowid>=? and rowid<=?" + s.filterTerms +
                                   (keepFirst ? " and kovra_keep(riqi,fwsj,rowid)" : ""));
    struct Keeping {
      explicit Keeping(FirstRows* rows) { tFirstRows = rows; }
      ~Keeping() { tFirstRows = nullptr; }
    } keeping(keepFirst ? &kept[part] : nullptr);
    for (const auto& [low, high] : parts[part]) {
      count.Reset();
      int n = 1;
      count.Bind(n++, low);
      count.Bind(n++, high);
      for (const std::string& v : s.filterValues) count.Bind(n++, v);
      if (count.Step()) counts[part] += count.Int(0);
    }
  };
  std::vector<char> counted(parts.size(), 0);  // each written by its own reader only
  std::exception_ptr failure;
  {
    StepTasks readers;
    for (std::size_t part = 1; part < parts.size(); ++part)
      readers.Start([&, part] {
        try {
          Database own;
          own.Open(db.Path(), false, Database::Threading::OneThreadAtATime);
          if (!AddContainsFunction(own)) return;
          countPart(own, part);
          counted[part] = 1;
        } catch (const std::exception&) {
        }
      });
    try {
      if (!parts.empty()) countPart(db, 0);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  StretchRows result;
  for (std::size_t part = 0; part < parts.size(); ++part) {
    if (part > 0 && !counted[part]) countPart(db, part);
    result.count += counts[part];
    if (part > 0) kept[0].Merge(kept[part]);
  }
  if (keepFirst && !kept.empty() && kept[0].Sure()) result.first = kept[0].Rowids();
  return result;
}

void AddRecord(ReportTable& table, const Statement& st) {
  std::vector<std::string> cells;
  for (int c = 1; c < 8; ++c) cells.push_back(Trim(st.Text(c)));
  table.AddRow(Trim(st.Text(0)), std::move(cells));
}

// Adds the rows after the first `skipped` of the counted stretches, a page at most: by the
// rowids a stretch kept of its first rows, or, where the rows wanted lie beyond them, from
// the stretch itself.
void AddCountedPage(Database& db, const ReportRequest& request, const RawSelection& s,
                    const std::vector<StretchRows>& parts, long long skipped, ReportTable& table) {
  Statement byRowid, fromStretch;
  long long before = 0, wanted = kRowsPerPage;
  for (std::size_t i = 0; i < parts.size() && wanted > 0; ++i) {
    const long long from = std::max(0LL, skipped - before), count = parts[i].count;
    before += count;
    if (from >= count) continue;
    const long long take = std::min(wanted, count - from);
    wanted -= take;
    if (from + take <= static_cast<long long>(parts[i].first.size())) {
      if (!byRowid.Valid()) byRowid = db.Prepare(std::string(kColumns) + " where rowid=?");
      for (long long k = from; k < from + take; ++k) {
        byRowid.Reset();
        byRowid.Bind(1, parts[i].first[static_cast<std::size_t>(k)]);
        if (byRowid.Step()) AddRecord(table, byRowid);
      }
      byRowid.Rewind();
      continue;
    }
    const DayStretch& stretch = s.stretches[i];
    fromStretch = db.Prepare(kColumns + StretchWhere(stretch.kind, s) + " order by riqi,fwsj,rowid limit ? offset ?");
    const int next = BindStretch(fromStretch, request, s, stretch);
    fromStretch.Bind(next, take);
    fromStretch.Bind(next + 1, from);
    while (fromStretch.Step()) AddRecord(table, fromStretch);
  }
}

// Adds a page of a selection whose count the last query gave. A page past the middle is read
// from the end backwards, so the last page costs no more than the first; a page beyond the
// count reads nothing.
void AddPageOfKnownCount(Database& db, const ReportRequest& request, const RawSelection& s, long long count,
                         long long skipped, ReportTable& table) {
  const long long wanted = std::min(kRowsPerPage, count - skipped);
  if (wanted <= 0) return;
  // rowid last: equal times keep one order from page to page.
  const bool fromEnd = skipped > count / 2;
  const char* order = request.IsDay() ? (fromEnd ? " order by fwsj desc,rowid desc" : " order by fwsj,rowid")
                                      : (fromEnd ? " order by riqi desc,fwsj desc,rowid desc"
                                                 : " order by riqi,fwsj,rowid");
  Statement st = db.Prepare(kColumns + s.where + order + " limit ? offset ?");
  const int next = BindSelection(st, request, s);
  st.Bind(next, wanted);
  st.Bind(next + 1, fromEnd ? count - skipped - wanted : skipped);
  const std::size_t first = table.rows.size();
  while (st.Step()) AddRecord(table, st);
  if (fromEnd) std::reverse(table.rows.begin() + static_cast<std::ptrdiff_t>(first), table.rows.end());
}

}  // namespace

ReportTable BuildRawRecordReport(Database& db, const ReportRequest& request) {
  ReportTable table;
  const RawSelection selection = SelectionOf(request, AddContainsFunction(db));
  const long long page = request.page < 1 ? 1 : request.page;
  const long long skipped = (page - 1) * kRowsPerPage;
  long long count = request.knownCount;
  try {
    std::optional<StretchRows> scanned;
    if (count < 0) scanned = ScanWithoutIndex(db, request, selection, skipped == 0);
    if (scanned) {
      count = scanned->count;
      if (skipped == 0 && static_cast<long long>(scanned->first.size()) == std::min(count, kRowsPerPage))
        AddCountedPage(db, request, selection, {*scanned}, 0, table);
      else
        AddPageOfKnownCount(db, request, selection, count, skipped, table);
    } else if (count < 0) {
      // Other connections are of no use to a single stretch, would not see the changes of a
      // connection inside a transaction, and cannot open a database without a file.
      const bool spread = selection.stretches.size() > 1 && !db.InTransaction() && !db.Path().empty() &&
                          db.Path() != ":memory:";
      const std::vector<StretchRows> parts = ReadStretches(db, request, selection, spread);
      count = 0;
      for (const StretchRows& part : parts) count += part.count;
      AddCountedPage(db, request, selection, parts, skipped, table);
    } else {
      AddPageOfKnownCount(db, request, selection, count, skipped, table);
    }
  } catch (const DbError& e) {
    table.status = std::string("读取分析数据时发生错误：") + e.what();
    if (count < 0) count = 0;
  }
  const long long pages = (count + kRowsPerPage - 1) / kRowsPerPage;
  table.jlzs = std::to_string(count);
  table.labels = {{"Label20", std::to_string(count)}, {"zys", std::to_string(pages)}, {"dqy", std::to_string(page)}};
  return table;
}

}  // namespace kovra
