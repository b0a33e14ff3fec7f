/*
 * Checks the IP range table from its text source to the place of a visitor. Rows are written as a
 * scrambled dbf file, opened again through DbfOpen, gathered into an IpTable sorted by end
 * address, and searched by Search and LookupAddress. Tests write small tables to a folder of their
 * own, some after damaging the header, and compare codes, warnings or places. LoadIpTable keeps a
 * table between calls, so a test that needs a fresh read changes the file or its modification time
 * first. The last tests take the access-type list, the locator and the parser of the text table.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/ClientAddress.h"
#include "engine/IpTable.h"
#include "engine/IpTableWriter.h"
#include "platform/Text.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X in place and creates the folder, so it needs a writable buffer.
    // The result points into pattern and is copied to path_ before pattern goes away.
    std::string pattern = (fs::temp_directory_path() / "kovra-iptable-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error code, remove_all does not throw on file-system errors; an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Folder() const { return path_ + "/"; }

 private:
  std::string path_;
};

IpRangeRow Row(const std::string& start, const std::string& end, const std::string& country,
               const std::string& province = "", const std::string& city = "", const std::string& isp = "",
               const std::string& code = "3") {
  IpRangeRow r;
  r.startIp = FormatIpAddress(*ParseIpAddress(start));
  r.endIp = FormatIpAddress(*ParseIpAddress(end));
  r.country = country;
  r.province = province;
  r.city = city;
  r.isp = isp;
  r.accessCode = code;
  return r;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The stream is a temporary and closes at the end of the statement, so the file is complete when
  // the caller opens it. Binary mode keeps every byte as given, and an existing file is replaced.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, text); }

// Changes the unscrambled header of a built table.
std::string WithHeader(std::string bytes, const std::function<void(unsigned char*)>& change) {
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  // Scrambling is an XOR, so the same call takes it off here and puts it back after the change.
  // Only the first kDbfHeaderSize bytes are treated; what follows them keeps its stored form.
  // bytes is a copy, so one good table can serve for several damaged ones.
  DbfScramble(p, kDbfHeaderSize);
  change(p);
  DbfScramble(p, kDbfHeaderSize);
  return bytes;
}

void SetInt16(unsigned char* p, int v) {
  // Low byte first. A negative value keeps its two's complement bits: -321 is 0xFEBF and is stored
  // as BF FE.
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void SetInt32(unsigned char* p, long long v) {
  // Low byte first, for the record count at offset 4: 1000 is stored as E8 03 00 00, and -4 as FC
  // FF FF FF.
  for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFF);
}

const std::vector<IpRangeRow>& SampleRows() {
  static const std::vector<IpRangeRow> rows = {
      Row("1.0.0.0", "1.0.0.255", "澳大利亚"),
      Row("1.0.1.0", "1.0.3.255", "中国", "福建省", "福州市", "电信", "2"),
      Row("10.0.0.0", "10.255.255.255", "内网IP"),
      Row("61.135.0.0", "61.135.255.255", "中国", "北京", "北京市", "联通", "1"),
      Row("202.96.128.0", "202.96.128.255", "中国", "广东省", "广州市", "", "7"),
      Row("223.0.0.0", "255.255.255.255", "美国", "", "", "", ""),
  };
  return rows;
}

// The sample table with a header that ends after its first `fields` field descriptors.
std::string SampleWithFields(int fields) {
  // With 4 fields the stored header length becomes 32 + 128 + 1 = 161. Only this number changes;
  // the descriptors and records stay where they were written.
  return WithHeader(BuildIpDbf(SampleRows()), [fields](unsigned char* h) { SetInt16(h + 8, 32 + 32 * fields + 1); });
}

std::vector<std::string> Collect(const std::string& path, std::shared_ptr<const IpTable>* table) {
  std::vector<std::string> posted;
  *table = LoadIpTable(path, [&posted](const std::string& t) { posted.push_back(t); });
  return posted;
}

// --- scrambling and layout ---------------------------------------------------------------

TEST(IpTableScramble, RunningKeyGrowsByTheDescriptorNumber) {
  struct Case {
    int descriptor;
    unsigned added;
  };
  // Descriptor n adds 1 + 2 + ... + n to the table key: 45 for the ninth and 253 for the
  // twenty-second. The key is one byte, so the 276 of the twenty-third counts as 20.
  for (Case c : {Case{1, 1}, Case{2, 3}, Case{3, 6}, Case{9, 45}, Case{22, 253}, Case{23, 276}}) {
    EXPECT_EQ(DbfDescriptorKey(c.descriptor), static_cast<std::uint8_t>(kDbfTableKey + c.added)) << c.descriptor;
  }
}

TEST(IpTableScramble, RoundTripRestoresEveryByteAndXorsEachPartWithItsKey) {
  std::vector<unsigned char> plain(32 + 32 * 12);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 7 + 3);
  std::vector<unsigned char> bytes = plain;
  DbfScramble(bytes.data(), bytes.size());
  // Bytes 31 and 32, and 63 and 64, lie on either side of a part's edge and are checked with the
  // key of their own part. The twelfth descriptor begins at 32 + 32 * 11 = 384.
  EXPECT_EQ(bytes[0], plain[0] ^ kDbfTableKey);
  EXPECT_EQ(bytes[31], plain[31] ^ kDbfTableKey);
  EXPECT_EQ(bytes[32], plain[32] ^ DbfDescriptorKey(1));
  EXPECT_EQ(bytes[63], plain[63] ^ DbfDescriptorKey(1));
  EXPECT_EQ(bytes[64], plain[64] ^ DbfDescriptorKey(2));
  EXPECT_EQ(bytes[32 + 32 * 11 + 5], plain[32 + 32 * 11 + 5] ^ DbfDescriptorKey(12));
  DbfScramble(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, plain);
}

TEST(IpTableWriter, WritesTheLayoutTheReaderExpects) {
  std::string bytes = BuildIpDbf(SampleRows(), DbfDate{2022, 5, 25});
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  // Checked before unscrambling: the two signature bytes at the end of the first descriptor stand
  // in the file with their plain value, so they can be compared without any key.
  EXPECT_EQ(p[62], kDbfSignature);
  EXPECT_EQ(p[63], kDbfSignature);
  std::vector<unsigned char> head(p, p + 32 + 9 * 32);
  DbfScramble(head.data(), head.size());
  // The year is stored as an offset from 1900: 2022 is 122.
  EXPECT_EQ(head[1], 122);
  EXPECT_EQ(head[2], 5);
  EXPECT_EQ(head[3], 25);
  EXPECT_EQ(head[4], SampleRows().size());
  int headerLength = head[8] | (head[9] << 8);
  int recordLength = head[10] | (head[11] << 8);
  // 321 bytes: 32 of header, nine descriptors of 32, and one terminator. The file ends with one
  // more byte after the last record, which the size check below includes.
  EXPECT_EQ(headerLength, 32 + 32 * 9 + 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&head[32]), 7), "STARTIP");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&head[32 + 32 * 8]), 3), "ISP");
  // Records are plain: the first one begins with the flag and the start address.
  EXPECT_EQ(bytes.substr(static_cast<std::size_t>(headerLength), 16), " 001.000.000.000");
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(headerLength + recordLength * 6 + 1));
}

// --- the reader --------------------------------------------------------------------------

TEST(IpTableReader, ReadsBackWhatTheWriterWrote) {
  TempDir dir;
  std::string path = dir.File("ip.dbf");
  std::string error;
  ASSERT_TRUE(WriteIpDbf(path, SampleRows(), DbfDate{2022, 5, 25}, &error)) << error;
  int code = 1;
  auto t = DbfOpen(path, &code);
  ASSERT_TRUE(t);
  EXPECT_EQ(code, kDbfOk);
  EXPECT_EQ(t->Year(), 2022);
  EXPECT_EQ(t->Month(), 5);
  EXPECT_EQ(t->Day(), 25);
  EXPECT_EQ(t->RecCount(), 6);
  EXPECT_EQ(t->FieldCount(), 9);
  EXPECT_EQ(t->Field(1).name, "STARTIP");
  // Offset 0 of a record holds the flag, so the first field starts at 1, and the second where the
  // first one ends.
  EXPECT_EQ(t->Field(1).offset, 1);
  EXPECT_EQ(t->Field(2).offset, 1 + t->Field(1).length);
  EXPECT_TRUE(t->Warnings().empty());
  EXPECT_EQ(t->CurrentRecord(), 1) << "the open reads the first record";

  ASSERT_EQ(t->Goto(2), kDbfOk);
  IpRcd r = ReadIpRcd(*t);
  EXPECT_EQ(r.startIp, "001.000.001.000");
  EXPECT_EQ(r.endIp, "001.000.003.255");
  EXPECT_EQ(r.country, "中国");
  EXPECT_EQ(r.province, "福建省");
  EXPECT_EQ(r.city, "福州市");
  EXPECT_EQ(r.accessCode, "2");
  EXPECT_EQ(r.isp, "电信");
  std::string_view raw;
  ASSERT_EQ(t->GetField(3, &raw), kDbfOk);
  EXPECT_EQ(TrimView(raw), Utf8ToGbk("中国")) << "texts are stored as GBK";
  EXPECT_EQ(raw.size(), static_cast<std::size_t>(t->Field(3).length));

  ASSERT_EQ(t->Goto(5), kDbfOk);
  EXPECT_EQ(ReadIpRcd(*t).isp, "其它") << "an empty provider reads as 其它";
}

TEST(IpTableReader, RefusesRecordAndFieldNumbersOutsideTheTable) {
  TempDir dir;
  std::string path = dir.File("ip.dbf");
  ASSERT_TRUE(WriteIpDbf(path, SampleRows(), {}, nullptr));
  auto t = DbfOpen(path);
  ASSERT_TRUE(t);
  for (int n : {0, -1, 7}) EXPECT_EQ(t->Goto(n), kDbfNoRecord) << n;
  std::string_view raw;
  for (int i : {0, 10, -3}) EXPECT_EQ(t->GetField(i, &raw), kDbfNoField) << i;
  EXPECT_EQ(t->FieldText(10), "");

  std::string empty = dir.File("empty.dbf");
  ASSERT_TRUE(WriteIpDbf(empty, {}, {}, nullptr));
  auto e = DbfOpen(empty);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->RecCount(), 0);
  EXPECT_EQ(e->Goto(1), kDbfNoRecord);
}

TEST(IpTableReader, OpenRefusals) {
  TempDir dir;
  const std::string good = BuildIpDbf(SampleRows());
  struct Case {
    const char* name;
    std::string bytes;  // written to a file unless the path is given
    std::string path;
    int expected;
  };
  // Both bytes have to be wrong, since one right byte is enough for the open to succeed.
  std::string noSignature = good;
  noSignature[62] = 0;
  noSignature[63] = 0x1C;
  // Cut to 63 bytes, the table still has its signature byte at 62 but not the whole first
  // descriptor. A header of 63 bytes is one short of a single descriptor, and -321 is the true
  // length negated. For 256 fields the header takes 32 + 32 * 256 = 8224 bytes; the 9000 blanks
  // keep it inside the file, so that the field count is what gets refused.
  std::vector<Case> cases = {
      {"empty path", "", "", kDbfCannotOpen},
      {"four blanks", "", "    ip.dbf", kDbfCannotOpen},
      {"missing file", "", dir.File("none.dbf"), kDbfCannotOpen},
      {"a folder", "", dir.Folder(), kDbfCannotOpen},
      {"no signature", noSignature, "", kDbfNoSignature},
      {"shorter than the first descriptor", good.substr(0, 63), "", kDbfNoSignature},
      {"header without a field", WithHeader(good, [](unsigned char* h) { SetInt16(h + 8, 63); }), "",
       kDbfBadHeader},
      {"negative header length", WithHeader(good, [](unsigned char* h) { SetInt16(h + 8, -321); }), "",
       kDbfBadHeader},
      {"header beyond the file", WithHeader(good, [](unsigned char* h) { SetInt16(h + 8, 32 + 32 * 200); }), "",
       kDbfBadHeader},
      {"record length 0", WithHeader(good, [](unsigned char* h) { SetInt16(h + 10, 0); }), "", kDbfBadHeader},
      {"256 fields", WithHeader(good + std::string(9000, ' '), [](unsigned char* h) { SetInt16(h + 8, 32 + 32 * 256); }),
       "", kDbfTooManyFields},
  };
  int n = 0;
  for (Case& c : cases) {
    std::string path = c.path;
    if (!c.bytes.empty()) {
      path = dir.File("case" + std::to_string(n++) + ".dbf");
      WriteBytes(path, c.bytes);
    }
    int code = 0;
    EXPECT_FALSE(DbfOpen(path, &code)) << c.name;
    EXPECT_EQ(code, c.expected) << c.name;
  }
}

TEST(IpTableReader, OneSignatureByteIsEnough) {
  TempDir dir;
  for (int keep : {62, 63}) {
    std::string bytes = BuildIpDbf(SampleRows());
    bytes[keep == 62 ? 63 : 62] = 0;
    std::string path = dir.File("one" + std::to_string(keep) + ".dbf");
    WriteBytes(path, bytes);
    EXPECT_TRUE(DbfOpen(path)) << keep;
  }
}

TEST(IpTableReader, TerminatorAfterTheDescriptorsMakesNoField) {
  TempDir dir;
  std::string path = dir.File("four.dbf");
  WriteBytes(path, SampleWithFields(4));
  auto t = DbfOpen(path);
  ASSERT_TRUE(t);
  // 161 - 32 leaves 129 bytes, which is four descriptors of 32 and one byte over; that byte must
  // not count as a fifth field.
  EXPECT_EQ(t->FieldCount(), 4);
  EXPECT_EQ(t->Field(4).name, "AREA");
}

// A header that ends after the first field leaves every range without its end address:
// the table still loads, from whatever the records hold, and keeps one range of that end.
TEST(IpTableLoad, ATableWithoutItsEndAddressFieldLoadsRangesWithoutOne) {
  TempDir dir;
  std::string path = dir.File("one.dbf");
  WriteBytes(path, SampleWithFields(1));
  auto table = LoadIpTable(path);
  ASSERT_TRUE(table);
  // Every record reads an empty end, and of equal ends the first record stays, so the records come
  // down to one range.
  ASSERT_EQ(table->Count(), 1u);
  EXPECT_EQ(table->At(0).endIp.View(), "");
}

TEST(IpTableReader, ClampsARecordCountBeyondTheFileAndReportsIt) {
  TempDir dir;
  std::string good = BuildIpDbf(SampleRows());
  struct Case {
    const char* name;
    long long storedCount;
    int readable;
  };
  // A count of 1000 is cut to the 6 records the file holds and -4 becomes 0, each with one
  // warning. A count of 3 is taken as it stands, without a warning, although more records follow.
  for (Case c : {Case{"count beyond the file", 1000, 6}, Case{"negative count", -4, 0}, Case{"fewer", 3, 3}}) {
    std::string path = dir.File(std::string(c.name) + ".dbf");
    WriteBytes(path, WithHeader(good, [&](unsigned char* h) { SetInt32(h + 4, c.storedCount); }));
    auto t = DbfOpen(path);
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(t->RecCount(), c.readable) << c.name;
    EXPECT_EQ(t->Warnings().size(), c.readable == c.storedCount ? 0u : 1u) << c.name;
  }
  // A truncated last record is not read.
  std::string path = dir.File("cut.dbf");
  // Ten bytes less take the end byte and nine bytes of the sixth record, so five whole records are
  // left.
  WriteBytes(path, good.substr(0, good.size() - 10));
  auto t = DbfOpen(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->RecCount(), 5);
  EXPECT_EQ(t->Goto(6), kDbfNoRecord);
}

TEST(IpTableReader, CutsFieldsThatRunPastTheRecord) {
  TempDir dir;
  std::string good = BuildIpDbf(SampleRows());
  std::string path = dir.File("short.dbf");
  // Only the flag, the start address and 5 bytes of the end address remain in a record.
  WriteBytes(path, WithHeader(good, [](unsigned char* h) { SetInt16(h + 10, 21); }));
  auto t = DbfOpen(path);
  ASSERT_TRUE(t);
  // 21 - 1 - 15 leaves 5 bytes for the second field and none for the seven after it. Each of these
  // eight shortened fields gives a warning.
  EXPECT_EQ(t->Field(2).length, 5);
  for (int i = 3; i <= 9; ++i) EXPECT_EQ(t->Field(i).length, 0) << i;
  EXPECT_EQ(t->Warnings().size(), 8u);
  ASSERT_EQ(t->Goto(1), kDbfOk);
  EXPECT_EQ(t->FieldText(1), "001.000.000.000");
  EXPECT_EQ(t->FieldText(2), "001.0");
  EXPECT_EQ(t->FieldText(9), "");
}

TEST(IpTableReader, ARecordThatVanishedIsAReadFailure) {
  TempDir dir;
  std::vector<IpRangeRow> rows;
  for (std::uint32_t i = 0; i < 3000; ++i) {
    IpRangeRow r = Row("1.0.0.0", "1.0.0.0", "美国");
    r.startIp = r.endIp = FormatIpAddress(i);
    rows.push_back(r);
  }
  std::string path = dir.File("big.dbf");
  ASSERT_TRUE(WriteIpDbf(path, rows, {}, nullptr));
  auto t = DbfOpen(path);
  ASSERT_TRUE(t);
  // Cut after the open, so the count of 3000 is already settled and record 2900 passes as a valid
  // number; the failure comes from the read itself. The current record stays at 1.
  fs::resize_file(path, static_cast<std::uintmax_t>(t->HeaderLength() + 10 * t->RecordLength()));
  EXPECT_EQ(t->Goto(2900), kDbfReadFailed);
  EXPECT_EQ(t->CurrentRecord(), 1);
}

TEST(IpTableLoad, AReadErrorMidwayKeepsTheRangesSoFar) {
  TempDir dir;
  std::vector<IpRangeRow> rows;
  for (std::uint32_t i = 0; i < 3000; ++i) {
    IpRangeRow r = Row("1.0.0.0", "1.0.0.0", "美国");
    r.startIp = r.endIp = FormatIpAddress(i * 2);
    rows.push_back(r);
  }
  std::string path = dir.File("big.dbf");
  ASSERT_TRUE(WriteIpDbf(path, rows, {}, nullptr));
  auto dbf = DbfOpen(path);
  ASSERT_TRUE(dbf);
  fs::resize_file(path, static_cast<std::uintmax_t>(dbf->HeaderLength() + 10 * dbf->RecordLength()));
  std::vector<std::string> posted;
  bool complete = true;
  auto table = ReadIpTable(*dbf, [&](const std::string& t) { posted.push_back(t); }, &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(posted, std::vector<std::string>{"ip库文件损坏22222！"});
  // The exact count is left open, since records taken into memory before the cut may still be
  // delivered.
  ASSERT_GT(table->Count(), 0u) << "the records read before the failure stay";
  ASSERT_LT(table->Count(), 3000u);
  EXPECT_TRUE(table->Search("000.000.000.000"));
}

TEST(IpTableReader, FieldBeginsWithComparesTheBufferOfTheGivenWidth) {
  TempDir dir;
  std::string path = dir.File("ip.dbf");
  ASSERT_TRUE(WriteIpDbf(path, {Row("1.0.0.0", "1.0.0.255", "中国", "广东省", "广州市"),
                                Row("2.0.0.0", "2.0.0.255", "美国", "", "Boston")},
                         {}, nullptr));
  auto t = DbfOpen(path);
  ASSERT_TRUE(t);
  struct Case {
    int record;
    const char* prefix;
    std::size_t width;
    bool expected;
  };
  // The width counts bytes of GBK, two for each Chinese character: "广州市" needs 6 and cannot match
  // in 5. The blanks that fill up the field count as text, so "Boston  " matches in 20 bytes. The
  // comparison starts at the first byte and keeps case.
  for (Case c : {Case{1, "广", 20, true}, Case{1, "广州市", 20, true}, Case{1, "广州市", 5, false},
                 Case{1, "州", 20, false}, Case{2, "Bos", 20, true}, Case{2, "bos", 20, false},
                 Case{2, "Boston  ", 20, true}, Case{2, "Boston ", 3, false}}) {
    ASSERT_EQ(t->Goto(c.record), kDbfOk);
    EXPECT_EQ(t->FieldBeginsWith(7, c.prefix, c.width), c.expected) << c.prefix << " " << c.width;
  }
}

// --- normalisation and search ------------------------------------------------------------

TEST(IpTableLookup, NormalizeIp) {
  struct Case {
    const char* address;
    const char* expected;  // nullptr: conversion error
  };
  // There are three outcomes: the padded text; no value for an empty or missing part or a number
  // beyond int; and the input unchanged when a part is no plain number or the text is longer than
  // 16 characters. A returned text is therefore no proof of an IPv4 address, and its shape has to
  // be tested separately with IsPaddedIpv4.
  const Case cases[] = {
      {"10.1.2.3", "010.001.002.003"},
      {"010.001.002.003", "010.001.002.003"},
      {"255.255.255.255", "255.255.255.255"},
      {"1.2.3.4.5", "001.002.003.004"},  // from the fourth dot on ignored
      {"300.1.1.1", "300.001.001.001"},  // not refused
      {"1.2.3", nullptr},
      {"1.2.3.", nullptr},
      {"1..2.3", nullptr},
      {"1.2..x", nullptr},  // the empty part ends the checking first
      {"", nullptr},
      {"9999999999.1.1.1", nullptr},  // beyond int
      {"abc.1.2.3", "abc.1.2.3"},
      {"-1.2.3.4", "-1.2.3.4"},
      {"1.2.x.4", "1.2.x.4"},
      {"2001:db8::1", "2001:db8::1"},
      {"12345678901234567", "12345678901234567"},  // longer than 16: unchanged
      {"1234.123.123.123", "1234.123.123.123"},    // 16 characters, normalised as itself
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = NormalizeIp(c.address);
    if (c.expected) {
      ASSERT_TRUE(got) << c.address;
      EXPECT_EQ(*got, c.expected) << c.address;
    } else {
      EXPECT_FALSE(got) << c.address;
    }
  }
}

TEST(IpTableLookup, PaddedAddresses) {
  struct Case {
    const char* text;
    bool padded;
  };
  // Only the shape counts: 15 characters, dots at offsets 3, 7 and 11, and digits elsewhere.
  // "00.000.000.0000" has the right length but its dots are in other places.
  const Case cases[] = {
      {"000.000.000.000", true},   {"255.255.255.255", true},   {"512.488.999.000", true},  // parts above 255 too
      {"0a0.000.000.000", false},  {"000.000.000.00/", false},  // the byte below '0'
      {"000.000.000.00:", false},  // the byte above '9'
      {"000,000.000.000", false},  {"00.000.000.0000", false},  {"000.000.000.00", false},
      {"000.000.000.0000", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPaddedIpv4(c.text), c.padded) << c.text;
}

TEST(IpTableLookup, CompareIpRange) {
  struct Case {
    const char* address;
    int expected;
  };
  // Both ends belong to the range. The comparison goes by text, so "abc" comes after the range
  // because 'a' sorts after the digits.
  for (Case c : {Case{"010.000.000.000", 0}, Case{"010.255.255.255", 0}, Case{"010.001.002.003", 0},
                 Case{"009.255.255.255", -1}, Case{"011.000.000.000", 1}, Case{"abc", 1}}) {
    EXPECT_EQ(CompareIpRange(c.address, "010.000.000.000", "010.255.255.255"), c.expected) << c.address;
  }
}

TEST(IpTableLookup, BinarySearchEdges) {
  TempDir dir;
  std::string path = dir.File("gaps.dbf");
  ASSERT_TRUE(WriteIpDbf(path,
                         {Row("1.0.0.0", "1.0.0.255", "甲"), Row("2.0.0.0", "2.0.0.255", "乙"),
                          Row("5.0.0.0", "5.255.255.255", "丙"), Row("7.0.0.0", "7.0.0.0", "丁"),
                          Row("200.0.0.0", "255.255.255.255", "戊")},
                         {}, nullptr));
  auto table = LoadIpTable(path);
  ASSERT_EQ(table->Count(), 5u);
  struct Case {
    const char* address;
    const char* country;  // nullptr: not found
  };
  for (Case c : {Case{"1.0.0.0", "甲"}, Case{"1.0.0.255", "甲"}, Case{"2.0.0.128", "乙"}, Case{"0.255.255.255", nullptr},
                 Case{"1.0.1.0", nullptr}, Case{"4.255.255.255", nullptr}, Case{"5.0.0.0", "丙"},
                 Case{"7.0.0.0", "丁"}, Case{"7.0.0.1", nullptr}, Case{"199.255.255.255", nullptr},
                 Case{"255.255.255.255", "戊"}, Case{"300.0.0.0", nullptr}}) {
    const IPLOCAL* r = table->Search(*NormalizeIp(c.address));
    if (c.country) {
      ASSERT_TRUE(r) << c.address;
      EXPECT_EQ(r->place->country, c.country) << c.address;
    } else {
      EXPECT_FALSE(r) << c.address;
    }
  }
  IpTable empty;
  EXPECT_FALSE(empty.Search("001.000.000.000"));
}

TEST(IpTableLoad, FirstRecordOfAnEndAddressWinsAndRangesAreSortedByEnd) {
  TempDir dir;
  std::string path = dir.File("dup.dbf");
  ASSERT_TRUE(WriteIpDbf(path,
                         {Row("9.0.0.0", "9.0.0.255", "后"), Row("1.0.0.0", "1.0.0.255", "先"),
                          Row("1.0.0.128", "1.0.0.255", "重复"), Row("5.0.0.0", "5.0.0.255", "中")},
                         {}, nullptr));
  auto table = LoadIpTable(path);
  ASSERT_EQ(table->Count(), 3u);
  EXPECT_EQ(table->At(0).endIp.View(), "001.000.000.255");
  EXPECT_EQ(table->At(0).place->country, "先");
  EXPECT_EQ(table->At(1).place->country, "中");
  EXPECT_EQ(table->At(2).place->country, "后");
  EXPECT_EQ(table->Search("001.000.000.200")->place->country, "先");
}

// End addresses that are not padded IPv4 texts sort by their lower-case bytes ('_' sorts
// before letters, which it would not after upper-casing); of ends equal but for case, and
// of equal ends, the first record in the file stays.
TEST(IpTableLoad, EndsOtherThanPaddedAddressesSortWithoutCaseAndKeepTheFirstOfATie) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> endAndCountry;  // in file order
    std::vector<std::pair<std::string, std::string>> expected;       // in table order
  };
  // In the first case "AB", "Ab" and "ab" are one key, so record "1" stays with its own spelling,
  // and '_' (0x5F) comes before 'a' (0x61) but would come after 'A' (0x41). A text sorts before a
  // longer one that begins with it, as "ab" before "abc".
  const std::vector<Case> cases = {
      {{{"AB", "1"}, {"a_", "2"}, {"Ab", "3"}, {"aa", "4"}, {"ab", "5"}}, {{"a_", "2"}, {"aa", "4"}, {"AB", "1"}}},
      {{{"abc", "1"}, {"ab", "2"}, {"ABC", "3"}, {"b", "4"}}, {{"ab", "2"}, {"abc", "1"}, {"b", "4"}}},
      {{{"010.000.000.255", "1"}, {"X", "2"}, {"010.000.000.255", "3"}, {"009.000.000.255", "4"}},
       {{"009.000.000.255", "4"}, {"010.000.000.255", "1"}, {"X", "2"}}},
      {{{"200.000.000.255", "1"}, {"020.000.000.255", "2"}, {"200.000.000.255", "3"}, {"002.000.000.255", "4"}},
       {{"002.000.000.255", "4"}, {"020.000.000.255", "2"}, {"200.000.000.255", "1"}}},
      // Ends longer than an address text (16 bytes and more, UTF-8 of GBK) keep every byte.
      {{{"0123456789abcdefXYZ", "1"}, {"甲乙丙丁戊己", "2"}, {"0123456789ABCDEFxyz", "3"}, {"0123456789abcde", "4"},
        {"0123456789abcdef", "5"}},
       {{"0123456789abcde", "4"}, {"0123456789abcdef", "5"}, {"0123456789abcdefXYZ", "1"}, {"甲乙丙丁戊己", "2"}}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    TempDir dir;
    std::vector<IpRangeRow> rows;
    for (const auto& [end, country] : cases[c].endAndCountry) {
      IpRangeRow r = Row("0.0.0.0", "0.0.0.0", country);
      r.endIp = end;
      rows.push_back(r);
    }
    const std::string path = dir.File("ends.dbf");
    ASSERT_TRUE(WriteIpDbf(path, rows, {}, nullptr));
    auto loaded = LoadIpTable(path);
    auto dbf = DbfOpen(path);
    ASSERT_TRUE(dbf);
    auto read = ReadIpTable(*dbf);
    // Loading by path and reading an open table are two ways to get the ranges, and both have to
    // give the same order and keep the same records.
    for (const IpTable* table : {loaded.get(), read.get()}) {
      std::vector<std::pair<std::string, std::string>> got;
      for (std::size_t i = 0; i < table->Count(); ++i) got.emplace_back(table->At(i).endIp.View(), table->At(i).place->country);
      EXPECT_EQ(got, cases[c].expected) << "case " << c;
    }
  }
}

// The table comes back while its ranges are still being sorted: searches from several
// threads at once wait for them and find what a table read in one piece finds.
TEST(IpTableLoad, SearchesRightAfterTheLoadWaitForTheWholeTable) {
  TempDir dir;
  std::vector<IpRangeRow> rows;
  for (std::uint32_t i = 0; i < 20000; ++i) {
    // 7919 shares no factor with 20000, so the products modulo 20000 take each value from 0 to
    // 19999 once: 1 gives 7919, 2 gives 15838, 3 gives 3757. Each range is one block of 256
    // addresses, and together they have no gap and no duplicate.
    const std::uint32_t start = (i * 7919u % 20000u) << 8;  // the file's order is not the table's
    rows.push_back(Row(FormatIpAddress(start).c_str(), FormatIpAddress(start + 255).c_str(),
                       "地" + std::to_string(i % 37)));
  }
  const std::string path = dir.File("many.dbf");
  ASSERT_TRUE(WriteIpDbf(path, rows, {}, nullptr));
  auto dbf = DbfOpen(path);
  ASSERT_TRUE(dbf);
  auto whole = ReadIpTable(*dbf);
  ASSERT_EQ(whole->Count(), rows.size());
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A changed modification time makes the next load read the file again.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
    auto table = LoadIpTable(path);
    std::vector<std::thread> readers;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&, t] {
        // Thread t takes t, t + 4, t + 8 and so on, and counts in its own element of mismatches,
        // so the threads share no counter and need no lock for it. The address with 17 added lies
        // inside the block of i.
        for (std::uint32_t i = static_cast<std::uint32_t>(t); i < 20000; i += 4) {
          const std::string address = FormatIpAddress((i << 8) + 17);
          const IPLOCAL* got = table->Search(address);
          const IPLOCAL* want = whole->Search(address);
          if (!got || !want || got->startIp.View() != want->startIp.View() || got->place->country != want->place->country)
            ++mismatches[static_cast<std::size_t>(t)];
        }
      });
    }
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
  }
}

TEST(IpTableLoad, RangesOfOnePlaceShareIt) {
  TempDir dir;
  std::string path = dir.File("shared.dbf");
  ASSERT_TRUE(WriteIpDbf(path,
                         {Row("1.0.0.0", "1.0.0.255", "中国", "广东省", "广州市", "电信"),
                          Row("2.0.0.0", "2.0.0.255", "中国", "广东省", "广州市", "电信"),
                          Row("3.0.0.0", "3.0.0.255", "中国", "广东省", "广州市", "联通")},
                         {}, nullptr));
  auto table = LoadIpTable(path);
  ASSERT_EQ(table->Count(), 3u);
  // The pointers are compared, not the texts: equal places are stored once. The third range
  // differs in the provider alone and gets a place of its own.
  EXPECT_EQ(table->At(0).place, table->At(1).place);
  EXPECT_NE(table->At(1).place, table->At(2).place);
  EXPECT_EQ(table->At(2).place->isp, "联通");
}

TEST(IpTableLoad, ABigTableReadInPartsKeepsOnePlaceForEachPlace) {
  // Enough records for the table to be read in parts; places 5 and 6 are first named in the
  // last part, the others in every part.
  TempDir dir;
  std::vector<IpRangeRow> rows;
  constexpr std::uint32_t kRows = 40000;
  // Up to record 29999 the places are 0 to 4. Record 30000 is the first with place 5 (30000 % 7)
  // and 30001 the first with 6.
  auto placeOf = [](std::uint32_t i) { return i < 30000 ? i % 5 : i % 7; };
  for (std::uint32_t i = 0; i < kRows; ++i) {
    IpRangeRow r = Row("1.0.0.0", "1.0.0.0", "中国", "省" + std::to_string(placeOf(i)));
    // The ends grow with i, so the sorted table keeps the order of the rows and At(i) can be
    // checked against placeOf(i).
    r.startIp = r.endIp = FormatIpAddress(i * 4);
    rows.push_back(r);
  }
  std::string path = dir.File("parts.dbf");
  ASSERT_TRUE(WriteIpDbf(path, rows, {}, nullptr));
  auto table = LoadIpTable(path);
  ASSERT_EQ(table->Count(), kRows);
  std::map<std::string, const IpPlace*> seen;
  for (std::uint32_t i = 0; i < kRows; ++i) {
    const IPLOCAL& range = table->At(i);
    ASSERT_EQ(range.place->province, "省" + std::to_string(placeOf(i))) << i;
    auto [it, added] = seen.emplace(range.place->province, range.place);
    ASSERT_EQ(it->second, range.place) << "one place, one record: " << i;
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST(IpTableLoad, AMissingOrRefusedFileGivesAnEmptyTableAndTheBrokenText) {
  TempDir dir;
  std::string refused = dir.File("refused.dbf");
  std::string bytes = BuildIpDbf(SampleRows());
  bytes[62] = bytes[63] = 0;
  WriteBytes(refused, bytes);
  for (const std::string& path : {dir.File("missing.dbf"), refused}) {
    std::shared_ptr<const IpTable> table;
    EXPECT_EQ(Collect(path, &table), std::vector<std::string>{"ip库文件损坏！"}) << path;
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Count(), 0u);
    IpLocation loc = LookupAddress(*table, AccessTypeList(), "61.135.169.121");
    EXPECT_EQ(loc.region, "61.135.169.121");
    EXPECT_EQ(loc.accessType, ":其它");
  }
}

TEST(IpTableLoad, KeepsTheTableWhileTheFileIsUnchanged) {
  TempDir dir;
  std::string path = dir.File("ip.dbf");
  ASSERT_TRUE(WriteIpDbf(path, {Row("1.0.0.0", "1.0.0.255", "旧")}, {}, nullptr));
  auto first = LoadIpTable(path);
  auto again = LoadIpTable(path);
  EXPECT_EQ(first, again);

  // The new text is as long as the old one, so the size of the file cannot show the change; the
  // load has to notice it in another way.
  ASSERT_TRUE(WriteIpDbf(path, {Row("1.0.0.0", "1.0.0.255", "新")}, {}, nullptr));
  auto changed = LoadIpTable(path);
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed->At(0).place->country, "新");
  EXPECT_EQ(first->At(0).place->country, "旧") << "a run keeps the table it loaded";
}

TEST(IpTableLoad, APreloadedTableIsTheOneTheRunLoadsWithItsWarnings) {
  TempDir dir;
  std::string path = dir.File("preloaded.dbf");
  WriteBytes(path, WithHeader(BuildIpDbf(SampleRows()), [](unsigned char* h) { SetInt32(h + 4, 99); }));
  // PreloadIpTable is given no callback here, so the warning about a count of 99 against 6 records
  // has to be kept with the table until a load can post it.
  PreloadIpTable(path);
  PreloadIpTable(path);  // once a process: the second asks nothing
  std::shared_ptr<const IpTable> table;
  std::vector<std::string> posted = Collect(path, &table);
  ASSERT_EQ(posted.size(), 1u) << "the run says what the preload could not";
  EXPECT_NE(posted[0].find("99"), std::string::npos) << posted[0];
  EXPECT_EQ(table->Count(), 6u);
  EXPECT_EQ(LoadIpTable(path), table);
}

TEST(IpTableLoad, WarningsArePostedOnEveryLoad) {
  TempDir dir;
  std::string path = dir.File("count.dbf");
  WriteBytes(path, WithHeader(BuildIpDbf(SampleRows()), [](unsigned char* h) { SetInt32(h + 4, 99); }));
  // The second pass finds the file unchanged and may take the kept table; the warning must come
  // again all the same.
  for (int run = 0; run < 2; ++run) {
    std::shared_ptr<const IpTable> table;
    std::vector<std::string> posted = Collect(path, &table);
    ASSERT_EQ(posted.size(), 1u) << run;
    EXPECT_NE(posted[0].find("99"), std::string::npos) << posted[0];
    EXPECT_EQ(table->Count(), 6u);
  }
}

// --- the place of a visitor --------------------------------------------------------------

TEST(IpTableLookup, LookupAddress) {
  TempDir dir;
  std::string path = dir.File("ip.dbf");
  ASSERT_TRUE(WriteIpDbf(path, SampleRows(), {}, nullptr));
  auto table = LoadIpTable(path);
  AccessTypeList types;
  struct Case {
    const char* address;
    IpLocation expected;
  };
  // The expected values are found, country, province, region, provider and access type. The region
  // is the city, or the country where the row has neither province nor city. For an address in no
  // range, or a text that is no address, the text itself stands for country, province and region.
  const Case cases[] = {
      {"1.0.2.9", {true, "中国", "福建省", "福州市", "电信", ":ADSL"}},
      {"61.135.169.121", {true, "中国", "北京", "北京市", "联通", ":专线"}},
      {"61.135.0.0", {true, "中国", "北京", "北京市", "联通", ":专线"}},
      {"202.96.128.86", {true, "中国", "广东省", "广州市", "其它", ":其它"}},  // code 7 is in no entry
      {"1.0.0.7", {true, "澳大利亚", "", "澳大利亚", "其它", ":其它"}},
      {"10.1.2.3", {true, "内网IP", "", "内网IP", "其它", ":其它"}},
      {"8.8.8.8", {false, "8.8.8.8", "8.8.8.8", "8.8.8.8", "其它", ":其它"}},
      {"1.2.3", {false, "1.2.3", "1.2.3", "1.2.3", "其它", ":其它"}},
      {"abc.1.2.3", {false, "abc.1.2.3", "abc.1.2.3", "abc.1.2.3", "其它", ":其它"}},
      {"223.5.5.5", {true, "美国", "", "美国", "其它", ":其它"}},  // empty code
  };
  for (const Case& c : cases) {
    IpLocation got = LookupAddress(*table, types, c.address);
    EXPECT_EQ(got.found, c.expected.found) << c.address;
    EXPECT_EQ(got.country, c.expected.country) << c.address;
    EXPECT_EQ(got.province, c.expected.province) << c.address;
    EXPECT_EQ(got.region, c.expected.region) << c.address;
    EXPECT_EQ(got.isp, c.expected.isp) << c.address;
    EXPECT_EQ(got.accessType, c.expected.accessType) << c.address;
  }
}

// Texts that are no IPv4 address compare with the padded ranges byte by byte: "2001:db8::1"
// sorts inside 200.x.x.x and "240e:..." inside 240.x.x.x. None of them may be placed there.
TEST(IpTableLookup, OnlyIpv4AddressesArePlaced) {
  TempDir dir;
  std::string path = dir.File("ip.dbf");
  ASSERT_TRUE(WriteIpDbf(path,
                         {Row("200.0.0.0", "201.255.255.255", "巴西"),
                          Row("202.96.128.0", "202.96.128.255", "中国", "广东省", "广州市", "电信", "2"),
                          Row("240.0.0.0", "255.255.255.255", "内网IP")},
                         {}, nullptr));
  auto table = LoadIpTable(path);
  AccessTypeList types;
  struct Case {
    const char* address;
    const char* region;  // nullptr: not found, the address is its own region
  };
  // 0xCA60 and 0x8057 are 202.96 and 128.87, so this hexadecimal form is the same address as the
  // dotted one before it. "2000.1.1.1" has a first part of four digits and so cannot take the
  // padded shape.
  for (Case c : {Case{"2001:db8::1", nullptr}, Case{"240e:3a1:4c3:1::5", nullptr}, Case{"[2001:db8::1]:80", nullptr},
                 Case{"2000.1.1.1", nullptr}, Case{"200abc.1.2.3", nullptr}, Case{"::ffff:202.96.128.87", "广州市"},
                 Case{"::FFFF:CA60:8057", "广州市"}, Case{"::ffff:200.1.1.1", "巴西"}, Case{"200.1.1.1", "巴西"},
                 Case{"::ffff:250.1.1.1", "内网IP"}}) {
    IpLocation got = LookupAddress(*table, types, c.address);
    EXPECT_EQ(got.found, c.region != nullptr) << c.address;
    const std::string region = c.region ? c.region : c.address;
    EXPECT_EQ(got.region, region) << c.address;
    if (!c.region) {
      EXPECT_EQ(got.province, c.address);
      EXPECT_EQ(got.country, c.address);
      EXPECT_EQ(got.isp, "其它");
      EXPECT_EQ(got.accessType, ":其它");
    }
  }
  EXPECT_EQ(LookupAddress(*table, types, "::ffff:202.96.128.87").accessType, ":ADSL");
}

// Texts of 15 bytes are compared as numbers, others byte by byte. An address finds the range
// that the binary search over the texts finds (made here by hand), in tables with gaps,
// overlaps, ranges ending before they start and texts that are no padded address, for
// addresses written every way a log writes them.
TEST(IpTableLookup, NumbersFindWhatTheTextsFind) {
  std::mt19937 random(20261215);
  auto address = [&random] { return static_cast<std::uint32_t>(random()); };
  std::vector<std::vector<IpRangeRow>> tables(3);
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t start = address() & ~0xFFFFu;
    // Starts are multiples of 65536. Six of seven ranges end before the next possible start; each
    // seventh may be nearly 2^24 addresses long and so reach over others.
    const std::uint32_t length = i % 7 == 0 ? address() >> 8 : address() & 0xFFFF;  // some overlap others
    const std::uint32_t end = i % 50 == 0 ? start - (address() & 0xFFFF) : start + std::min(length, ~start);
    tables[0].push_back(Row(FormatIpAddress(start), FormatIpAddress(end), "段" + std::to_string(i)));
  }
  tables[1] = tables[0];
  tables[1][1500].endIp = "300.000.000.000";  // a part above 255
  tables[1][900].startIp = "1.2.3.4";          // shorter than a padded address
  tables[1][901].endIp = "1.2.3.4.5.6.7.8.9";  // longer
  tables[2] = tables[0];
  tables[2][700].endIp = "abc";

  AccessTypeList types;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    TempDir dir;
    const std::string path = dir.File("ip.dbf");
    ASSERT_TRUE(WriteIpDbf(path, tables[t], {}, nullptr));
    auto table = LoadIpTable(path);
    // The search as the ranges' texts make it.
    auto bytext = [&table](std::string_view text) -> std::optional<std::string> {
      std::optional<std::string> normalised;
      Ipv6Address v6;
      if (!ParseIpv6Address(text, v6))
        normalised = NormalizeIp(text);
      else if (IsIpv4Mapped(v6))
        normalised = NormalizeIp(MappedIpv4Text(v6));
      if (!normalised || !IsPaddedIpv4(*normalised)) return std::nullopt;
      long long low = 0, high = static_cast<long long>(table->Count()) - 1;
      while (low <= high) {
        // Overlapping ranges can hold an address more than once, and which one is met first
        // depends on the order of the probes. The middle must therefore be chosen as in the search
        // under test.
        const long long middle = (low + high) / 2;
        const int c = CompareIpRange(*normalised, table->At(static_cast<std::size_t>(middle)));
        if (c == 0) return table->At(static_cast<std::size_t>(middle)).place->country;
        (c > 0 ? low : high) = c > 0 ? middle + 1 : middle - 1;
      }
      return std::nullopt;
    };
    std::vector<std::string> addresses = {"0.0.0.0", "255.255.255.255", "1.2.3.999", "256.1.1.1", "1.2.3.4.5",
                                          "0010.1.1.1", "1.2.3.", " 1.2.3.4", "1.2.3.4 ", "1.2.3.4:80", "1..3.4",
                                          "::ffff:10.20.30.40", "::ffff:0a14:1e28", "2001:db8::1", "200.1.1.1x"};
    for (std::size_t i = 0; i < table->Count(); i += 7) {
      for (std::string_view edge : {table->At(i).startIp.View(), table->At(i).endIp.View()}) {
        const std::optional<std::uint32_t> number = ParseIpAddress(edge);
        if (!number) continue;
        for (std::uint32_t a : {*number - 1, *number, *number + 1}) {
          addresses.push_back(FormatIpAddress(a));
          const std::string plain = std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
                                    std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
          addresses.push_back(plain);
          addresses.push_back("::ffff:" + plain);
        }
      }
    }
    for (int i = 0; i < 20000; ++i) {
      const std::uint32_t a = address();
      addresses.push_back(std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + ".0" +
                          std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF));
    }
    int found = 0;
    for (const std::string& a : addresses) {
      const std::optional<std::string> want = bytext(a);
      const IpLocation got = LookupAddress(*table, types, a);
      ASSERT_EQ(got.found, want.has_value()) << "table " << t << ": " << a;
      if (want) {
        ++found;
        EXPECT_EQ(got.country, *want) << "table " << t << ": " << a;
      }
    }
    EXPECT_GT(found, 1000) << "table " << t;  // the cases reach into the ranges
  }
}

TEST(IpTableAccessTypes, NamesOfCodes) {
  struct Case {
    const char* list;
    const char* code;
    const char* expected;
  };
  // An entry is one character for the code and the rest as the name, which keeps its separator:
  // "2=宽带" gives "=宽带". The whole code has to match, so "23" does not find "2", and a code without
  // an entry gives ":其它".
  const Case cases[] = {
      {kDefaultProviderTypes, "0", ":拨号"},
      {kDefaultProviderTypes, "2", ":ADSL"},
      {kDefaultProviderTypes, "3", ":其它"},
      {kDefaultProviderTypes, "7", ":其它"},
      {kDefaultProviderTypes, "", ":其它"},
      {kDefaultProviderTypes, "23", ":其它"},
      {"  5:光纤||2=宽带|2:second  ", "2", "=宽带"},  // trimmed, empty entries skipped, first wins
      {"  5:光纤||2=宽带|2:second  ", "5", ":光纤"},
      {"甲:某类|0:拨号", "甲", ":某类"},
      {"", "0", ":其它"},
  };
  for (const Case& c : cases) EXPECT_EQ(AccessTypeList(c.list).NameOf(c.code), c.expected) << c.list << " " << c.code;
}

TEST(IpTableAccessTypes, ReadFromRurIni) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    const char* code;
    const char* expected;
  };
  // Section and key names are found without regard to case. A list in the file takes the place of
  // the default one and is not merged with it: code 2 is ":ADSL" without a list but ":其它" once a
  // list leaves it out.
  const Case cases[] = {
      {"no file", "", "2", ":ADSL"},
      {"no section", "[Other]\nProvider Type=2:X\n", "2", ":ADSL"},
      {"no key", "[WebData]\nOther=2:X\n", "2", ":ADSL"},
      {"custom list", "[webdata]\nprovider type = 0:Modem|5:光纤\n", "5", ":光纤"},
      {"custom list without the default's codes", "[WebData]\nProvider Type=0:Modem|5:光纤\n", "2", ":其它"},
      {"GBK file", Utf8ToGbk("[WebData]\r\nProvider Type=4:无线|3:其它\r\n"), "4", ":无线"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir.File("rur" + std::to_string(n++) + ".ini");
    if (!c.content.empty()) WriteText(path, c.content);
    EXPECT_EQ(AccessTypeList::FromIni(path).NameOf(c.code), c.expected) << c.name;
  }
}

TEST(IpTableAccessTypes, ShippedRurIniHoldsTheDefaultList) {
  // The shipped file and the built-in list have to be changed together. The check of ":专线" pins
  // one name, so the two cannot pass merely by agreeing on a wrong one there.
  AccessTypeList shipped = AccessTypeList::FromIni(KOVRA_DATA_SOURCE "/rur.ini");
  for (const char* code : {"0", "1", "2", "3", "9"})
    EXPECT_EQ(shipped.NameOf(code), AccessTypeList().NameOf(code)) << code;
  EXPECT_EQ(shipped.NameOf("1"), ":专线");
}

TEST(IpTableLocator, ReadsTableAndSettingsOfTheProgramFolder) {
  TempDir dir;
  ASSERT_TRUE(WriteIpDbf(dir.File("ip.dbf"), SampleRows(), {}, nullptr));
  WriteText(dir.File("rur.ini"), "[WebData]\nProvider Type=2:宽带\n");
  std::vector<std::string> posted;
  IpLocator locator = IpLocator::ForProgramFolder(dir.Folder(), [&](const std::string& t) { posted.push_back(t); });
  EXPECT_TRUE(posted.empty());
  IpLocation loc = locator.Lookup("1.0.1.1");
  EXPECT_EQ(loc.region, "福州市");
  EXPECT_EQ(loc.accessType, ":宽带");

  // This folder does not exist. The missing table is reported once, while the missing rur.ini
  // beside it posts nothing.
  IpLocator none = IpLocator::ForProgramFolder(dir.File("nothing/"), [&](const std::string& t) { posted.push_back(t); });
  EXPECT_EQ(posted, std::vector<std::string>{"ip库文件损坏！"});
  EXPECT_EQ(none.Lookup("1.0.1.1").region, "1.0.1.1");
  EXPECT_EQ(none.Lookup("1.0.1.1").accessType, ":其它");
  IpLocator defaulted;
  EXPECT_EQ(defaulted.Lookup("1.0.1.1").province, "1.0.1.1") << "a default locator has an empty table";
}

// --- the text table of ranges ------------------------------------------------------------

TEST(IpRangeText, ParsesRangesGapsCodesAndDate) {
  IpRangeTable t;
  std::string error;
  ASSERT_TRUE(ParseIpRangeTable("# comment\r\n#date 2022-05-25\n0.0.0.0\t内网IP\n1.0.0.0\t中国\t福建省\t福州市\t电信\t2\n"
                                "1.0.4.0\n\n2.0.0.0\t美国\n",
                                &t, &error))
      << error;
  EXPECT_EQ(t.date.year, 2022);
  EXPECT_EQ(t.date.month, 5);
  EXPECT_EQ(t.date.day, 25);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].startIp, "000.000.000.000");
  EXPECT_EQ(t.rows[0].endIp, "000.255.255.255");
  EXPECT_EQ(t.rows[0].accessCode, "3");
  EXPECT_EQ(t.rows[1].endIp, "001.000.003.255") << "the line without a country ends the range and leaves a gap";
  EXPECT_EQ(t.rows[1].city, "福州市");
  EXPECT_EQ(t.rows[1].isp, "电信");
  EXPECT_EQ(t.rows[1].accessCode, "2");
  EXPECT_EQ(t.rows[2].startIp, "002.000.000.000");
  EXPECT_EQ(t.rows[2].endIp, "255.255.255.255");
}

TEST(IpRangeText, RefusesMalformedTables) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The errors count lines from 1. Start addresses must grow, so an equal one is refused like a
  // smaller one. A seventh column and a code of two characters are refused and not cut off.
  const Case cases[] = {
      {"1.0.0.0\tA\n1.0.0.256\tB\n", "line 2: '1.0.0.256' is not an IPv4 address"},
      {"1.0.0.0\tA\n1.0.0.0\tB\n", "line 2: start address does not increase"},
      {"2.0.0.0\tA\n1.0.0.0\tB\n", "line 2: start address does not increase"},
      {"#date 2022-13-01\n", "line 1: date is not YYYY-MM-DD"},
      {"1.0.0.0\tA\tb\tc\td\t3\tx\n", "line 1: more than six columns"},
      {"1.0.0.0\tA\tb\tc\td\t33\n", "line 1: access-type code is not one ASCII character"},
      {"1.0.0\tA\n", "line 1: '1.0.0' is not an IPv4 address"},
  };
  for (const Case& c : cases) {
    IpRangeTable t;
    std::string error;
    EXPECT_FALSE(ParseIpRangeTable(c.text, &t, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(IpRangeText, FormatAndParseAddresses) {
  // Each byte of the number is one part, the highest first: 0x0A is the leading 10. ParseIpAddress
  // is stricter than NormalizeIp: it refuses a part above 255, a fifth part and a part of four
  // digits, even "0004".
  EXPECT_EQ(FormatIpAddress(0), "000.000.000.000");
  EXPECT_EQ(FormatIpAddress(0x0A010203), "010.001.002.003");
  EXPECT_EQ(FormatIpAddress(0xFFFFFFFF), "255.255.255.255");
  EXPECT_EQ(ParseIpAddress("010.001.002.003"), 0x0A010203u);
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1.2.3.x", "1.2.3.0004", "1..2.3"})
    EXPECT_FALSE(ParseIpAddress(bad)) << bad;
}

}  // namespace
}  // namespace kovra
