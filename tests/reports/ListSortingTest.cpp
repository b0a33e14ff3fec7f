// Sorting report lists: column kinds, the flip sequence, GBK order with a-z folded, durations
// and hour ranges by their values, cells that are not numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"
#include "reports/ListSorting.h"
#include "reports/ReportCatalog.h"

namespace kovra {
namespace {

std::vector<std::string> Column(const std::vector<ReportRow>& rows, const std::vector<std::size_t>& order, int column) {
  std::vector<std::string> out;
  for (std::size_t i : order) out.push_back(column == 0 ? rows[i].caption : rows[i].subItems[column - 1]);
  return out;
}

TEST(ListSorting, ColumnKindsFollowWhatTheCellsHold) {
  struct Case {
    int index, column;
    SortKind kind;
  };
  const std::vector<Case> cases = {
      {kRegionViewsReport, 0, SortKind::Number},     {kRegionViewsReport, 1, SortKind::Text},
      {kRegionViewsReport, 2, SortKind::Number},     {kChannelReport, 4, SortKind::Duration},
      {kViewTimeTrendReport, 1, SortKind::Duration}, {kViewTimeTrendReport, 2, SortKind::Duration},
      {kViewTimeTrendReport, 3, SortKind::Number},   {kViewsTrendReport, 2, SortKind::Number},
      {kHourTrafficReport, 0, SortKind::HourRange},  {kHourViewsReport, 1, SortKind::HourRange},
      {kHourTrafficReport, 4, SortKind::Number},     {kRawRecordReport, 3, SortKind::Text},
      {kPageTimeReport, 3, SortKind::Duration},      {kVisitCountReport, 1, SortKind::Text},
      {kVisitLengthReport, 1, SortKind::Text},       {kVisitLengthReport, 4, SortKind::Duration},
      {kUniqueIpReport, 4, SortKind::Duration},      {99, 0, SortKind::Text},
  };
  for (const Case& c : cases) EXPECT_EQ(ColumnSortKind(c.index, c.column), c.kind) << c.index << "/" << c.column;
  EXPECT_FALSE(IsSortable(1));
  EXPECT_FALSE(IsSortable(2));
  EXPECT_TRUE(IsSortable(8));
}

TEST(ListSorting, NumbersLargestFirstThenReversedTextsInGbkOrder) {
  const std::vector<ReportRow> rows = {
      {"1", {"北京", "12", "60.00"}}, {"2", {"abc", "8", ""}}, {"3", {"ABD", "30", "10.00"}},
      {"4", {"上海", "-3", "5.00"}}, {"5", {"Abc", "8", "x"}},
  };
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 2, 0), 2), (std::vector<std::string>{"30", "12", "8", "8", "-3"}));
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 2, 1), 2), (std::vector<std::string>{"-3", "8", "8", "12", "30"}));
  // Equal cells keep their order: abc before Abc in both directions of the count.
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 2, 0), 1)[2], "abc");
  // Percents that are not numbers come last either way.
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 3, 0), 3), (std::vector<std::string>{"60.00", "10.00", "5.00", "", "x"}));
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 3, 1), 3), (std::vector<std::string>{"5.00", "10.00", "60.00", "", "x"}));
  // Text: a-z equal to A-Z, then GBK order (北 is B1B1, 上 C9CF).
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 1, 0), 1),
            (std::vector<std::string>{"abc", "Abc", "ABD", "北京", "上海"}));
  EXPECT_EQ(Column(rows, SortedOrder(rows, 8, 1, 1), 1),
            (std::vector<std::string>{"上海", "北京", "ABD", "abc", "Abc"}));
}

// Durations by their seconds, sign included, and hour ranges by their first hour, ascending
// first like text; a cell that is neither comes last in both directions.
TEST(ListSorting, HourRangesAndDurationsSortByTheirValues) {
  struct Case {
    const char* what;
    int index, column;
    std::vector<std::string> cells, ascending, descending;
  };
  const std::vector<Case> cases = {
      {"hours", kHourTrafficReport, 0, {"2--3", "10--11", "0--1", "9--10", "23--24"},
       {"0--1", "2--3", "9--10", "10--11", "23--24"}, {"23--24", "10--11", "9--10", "2--3", "0--1"}},
      {"stay", kViewTimeTrendReport, 1, {"9:59:59", "6347:49:22", "10:00:00", "0:00:05"},
       {"0:00:05", "9:59:59", "10:00:00", "6347:49:22"}, {"6347:49:22", "10:00:00", "9:59:59", "0:00:05"}},
      {"difference", kViewTimeTrendReport, 2, {"0:02:00", "-0:01:00", "0:00:00", "-10:00:00", "-9:00:00"},
       {"-10:00:00", "-9:00:00", "-0:01:00", "0:00:00", "0:02:00"},
       {"0:02:00", "0:00:00", "-0:01:00", "-9:00:00", "-10:00:00"}},
      {"visit length", kChannelReport, 4, {"1:00:00", "", "0:59:59", "x:00:00"},
       {"0:59:59", "1:00:00", "", "x:00:00"}, {"1:00:00", "0:59:59", "", "x:00:00"}},
      {"hour range that is not one", kHourViewsReport, 1, {"1--2", "上午", "0--1"}, {"0--1", "1--2", "上午"},
       {"1--2", "0--1", "上午"}},
  };
  for (const Case& c : cases) {
    std::vector<ReportRow> rows;
    for (const std::string& cell : c.cells) {
      ReportRow row{"r", std::vector<std::string>(5)};
      (c.column == 0 ? row.caption : row.subItems[static_cast<std::size_t>(c.column - 1)]) = cell;
      rows.push_back(row);
    }
    EXPECT_EQ(Column(rows, SortedOrder(rows, c.index, c.column, 0), c.column), c.ascending) << c.what;
    EXPECT_EQ(Column(rows, SortedOrder(rows, c.index, c.column, 1), c.column), c.descending) << c.what;
  }
}

// The key as a conversion of the whole text makes it: GB18030 bytes, a-z folded, the bytes
// that are no UTF-8 dropped. Text columns have always sorted by it.
std::string ConvertedKey(std::string_view text) {
  std::string key = Utf8ToGbk(text);
  for (char& c : key) c = AsciiUpper(c);
  return key;
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The text with each byte that starts no UTF-8 character replaced by U+FFFD.
std::string Replaced(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + n <= text.size() && IsValidUtf8(text.substr(i, n))) {
      out += text.substr(i, n);
      i += n;
    } else {
      out += "\xef\xbf\xbd";
      ++i;
    }
  }
  return out;
}

// Texts that are no UTF-8, or only just: cut short, overlong, a surrogate, past U+10FFFF, a
// stray trailing byte, bad bytes early, late and around the eighth and sixteenth byte, a byte
// order mark, a NUL.
const std::vector<std::string> kOddTexts = {
    "\xff", "ab\xff" "cd", "\xe4\xb8", "\xe4\xb8x", "\xc0\xaf", "\xe0\x82\x80", "\xf0\x8f\xbf\xbf", "\xed\xa0\x80",
    "\xf4\x90\x80\x80",
    "\xf8\x88\x80\x80\x80", "\x80" "abc", "北京\xff上海", "abcdefgh\xffij", "abcdefg\xe4\xb8\xad\xe4",
    "北京abcdefghijklmnop\xe4", "abcdefghabcdefgh\xff", "abcdefghabcdef北\xffx", "\xef\xbb\xbf/bom", std::string("a\0b", 3), "",
};

// Each character alone and between letters, and the odd texts: the key is the converted one.
TEST(ListSorting, TextKeysAreTheConvertedGbkBytes) {
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const std::string one = Utf8Of(c);
    ASSERT_EQ(TextSortKey(one), ConvertedKey(one)) << "U+" << std::hex << static_cast<unsigned>(c);
  }
  for (const char32_t c : {U'\u00b5', U'\u4e02', U'\ue5e5', U'\uffff', U'\U00010000', U'\U0001f600', U'\U00020000',
                           U'\U0010ffff'}) {
    for (const std::string lead : {"abcdefg", "abcdefghabcdefg"}) {
      const std::string mixed = lead + Utf8Of(c) + "xyz" + Utf8Of(c);
      EXPECT_EQ(TextSortKey(mixed), ConvertedKey(mixed)) << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  for (const std::string& text : kOddTexts) EXPECT_EQ(TextSortKey(text), ConvertedKey(text)) << text;
}

// A text column sorts as its converted keys do, ties in the order the rows had, in both
// directions: texts equal but for the case of letters (also the letters inside a two-byte GBK
// character), one the beginning of another at and around eight and sixteen bytes, long common
// beginnings, characters outside GBK and characters across the sixteenth byte, bytes that are no
// UTF-8 (dropped, so "ab\xffc" ties with "abc"; or as a list shows them).
TEST(ListSorting, TextsSortAsTheirConvertedKeysWithTiesInTheirOrder) {
  const std::string lowTrail = GbkToUtf8("\x81\x61"), highTrail = GbkToUtf8("\x81\x41"), nextTrail = GbkToUtf8("\x81\x62");
  std::vector<std::string> texts = {
      "abcdefgh", "ABCDEFGH", std::string("abcdefgh\0", 9), "abcdefg", "abcdefghi", "abcdefghabcdefgh",
      "abcdefghabcdefghx", "abcdefghabcdefg", "abcdefghabcdefg北", "ABCDEFGHABCDEFG" + Utf8Of(0xb5),
      "abcdefghabcdefg" + Utf8Of(0xb5) + "a", std::string("a\0", 2), "a", "北京", "北京市", "上海", "abc北", "ABC北", lowTrail,
      highTrail, nextTrail, "x" + lowTrail + "y", "X" + highTrail + "Y", Utf8Of(0xb5), Utf8Of(0x1f600), "ab\xff" "c",
      "abc", "abcdefgh\xff", "abcdefgh", std::string(40, 'q') + "页面b", std::string(40, 'Q') + "页面A",
      std::string(40, 'q') + "页面",
  };
  texts.insert(texts.end(), kOddTexts.begin(), kOddTexts.end());
  // Paths of pieces that share long beginnings and tie often.
  const std::vector<std::string> pieces = {"/p", "1", "2", ".htm", "->", "页", "面", "a", "A", "z", lowTrail, highTrail,
                                           Utf8Of(0xb5), Utf8Of(0x1f600), "\xff", "abcdefgh"};
  std::mt19937 random(79);
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    for (auto n = random() % 9; n > 0; --n) text += pieces[random() % pieces.size()];
    texts.push_back(text);
  }
  const std::vector<std::string_view> cells(texts.begin(), texts.end());
  // A list that shows a cell that is no UTF-8 otherwise sorts it as shown (here each bad byte as
  // a replacement character, as Qt's text shows it).
  const ShownTextOf shown = [](std::string_view cell) { return Replaced(cell); };
  for (const bool asShown : {false, true}) {
    for (const int flip : {0, 1}) {
      std::vector<std::string> keys;
      for (const std::string& t : texts) keys.push_back(ConvertedKey(asShown ? Replaced(t) : t));
      std::vector<std::size_t> expected(texts.size());
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
      std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
        const int c = keys[a].compare(keys[b]);
        return flip ? c > 0 : c < 0;
      });
      EXPECT_EQ(SortedCellOrder(cells, SortKind::Text, flip, asShown ? shown : ShownTextOf()), expected)
          << "flip " << flip << (asShown ? ", as shown" : "");
    }
  }
}

}  // namespace
}  // namespace kovra
