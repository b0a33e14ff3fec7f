#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RecordPump.h"
#include "LogReaderTestFiles.h"

using namespace kovra;

namespace {

// A W3C log of n records whose times count the seconds from midnight.
std::string Log(int n) {
  std::string text = "#Software: test\n#Fields: date time c-ip cs-method cs-uri-stem sc-status\n";
  for (int i = 0; i < n; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "2026-11-02 %02d:%02d:%02d 10.0.0.%d GET /p%d.htm 200\n", i / 3600 % 24,
                  i / 60 % 60, i % 60, i % 250, i);
    text += line;
  }
  return text;
}

TEST(RecordPump, DeliversEveryRecordInOrderWithItsPosition) {
  kovra::testing::LogFolder folder;
  // Empty, one record, one short of a batch, and several batches with a part batch at the end.
  for (int n : {0, 1, 511, 512, 513, 5000}) {
    const std::string path = folder.Write("a.log", Log(n));
    LogReader reader;
    ASSERT_TRUE(reader.Open(path, 4096, true));
    const std::int64_t size = reader.FileSize();
    RecordPump pump(reader);
    int count = 0;
    std::int64_t position = 0, last = 0;
    while (LOGFIELDS* record = pump.Next(position)) {
      ASSERT_EQ(record->uriStem, "/p" + std::to_string(count) + ".htm") << n;
      EXPECT_GT(position, last);
      last = position;
      ++count;
    }
    EXPECT_EQ(count, n);
    if (n > 0) {
      EXPECT_EQ(last, size);
    }
    // The end stays the end.
    EXPECT_EQ(pump.Next(position), nullptr);
  }
}

TEST(RecordPump, RecordsTakenOutStayAndTheSpentOnesLeftInTheirPlaceAreFilledAfresh) {
  kovra::testing::LogFolder folder;
  const int n = 5000;  // several rounds of every batch
  const std::string path = folder.Write("a.log", Log(n));
  LogReader reader;
  ASSERT_TRUE(reader.Open(path, 4096, true));
  RecordPump pump(reader);
  std::vector<std::unique_ptr<LOGFIELDS>> taken;
  std::int64_t position = 0;
  while (LOGFIELDS* record = pump.Next(position)) {
    ASSERT_EQ(record, pump.Taken().get());
    // A spent record with texts of an earlier line, the log's layout has no cookie or referrer.
    auto spent = std::make_unique<LOGFIELDS>();
    spent->cookie = "stale cookie";
    spent->referer = "http://stale.example/";
    spent->uriStem = "/stale.htm";
    spent->bytesSent = 77;
    taken.push_back(std::move(spent));
    taken.back().swap(pump.Taken());
  }
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const LOGFIELDS& r = *taken[static_cast<std::size_t>(i)];
    ASSERT_EQ(r.uriStem, "/p" + std::to_string(i) + ".htm") << i;
    ASSERT_EQ(r.clientIp, "10.0.0." + std::to_string(i % 250)) << i;
    ASSERT_TRUE(r.cookie.empty() && r.referer.empty()) << i;
    ASSERT_EQ(r.bytesSent, 0) << i;
  }
}

TEST(RecordPump, StopsInTheMiddleOfTheFile) {
  kovra::testing::LogFolder folder;
  const std::string path = folder.Write("a.log", Log(20000));
  LogReader reader;
  ASSERT_TRUE(reader.Open(path, 4096, true));
  {
    RecordPump pump(reader);
    std::int64_t position = 0;
    for (int i = 0; i < 700; ++i) ASSERT_NE(pump.Next(position), nullptr);
  }  // the analysis stops: the reading thread ends without reading the rest
  EXPECT_LT(reader.RecordsRead(), 20000);
}

TEST(RecordPump, RejectedDatesAreCountedOnceTheEndIsReached) {
  kovra::testing::LogFolder folder;
  std::string text = Log(3);
  text += "2026-13-45 08:00:00 1.2.3.4 GET /bad.htm 200\n";
  const std::string path = folder.Write("a.log", text);
  LogReader reader;
  ASSERT_TRUE(reader.Open(path, 4096, true));
  RecordPump pump(reader);
  std::int64_t position = 0;
  int count = 0;
  while (pump.Next(position)) ++count;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(reader.RejectedDates(), 1);
}

}  // namespace
