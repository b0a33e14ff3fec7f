/*
 * Sets up an in-memory database with one site, its pages and its channels, and drives single log
 * records through ProcessHit. The run context points at the database, the recording statistics and
 * the recording poster, so what the engine reports ends up in their public vectors, where a test
 * reads it. SetUp fills the tables first and Prepare then loads them; Hit comes after both.
 * Visitor and Column look up results in the context.
 */
#pragma once
// A run context over a small site, with a recording stand-in for the daily statistics.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ChannelStats.h"
#include "engine/HitClassifier.h"
#include "engine/RunContext.h"
#include "engine/LogReader.h"
#include "engine/Visitors.h"
#include "platform/Database.h"

namespace kovra::test {

// What the daily statistics saw of one finished visit.
struct VisitSeen {
  // The members stand in the order of the braces in DispatchVisitEnd, which fill them by position;
  // a field put in between shifts the values after it. The values are copies, taken at the moment
  // the visit ends.
  std::string ip;
  std::vector<PathDesc> path;
  int visitStart = kNoTimeOfDay, visitEnd = kNoTimeOfDay;
  int visitPages = 0;
  int firstHour = 0, lastHour = 0;
  std::string columnIds;
  std::uint8_t homeEntry = 0;
  std::string userAgent;
};

// One page-time credit: the previous page and the span it is credited with.
struct PageTimeSeen {
  std::string lastPage;
  int lastPageTime = kNoTimeOfDay, visitEnd = kNoTimeOfDay;
};

class RecordingDayStats : public DayStatsSink {
 public:
  explicit RecordingDayStats(RunContext& ctx) : ctx_(ctx) {}

  void CreateDayTallies() override { calls.push_back("CreateDayTallies"); }
  void DispatchPageView(LogrcdRow& r) override {
    // The hook runs before the call is recorded, so a test can look at or change the context at
    // the moment the page view arrives. An unset function is skipped, since calling one would
    // throw.
    if (beforePageView) beforePageView();
    calls.push_back("PageView " + r.hit->uriStem);
    // seenExternal gains one entry per page view, so its index counts the "PageView" texts and not
    // the entries of calls.
    seenExternal.push_back(ctx_.externalReferrer);
  }
  void DispatchOtherHit(LogrcdRow& r) override { calls.push_back("OtherHit " + r.hit->uriStem); }
  void DispatchVisitEnd(IPHISTORY& v) override {
    calls.push_back("VisitEnd " + v.ip);
    visits.push_back(VisitSeen{v.ip, v.pathList.Steps(), v.visitStart, v.visitEnd, v.visitPages, v.firstHour, v.lastHour,
                               v.columnIds, v.homeEntry, v.userAgent});
    // The channels of the visit, as the daily statistics hand them back.
    ForEachColumnItem(v.columnIds, [&](std::string_view id) {
      ctx_.CountColumnVisit(id, v.firstHour, v.lastHour, v.region, v.province, v.country);
    });
  }
  void DispatchVisitor(IPHISTORY& v) override { calls.push_back("Visitor " + v.ip); }
  void CountIpVisitor(IPHISTORY& v) override { calls.push_back("IpVisitor " + v.ip); }
  void CountError(LogrcdRow& r) override { calls.push_back("Error " + r.hit->httpStatus + " " + r.statusDesc); }
  void CountErrorTime(LogrcdRow& r) override {
    calls.push_back("ErrorTime " + r.hit->httpStatus + " " + std::to_string(r.hit->hour));
  }
  void CountErrorRegion(LogrcdRow& r, const std::string& region, const std::string& province,
                        const std::string& country) override {
    calls.push_back("ErrorRegion " + r.hit->httpStatus + " " + region + "/" + province + "/" + country);
  }
  void CountHttpType(const std::string& status) override { calls.push_back("HttpType " + status); }
  void CountPageViewTime(IPHISTORY& v) override {
    pageTimes.push_back(PageTimeSeen{v.lastPage, v.lastPageTime, v.visitEnd});
  }
  void GenerateDayReports() override { calls.push_back("GenerateDayReports"); }

  // Calls whose text starts with the prefix.
  std::vector<std::string> Calls(const std::string& prefix) const {
    // The text after the prefix is not looked at: "Error" also collects the "ErrorTime" and
    // "ErrorRegion" texts, while "Error " with the blank collects the plain errors alone.
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  std::vector<std::string> calls;
  std::vector<VisitSeen> visits;
  std::vector<PageTimeSeen> pageTimes;
  std::vector<bool> seenExternal;
  std::function<void()> beforePageView;

 private:
  // Held by reference, so the context must outlive this recorder. In the fixture ctx is declared
  // before stats and is therefore built first and destroyed later.
  RunContext& ctx_;
};

class RecordingPoster : public StatusPoster {
 public:
  void PostStatusText(int kind, const std::string& text) override { posts.emplace_back(kind, text); }
  std::vector<std::pair<int, std::string>> posts;
};

inline constexpr const char* kDomain = "http://www.kovra.test/";

// Site 7 with channels 1 (首页) > none; 2 新闻 > 3 国内 > 4 要闻; 2 > 6 国际; 9 the whole site;
// pages (absolute addresses): /news/* in channel 3, /news/top/* in 4, /intl/* in 6, /about.htm "关于".
class HitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(":memory:", true);
    db.Exec(
        "create table webservice(SERVICEID integer, CENTERID integer, DocviewExt text);"
        "create table status(code text, STATUSDESC text, flag text, cs text);"
        "create table SearchEngines(LOGNAME text, contactor text, PWD text);"
        "create table PageAttr(PAGEID integer primary key autoincrement, PAGE text, FUNCTIONALITY text,"
        " COLUMNID integer, SERVICEID integer);"
        "create table WebColumn(COLUMNID integer, CENTERID integer, NAME text, DEEPTH integer,"
        " PARENTID integer, type integer);");
    db.Exec("insert into webservice values (7, 7, 'htm asp html')");
    db.Exec(
        "insert into status values ('200','成功','1','');"
        "insert into status values ('304','未修改','1','');"
        "insert into status values ('404','未找到','0','');"
        "insert into status values ('500','服务器错误','0','');");
    db.Exec("insert into SearchEngines values ('搜索', 'search.test', 'q,wd')");
    AddPage("http://www.kovra.test/news/*", "新闻页", 3);
    AddPage("http://www.kovra.test/news/top/*", "要闻页", 4);
    AddPage("http://www.kovra.test/intl/*", "国际页", 6);
    AddPage("http://www.kovra.test/about.htm", "关于", 2);
    AddPage("http://www.kovra.test/f.htm", "http://www.kovra.test/f.htm", 2);
    // DEEPTH is 0 for a top channel and PARENTID -1 marks a channel without a parent: channel 4
    // has depth 2, through 3 up to 2.
    db.Exec(
        "insert into WebColumn values (1, 7, '首页', 0, -1, 0);"
        "insert into WebColumn values (2, 7, '新闻', 0, -1, 0);"
        "insert into WebColumn values (3, 7, '国内', 1, 2, 0);"
        "insert into WebColumn values (4, 7, '要闻', 2, 3, 0);"
        "insert into WebColumn values (6, 7, '国际', 1, 2, 0);"
        "insert into WebColumn values (9, 7, '整个网站分析', 0, -1, 0);");
    site.SERVICEID = site.CENTERID = "7";
    site.NOTES = "测试站";
    site.Domain1 = kDomain;
    // The rows have to be in place here, since the loading steps in Prepare read from the
    // database.
    Prepare();
  }

  // Copies the site into the context and loads settings and channels.
  void Prepare() {
    ctx.site = site;
    ctx.currentCenterId = site.CENTERID;
    ctx.currentSiteName = site.NOTES;
    ctx.currentSiteUrl = site.Domain1;
    ctx.db = &db;
    ctx.poster = &poster;
    ctx.dayStats = &stats;
    // LoadConfig is given ctx.site, so the copy above has to come first. A later change to site
    // reaches the context only through another Prepare.
    ctx.siteConfig.LoadConfig(db, ctx.site);
    ctx.ownDomains.Add("HTTP://WWW.KOVRA.TEST/", true);
    LoadColumns(ctx, db);
  }

  void AddPage(const char* page, const char* func, int column) {
    db.Run("insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values (?,?,?,7)", page, func, column);
  }

  // One hit through ProcessHit; returns the record as the classification left it.
  LOGFIELDS& Hit(const std::string& ip, const std::string& time, const std::string& stem,
                 const std::string& status = "200", const std::string& query = "", const std::string& referer = "-",
                 const std::string& agent = "Mozilla/5.0") {
    // One record serves all hits: the reference returned is overwritten by the next call, so a
    // test must check or copy it first.
    hit.Clear();
    hit.clientIp = ip;
    hit.time = time;
    // "13:05:00" gives hour 13. A time that is empty or does not start with a digit gives 0 in
    // place of the exception std::stoi would throw.
    hit.hour = std::isdigit(static_cast<unsigned char>(time[0])) ? std::stoi(time.substr(0, 2)) : 0;
    hit.date = "2026/12/01";
    hit.uriStem = stem;
    hit.uriQuery = query;
    hit.httpStatus = status;
    hit.referer = referer;
    hit.userAgent = agent;
    ProcessHit(ctx, hit);
    return hit;
  }

  IPHISTORY* Visitor(const std::string& ip) {
    auto* v = ctx.visitors.Find(ip);
    return v ? v->get() : nullptr;
  }
  ColumnRcd& Column(const std::string& id) {
    ColumnRcd* r = ctx.columnTally.Find(id);
    // EXPECT_NE and not ASSERT_NE, because the fatal macros return without a value. After a
    // failure the caller gets a static record, shared by later failures, and the test goes on.
    EXPECT_NE(r, nullptr) << "no record for channel " << id;
    static ColumnRcd none;
    return r ? *r : none;
  }

  Database db;
  WebService site;
  RunContext ctx;
  RecordingDayStats stats{ctx};
  RecordingPoster poster;
  LOGFIELDS hit;
};

}  // namespace kovra::test
