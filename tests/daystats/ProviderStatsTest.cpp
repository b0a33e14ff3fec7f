#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "daystats/DayReports.h"
#include "daystats/ProviderStats.h"
#include "daystats/VisitorDay.h"

namespace kovra {
namespace {

using test::Client;
using test::Hit;
using test::Pages;
using test::VisitorDay;
using Rows = std::vector<std::vector<std::string>>;

// The provider and access-type families are twins; every test runs for both.
struct Twin {
  const char* name;
  std::string Client::*key;
  const char* table;
  const char* timeTable;
  const char* regionTable;
  const char* keyColumn;
  int mainByte, regionByte, hourByte;
  ReachFamily* (*family)(DayReports&);
};

const Twin kTwins[] = {
    {"provider", &Client::isp, "dayprovider", "dayprovidertime", "dayproviderregion", "PROVIDER", 51, 53, 55,
     [](DayReports& d) -> ReachFamily* { return d.Family<ProviderFamily>(); }},
    {"access type", &Client::accessType, "dayjrfs", "dayjrfstime", "dayjrfsregion", "JRFS", 52, 54, 56,
     [](DayReports& d) -> ReachFamily* { return d.Family<JrfsFamily>(); }},
};

class ReachTest : public test::DayStatsDbTest {
 protected:
  Client ClientOf(const Twin& t, const std::string& ip, const std::string& key) {
    Client c{ip};
    c.*t.key = key;
    return c;
  }
  Rows Main(const Twin& t) {
    return Query(std::string("select ") + t.keyColumn + ", VISITOR, PAGEVIEW, VIEWTIME from " + t.table +
                 " where centerid=7 and riqi='2007/09/07' order by 1");
  }
  Rows Hours(const Twin& t) {
    return Query(std::string("select ") + t.keyColumn + ", PERIOD, VISITOR, PAGEVIEW, VIEWTIME from " + t.timeTable +
                 " where centerid=7 and riqi='2007/09/07' order by 1, 2");
  }
  Rows Regions(const Twin& t) {
    return Query(std::string("select ") + t.keyColumn + ", REGION, PROVINCE, COUNTRY, VISITOR, PAGEVIEW, VIEWTIME from " +
                 t.regionTable + " where centerid=7 and riqi='2007/09/07' order by 1, 2");
  }

  // Visitor A (key a): three visits of 40, 100 and 30 seconds with 2, 3 and 2 page views.
  // Visitor B (key b): one visit from 10:50:00 to 12:10:00 with page views at both ends only.
  // Visitor C (key c): only hits that are no page views.
  void PlayDay(const Twin& t, DayStatsSink& day, const std::string& a, const std::string& b, const std::string& c) {
    VisitorDay player(run, day);
    const Client ca = ClientOf(t, "1.1.1.1", a), cb = ClientOf(t, "2.2.2.2", b), cc = ClientOf(t, "3.3.3.3", c);
    player.Visit(ca, Pages({{"10:00:00", "/a"}, {"10:00:40", "/b"}}));
    player.Visit(ca, Pages({{"11:00:00", "/a"}, {"11:01:00", "/b"}, {"11:01:40", "/c"}}));
    player.Visit(ca, Pages({{"12:00:00", "/a"}, {"12:00:30", "/a"}}));
    player.Visit(cb, {Hit{"10:40:00", false, "/s.css", ""}, Hit{"10:50:00", true, "/a", "文章"},
                      Hit{"12:10:00", true, "/b", "文章"}});
    player.Visit(cc, {Hit{"09:00:00", false, "/x.gif", ""}, Hit{"09:10:00", false, "/y.gif", ""}});
    player.EndDay();
  }

  void RunDay(const Twin& t, bool overwrite, const std::string& a, const std::string& b, const std::string& c) {
    run.overwriteMode = overwrite;
    DayReports day(run);
    day.CreateDayTallies();
    PlayDay(t, day, a, b, c);
    test::WriteDay(db, day);
  }
};

Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST_F(ReachTest, VisitorsTheirHoursAndRegions) {
  for (const Twin& t : kTwins) {
    const std::string a = t.key == &Client::isp ? "电信" : "ADSL";
    const std::string b = t.key == &Client::isp ? "铁通" : "ISDN";
    const std::string c = t.key == &Client::isp ? "网通" : "LAN";
    RunDay(t, true, a, b, c);
    EXPECT_EQ(Main(t), Sorted({{a, "1", "7", "170.0"}, {b, "1", "2", "4800.0"}, {c, "1", "0", "0.0"}})) << t.name;
    // B's visit counts in the hours that have a record (its page views' hours 10 and 12),
    // and so do its seconds: hour 11, in which B made no page view, gets no row. C made no
    // page view at all and has no hour row.
    EXPECT_EQ(Hours(t), Sorted({{a, "10", "1", "2", "40.0"},
                                {a, "11", "1", "3", "100.0"},
                                {a, "12", "1", "2", "30.0"},
                                {b, "10", "1", "1", "600.0"},
                                {b, "12", "1", "1", "600.0"}}))
        << t.name;
    EXPECT_EQ(Regions(t), Sorted({{a, "北京", "北京", "中国", "1", "7", "170.0"},
                                  {b, "北京", "北京", "中国", "1", "2", "4800.0"},
                                  {c, "北京", "北京", "中国", "1", "0", "0.0"}}))
        << t.name;
  }
}

// Every counter from the given column on doubled.
Rows Doubled(Rows rows, std::size_t from) {
  for (auto& row : rows)
    for (std::size_t i = from; i < row.size(); ++i) {
      const bool real = row[i].find('.') != std::string::npos;
      row[i] = real ? std::to_string(static_cast<long long>(std::stod(row[i]) * 2)) + ".0"
                    : std::to_string(std::stoll(row[i]) * 2);
    }
  return rows;
}

TEST_F(ReachTest, AppendAddsTheStoredRowsAndOverwriteReplacesThem) {
  for (const Twin& t : kTwins) {
    RunDay(t, true, "a", "b", "c");
    const Rows main = Main(t), hours = Hours(t), regions = Regions(t);
    RunDay(t, false, "a", "b", "c");
    EXPECT_EQ(Main(t), Doubled(main, 1)) << t.name;
    EXPECT_EQ(Hours(t), Doubled(hours, 2)) << t.name;
    EXPECT_EQ(Regions(t), Doubled(regions, 4)) << t.name;
    // A key only the stored rows have keeps its rows.
    RunDay(t, false, "a", "b", "d");
    EXPECT_EQ(Main(t).size(), 4u) << t.name;
    RunDay(t, true, "a", "b", "c");
    EXPECT_EQ(Main(t), main) << t.name;
    EXPECT_EQ(Hours(t), hours) << t.name;
  }
}

TEST_F(ReachTest, KeysDifferingInCaseAreOneRowWithItsChildrenUnderIt) {
  for (const Twin& t : kTwins) {
    RunDay(t, true, "ChinaNet", "CHINANET", "chinanet");
    EXPECT_EQ(Main(t), (Rows{{"ChinaNet", "3", "9", "4970.0"}})) << t.name;
    // The children are written under their parent's text and add up to it.
    const Rows hours = Hours(t);
    double seconds = 0;
    int pageViews = 0;
    for (const auto& row : hours) {
      EXPECT_EQ(row[0], "ChinaNet");
      pageViews += std::stoi(row[3]);
      seconds += std::stod(row[4]);
    }
    EXPECT_EQ(pageViews, 9) << t.name;
    EXPECT_EQ(seconds, 4970.0) << t.name;
    EXPECT_EQ(Regions(t), (Rows{{"ChinaNet", "北京", "北京", "中国", "3", "9", "4970.0"}})) << t.name;
  }
}

// "网通1" in hour 1 and "网通" in hour 11 read "网通11" when written together: kept as parts
// they stay two rows.
TEST_F(ReachTest, KeyAndHourStayApartAsParts) {
  for (const Twin& t : kTwins) {
    run.overwriteMode = true;
    DayReports day(run);
    day.CreateDayTallies();
    VisitorDay player(run, day);
    player.Visit(ClientOf(t, "1.1.1.1", "网通1"), Pages({{"01:00:00", "/a"}}));
    player.Visit(ClientOf(t, "2.2.2.2", "网通"), Pages({{"11:00:00", "/a"}}));
    player.EndDay();
    EXPECT_EQ(t.family(day)->timeTally.Size(), 2u);
    test::WriteDay(db, day);
    EXPECT_EQ(Hours(t), Sorted({{"网通", "11", "1", "1", "0.0"}, {"网通1", "1", "1", "1", "0.0"}})) << t.name;
  }
}

// Each key's hour records are found once; a freed tally must not leave the family counting
// into the released ones. Keys differing in case still share their records.
TEST_F(ReachTest, CountsIntoNewRecordsAfterTheHourTallyWasFreed) {
  for (const Twin& t : kTwins) {
    DayReports day(run);
    day.CreateDayTallies();
    VisitorDay player(run, day);
    for (int round = 0; round < 2; ++round) {
      t.family(day)->FreeTimeTally();
      player.Visit(ClientOf(t, "1.1.1.1", "Net"), Pages({{"11:00:00", "/a"}, {"11:00:10", "/b"}}));
      player.Visit(ClientOf(t, "2.2.2.2", "NET"), Pages({{"11:20:00", "/a"}}));
      player.EndDay();
      ASSERT_EQ(t.family(day)->timeTally.Size(), 1u) << t.name << round;
      const PROVIDERTIME& r = *t.family(day)->timeTally.Find("net", "11");
      EXPECT_EQ(r.provider, "Net") << t.name << round;
      EXPECT_EQ(r.PAGEVIEW, 3) << t.name << round;
      EXPECT_EQ(r.VISITOR, 2) << t.name << round;
      EXPECT_EQ(r.VIEWTIME, 10) << t.name << round;
    }
  }
}

TEST_F(ReachTest, SwitchesGateCountingAndWriting) {
  for (const Twin& t : kTwins) {
    run.needReport = NeedReport();
    RunDay(t, true, "a", "b", "c");
    const Rows main = Main(t), hours = Hours(t), regions = Regions(t);
    ASSERT_FALSE(regions.empty());

    // Region switch off, appending: the stored region rows disappear, the others add up.
    run.needReport.flags[t.regionByte] = 0;
    RunDay(t, false, "a", "b", "c");
    EXPECT_EQ(Main(t), Doubled(main, 1)) << t.name;
    EXPECT_EQ(Hours(t), Doubled(hours, 2)) << t.name;
    EXPECT_TRUE(Regions(t).empty()) << t.name;

    // Hour switch off: no hour rows are counted or written.
    run.needReport = NeedReport();
    run.needReport.flags[t.hourByte] = 0;
    RunDay(t, true, "a", "b", "c");
    EXPECT_EQ(Main(t), main) << t.name;
    EXPECT_TRUE(Hours(t).empty()) << t.name;
    EXPECT_EQ(Regions(t), regions) << t.name;

    // Main switch off with the hour switch on: hours are counted, nothing is written or deleted.
    run.needReport = NeedReport();
    run.needReport.flags[t.mainByte] = 0;
    run.overwriteMode = true;
    DayReports day(run);
    day.CreateDayTallies();
    PlayDay(t, day, "x", "y", "z");
    EXPECT_EQ(t.family(day)->timeTally.Size(), 5u) << t.name;  // a's hours 10 to 12, y's 10 and 12
    EXPECT_TRUE(t.family(day)->tally.Empty()) << t.name;
    test::WriteDay(db, day);
    EXPECT_EQ(Main(t), main) << t.name;
    EXPECT_TRUE(Hours(t).empty()) << t.name;
    run.needReport = NeedReport();
  }
}

}  // namespace
}  // namespace kovra
