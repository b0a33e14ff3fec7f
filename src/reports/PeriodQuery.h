#pragma once
// The steps the ranked lists and the extension reports share when they read a period's rows:
// the condition on the site and the days, its parameters, the error text and the member's total.
#include <string>
#include <vector>

#include "reports/ReportTable.h"

namespace kovra {

class Database;
class DbError;
class Statement;

inline constexpr const char* kPeriodCondition = " where centerid=? and riqi>=? and riqi<=?";

// Binds the site, the first day and the last day (a day report's day twice); returns the next
// parameter's place.
int BindPeriod(Statement& st, const ReportRequest& request);
// The text shown when reading fails.
std::string ReadError(const DbError& e);
// "select <total> <period condition>" as a number; 0 when it finds nothing, when total is null,
// or when it fails (error then says why).
double PeriodTotal(Database& db, const char* total, const ReportRequest& request, std::string& error);

// Reads the current row's columns both as trimmed texts and as numbers; each cell takes what
// it needs.
void ReadColumns(const Statement& st, std::vector<std::string>& texts, std::vector<double>& numbers);

}  // namespace kovra
