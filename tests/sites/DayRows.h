#pragma once
// The days a site has left in the day tables and reportlog, as the deletion tests check them.
#include <gtest/gtest.h>

#include <string>

#include "engine/DayTables.h"
#include "platform/Database.h"

namespace kovra::test {

// Days of the site in one table, each once, ascending, joined by blanks.
inline std::string DaysIn(Database& db, const std::string& table, int site) {
  const std::string column = table == "reportlog" ? "log_date" : "RIQI";
  Statement q = db.Prepare("select distinct " + column + " from " + table + " where CENTERID=? order by 1");
  q.Bind(1, site);
  std::string days;
  while (q.Step()) days += (days.empty() ? "" : " ") + q.Text(0);
  return days;
}

// Every day table and reportlog hold these days of the site.
inline void ExpectDays(Database& db, int site, const std::string& days) {
  for (const char* table : kDayTables) EXPECT_EQ(DaysIn(db, table, site), days) << table;
  EXPECT_EQ(DaysIn(db, "reportlog", site), days) << "reportlog";
}

}  // namespace kovra::test
