#pragma once
// A database made from the shipped schema and a synthetic day fed through the daily
// statistics as the analysis feeds them: page views, other hits and error hits with their
// per-hit results, visits that open and close, and the day's end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "daystats/DayReports.h"
#include "engine/ProgramDatabase.h"
#include "engine/RunContext.h"
#include "engine/LogReader.h"
#include "platform/Database.h"

namespace kovra::test {

using Rows = std::vector<std::vector<std::string>>;

class TextLog : public StatusPoster {
 public:
  void PostStatusText(int, const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Where a visitor's address lies.
struct Place {
  std::string region = "北京";
  std::string province = "北京";
  std::string country = "中国";
};

// A referrer as the hit classification leaves it for the hit.
struct Referrer {
  std::string url = "-";
  std::string site;          // empty: none or one of the site's own
  bool external = false;
  std::string engine;        // set: the referrer matched a search engine
  std::string keyword;       // its raw keyword parameter
};

inline Referrer From(const std::string& url, const std::string& site) { return Referrer{url, site, true, "", ""}; }
inline Referrer Search(const std::string& url, const std::string& site, const std::string& engine,
                       const std::string& keyword) {
  return Referrer{url, site, true, engine, keyword};
}

// Feeds one day's hits to the sink, keeping the visitors as the analysis keeps them.
class DayFeeder {
 public:
  DayFeeder(RunContext& run, DayStatsSink& day) : run_(run), day_(day) {}

  void Locate(const std::string& ip, const Place& place) { places_[ip] = place; }

  // A page view of the address's open visit (the first hit of an address opens one).
  void PageView(const std::string& ip, const std::string& time, const std::string& url,
                const std::string& func = "页面", const Referrer& ref = {}, const std::string& status = "200") {
    LOGFIELDS f = Fields(ip, time, url, status, ref.url);
    IPHISTORY& v = VisitorOf(ip, time);
    run_.hitContext.hit = &f;
    run_.hitContext.visitor = &v;
    run_.hitContext.pageFunc = func;
    run_.hitContext.statusDesc = "成功";
    run_.pageViewHit = true;
    run_.externalReferrer = ref.external;
    run_.referSite = ref.site;
    run_.referPage = ref.external ? ref.url : "";
    run_.searchReferrer = !ref.engine.empty();
    run_.searchEngineName = ref.engine;
    run_.searchKeyword = ref.keyword;
    day_.CountHttpType(status);
    if (v.visitPages == 0) {
      v.visitStart = v.visitEnd = TimeOfDay(time);
      v.pathList.push_back(PathDesc{url, func});
    } else {
      if (v.lastPage != url) v.pathList.push_back(PathDesc{url, func});
      v.visitEnd = TimeOfDay(time);
      day_.CountPageViewTime(v);
    }
    v.visitPages += 1;
    v.lastPage = url;
    v.lastPageFunc = func;
    v.lastPageTime = TimeOfDay(time);
    v.lastHour = f.hour;
    day_.DispatchPageView(run_.hitContext);
    run_.hitContext.hit = nullptr;
  }

  // A hit that is neither an error nor a page view.
  void OtherHit(const std::string& ip, const std::string& time, const std::string& url,
                std::int64_t sent = 0, std::int64_t received = 0) {
    LOGFIELDS f = Fields(ip, time, url, "200", "-");
    f.bytesSent = sent;
    f.bytesReceived = received;
    IPHISTORY& v = VisitorOf(ip, time);
    v.lastHour = f.hour;
    run_.hitContext.hit = &f;
    run_.hitContext.visitor = &v;
    run_.hitContext.pageFunc = "不算浏览数网页";
    run_.pageViewHit = false;
    day_.CountHttpType("200");
    day_.DispatchOtherHit(run_.hitContext);
    run_.hitContext.hit = nullptr;
  }

  // An error hit: counted by status and by the error family, no visitor touched.
  void ErrorHit(const std::string& ip, const std::string& time, const std::string& url, const std::string& status,
                const std::string& desc) {
    LOGFIELDS f = Fields(ip, time, url, status, "-");
    run_.hitContext.hit = &f;
    run_.hitContext.statusDesc = desc;
    day_.CountHttpType(status);
    if (run_.needReport.On(25)) {
      day_.CountError(run_.hitContext);
      if (run_.needReport.On(27)) day_.CountErrorTime(run_.hitContext);
      if (run_.needReport.On(28)) {
        const auto known = places_.find(ip);
        if (known != places_.end()) {
          day_.CountErrorRegion(run_.hitContext, known->second.region, known->second.province,
                                known->second.country);
        } else {
          day_.CountErrorRegion(run_.hitContext, ip, ip, ip);
        }
      }
    }
    run_.hitContext.hit = nullptr;
  }

  // The address's open visit ends; its next hit opens a new one (call it only before one).
  void EndVisit(const std::string& ip) {
    IPHISTORY& v = visitors_.at(ip);
    day_.DispatchVisitEnd(v);
    v.pages += v.visitPages;
    v.seconds += static_cast<double>(WholeSecondsBetween(v.visitStart, v.visitEnd));
    v.visitPages = 0;
    v.pathList.clear();
    v.visits += 1;
    v.visitStart = kNoTimeOfDay;
  }

  // The day's end: every visitor's last visit closed and the visitor counted.
  void EndDay() {
    for (auto& [ip, v] : visitors_) {
      day_.DispatchVisitEnd(v);
      day_.DispatchVisitor(v);
      day_.CountIpVisitor(v);
    }
    visitors_.clear();
  }

 private:
  LOGFIELDS Fields(const std::string& ip, const std::string& time, const std::string& url, const std::string& status,
                   const std::string& referer) {
    LOGFIELDS f;
    f.time = time;
    f.hour = std::stoi(time.substr(0, 2));
    f.clientIp = ip;
    f.uriStem = url;
    f.httpStatus = status;
    f.referer = referer;
    return f;
  }

  IPHISTORY& VisitorOf(const std::string& ip, const std::string& time) {
    auto [it, added] = visitors_.try_emplace(ip);
    IPHISTORY& v = it->second;
    if (added) {
      const Place place = places_.count(ip) ? places_[ip] : Place{};
      v.ip = ip;
      v.region = place.region;
      v.province = place.province;
      v.country = place.country;
      v.visits = 1;
    }
    if (v.visitStart == kNoTimeOfDay) {
      v.visitStart = v.visitEnd = TimeOfDay(time);
      v.firstHour = std::stoi(time.substr(0, 2));
    }
    return v;
  }

  RunContext& run_;
  DayStatsSink& day_;
  std::map<std::string, IPHISTORY> visitors_;
  std::map<std::string, Place> places_;
};

// A run over a fresh database of site 7 on 2007/09/07, every switch at its default.
class FamilyDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("kovra-families1-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    const std::string path = (dir_ / "kovra.db").string();
    CreateDatabaseFromSchema(path, KOVRA_DATA_SOURCE "/schema.sql");
    db.Open(path);
    run.db = &db;
    run.poster = &log;
    run.currentCenterId = "7";
    run.currentRiqi = "2007/09/07";
  }
  void TearDown() override {
    db.Close();
    std::filesystem::remove_all(dir_);
  }

  // Every row of the query, each column as text (NULL as "").
  Rows Query(const std::string& sql) {
    Statement st = db.Prepare(sql);
    Rows out;
    while (st.Step()) {
      std::vector<std::string> row;
      for (int i = 0; i < st.ColumnCount(); ++i) row.push_back(st.Text(i));
      out.push_back(row);
    }
    return out;
  }

  // Plays the day through a fresh DayReports and writes it inside one day transaction.
  template <class Play>
  void RunDay(bool overwrite, Play&& play) {
    run.overwriteMode = overwrite;
    DayReports day(run);
    day.CreateDayTallies();
    DayFeeder feeder(run, day);
    Transaction tx(db);
    play(feeder);
    day.GenerateDayReports();
    tx.Commit();
    failed = day.FailedFamilies();
  }

  Database db;
  TextLog log;
  RunContext run;
  std::vector<std::string> failed;

 private:
  std::filesystem::path dir_;
};

}  // namespace kovra::test
