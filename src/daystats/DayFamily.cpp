#include "daystats/DayFamily.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/LogReader.h"
#include "platform/Text.h"

namespace kovra {

namespace {

Database& RequireDb(RunContext& run) {
  if (!run.db) throw DbError("daily statistics: no database connection");
  return *run.db;
}

// Site ids are numbers in the tables; a text that is none is bound as it stands.
constexpr long long kNotANumber = std::numeric_limits<long long>::min();

}  // namespace

DaySql::DaySql(RunContext& run)
    : db_(RequireDb(run)),
      centerId_(Trim(run.currentCenterId)),
      centerNumber_(ToInt64(centerId_, kNotANumber)),
      riqi_(run.currentRiqi) {}

DaySql::DaySql(Database& db, std::string_view centerId, std::string riqi)
    : db_(db), centerId_(Trim(centerId)), centerNumber_(ToInt64(centerId_, kNotANumber)), riqi_(std::move(riqi)) {}

void DaySql::BindSiteDay(Statement& st, bool inPlace) {
  if (centerNumber_ != kNotANumber) {
    st.Bind(1, centerNumber_);
  } else {
    st.Bind(1, centerId_);
  }
  if (inPlace) {
    st.BindInPlace(2, riqi_);
  } else {
    st.Bind(2, riqi_);
  }
}

Statement DaySql::SelectDay(std::string_view table, std::string_view extraCondition) {
  std::string sql = "select * from ";
  sql.append(table).append(" where centerid=? and riqi=?");
  if (!extraCondition.empty()) sql.append(" ").append(extraCondition);
  Statement st = db_.Prepare(sql);
  BindSiteDay(st);
  return st;
}

void DaySql::DeleteDay(std::string_view table) {
  std::string sql = "delete from ";
  sql.append(table).append(" where centerid=? and riqi=?");
  Statement st = db_.Prepare(sql);
  BindSiteDay(st);
  st.Run();
}

Statement DaySql::PrepareDeleteDay(std::string_view table, std::string_view extraCondition) {
  std::string sql = "delete from ";
  sql.append(table).append(" where centerid=? and riqi=? ").append(extraCondition);
  Statement st = db_.Prepare(sql);
  BindSiteDay(st);
  return st;
}

Statement DaySql::PrepareInsert(std::string_view table, std::string_view columns) {
  std::string sql = "insert into ";
  sql.append(table).append("(CENTERID,RIQI,").append(columns).append(") values (?,?");
  const auto count = std::count(columns.begin(), columns.end(), ',') + 1;
  for (long i = 0; i < count; ++i) sql.append(",?");
  sql.append(")");
  return db_.Prepare(sql);
}

std::string StoredText(const Statement& row, const char* column) { return Trim(row.Text(column)); }

std::uint64_t StoredBytes(const Statement& row, const char* column) {
  const long long v = row.Int(column);
  return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

int StoredCount(const Statement& row, const char* column) { return static_cast<int>(row.Int(column)); }

void DayTraffic::CountHit(const LOGFIELDS& hit, bool pageView) {
  if (pageView) ++PAGEVIEW;
  FSBYTES += static_cast<std::uint64_t>(std::max<std::int64_t>(hit.bytesSent, 0));
  JSBYTES += static_cast<std::uint64_t>(std::max<std::int64_t>(hit.bytesReceived, 0));
}

void DayTraffic::ReadStored(const Statement& row) {
  VISITOR = StoredCount(row, "VISITOR");
  PAGEVIEW = StoredCount(row, "PAGEVIEW");
  SESSION1 = StoredCount(row, "SESSION1");
  VISITORTIME = row.Real("VISITORTIME");
  FSBYTES = StoredBytes(row, "FSBYTES");
  JSBYTES = StoredBytes(row, "JSBYTES");
}

void DayTraffic::Add(const DayTraffic& o) {
  PAGEVIEW += o.PAGEVIEW;
  VISITOR += o.VISITOR;
  SESSION1 += o.SESSION1;
  VISITORTIME += o.VISITORTIME;
  FSBYTES += o.FSBYTES;
  JSBYTES += o.JSBYTES;
}

}  // namespace kovra
