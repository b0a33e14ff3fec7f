#pragma once
// The day of a date picker as every date is stored and compared ("yyyy/mm/dd").
#include <QDateEdit>
#include <string>

#include "engine/DateText.h"

namespace kovra {

inline std::string PickerDate(const QDateEdit* picker) {
  const QDate d = picker->date();
  CivilTime day;
  day.year = d.year();
  day.month = d.month();
  day.day = d.day();
  return DateText(day);
}

}  // namespace kovra
