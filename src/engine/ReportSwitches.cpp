#include "engine/ReportSwitches.h"

#include <cstdio>

#include "platform/Database.h"
#include "platform/Text.h"

namespace kovra {
namespace {

// Order in which a row's REPORTID is compared with the entries; the first equal one decides.
constexpr int kCompareOrder[] = {0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 21,
                                 22, 23, 24, 25, 43, 5,  15, 18, 19, 20, 26, 27, 28, 29, 42, 45, 46,
                                 47, 48, 49, 50, 44, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62,
                                 63, 64, 65};

// The days entry that the row of a flag sets, or -1.
constexpr int kDaysOfFlag[66] = {
    0, -1, 1, 2, 3, 4, 5, -1, 6, -1, 7, 8, -1, 9, 10, 11, -1, -1, -1, 12, 13, 14,
    -1, 15, 16, 17, 29, -1, 18, 19, 20, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 28,
    30, 31, -1, 32, 33, -1, 34, -1, -1, 35, 36, -1, -1, 37, 38, -1, 39, -1, 40, -1, 41, -1,
};

// The flag an id entry sets: itself, but for the entries whose ids were shifted.
int FlagOf(int entry) {
  if (entry == 43) return 26;
  if (entry >= 26 && entry <= 29) return entry + 1;
  if (entry == 42) return 43;
  return entry;
}

std::string TwoDigits(int n) {
  char buf[16];  // wide enough for any int: nothing is ever cut
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

NeedReport::NeedReport() {
  for (int i = 0; i < 66; ++i) flags[i] = (i <= 30 || i >= 43) ? 1 : 0;
  for (int i = 0; i < 42; ++i) days[i] = (i <= 20 || i >= 28) ? 40 : 0;
  for (int i = 0; i <= 16; ++i) ids[i] = TwoDigits(i + 1);
  ids[17] = "19";
  ids[18] = "19";
  for (int i = 19; i <= 29; ++i) ids[i] = TwoDigits(i + 1);
  for (int i = 42; i <= 51; ++i) ids[i] = TwoDigits(i + 1);
  ids[52] = "55";
  ids[53] = "53";
  ids[54] = "56";
  ids[55] = "54";
  for (int i = 56; i <= 65; ++i) ids[i] = TwoDigits(i + 1);
}

void LoadNeedReport(NeedReport& report, Database& db, long long centerId) {
  Statement q = db.Prepare("select reportid,flag,days from reportnames where CENTERID=?");
  q.Bind(1, centerId);
  while (q.Step()) {
    std::string id = Trim(q.Text(0));
    long long flag = q.Int(1);
    int days = static_cast<int>(q.Int(2));
    for (int entry : kCompareOrder) {
      if (report.ids[entry] != id) continue;
      int f = FlagOf(entry);
      report.flags[f] = flag != 0 ? 1 : 0;
      if (kDaysOfFlag[f] >= 0) report.days[kDaysOfFlag[f]] = days;
      break;
    }
  }
}

}  // namespace kovra
