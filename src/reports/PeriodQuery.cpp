/*
 * PeriodTotal prepares, binds through BindPeriod and steps its own statement, while ReadColumns
 * copies from a statement its caller has already stepped.
 */
#include "reports/PeriodQuery.h"

#include "platform/Database.h"
#include "platform/Text.h"

namespace kovra {

int BindPeriod(Statement& st, const ReportRequest& request) {
  st.BindAll(request.CenterIdValue(), request.start, request.IsDay() ? request.start : request.end);
  // The three values fill places 1 to 3, so the period condition's marks must come first in the
  // statement.
  return 4;
}

std::string ReadError(const DbError& e) { return std::string("读取分析数据时发生错误：") + e.what(); }

double PeriodTotal(Database& db, const char* total, const ReportRequest& request, std::string& error) {
  if (!total) return 0;
  try {
    // total must bring its own from clause, as kPeriodCondition starts at where.
    Statement st = db.Prepare(std::string("select ") + total + kPeriodCondition);
    BindPeriod(st, request);
    if (st.Step()) return st.Real(0);
  } catch (const DbError& e) {
    // Written only on failure, so an earlier text in error outlives a successful read.
    error = ReadError(e);
  }
  return 0;
}

void ReadColumns(const Statement& st, std::vector<std::string>& texts, std::vector<double>& numbers) {
  const int count = st.ColumnCount();
  texts.resize(static_cast<std::size_t>(count));
  numbers.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    texts[static_cast<std::size_t>(i)] = Trim(st.Text(i));
    numbers[static_cast<std::size_t>(i)] = st.Real(i);
  }
}

}  // namespace kovra
