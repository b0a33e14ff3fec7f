#pragma once
// The wait cursor over the whole program while a step holds the window's thread (a year's
// report, its page or workbook, a header click on its list); the cursor before comes back
// when the step ends. Let it go before a box is shown.
#include <QApplication>

namespace kovra {

class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace kovra
