#include "reports/DayParts.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "platform/Database.h"
#include "reports/ParallelSteps.h"

namespace kovra {
namespace {

// Whether connections of their own can read beside db: not while db is inside a transaction
// (they would not see its changes), nor when it has no file.
bool ReadersBeside(const Database& db) {
  return !db.InTransaction() && !db.Path().empty() && db.Path() != ":memory:";
}

}  // namespace

std::vector<DayRange> SplitDays(Database& db, long long site, const DayRange& days, std::size_t maxParts,
                                double viewsPerPart) {
  if (days.start >= days.end || maxParts <= 1 || !ReadersBeside(db)) return {days};
  std::vector<std::string> stored;
  std::vector<double> views;
  double total = 0;
  try {
    Statement st = db.Prepare(
        "select riqi,sum(pageview) from daytotal where centerid=? and riqi>=? and riqi<=? group by riqi order by riqi");
    st.BindAll(site, days.start, days.end);
    while (st.Step()) {
      stored.push_back(st.Text(0));
      views.push_back(std::max(0.0, st.Real(1)));
      total += views.back();
    }
  } catch (const DbError&) {
    return {days};
  }
  const auto byViews = viewsPerPart > 0 ? static_cast<std::size_t>(total / viewsPerPart) : maxParts;
  const std::size_t parts = std::min({maxParts, byViews, stored.size()});
  if (parts <= 1) return {days};

  std::vector<DayRange> cut;
  std::string begin = days.start;
  double seen = 0;
  for (std::size_t i = 0; i + 1 < stored.size() && cut.size() + 1 < parts; ++i) {
    seen += views[i];
    if (seen < total * static_cast<double>(cut.size() + 1) / static_cast<double>(parts)) continue;
    // The next part starts the day after; a day text that cannot be moved is not cut after.
    std::string next = ShiftDayText(stored[i], 1);
    if (next <= stored[i] || stored[i] < begin) continue;
    cut.push_back({begin, stored[i]});
    begin = std::move(next);
  }
  cut.push_back({begin, days.end});
  return cut;
}

std::size_t DayPartReaders() { return StepThreads(); }

void ReadDayParts(Database& db, const std::vector<DayRange>& parts,
                  const std::function<void(Database&, const DayRange&, std::size_t)>& read) {
  if (parts.size() <= 1 || !ReadersBeside(db)) {
    for (std::size_t i = 0; i < parts.size(); ++i) read(db, parts[i], i);
    return;
  }
  // One flag and one failure per part, each written by its own reader only; read after the joins.
  std::vector<char> unread(parts.size(), 0);
  std::vector<std::exception_ptr> failures(parts.size());
  std::vector<std::thread> readers;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    try {
      readers.emplace_back([&, i] {
        try {
          Database own;
          try {
            own.Open(db.Path(), false, Database::Threading::OneThreadAtATime);
          } catch (const DbError&) {
            unread[i] = 1;
            return;
          }
          read(own, parts[i], i);
        } catch (...) {
          // Thrown again on the calling thread: on this one it would end the program.
          failures[i] = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      unread[i] = 1;
    }
  }
  try {
    read(db, parts[0], 0);
  } catch (...) {
    failures[0] = std::current_exception();
  }
  for (std::thread& reader : readers) reader.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (unread[i]) read(db, parts[i], i);
}

}  // namespace kovra
