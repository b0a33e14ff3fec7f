#pragma once
// Which report families a site produces, from table reportnames.
#include <array>
#include <cstdint>
#include <string>

namespace kovra {

class Database;

struct NeedReport {
  NeedReport();
  bool On(int flag) const { return flag >= 0 && flag < 66 && flags[flag] != 0; }

  std::array<std::uint8_t, 66> flags{};
  std::array<int, 42> days{};
  std::array<std::string, 66> ids;
};

// Reads the rows of the site; a database error propagates.
void LoadNeedReport(NeedReport& report, Database& db, long long centerId);

}  // namespace kovra
