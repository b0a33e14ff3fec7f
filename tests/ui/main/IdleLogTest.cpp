// The program open and idle while another program's run, under a third program's read snapshot,
// leaves the database's write-ahead log past its limit and ends: nothing of either writes any
// more, so only the open program can empty the log once the reader lets go.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/UiFixture.h"
#include "engine/LogLeftBehind.h"
#include "engine/ProgramDatabase.h"

namespace kovra::test {
namespace {

class IdleLogTest : public UiFixture {};

TEST_F(IdleLogTest, ALogAnotherProgramLeftPastItsLimitIsEmptiedOnceTheReaderLetsGo) {
  MakeDatabase();
  StartProgram();
  const std::string wal = DbPath() + "-wal";
  const long long limit = programDatabase->DatabaseKovra.ScalarInt("PRAGMA journal_size_limit", -1);
  ASSERT_GT(limit, 0);

  HeldReader reader(Home(), DbPath());
  ASSERT_TRUE(reader.Holding());
  const OutsideOutcome wrote = WriteDaysOutside(Home(), DbPath(), 5);
  ASSERT_TRUE(wrote.ok) << wrote.output;
  ASSERT_GT(FileBytes(wal), limit);
  const std::string days = DayRowsOutside(Home(), DbPath());
  ASSERT_EQ(std::count(days.begin(), days.end(), '\n'), 5) << days;

  ASSERT_TRUE(reader.Release());
  EXPECT_TRUE(WaitFor([&] { return FileBytes(wal) <= limit; }, 60000)) << FileBytes(wal) << " bytes";
  EXPECT_EQ(DayRowsOutside(Home(), DbPath()), days);
}

}  // namespace
}  // namespace kovra::test
