#pragma once
// The state that one analysis run shares between the hit classification, the visits, the
// channel statistics and the daily statistics: the hit context, the visitors of the day, the
// channel records, the day totals and the per-hit results. Everything per run lives in one
// RunContext on the worker; nothing here is process-wide.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/IpTable.h"
#include "engine/ReportSwitches.h"
#include "engine/SiteRecords.h"
#include "engine/SiteSettings.h"
#include "engine/TextPool.h"
#include "platform/HashedStore.h"
#include "platform/KeyedList.h"

namespace kovra {

// The order in which the day's records were first added, across the threads that count a
// day together: each counting thread numbers its additions from the number of the hit it is
// counting (hits are numbered in log order), so comparing two stamps tells which addition
// the log made first. Sixteen bits number the additions within one hit.
inline thread_local std::uint64_t tAddStamp = 0;
inline void BeginHitStamps(std::uint64_t hitNumber) { tAddStamp = hitNumber << 16; }
// The additions of the day's end, after every hit of the day (numbers below hitsEnd): each
// visitor closed has a range of its own, in the order one thread closes the visitors.
inline void BeginDayEndStamps(std::uint64_t hitsEnd, std::uint64_t visitorRank) {
  tAddStamp = (hitsEnd << 16) + (visitorRank << 24);
}
// The stamp of an addition made now.
inline std::uint64_t NextAddStamp() { return tAddStamp++; }
// A stamp between the additions made so far and the next one.
inline std::uint64_t CurrentAddStamp() { return tAddStamp; }

class Database;
class RunContext;
class DayWriteLine;
class RunWriter;
struct LOGFIELDS;   // engine/LogReader.h: one parsed log line
struct IPHISTORY;

// A time of day as the visits keep it: milliseconds since midnight, or one of these.
inline constexpr int kNoTimeOfDay = -1;   // none (an empty text)
inline constexpr int kBadTimeOfDay = -2;  // a text that is no time of day

// The hit being processed. One instance lives for the whole run and every hit overwrites it.
struct LogrcdRow {
  LOGFIELDS* hit = nullptr;       // not owned
  int time = kNoTimeOfDay;        // the hit's time, read once from its text
  IPHISTORY* visitor = nullptr;   // not owned; error hits leave the previous hit's visitor
  std::string statusFlag;         // "0" marks an error status; "1" for a code not in table status
  std::string statusDesc;         // STATUSDESC, or "状态码尚未定义:" + the code
  std::string SERVICEID;
  std::string CENTERID;
  std::string columnId;           // channel id(s), comma-separated; "-" + site id for a non-page hit
  std::string pageFunc;           // FUNCTIONALITY, "首页", "不算浏览数网页" or "未定义网页"
  // A page view's URL and page function in the run's visitorTexts, kept once per hit for its
  // visit's path and its visitor's pages; TextPool::kNone for any other hit.
  std::uint32_t pageText = TextPool::kNone;
  std::uint32_t funcText = TextPool::kNone;
  // HashNoCase of the page view's URL, worked out with pageText for the tallies that count
  // the page; valid while pageText is.
  std::size_t pageHash = 0;
};

// The hit's URL with its hash, for the tallies keyed by page.
HashedText PageKey(const LogrcdRow& row);

// One step of a visit's path.
struct PathDesc {
  std::string url;
  std::string name;  // page function of that page view
};

// The steps of an open visit in visiting order. A visit of a whole busy day has thousands of
// steps and a day thousands of such visits over a few thousand pages, so a step is two
// numbers of texts kept once in a pool that the visitors of a counting thread share (a path
// made without one keeps a pool of its own).
class VisitPath {
 public:
  VisitPath() = default;
  VisitPath(std::initializer_list<PathDesc> steps) {
    for (const PathDesc& step : steps) push_back(step);
  }
  // Takes its texts from this pool from now on; only while the path is empty.
  void UseTexts(std::shared_ptr<TextPool> texts);

  void Add(std::string_view url, std::string_view name);
  // The same with the texts' numbers in the pool.
  void Add(const std::shared_ptr<TextPool>& pool, std::uint32_t url, std::uint32_t name);
  void push_back(const PathDesc& step) { Add(step.url, step.name); }
  // Forgets the steps; the room stays for the visitor's next visit.
  void clear() { steps_.clear(); }
  std::size_t size() const { return steps_.size() / 2; }
  bool empty() const { return steps_.empty(); }
  std::string_view Url(std::size_t i) const { return texts_->Text(steps_[2 * i]); }
  std::string_view Name(std::size_t i) const { return texts_->Text(steps_[2 * i + 1]); }
  // HashNoCase of Url(i), kept by the pool.
  std::size_t UrlHash(std::size_t i) const { return texts_->HashNoCaseOf(steps_[2 * i]); }
  PathDesc operator[](std::size_t i) const { return PathDesc{std::string(Url(i)), std::string(Name(i))}; }
  // The URLs of the steps joined by "->", and their page functions joined the same way.
  std::string Urls() const;
  std::string Names() const;
  std::vector<PathDesc> Steps() const;

 private:
  std::shared_ptr<TextPool> texts_;
  std::vector<std::uint32_t> steps_;  // each step's URL and page function in the pool
};

// One page of a visitor's day.
struct IPPage {
  std::string_view url;
  std::string_view func;  // "-" when the page function equals the URL
  int count = 0;
};

// A visitor's pages of the day by URL, compared without regard to case; each keeps the texts
// of its first view. A busy day holds a million of these (thousands of visitors over
// hundreds of pages each): a page is a few numbers, its texts kept once in a pool that the
// visitors of a counting thread share (pages made without one keep a pool of their own).
class VisitorPages {
 public:
  // Takes its texts from this pool from now on; only while there are no pages.
  void UseTexts(std::shared_ptr<TextPool> texts);
  // One more view of the URL; a page seen first now keeps the texts given.
  void Count(std::string_view url, std::string_view func);
  // The same with the texts' numbers in the pool.
  void Count(const std::shared_ptr<TextPool>& pool, std::uint32_t url, std::uint32_t func);
  // The page of the URL (without regard to case); count 0 when the visitor has none.
  IPPage Find(std::string_view url) const;
  std::size_t Size() const { return pages_.Size(); }
  bool Empty() const { return pages_.Size() == 0; }
  void Clear() { pages_.Clear(); }
  // Calls f(const IPPage&) for every page in the order they were first seen.
  template <typename F>
  void ForEach(F&& f) const {
    for (const Page& page : pages_) f(View(page));
  }

 private:
  struct Page {
    std::uint32_t url = 0;  // texts in the pool
    std::uint32_t func = 0;
    int count = 0;
  };
  IPPage View(const Page& page) const { return IPPage{texts_->Text(page.url), texts_->Text(page.func), page.count}; }
  // Pages are found by the case class of their URL in the pool.
  static std::size_t FoldHash(std::uint32_t fold) { return (fold + 1ull) * 0x9e3779b97f4a7c15ull; }
  Page* FindPage(std::uint32_t fold) const;
  // One more view of the URL (a number in the pool); func makes the text of a new page.
  template <typename Func>
  void CountText(std::uint32_t url, Func&& func);

  std::shared_ptr<TextPool> texts_;
  HashedStore<Page> pages_;
};

// A record of one of the day's tallies that a visitor found once, with the generation the
// tally had then: a tally's records stay put until it is cleared, and a clear gives it a new
// generation, so a memo of any other generation (another day, another share's tally, a
// tally emptied into the merged day) is looked up again.
struct TallyMemo {
  std::uint64_t generation = 0;  // no tally has generation 0
  void* record = nullptr;
  int number = 0;  // a number in the key beside the visitor's own texts, kept by the caller
};

// One visitor (client address) of the analysed day with its open visit. Times are read once
// from the hits' texts: milliseconds since midnight (see kNoTimeOfDay).
struct IPHISTORY {
  VisitPath pathList;              // steps of the open visit in visiting order
  int pageState = -1;              // -1 until the open visit's first page view, then 0
  int firstHour = 0;
  int lastHour = 0;
  std::string country;
  std::string province;
  std::string region;      // city for "中国", else the country; the address when unknown
  std::string ip;
  std::string lastPage;
  std::string lastPageFunc;
  int lastPageTime = kNoTimeOfDay;
  std::string lastColumnId;
  std::string columnIds;   // channel ids met by the open visit, comma-separated, each once
  int visitStart = kNoTimeOfDay;   // first hit, moved to the first page view
  int visitEnd = kNoTimeOfDay;     // latest page view (first hit while there is none)
  int lastHitTime = kNoTimeOfDay;  // latest hit that was no error hit
  int visits = 0;          // visits so far that day, the open one included
  int visitPages = 0;      // page views of the open visit
  int pages = 0;           // page views of the earlier visits
  double seconds = 0;      // summed length of the earlier visits
  std::string isp;
  std::string accessType;
  bool located = false;    // country, province and region were read from the IP table
  std::uint8_t homeEntry = 0;
  int pathSteps = 0;
  std::string userAgent;   // of the open visit's first hit
  VisitorPages pageList;   // every page of the day by URL
  TallyMemo regionRecord;  // the region family's record of `region`
  // The hour records of `isp` and of `accessType` in their families' hour tallies.
  TallyMemo ispHours;
  TallyMemo accessTypeHours;
  // The region records of its visits' class by length and of its class by visits.
  TallyMemo lengthClassRegion;
  TallyMemo countClassRegion;
};

struct ColumnRegionRcd {
  std::string PROVINCE;
  std::string COUNTRY;
  std::string REGION;
  int PAGEVIEW = 0;
  int VISITOR = 0;
  std::uint64_t stamp = NextAddStamp();
};

struct ColumnTimeRcd {
  int PERIOD = 0;  // hour 0..23
  int PAGEVIEW = 0;
  int VISITOR = 0;
};

struct ColumnPageRcd {
  std::string PAGE;
  std::string PAGEFUNC;
  int PAGEVIEW = 0;
  std::uint64_t stamp = NextAddStamp();
};

// The day record of one channel; its figures include those of its sub-channels.
struct ColumnRcd {
  std::string NAME;  // "未知" for an id that is no channel of the site and for the whole-site row
  int PAGEVIEW = 0;
  int VISITOR = 0;
  double VIEWTIMES = 0;
  KeyedList<ColumnRegionRcd> regionRcds;  // by region
  KeyedList<ColumnTimeRcd> timeRcds;      // by hour as decimal text
  KeyedList<ColumnPageRcd> pageRcds;      // by page URL
  int DEEPTH = 0;
  std::string COLUMNID;
  // Records of the parent chain, nearest first; fixed when the channels are loaded.
  std::vector<ColumnRcd*> ancestors;
};

// Channel records by channel id. Records never move once added.
class ColumnTally {
 public:
  ColumnTally() = default;
  ColumnTally(ColumnTally&& other) : records_(std::move(other.records_)), last_(std::exchange(other.last_, nullptr)) {}
  ColumnTally& operator=(ColumnTally&& other) {
    records_ = std::move(other.records_);
    last_ = std::exchange(other.last_, nullptr);
    return *this;
  }

  ColumnRcd* Find(std::string_view id) const;
  // The record under the id, made empty (with the id as COLUMNID) when absent.
  ColumnRcd& Add(std::string_view id, bool* added = nullptr);
  std::size_t Size() const { return records_.Size(); }
  // Records in list order: by COLUMNID without regard to case.
  std::vector<ColumnRcd*> InListOrder() const;
  void Clear() {
    records_.Clear();
    last_ = nullptr;
  }
  // The same channels with empty figures, their ancestor chains linked among themselves:
  // the tally the next day counts into while this one is written.
  ColumnTally EmptyCopy() const;
  // Adds the figures of a share of the day (a tally of the same channels) to this one; a
  // region or page that both hold keeps the texts of its earlier addition. The part is left
  // as it was.
  void Absorb(const ColumnTally& part);

 private:
  KeyedList<std::unique_ptr<ColumnRcd>> records_;
  // The record Add gave last (its COLUMNID is its key): most hits name the channel of the
  // hit before, and every hit that is no page view names the whole site.
  ColumnRcd* last_ = nullptr;
};

// The day's headline counters (table daytotal).
struct DAYTOTALREPORT {
  int HITS = 0;
  int SESSION1 = 0;
  double VISITORTIME = 0;
  int HOMEVIEW = 0;
  int VISITOR = 0;
  int PAGEVIEW = 0;
  std::uint64_t FSBYTES = 0;
  std::uint64_t JSBYTES = 0;
  int VISITORONCE = 0;
  int ENTERHOMEVISITOR = 0;
  int SINGLEHOMEVISITOR = 0;
  int HOMEPAGEVISITOR = 0;
  int MORETENPAGESESSION = 0;
  int ONEPAGESESSION = 0;

  void Add(const DAYTOTALREPORT& o);
};

// Where the worker's texts go (the main window's log, in the running program). The threads
// that count a day's hits post through it too, so a poster keeps its own posts apart.
class StatusPoster {
 public:
  static constexpr int RM_STATUS = 1;
  static constexpr int RM_LOG = 0x10000;

  virtual ~StatusPoster() = default;
  virtual void PostStatusText(int kind, const std::string& text) = 0;
};

// Rows that a share of the day took out for the writer (see DayStatsSink::TakeGatheredRows);
// what they hold is the statistics' own business.
class GatheredRows {
 public:
  virtual ~GatheredRows() = default;
};

// Every call the engine makes into the daily statistics. Each operation catches and reports
// its own failures; the engine still calls each one inside a handler of its own.
class DayStatsSink {
 public:
  virtual ~DayStatsSink() = default;

  // Start of each analysed day: fresh tallies, dayTotal zeroed.
  virtual void CreateDayTallies() = 0;
  // A page-view hit / a hit that is neither an error nor a page view.
  virtual void DispatchPageView(LogrcdRow& hit) = 0;
  virtual void DispatchOtherHit(LogrcdRow& hit) = 0;
  // A visit has ended (a new visit of the visitor begins, or the day ends). Calls back
  // RunContext::CountColumnVisit for each channel id of the visit.
  virtual void DispatchVisitEnd(IPHISTORY& visitor) = 0;
  // Once per visitor at the day's end, after its last visit was closed.
  virtual void DispatchVisitor(IPHISTORY& visitor) = 0;
  virtual void CountIpVisitor(IPHISTORY& visitor) = 0;
  // Error hits: the three counters of the error family.
  virtual void CountError(LogrcdRow& hit) = 0;
  virtual void CountErrorTime(LogrcdRow& hit) = 0;
  virtual void CountErrorRegion(LogrcdRow& hit, const std::string& region, const std::string& province,
                                const std::string& country) = 0;
  // Every counted hit with a status greater than 0.
  virtual void CountHttpType(const std::string& status) = 0;
  // A visitor moved on to its next page view: time spent on lastPage (visitEnd - lastPageTime).
  virtual void CountPageViewTime(IPHISTORY& visitor) = 0;
  // End of the day: merge, write and free every family.
  virtual void GenerateDayReports() = 0;
  // Labels of the families that the last GenerateDayReports could not write.
  virtual const std::vector<std::string>& FailedFamilies() const {
    static const std::vector<std::string> none;
    return none;
  }
  // Hands the counted day over to be written elsewhere: a sink bound to `day` (the day's own
  // context) that holds the day's tallies, while this one starts empty for the next day.
  // nullptr when this sink can only write in place.
  virtual std::unique_ptr<DayStatsSink> TakeDay(RunContext& day) { return nullptr; }
  // Whether this sink can take in the days that other sinks of its kind counted beside it
  // (each over its own share of the visitors).
  virtual bool CanAbsorbShards() const { return false; }
  // Takes the shares' tallies into this sink's day, as if this sink had counted every hit
  // itself; the shares are left empty. Only the hits' part of the day: the day's end (each
  // visitor's last visit) is counted into this sink afterwards. Throws std::bad_alloc.
  virtual void AbsorbShards(std::span<DayStatsSink* const> shards) {}
  // Says that AbsorbShards is about to run on another thread while GenerateDayReports may
  // already start: the sink then waits for each part of the day to be in before it writes
  // that part. Called before either starts.
  virtual void ExpectShards() {}
  // Rows a share keeps for the writer during the day (rows written as the day is counted,
  // not at its end): those of the hits it counted so far, taken out of it. Called on the
  // share's own thread; nullptr when it keeps none. Throws std::bad_alloc.
  virtual std::unique_ptr<GatheredRows> TakeGatheredRows() { return nullptr; }
  // Hands the rows that every share took out at one point of the day (each share's rows of
  // the hits routed to it before that point) to the writer in the order of their hits.
  // Throws std::bad_alloc.
  virtual void WriteGatheredRows(std::span<std::unique_ptr<GatheredRows>> parts) {}
};

// The state of one analysis run, owned by the worker.
class RunContext {
 public:
  RunContext() = default;
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;
  ~RunContext();

  // Copied when the run starts; a site switch in the window never reaches the worker.
  WebService site;
  std::string currentCenterId;
  std::string currentSiteName;
  std::string currentSiteUrl;

  Database* db = nullptr;              // not owned
  // Where rows counted during the day go; nullptr: written at once on db.
  RunWriter* writer = nullptr;         // not owned
  StatusPoster* poster = nullptr;      // not owned
  DayStatsSink* dayStats = nullptr;    // not owned
  // While the day's families are written: where their statements go (see DaySql).
  DayWriteLine* writeLine = nullptr;   // not owned

  NeedReport needReport;
  LogCFG siteConfig;
  IpLocator ipTable;                       // ip.dbf ranges and rur.ini access types, read once per run
  KeyedList<bool> ownDomains;              // normalised (upper-case) own host names and addresses

  // The visitors of the day by client address; walk with SortedEntries() for list order.
  KeyedList<std::unique_ptr<IPHISTORY>> visitors;
  // The page texts of the visitors' paths and page lists, each kept once; a new pool when
  // the visitors are freed.
  std::shared_ptr<TextPool> visitorTexts;

  // Channels: the site's channels by COLUMNID, their day records, and the home channel.
  KeyedList<std::unique_ptr<WebColumn>> columnList;
  ColumnTally columnTally;
  std::string homeColumnId;

  DAYTOTALREPORT dayTotal;
  std::string currentRiqi;    // the day being analysed, "yyyy/mm/dd"
  std::string analysedDates;
  bool overwriteMode = false; // set by the run from the user's answer before the day is counted

  LogrcdRow hitContext;

  // Per-hit results, valid while one hit is dispatched.
  bool pageViewHit = false;
  bool homePageHit = false;
  bool externalReferrer = false;
  bool searchReferrer = false;
  std::string referSite;
  std::string referPage;
  std::string searchEngineName;
  std::string searchKeyword;
  std::string errorRegion;
  std::string errorProvince;
  std::string errorCountry;
  std::string matchedColumnId;
  std::string matchedPageFunc;

  // Set when the run cannot go on (memory exhausted); the run loop stops at the next record.
  bool fatalError = false;

  // This context counts one share of the day's visitors beside others: rows are kept for
  // the day's end instead of going to the writer, and a count that depends on a record
  // another share may hold waits until the shares are put together.
  bool countingShard = false;
  // Rows of the day tables that the database refused while the day was written.
  int lostRows = 0;

  // Posts a text when a poster is attached.
  void Post(int kind, const std::string& text);

  // A visit of the channel ended: counts it for the channel and its ancestors (the daily
  // statistics call it for each channel id of the visit).
  void CountColumnVisit(std::string_view columnId, int firstHour, int lastHour, const std::string& region,
                        const std::string& province, const std::string& country);
};

// Milliseconds since midnight of a "hh:mm:ss" text (also "h:m:s" and "hh:mm"); false when the
// text is no time of day.
bool ParseTimeOfDay(std::string_view text, int& milliseconds);
// The same as a visit keeps it: kNoTimeOfDay for an empty text, kBadTimeOfDay for a text
// that is no time of day.
int TimeOfDay(std::string_view text);
// Whole seconds between two times of day, by absolute distance; throws
// std::invalid_argument when either is no time of day.
long long WholeSecondsBetween(int a, int b);

}  // namespace kovra
