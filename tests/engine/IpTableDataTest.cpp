// The ip.dbf the build generates beside the program from the shipped ranges.
#include <gtest/gtest.h>

#include <string>

#include "engine/IpTable.h"

namespace kovra {
namespace {

const char* const kBuiltTable = KOVRA_BIN_DIR "/ip.dbf";

TEST(BuiltIpTable, CoversAllOfIPv4WithoutGaps) {
  std::vector<std::string> posted;
  auto table = LoadIpTable(kBuiltTable, [&](const std::string& t) { posted.push_back(t); });
  // posted.front() is evaluated only when the check fails, and then the list has a first element.
  EXPECT_TRUE(posted.empty()) << posted.front();
  ASSERT_GT(table->Count(), 200000u);
  EXPECT_EQ(table->At(0).startIp.View(), "000.000.000.000");
  EXPECT_EQ(table->At(table->Count() - 1).endIp.View(), "255.255.255.255");
  for (std::size_t i = 1; i < table->Count(); ++i) {
    // Each range starts right after the previous one ends: compare as numbers.
    auto value = [](std::string_view text) {
      const std::string a(text);
      return (std::stoul(a.substr(0, 3)) << 24) | (std::stoul(a.substr(4, 3)) << 16) |
             (std::stoul(a.substr(8, 3)) << 8) | std::stoul(a.substr(12, 3));
    };
    ASSERT_EQ(value(table->At(i).startIp), value(table->At(i - 1).endIp) + 1) << table->At(i).startIp.View();
  }
}

TEST(BuiltIpTable, KnownAddresses) {
  IpLocator locator;
  locator.table = LoadIpTable(kBuiltTable);
  struct Case {
    const char* address;
    const char* country;
    const char* province;
    const char* region;
    const char* isp;
  };
  // The foreign and private ranges here name no city, so the region is the country's name and the
  // province stays empty.
  const Case cases[] = {
      {"202.96.128.86", "中国", "广东省", "广州市", "电信"},
      {"61.135.169.121", "中国", "北京", "北京市", "联通"},
      {"218.30.64.194", "中国", "北京", "北京市", "电信"},
      {"114.114.114.114", "中国", "江苏省", "南京市", "其它"},  // no provider in the data
      {"8.8.8.8", "美国", "", "美国", "其它"},
      {"1.1.1.1", "澳大利亚", "", "澳大利亚", "其它"},
      {"10.1.2.3", "内网IP", "", "内网IP", "其它"},
      {"127.0.0.1", "内网IP", "", "内网IP", "其它"},
  };
  for (const Case& c : cases) {
    IpLocation loc = locator.Lookup(c.address);
    EXPECT_TRUE(loc.found) << c.address;
    EXPECT_EQ(loc.country, c.country) << c.address;
    EXPECT_EQ(loc.province, c.province) << c.address;
    EXPECT_EQ(loc.region, c.region) << c.address;
    EXPECT_EQ(loc.isp, c.isp) << c.address;
    EXPECT_EQ(loc.accessType, ":其它") << c.address << ": the shipped ranges know no access type";
  }
}

TEST(BuiltIpTable, ScannedRecordByRecordLikeTheIpQuery) {
  int error = 0;
  auto dbf = DbfOpen(kBuiltTable, &error);
  ASSERT_TRUE(dbf) << error;
  ASSERT_EQ(dbf->FieldCount(), 9);
  int holding = 0;
  int inGuangzhou = 0;
  // Record numbers start at 1 and include RecCount().
  for (int n = 1; n <= dbf->RecCount(); ++n) {
    ASSERT_EQ(dbf->Goto(n), kDbfOk) << n;
    IpRcd r = ReadIpRcd(*dbf);
    // Both sides are padded texts. Exactly one record may hold the address, since the ranges do
    // not overlap.
    if (CompareIpRange("202.096.128.086", r.startIp, r.endIp) == 0) {
      ++holding;
      EXPECT_EQ(r.city, "广州市");
    }
    // Field 7 is the city; the prefix stops short of the full name "广州市".
    if (dbf->FieldBeginsWith(7, "广州", 20)) ++inGuangzhou;
  }
  EXPECT_EQ(holding, 1);
  EXPECT_GT(inGuangzhou, 100);
}

}  // namespace
}  // namespace kovra
