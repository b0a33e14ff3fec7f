#pragma once
// A run context over a fresh database made from the shipped schema, a poster that keeps
// every text, and a player that feeds visits through the dispatchers as the analysis does.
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

class RecordingPoster : public StatusPoster {
 public:
  void PostStatusText(int kind, const std::string& text) override {
    kinds.push_back(kind);
    texts.push_back(text);
  }
  std::vector<int> kinds;
  std::vector<std::string> texts;
};

// One hit of a visit: time "hh:mm:ss", page view or not, URL, page function, bytes.
struct Hit {
  std::string time;
  bool pageView = true;
  std::string url;
  std::string func;
  std::int64_t sent = 0;
  std::int64_t received = 0;
};

inline constexpr const char* kHome = "首页";

// Plays visits through the dispatchers and adds to dayTotal what the analysis adds itself
// (hits, page views, home views, visitors, visits entered at the home page).
class DayPlayer {
 public:
  DayPlayer(RunContext& run, DayStatsSink& day) : run_(run), day_(day) {}

  // One visit of the address; the address's open visit is closed first.
  void Visit(const std::string& ip, const std::vector<Hit>& hits) {
    IPHISTORY& v = visitors_[ip];
    if (v.visits > 0) {
      day_.DispatchVisitEnd(v);
      v.pages += v.visitPages;
      v.seconds += WholeSecondsBetween(v.visitStart, v.visitEnd);
    }
    v.ip = ip;
    v.region = "北京";
    v.province = "北京";
    v.country = "中国";
    v.visits += 1;
    v.visitPages = 0;
    v.pathList.clear();
    v.homeEntry = 0;
    v.lastPage.clear();
    v.lastPageFunc.clear();
    bool first = true;
    for (const Hit& h : hits) {
      LOGFIELDS f;
      f.time = h.time;
      f.hour = std::stoi(h.time.substr(0, 2));
      f.clientIp = ip;
      f.uriStem = h.url;
      f.httpStatus = "200";
      f.bytesSent = h.sent;
      f.bytesReceived = h.received;
      if (first) {
        v.firstHour = f.hour;
        v.visitStart = v.visitEnd = TimeOfDay(h.time);
      }
      v.lastHour = f.hour;
      run_.dayTotal.HITS += 1;
      if (h.pageView) {
        run_.dayTotal.PAGEVIEW += 1;
        if (h.func == kHome) {
          run_.dayTotal.HOMEVIEW += 1;
          v.homeEntry = 1;
        }
        if (v.visitPages == 0) {
          v.visitStart = TimeOfDay(h.time);
          if (h.func == kHome) run_.dayTotal.ENTERHOMEVISITOR += 1;
        }
        if (v.pathList.empty() || v.lastPage != h.url) v.pathList.push_back(PathDesc{h.url, h.func});
        v.visitPages += 1;
        v.visitEnd = TimeOfDay(h.time);
        v.lastPage = h.url;
        v.lastPageFunc = h.func;
      }
      run_.hitContext.hit = &f;
      run_.hitContext.visitor = &v;
      run_.hitContext.pageFunc = h.func;
      if (h.pageView) {
        day_.DispatchPageView(run_.hitContext);
      } else {
        day_.DispatchOtherHit(run_.hitContext);
      }
      run_.hitContext.hit = nullptr;
      first = false;
    }
  }

  // The day's end as the run does it, visitors in address order.
  void EndDay() {
    for (auto& [ip, v] : visitors_) {
      run_.dayTotal.VISITOR += 1;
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

class DayStatsDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("kovra-daystats-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    const std::string path = (dir_ / "kovra.db").string();
    CreateDatabaseFromSchema(path, KOVRA_DATA_SOURCE "/schema.sql");
    db.Open(path);
    run.db = &db;
    run.poster = &poster;
    run.currentCenterId = "7";
    run.currentRiqi = "2007/09/07";
  }
  void TearDown() override {
    db.Close();
    std::filesystem::remove_all(dir_);
  }

  // Every row of the query, each column as text (NULL as "").
  std::vector<std::vector<std::string>> Query(const std::string& sql) {
    Statement st = db.Prepare(sql);
    std::vector<std::vector<std::string>> out;
    while (st.Step()) {
      std::vector<std::string> row;
      for (int i = 0; i < st.ColumnCount(); ++i) row.push_back(st.Text(i));
      out.push_back(row);
    }
    return out;
  }

  Database db;
  RecordingPoster poster;
  RunContext run;

 private:
  std::filesystem::path dir_;
};

}  // namespace kovra::test
