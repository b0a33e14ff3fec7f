/*
 * Translates visit classes between number and fixed text. Both public functions hand a predicate
 * to FindIn, which picks one of two constant tables, and Find returns its first match or null,
 * which they turn into "" or -1.
 */
#include "reports/VisitClasses.h"

#include <array>

namespace kovra {
namespace {

struct ClassText {
  int number;
  const char* text;
};

constexpr std::array<ClassText, 11> kCountClasses = {{
    {1, "访问一次"}, {2, "访问两次"}, {3, "访问三次"}, {4, "访问四次"}, {5, "访问五次"}, {6, "访问六次"},
    {7, "访问七次"}, {8, "访问八次"}, {9, "访问九次"}, {10, "访问十次"}, {11, "访问超过十次"},
}};

// Numbering starts at 0 here but at 1 in the count table, so number 0 has a text only for lengths.
constexpr std::array<ClassText, 13> kLengthClasses = {{
    {0, "访问少于一分钟"},  {1, "访问一到两分钟"},   {2, "访问两到三分钟"},     {3, "访问三到四分钟"},
    {4, "访问四到五分钟"},  {5, "访问五到六分钟"},   {6, "访问六到七分钟"},     {7, "访问七到八分钟"},
    {8, "访问八到九分钟"},  {9, "访问九到十分钟"},   {10, "访问十到十五分钟"}, {11, "访问十五到二十分钟"},
    {12, "访问超过二十分钟"},
}};

template <typename Table, typename Match>
const ClassText* Find(const Table& table, Match match) {
  for (const ClassText& c : table)
    if (match(c)) return &c;
  return nullptr;
}

template <typename Match>
const ClassText* FindIn(VisitClassTable table, Match match) {
  return table == VisitClassTable::Counts ? Find(kCountClasses, match) : Find(kLengthClasses, match);
}

}  // namespace

std::string VisitClassText(VisitClassTable table, long long number) {
  const ClassText* c = FindIn(table, [&](const ClassText& x) { return x.number == number; });
  return c ? c->text : "";
}

// The text must match byte for byte, with no trimming; -1 cannot be confused with length class 0.
int VisitClassNumber(VisitClassTable table, const std::string& text) {
  const ClassText* c = FindIn(table, [&](const ClassText& x) { return text == x.text; });
  return c ? c->number : -1;
}

}  // namespace kovra
