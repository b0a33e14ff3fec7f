// Report 4: the single page views of the site and period in order of time, narrowed by five
// filters and shown 100 to a page. The filters are bound values: the times as texts, the
// address, region and page as "contains this text" with the LIKE wildcards taken literally.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Database.h"
#include "platform/Text.h"
#include "reports/ReportBuilders.h"

namespace kovra {
namespace {

constexpr long long kRowsPerPage = 100;
// Up to this many day texts are bound one by one (well below SQLite's limit on parameters).
constexpr std::size_t kMostDaysLookedUp = 4000;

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

struct RawSelection {
  std::string where;                // after "from dayvisitorrcd"
  std::vector<std::string> values;  // bound after the site, in order
};

RawSelection SelectionOf(const ReportRequest& request) {
  RawSelection s;
  const auto filter = [&](std::size_t i) { return i < request.filters.size() ? Trim(request.filters[i]) : ""; };
  // A time filter over a range is looked up day by day ("riqi in"), where the index leads
  // straight to the filtered times of each day instead of reading every record of the range.
  std::vector<std::string> days;
  if (!request.IsDay() && (!filter(0).empty() || !filter(1).empty()))
    days = DayTextsOf(request.start, request.end, kMostDaysLookedUp);
  if (request.IsDay()) {
    s.where = " where centerid=? and riqi=?";
    s.values = {request.start};
  } else if (!days.empty()) {
    s.where = " where centerid=? and riqi in (?";
    for (std::size_t i = 1; i < days.size(); ++i) s.where += ",?";
    s.where += ")";
    s.values = std::move(days);
  } else {
    s.where = " where centerid=? and riqi>=? and riqi<=?";
    s.values = {request.start, request.end};
  }
  static const char* const kTerms[] = {" and fwsj>=?", " and fwsj<=?", " and ip like ? escape '\\'",
                                       " and REGION like ? escape '\\'", " and page like ? escape '\\'"};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string t = filter(i);
    if (t.empty()) continue;
    s.where += kTerms[i];
    s.values.push_back(i < 2 ? t : ContainsPattern(t));
  }
  return s;
}

int BindSelection(Statement& st, const ReportRequest& request, const RawSelection& s) {
  int n = 1;
  st.Bind(n++, request.CenterIdValue());
  for (const std::string& v : s.values) st.Bind(n++, v);
  return n;
}

}  // namespace

ReportTable BuildRawRecordReport(Database& db, const ReportRequest& request) {
  ReportTable table;
  const RawSelection selection = SelectionOf(request);
  const long long page = request.page < 1 ? 1 : request.page;
  long long count = request.knownCount;
  try {
    if (count < 0) {
      Statement st = db.Prepare("select count(*) from dayvisitorrcd" + selection.where);
      BindSelection(st, request, selection);
      count = st.Step() ? st.Int(0) : 0;
    }
    // rowid last: equal times keep one order from page to page. A page past the middle of a
    // counted selection is read from its end backwards, so the last page costs no more than
    // the first.
    const long long skipped = (page - 1) * kRowsPerPage;
    const long long wanted = std::min(kRowsPerPage, count - skipped);
    const bool fromEnd = wanted > 0 && skipped > count / 2;
    const char* order = request.IsDay() ? (fromEnd ? " order by fwsj desc,rowid desc" : " order by fwsj,rowid")
                                        : (fromEnd ? " order by riqi desc,fwsj desc,rowid desc"
                                                   : " order by riqi,fwsj,rowid");
    Statement st = db.Prepare("select RIQI,FWSJ,IP,REGION,PAGE,PAGEFUNC,DRYM,CODE from dayvisitorrcd" +
                              selection.where + order + " limit ? offset ?");
    const int next = BindSelection(st, request, selection);
    st.Bind(next, fromEnd ? wanted : kRowsPerPage);
    st.Bind(next + 1, fromEnd ? count - skipped - wanted : skipped);
    while (st.Step()) {
      std::vector<std::string> cells;
      for (int c = 1; c < 8; ++c) cells.push_back(Trim(st.Text(c)));
      table.AddRow(Trim(st.Text(0)), std::move(cells));
    }
    if (fromEnd) std::reverse(table.rows.begin(), table.rows.end());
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
