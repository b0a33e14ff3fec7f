#pragma once
// The fixed texts of the visit-count classes (report 31, dayfwcs) and the visit-length
// classes (report 32, dayfwsc). The drill-down hands a class text on and the extension
// report maps it back, so both directions live here.
#include <string>

namespace kovra {

enum class VisitClassTable { Counts, Lengths };

// The class text; "" for a number the table does not hold.
std::string VisitClassText(VisitClassTable table, long long number);
// The class number of the text; -1 when the table holds no such text.
int VisitClassNumber(VisitClassTable table, const std::string& text);

}  // namespace kovra
