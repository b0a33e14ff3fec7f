// build/bench/classify_hits [hits]: rate of ProcessHit over synthetic hits of one day
// (visitors, page rules of all four kinds, images, errors, outside and search referrers),
// with the daily statistics stubbed out, and the heap allocations per hit once every
// visitor, channel and tally key exists.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/ChannelStats.h"
#include "engine/HitClassifier.h"
#include "engine/LogReader.h"
#include "engine/PageRuleMatcher.h"
#include "engine/Visitors.h"
#include "platform/Database.h"

namespace {

// Raised by the replaced operator new below. Relaxed order is enough because only the totals
// matter, not their order against other memory accesses.
std::atomic<long long> allocations{0};

// Every call does nothing, so the measured rate and allocations are those of the classification
// without any tallying or report writing.
class NullDayStats : public kovra::DayStatsSink {
 public:
  void CreateDayTallies() override {}
  void DispatchPageView(kovra::LogrcdRow&) override {}
  void DispatchOtherHit(kovra::LogrcdRow&) override {}
  void DispatchVisitEnd(kovra::IPHISTORY&) override {}
  void DispatchVisitor(kovra::IPHISTORY&) override {}
  void CountIpVisitor(kovra::IPHISTORY&) override {}
  void CountError(kovra::LogrcdRow&) override {}
  void CountErrorTime(kovra::LogrcdRow&) override {}
  void CountErrorRegion(kovra::LogrcdRow&, const std::string&, const std::string&, const std::string&) override {}
  void CountHttpType(const std::string&) override {}
  void CountPageViewTime(kovra::IPHISTORY&) override {}
  void GenerateDayReports() override {}
};

// The texts are built once before the timing, so the measured loop only copies them into the log
// record.
struct SyntheticHit {
  std::string ip, time, stem, query, status, referer, agent;
  int hour;
};

// Takes seconds since midnight: 45296 gives "12:34:56".
std::string TimeText(int seconds) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

}  // namespace

// The standard array form of new calls this one too, so arrays are counted; direct malloc calls
// are not. A size of 0 asks for one byte, because malloc(0) may return null and would then be
// taken for a failure.
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both forms of delete must use free, since the memory came from malloc. Releases are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  using namespace kovra;
  const long long count = argc > 1 ? std::atoll(argv[1]) : 2000000;

  Database db;
  db.Open(":memory:", true);
  db.Exec(
      "create table webservice(SERVICEID integer, CENTERID integer, DocviewExt text);"
      "create table status(code text, STATUSDESC text, flag text, cs text);"
      "create table SearchEngines(LOGNAME text, contactor text, PWD text);"
      "create table PageAttr(PAGEID integer primary key autoincrement, PAGE text, FUNCTIONALITY text,"
      " COLUMNID integer, SERVICEID integer);"
      "create table WebColumn(COLUMNID integer, CENTERID integer, NAME text, DEEPTH integer,"
      " PARENTID integer, type integer);"
      "insert into webservice values (1, 1, 'htm html asp aspx php');"
      "insert into status values ('200','ok','1',''); insert into status values ('304','nm','1','');"
      "insert into status values ('404','nf','0','');"
      "insert into SearchEngines values ('S', 'search.test', 'q,wd');");
  // 40 channels three deep, 400 page rules: exact pages, folders, extensions and words.
  for (int c = 1; c <= 40; ++c) {
    // Channels 1 to 4 are at the top, 5 to 12 lie below them and 13 to 40 below those. Channel 5
    // gets parent 2 and channel 13 gets parent 10, so a parent is always inserted before its
    // children.
    int depth = c <= 4 ? 0 : c <= 12 ? 1 : 2;
    int parent = depth == 0 ? -1 : depth == 1 ? (c % 4) + 1 : (c % 8) + 5;
    db.Run("insert into WebColumn values (?, 1, ?, ?, ?, 0)", c, c == 1 ? "首页" : "频道" + std::to_string(c), depth,
           parent);
  }
  for (int i = 0; i < 400; ++i) {
    std::string page;
    switch (i % 4) {
      case 0: page = "http://www.site.test/sec" + std::to_string(i % 40) + "/p" + std::to_string(i) + ".htm"; break;
      case 1: page = "http://www.site.test/sec" + std::to_string(i % 40) + "/*"; break;
      case 2: page = "*.x" + std::to_string(i); break;
      default: page = "*word" + std::to_string(i) + "*"; break;
    }
    db.Run("insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values (?,?,?,1)", page,
           "页" + std::to_string(i), 1 + i % 40);
  }

  RunContext ctx;
  NullDayStats stats;
  ctx.dayStats = &stats;
  // These ids must equal the ones in the rows inserted above, and must be set before the settings
  // and channels are loaded.
  ctx.site.SERVICEID = ctx.site.CENTERID = ctx.currentCenterId = "1";
  ctx.site.Domain1 = "http://www.site.test/";
  ctx.siteConfig.LoadConfig(db, ctx.site);
  ctx.ownDomains.Add("HTTP://WWW.SITE.TEST/", true);
  LoadColumns(ctx, db);

  // The fixed seed makes repeated runs of one build work on the same hits, so their figures can be
  // compared.
  std::mt19937 random(11);
  std::vector<SyntheticHit> hits;
  const int kinds = 8192;
  hits.reserve(kinds);
  for (int i = 0; i < kinds; ++i) {
    SyntheticHit h;
    h.ip = "10." + std::to_string(random() % 20) + "." + std::to_string(random() % 250) + "." +
           std::to_string(random() % 20);
    // Times run from 08:00:00 to 19:59:59, in no order from one hit to the next.
    int seconds = 8 * 3600 + static_cast<int>(random() % (12 * 3600));
    h.time = TimeText(seconds);
    h.hour = seconds / 3600;
    // One draw decides both the address and the status: 15 in 100 are images, 2 are missing pages
    // with status 404, and the other 83 are pages. Sections go up to 49 while the rules stop at
    // 39, so some pages fall outside every folder rule.
    int r = static_cast<int>(random() % 100);
    if (r < 15)
      h.stem = "/img/pic" + std::to_string(random() % 300) + ".gif";
    else if (r < 17)
      h.stem = "/missing" + std::to_string(random() % 50) + ".htm";
    else
      h.stem = "/sec" + std::to_string(random() % 50) + "/p" + std::to_string(random() % 400) + ".htm";
    h.status = r >= 15 && r < 17 ? "404" : "200";
    h.query = random() % 5 == 0 ? "id=" + std::to_string(random() % 30) : "";
    // Half the hits come from the site itself, a fifth have no referrer, a fifth come from a
    // search and a tenth from another site. The search host and its `wd` parameter match the
    // SearchEngines row inserted above.
    int ref = static_cast<int>(random() % 10);
    h.referer = ref < 5   ? "http://www.site.test/sec1/p1.htm"
                : ref < 7 ? "-"
                : ref < 9 ? "http://www.search.test/s?wd=kw" + std::to_string(random() % 100) + "&x=1"
                          : "http://other" + std::to_string(random() % 50) + ".test/link.htm";
    h.agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";
    hits.push_back(std::move(h));
  }

  LOGFIELDS record;
  // Each call starts at the first hit and goes round the 8192 prepared ones, so 2,000,000 hits are
  // 244 full rounds and 1152 more. The single record is refilled with assign so that its fields
  // can reuse their storage.
  auto run = [&](long long n) {
    for (long long i = 0; i < n; ++i) {
      const SyntheticHit& h = hits[static_cast<std::size_t>(i % kinds)];
      record.hour = h.hour;
      record.time.assign(h.time);
      record.clientIp.assign(h.ip);
      record.uriStem.assign(h.stem);
      record.uriQuery.assign(h.query);
      record.httpStatus.assign(h.status);
      record.referer.assign(h.referer);
      record.userAgent.assign(h.agent);
      ProcessHit(ctx, record);
    }
  };

  run(kinds * 4);  // every visitor, channel, tally and page key now exists
  // Read only after the four warm-up rounds, so that allocations for keys seen for the first time
  // stay out of the figure per hit.
  long long before = allocations.load();
  auto start = std::chrono::steady_clock::now();
  run(count);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long long allocs = allocations.load() - before;
  long long pathSteps = 0;
  // These totals include the warm-up hits as well as the timed ones.
  for (auto& [ip, v] : ctx.visitors) pathSteps += static_cast<long long>(v->pathList.size());
  std::printf("%lld hits in %.3f s: %.0f hits/s, %.3f heap allocations per hit\n", count, seconds, count / seconds,
              static_cast<double>(allocs) / static_cast<double>(count));
  std::printf("%zu visitors, %lld path steps held (a step keeps its URL and name), %zu channel records\n",
              ctx.visitors.Size(), pathSteps, ctx.columnTally.Size());

  // The page-rule question alone: the settings' own matcher and the indexed one.
  std::vector<std::string> urls;
  // The exact and folder rules begin with the site's address, so the stem alone could not match
  // them. Building these strings before the counter is read keeps them out of the allocation
  // figure.
  for (const SyntheticHit& h : hits) urls.push_back("http://www.site.test" + h.stem);
  std::string column, func;
  const long long lookups = 1000000;
  long long allocsBefore = allocations.load();
  start = std::chrono::steady_clock::now();
  long long matched = 0;
  for (long long i = 0; i < lookups; ++i)
    matched += ctx.siteConfig.MatchPage(urls[static_cast<std::size_t>(i % kinds)], column, func);
  double walk = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double walkAllocs = static_cast<double>(allocations.load() - allocsBefore) / lookups;
  PageRuleMatcher matcher;
  // The index is built before the clock restarts, so the rate covers lookups alone. Both matchers
  // get the same addresses in the same order, and both totals are printed for comparison.
  matcher.Build(ctx.siteConfig.pageRules);
  start = std::chrono::steady_clock::now();
  long long indexed = 0;
  for (long long i = 0; i < lookups; ++i)
    indexed += matcher.FirstMatch(urls[static_cast<std::size_t>(i % kinds)]) != PageRuleMatcher::kNone;
  double index = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("page rules (%zu): LogCFG::MatchPage %.0f lookups/s (%.2f allocations each), PageRuleMatcher %.0f "
              "lookups/s (%lld/%lld matched)\n",
              ctx.siteConfig.pageRules.size(), lookups / walk, walkAllocs, lookups / index, matched, indexed);
  return 0;
}
