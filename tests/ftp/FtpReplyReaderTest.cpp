/*
 * Feeds raw bytes to an FtpReplyReader and checks which lines come out as the end of a reply.
 * Bytes go in with Append, TakeLine hands out complete lines until it answers None, and IsFinal
 * then judges each line in the light of those before it. One table covers line splitting and
 * multi-line replies, a second the length limit, and the last test the state that Reset clears.
 */
#include "ftp/FtpReplyReader.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kovra {
namespace {

struct ReadCase {
  const char* Name;
  // Each element is one separate Append, so the places where the text is cut are part of the case.
  std::vector<QByteArray> Chunks;
  std::vector<QByteArray> Finals;  // what reaches a step, in order
  QByteArray Partial;              // what waits for its CR LF
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.Name; }

class ReplyLinesTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReplyLinesTest, OnlyFinalLinesReachTheStep) {
  const ReadCase& c = GetParam();
  FtpReplyReader reader;
  std::vector<QByteArray> finals;
  for (const QByteArray& chunk : c.Chunks) {
    reader.Append(chunk);
    QByteArray line;
    for (;;) {
      const FtpReplyReader::Take taken = reader.TakeLine(line);
      // ASSERT leaves the test at once; TooLong is not None, so the loop would otherwise go on
      // with a stale line.
      ASSERT_NE(taken, FtpReplyReader::Take::TooLong);
      if (taken == FtpReplyReader::Take::None) break;
      // Every line is put to IsFinal, not just the likely ones: "200 not the end" is refused only
      // because "211-Status" came before it.
      if (reader.IsFinal(line)) finals.push_back(line);
    }
  }
  EXPECT_EQ(finals, c.Finals);
  EXPECT_EQ(reader.PartialLine(), c.Partial);
}

// In MultiLineSplitAnywhere the second read completes "220-Welcome" and leaves "22", the third
// completes "220-more" and leaves "220", and the fourth yields "220 Ready". The NUL case passes
// its length of 9, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyLinesTest,
    ::testing::Values(
        ReadCase{"OneLine", {"220 Ready\r\n"}, {"220 Ready"}, ""},
        ReadCase{"TwoRepliesInOneRead", {"331 Password\r\n230 In\r\n"}, {"331 Password", "230 In"}, ""},
        ReadCase{"LineSplitOverReads", {"220 Wel", "come\r\n"}, {"220 Welcome"}, ""},
        ReadCase{"CrAndLfInDifferentReads", {"220 x\r", "\n"}, {"220 x"}, ""},
        ReadCase{"TextAfterLastCrLfWaits", {"200 ok\r\n150 Open"}, {"200 ok"}, "150 Open"},
        ReadCase{"LoneLfIsNoLineEnd", {"220 a\nb\r\n"}, {"220 a\nb"}, ""},
        ReadCase{"LoneLfLineIsNotYetALine", {"220 a\n"}, {}, "220 a\n"},
        ReadCase{"MultiLineGivesItsFinalLine",
                 {"230-Welcome\r\n230-Second line\r\n  indented\r\n230 Logged in\r\n"},
                 {"230 Logged in"},
                 ""},
        ReadCase{"MultiLineSplitAnywhere",
                 {"220-Wel", "come\r\n22", "0-more\r\n220", " Ready\r\n"},
                 {"220 Ready"},
                 ""},
        ReadCase{"OtherCodeInsideMultiLineIsIgnored",
                 {"211-Status\r\n200 not the end\r\n211 End\r\n"},
                 {"211 End"},
                 ""},
        ReadCase{"EmptyLinesAreIgnored", {"\r\n\r\n200 ok\r\n"}, {"200 ok"}, ""},
        ReadCase{"NulBytesAreDropped", {QByteArray("200 o\0k\r\n", 9)}, {"200 ok"}, ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return test::CaseName(info.param.Name); });

struct LengthCase {
  const char* Name;
  QByteArray Bytes;
  // The result of the first and only TakeLine call.
  FtpReplyReader::Take First;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.Name << ": " << c.Bytes.size() << " bytes"; }

class ReplyLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ReplyLengthTest, LinesOverFourKilobytesAreRefused) {
  FtpReplyReader reader;
  reader.Append(GetParam().Bytes);
  QByteArray line;
  EXPECT_EQ(reader.TakeLine(line), GetParam().First);
}

// The limit counts the text without its CR LF: 4096 characters plus CR LF pass, 4097 do not. An
// unfinished 4096 plus CR still waits, as the CR may belong to the line end, while 5000 characters
// are refused before any line end arrives.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ReplyLengthTest,
    ::testing::Values(
        LengthCase{"LineOfExactly4096", QByteArray(4096, 'x') + "\r\n", FtpReplyReader::Take::Line},
        LengthCase{"LineOf4097", QByteArray(4097, 'x') + "\r\n", FtpReplyReader::Take::TooLong},
        LengthCase{"UnfinishedLineOf4096AndItsCr", QByteArray(4096, 'x') + "\r", FtpReplyReader::Take::None},
        LengthCase{"UnfinishedLineOver4096", QByteArray(5000, 'x'), FtpReplyReader::Take::TooLong}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return test::CaseName(info.param.Name); });

TEST(ReplyReaderTest, ResetForgetsAnOpenMultiLineReply) {
  FtpReplyReader reader;
  // Both lines carry a hyphen after the code, so the 230 reply stays open.
  reader.Append("230-Welcome\r\n230-more\r\n");
  QByteArray line;
  while (reader.TakeLine(line) == FtpReplyReader::Take::Line) EXPECT_FALSE(reader.IsFinal(line));
  ASSERT_TRUE(reader.InMultiline());
  reader.Reset();
  // With the 230 reply still open, a line with code 220 would count as text inside it and not be
  // final.
  reader.Append("220 New connection\r\n");
  ASSERT_EQ(reader.TakeLine(line), FtpReplyReader::Take::Line);
  EXPECT_TRUE(reader.IsFinal(line));
}

}  // namespace
}  // namespace kovra
