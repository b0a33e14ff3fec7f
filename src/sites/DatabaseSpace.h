#pragma once
// Room on the disk that holds kovra.db. The file has no size limit of its own (an analysed
// million log lines takes about 210 to 230 MB of it), so the start of a run asks only that the
// disk can still take the days it writes. Deleting days gives the room back in AnalysedData.
#include <cstdint>
#include <string>

namespace kovra {

inline constexpr std::int64_t kMinFreeDatabaseBytes = 512LL * 1024 * 1024;

// The start's refusal when the disk of the database has less than 512 MiB free; "" when it
// has enough, and when the free space cannot be told (the start goes on).
std::string LowDatabaseSpaceText(const std::string& databasePath);

}  // namespace kovra
