#pragma once
// The small region list the report window tests show: two rows, their count in jlzs.
#include "reports/ReportTable.h"

namespace kovra::test {

inline ReportTable TwoRowReport() {
  ReportTable t;
  t.built = true;
  t.AddRow("1", {"北京", "12", "60.00"});
  t.AddRow("2", {"上海", "8", "40.00"});
  t.jlzs = "2";
  return t;
}

}  // namespace kovra::test
