#pragma once
// Plays a day of visitors with their place, provider, access type and user agent through the
// dispatchers as the analysis does: hits through DispatchPageView / DispatchOtherHit, each
// visit's end through DispatchVisitEnd, and at the end of the day DispatchVisitor and
// CountIpVisitor per visitor in address order. The visitor's page list is kept with byte 58.
#include <map>
#include <string>
#include <vector>

#include "daystats/DayStatsFixture.h"
#include "engine/RunContext.h"
#include "engine/LogReader.h"

namespace kovra::test {

struct Client {
  std::string ip;
  std::string isp = "电信";
  std::string accessType = "ADSL";
  std::string region = "北京";
  std::string province = "北京";
  std::string country = "中国";
  std::string userAgent = "Mozilla/4.0+(compatible;+MSIE+6.0;+Windows+NT+5.1;+SV1)";
};

class VisitorDay {
 public:
  VisitorDay(RunContext& run, DayStatsSink& day) : run_(run), day_(day) {}

  // One visit of the visitor; its open visit is closed first, as a gap of 30 minutes does.
  void Visit(const Client& who, const std::vector<Hit>& hits) {
    IPHISTORY& v = visitors_[who.ip];
    if (v.visits > 0) {
      day_.DispatchVisitEnd(v);
      v.pages += v.visitPages;
      v.seconds += WholeSecondsBetween(v.visitStart, v.visitEnd);
    }
    v.ip = who.ip;
    v.isp = who.isp;
    v.accessType = who.accessType;
    v.region = who.region;
    v.province = who.province;
    v.country = who.country;
    v.userAgent = who.userAgent;
    v.visits += 1;
    v.visitPages = 0;
    v.pageState = -1;
    v.pathList.clear();
    v.lastPage.clear();
    v.lastPageFunc.clear();
    bool first = true;
    for (const Hit& h : hits) {
      LOGFIELDS f;
      f.time = h.time;
      f.hour = std::stoi(h.time.substr(0, 2));
      f.clientIp = who.ip;
      f.uriStem = h.url;
      f.httpStatus = "200";
      f.bytesSent = h.sent;
      f.bytesReceived = h.received;
      if (first) {
        v.firstHour = f.hour;
        v.visitStart = v.visitEnd = TimeOfDay(h.time);
      }
      v.lastHour = f.hour;
      if (h.pageView) {
        if (v.pageState == -1) v.visitStart = TimeOfDay(h.time);
        if (v.pathList.empty() || v.lastPage != h.url) v.pathList.push_back(PathDesc{h.url, h.func});
        v.pageState = 0;
        v.visitPages += 1;
        v.visitEnd = TimeOfDay(h.time);
        v.lastPage = h.url;
        v.lastPageFunc = h.func;
        if (run_.needReport.On(58)) {
          v.pageList.Count(h.url, h.url == h.func ? std::string_view("-") : std::string_view(h.func));
        }
      }
      run_.hitContext.hit = &f;
      run_.hitContext.visitor = &v;
      run_.hitContext.pageFunc = h.func;
      run_.pageViewHit = h.pageView;
      h.pageView ? day_.DispatchPageView(run_.hitContext) : day_.DispatchOtherHit(run_.hitContext);
      run_.hitContext.hit = nullptr;
      first = false;
    }
  }

  void EndDay() {
    for (auto& [ip, v] : visitors_) {
      day_.DispatchVisitEnd(v);
      day_.DispatchVisitor(v);
      day_.CountIpVisitor(v);
    }
    visitors_.clear();
  }

 private:
  RunContext& run_;
  DayStatsSink& day_;
  std::map<std::string, IPHISTORY> visitors_;
};

// Hits of a visit that views the pages at the times ("hh:mm:ss", URL).
inline std::vector<Hit> Pages(const std::vector<std::pair<std::string, std::string>>& views,
                              const std::string& func = "文章") {
  std::vector<Hit> hits;
  for (const auto& [time, url] : views) hits.push_back(Hit{time, true, url, func});
  return hits;
}

// Runs the day's driver inside one transaction, as the analysis does.
inline void WriteDay(Database& db, DayReports& day) {
  Transaction tx(db);
  day.GenerateDayReports();
  tx.Commit();
}

}  // namespace kovra::test
