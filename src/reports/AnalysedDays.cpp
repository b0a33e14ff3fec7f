/*
 * Answers which years, months and days of a site have analysed data, reading the daytotal table.
 * Only rows with pageview above 0 count, so a day stored without page views is treated as not
 * analysed. The year, month and day lists narrow step by step, each taking the values chosen from
 * the lists before it. Nothing is written or cached, so each call shows the table as it is then.
 */
#include "reports/AnalysedDays.h"

#include "engine/SiteRecords.h"
#include "platform/Database.h"
#include "platform/Text.h"

namespace kovra {
namespace {

std::vector<std::string> Column(Statement q) {
  std::vector<std::string> values;
  while (q.Step()) values.push_back(q.Text(0));
  return values;
}

}  // namespace

std::vector<std::string> AnalysedYears(Database& db, const std::string& centerId) {
  // Sorting works on the trimmed text, not on numbers: "10" would come before "9" if values were
  // stored without a leading zero.
  Statement q = db.Prepare(
      "select distinct trim(cyear) as y from daytotal where centerid=? and pageview>0 order by y");
  q.Bind(1, RecordId(centerId));
  return Column(std::move(q));
}

std::vector<std::string> AnalysedMonths(Database& db, const std::string& centerId, const std::string& year) {
  // The year is trimmed in the condition just as AnalysedYears trims it in its result, so a value
  // from that list matches even where the stored one is padded.
  Statement q = db.Prepare(
      "select distinct trim(cmonth) as m from daytotal where centerid=? and pageview>0 and trim(cyear)=? "
      "order by m");
  q.BindAll(RecordId(centerId), year);
  return Column(std::move(q));
}

std::vector<std::string> AnalysedDays(Database& db, const std::string& centerId, const std::string& year,
                                      const std::string& month) {
  Statement q = db.Prepare(
      "select distinct trim(cday) as d from daytotal where centerid=? and pageview>0 and trim(cyear)=? "
      "and trim(cmonth)=? order by d");
  q.BindAll(RecordId(centerId), year, month);
  return Column(std::move(q));
}

bool HasAnalysedDays(Database& db, const std::string& centerId) {
  return db.ScalarInt("select 1 from daytotal where centerid=? and pageview>0 limit 1", 0, RecordId(centerId)) == 1;
}

bool HasAnalysedDaysIn(Database& db, const std::string& centerId, const std::string& start, const std::string& end) {
  // Both ends are included. riqi is compared as it is stored, so start and end must be written in
  // the same form as the column.
  return db.ScalarInt("select 1 from daytotal where centerid=? and riqi>=? and riqi<=? and pageview>0 limit 1", 0,
                      RecordId(centerId), start, end) == 1;
}

std::string LatestAnalysedDay(Database& db, const std::string& centerId) {
  Statement q = db.Prepare("select max(riqi) from daytotal where centerid=? and pageview>0");
  q.Bind(1, RecordId(centerId));
  // max() yields a row even when no day qualifies, so that case passes through q.Text(0) and not
  // through the empty string on the right.
  return q.Step() ? Trim(q.Text(0)) : std::string();
}

std::string SiteNameOf(Database& db, const std::string& centerId) {
  Statement q = db.Prepare("select notes from webservice where centerid=?");
  q.Bind(1, RecordId(centerId));
  return q.Step() ? q.Text(0) : std::string();
}

}  // namespace kovra
