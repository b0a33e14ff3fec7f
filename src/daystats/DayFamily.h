#pragma once
// What every report family of the daily statistics shares: the family object that holds the
// day's tallies and counts what the dispatchers hand it, the row of the driver's table that
// names its label, switch, loaders, writer and free operations, and the day's SQL (site and
// day bound as parameters, statements prepared once per table and day).
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/HitContext.h"
#include "platform/Database.h"

namespace kovra {

// A switch byte of NeedReport; kNoSwitch for a family or loader that always runs.
inline constexpr int kNoSwitch = -1;

// What DispatchVisitEnd hands every family about a finished visit.
struct FinishedVisit {
  explicit FinishedVisit(IPHISTORY& v) : visitor(v) {}

  IPHISTORY& visitor;
  // The page URLs of the path steps joined by "->", and their page functions joined the
  // same way; made when asked for: a path of a whole busy day runs to megabytes.
  std::string PathUrls() const { return visitor.pathList.Urls(); }
  std::string PathNames() const { return visitor.pathList.Names(); }
  int steps = 0;
  // The entry page and its function, in the visitor's path texts; empty without steps.
  std::string_view firstUrl;
  std::string_view firstName;
  // HashNoCase of firstUrl and of the visitor's lastPage.
  std::size_t firstUrlHash = 0;
  std::size_t lastPageHash = 0;
  long long seconds = 0;  // whole seconds from visitStart to visitEnd
  int startMs = 0;        // visitStart and visitEnd in milliseconds since midnight
  int endMs = 0;
  std::size_t agentHash = 0;  // HashBytes of the visitor's userAgent
};

// The counting hooks of a family, as bits: a family made by Create<F> is called only for
// the hooks its type overrides.
enum FamilyHook : unsigned {
  kHookPageView = 1u << 0,
  kHookOtherHit = 1u << 1,
  kHookVisitEnd = 1u << 2,
  kHookVisitor = 1u << 3,
  kHookErrorHit = 1u << 4,
  kHookErrorHitTime = 1u << 5,
  kHookErrorHitRegion = 1u << 6,
  kHookHttpStatus = 1u << 7,
  kHookPageViewTime = 1u << 8,
  kHookVisitorAddress = 1u << 9,
  kAllHooks = (1u << 10) - 1,
};

// One family's tallies for the day being analysed. The dispatchers call every family's
// hooks, each in a handler of its own; a family counts what its switches allow and ignores
// the rest. Hooks that a family does not count stay empty.
class DayFamily {
 public:
  explicit DayFamily(RunContext& run) : run_(&run) {}
  virtual ~DayFamily() = default;
  DayFamily(const DayFamily&) = delete;
  DayFamily& operator=(const DayFamily&) = delete;

  virtual void PageView(LogrcdRow& hit) {}
  virtual void OtherHit(LogrcdRow& hit) {}
  virtual void VisitEnd(const FinishedVisit& visit) {}
  // Once per visitor at the end of the day; lastSeconds is the length of its last visit.
  virtual void Visitor(IPHISTORY& visitor, long long lastSeconds) {}
  // The calls the analysis makes itself, outside the dispatchers.
  virtual void ErrorHit(LogrcdRow& hit) {}
  virtual void ErrorHitTime(LogrcdRow& hit) {}
  virtual void ErrorHitRegion(LogrcdRow& hit, const std::string& region, const std::string& province,
                              const std::string& country) {}
  virtual void HttpStatus(const std::string& status) {}
  virtual void PageViewTime(IPHISTORY& visitor) {}
  virtual void VisitorAddress(IPHISTORY& visitor) {}
  // Rows a family keeps while the day is counted go to the run's writer (the driver calls it
  // before any family of the day is written).
  virtual void FlushHits() {}
  // Takes in the same family of the other shares of the day (see DayStatsSink::AbsorbShards);
  // each part is this family's own type.
  virtual void Absorb(std::span<DayFamily* const> parts) {}
  // The day's families, once all are made: a family that is derived from another one's
  // tally at the end of the day finds it here.
  virtual void SeeDay(std::span<DayFamily* const> day) {}
  // The rows this family of a share keeps for the writer so far, taken out of it, and the
  // same family's rows of every share handed over (see DayStatsSink::TakeGatheredRows and
  // WriteGatheredRows); each part is what this family's type took out.
  virtual std::unique_ptr<GatheredRows> TakeGatheredRows() { return nullptr; }
  virtual void WriteGatheredRows(std::span<std::unique_ptr<GatheredRows>> parts) {}
  // Binds the family to the context it is written in once the day is handed over.
  void Rebind(RunContext& run) { run_ = &run; }
  // The hooks worth calling (FamilyHook bits); every one unless the family says otherwise.
  unsigned Hooks() const { return hooks_; }
  void SetHooks(unsigned hooks) { hooks_ = hooks; }

 protected:
  bool On(int byte) const { return run_->needReport.On(byte); }
  RunContext* run_;  // the run while the day is counted; the day's own context once handed over

 private:
  unsigned hooks_ = kAllHooks;
};

// The bit of a hook when the family's member differs from DayFamily's own.
template <class Mine, class Base>
constexpr unsigned HookBit(Mine, Base, unsigned bit) {
  return std::is_same_v<Mine, Base> ? 0u : bit;
}

// The hooks that the family type F overrides: a hook it inherits from DayFamily names
// DayFamily's own member, one it or a base in between overrides names that class's.
template <class F>
constexpr unsigned OverriddenHooks() {
  return HookBit(&F::PageView, &DayFamily::PageView, kHookPageView) |
         HookBit(&F::OtherHit, &DayFamily::OtherHit, kHookOtherHit) |
         HookBit(&F::VisitEnd, &DayFamily::VisitEnd, kHookVisitEnd) |
         HookBit(&F::Visitor, &DayFamily::Visitor, kHookVisitor) |
         HookBit(&F::ErrorHit, &DayFamily::ErrorHit, kHookErrorHit) |
         HookBit(&F::ErrorHitTime, &DayFamily::ErrorHitTime, kHookErrorHitTime) |
         HookBit(&F::ErrorHitRegion, &DayFamily::ErrorHitRegion, kHookErrorHitRegion) |
         HookBit(&F::HttpStatus, &DayFamily::HttpStatus, kHookHttpStatus) |
         HookBit(&F::PageViewTime, &DayFamily::PageViewTime, kHookPageViewTime) |
         HookBit(&F::VisitorAddress, &DayFamily::VisitorAddress, kHookVisitorAddress);
}

// Absorbs the tally `member` of each part (families of type F) into the family's own.
template <class F, class Tally, class Combine>
void AbsorbTally(F& into, Tally F::*member, std::span<DayFamily* const> parts, Combine&& combine) {
  std::vector<Tally*> tallies;
  tallies.reserve(parts.size());
  for (DayFamily* part : parts) tallies.push_back(&(static_cast<F&>(*part).*member));
  (into.*member).Absorb(std::span<Tally* const>(tallies), combine);
}

// One step of the driver on a family object (a loader, the writer, a free operation).
using FamilyStep = void (*)(DayFamily&);

// Adapts a member function of the concrete family to a step of the table.
template <class F, void (F::*M)()>
void Step(DayFamily& family) {
  static_assert(std::is_base_of_v<DayFamily, F>);
  (static_cast<F&>(family).*M)();
}

struct LoaderStep {
  FamilyStep load = nullptr;
  int bracketByte = kNoSwitch;  // the loader runs only when this byte is set as well
};

struct FreeStep {
  FamilyStep free = nullptr;
  const char* label = "";  // Y of "释放" + Y + "占用资源时发生错误..."
};

// A family is a row of the driver's table; one generic driver walks the rows in order.
struct DayFamilyRow {
  const char* label = "";       // X of "正在生成" + X + "日报表..."
  int switchByte = kNoSwitch;   // byte 0 skips the family (its stored rows stay)
  // Makes the family's tallies for a new day; nullptr while the family is not built yet
  // (the driver then only posts its texts and touches no table).
  std::unique_ptr<DayFamily> (*create)(RunContext&) = nullptr;
  // Runs after the start text and before the loaders, also when overwriting.
  FamilyStep prepare = nullptr;
  std::vector<LoaderStep> loaders;  // merge the stored rows; skipped when overwriting
  // The loaders run before every family, not at the family's place in the order.
  bool loadFirst = false;
  FamilyStep write = nullptr;
  std::vector<FreeStep> frees;
};

template <class F>
std::unique_ptr<DayFamily> Create(RunContext& run) {
  auto family = std::make_unique<F>(run);
  family->SetHooks(OverriddenHooks<F>());
  return family;
}

// A row for a family whose counting and tables come later: in its place, with its texts.
inline DayFamilyRow PendingFamily(const char* label, int switchByte = kNoSwitch) {
  DayFamilyRow row;
  row.label = label;
  row.switchByte = switchByte;
  return row;
}

class DayWriteLine;

// The SQL of one site and day. Table names are the families' own constants; every value is
// bound. Loaders and writers throw DbError on failure and the driver decides what it costs.
//
// Inserted rows are written several to a statement: one statement keeps its place in the
// table and its index, where a statement a row seeks both again for every row. Rows wait in
// order per insert text and are written before any other statement of this object runs,
// when Flush() is called, and when the object goes out of scope without an exception on the
// way (a writer that fails leaves its waiting rows unwritten; its savepoint undoes the rest).
//
// Full statements of rows go to a thread of this object's own, which runs them in the order
// they were made while the caller goes on walking its tallies and making the next rows; the
// caller's thread touches the connection only once that thread has run everything sent
// (before any other statement, at Flush() and at the end). A failure of a statement sent
// ahead is thrown there, and nothing sent after it runs: the database is left as if the
// failure had been thrown where the row was inserted.
//
// While the driver writes a day's families (RunContext::writeLine is set), the object runs
// nothing itself: its deletes and rows go to the day's line in their order, and a failure
// there costs the family being written (see DayWriteLine). SelectDay and Db() still wait
// until the line has run everything, and then use the connection on the caller's thread.
//
// A row that the database refuses (DbError::RefusedRow) costs that row only: when a
// statement of several rows is refused, the rows it did not keep are inserted one by one and
// the refused ones are counted (for a run's writer in RunContext::lostRows, so the driver
// reports the family once). Any other failure throws, and so does a refusal after which the
// database ended the transaction the rows were written in.
class DaySql {
  struct PendingRows;
  struct PendingRowsRef {
    const DaySql* owner = nullptr;
    PendingRows* rows = nullptr;
  };

 public:
  // An insert of CENTERID, RIQI and a table's columns, as InsertRow takes it; the statements
  // are prepared where they run.
  struct Insert {
    std::string sql;  // the one-row text
    // Where its rows wait, in the object that prepared it: found once, not per row.
    PendingRowsRef rows;
  };

  // Refused rows are counted in run.lostRows.
  explicit DaySql(RunContext& run);
  // The SQL of a site and day given as they stand, for a writer that outlives the run's day.
  DaySql(Database& db, std::string_view centerId, std::string riqi);
  ~DaySql() noexcept(false);
  DaySql(const DaySql&) = delete;
  DaySql& operator=(const DaySql&) = delete;

  // "select * from T where centerid=? and riqi=?" followed by the extra condition.
  Statement SelectDay(std::string_view table, std::string_view extraCondition = {});
  // Deletes the site's rows of the day from the table.
  void DeleteDay(std::string_view table);
  // Deletes the site's rows of the day that also meet the extra condition, whose one
  // parameter is bound to the value ("and columnid=?").
  template <typename V>
  void DeleteDay(std::string_view table, std::string_view extraCondition, const V& value) {
    Rows parameters;
    parameters.Add(value);
    parameters.count = 1;
    RunDelete(table, extraCondition, std::move(parameters));
  }
  // An insert of CENTERID, RIQI and the columns ("A,B,C"), for many rows.
  Insert PrepareInsert(std::string_view table, std::string_view columns);

  // Inserts one row: the site and day, then the values in column order. The values are
  // copied; the row is written with the next rows of the same insert.
  template <typename... V>
  void InsertRow(const Insert& insert, const V&... values) {
    PendingRows& rows = insert.rows.owner == this && insert.rows.rows->columns == static_cast<int>(sizeof...(V))
                            ? *insert.rows.rows
                            : Pending(insert, static_cast<int>(sizeof...(V)));
    (rows.waiting.Add(values), ...);
    if (++rows.waiting.count == kRowsPerSend) Send(rows);
  }
  // Writes every waiting row and waits until every row sent ahead is written. On a day's
  // line it hands them over and does not wait.
  void Flush();

  // The connection, once every row sent ahead is written.
  Database& Db();
  const std::string& Riqi() const { return site_.riqi; }
  // Rows the database refused so far (of the rows written: call Flush() first).
  int LostRows() const;

 private:
  friend class DayWriteLine;
  static constexpr int kRowsPerStatement = 64;
  // Rows handed to the sending thread at once: a hand-over costs a wake-up, which several
  // statements carry better than one.
  static constexpr int kRowsPerSend = 4 * kRowsPerStatement;

  // Sixteen bytes: rows of a day hold millions of values. A text's bytes are in Rows::texts.
  using Value = Statement::RowValue;
  // The bytes of the rows' texts end to end. A day's rows append millions of texts, most of
  // them a few bytes long: those are copied in place, not through a call of the library.
  class RowTexts {
   public:
    RowTexts() = default;
    RowTexts(RowTexts&& other) noexcept
        : bytes_(std::move(other.bytes_)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    RowTexts& operator=(RowTexts&& other) noexcept {
      bytes_ = std::move(other.bytes_);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
      return *this;
    }
    // Never null, so that an empty text stays a text and not a NULL.
    const char* data() const { return bytes_ ? bytes_.get() : ""; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    void clear() { size_ = 0; }
    void append(std::string_view v) {
      const std::size_t n = v.size();
      if (capacity_ - size_ < n) Grow(n);
      char* out = bytes_.get() + size_;
      const char* in = v.data();
      if (n >= 8 && n <= 16) {
        // Two words that overlap in the middle.
        std::uint64_t head, tail;
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + n - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
      } else if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
      } else {
        std::memcpy(out, in, n);
      }
      size_ += n;
    }

   private:
    void Grow(std::size_t more);
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };
  // Rows of one insert text, in order.
  struct Rows {
    int count = 0;
    std::vector<Value> values;
    RowTexts texts;

    void Add(int v) { AddNumber(v); }
    void Add(long long v) { AddNumber(v); }
    void Add(std::uint64_t v) { AddNumber(static_cast<long long>(v)); }
    void Add(double v) {
      Value& x = values.emplace_back();
      x.kind = Value::kReal;
      x.real = v;
    }
    void Add(std::string_view v) {
      Value& x = values.emplace_back();
      x.kind = Value::kText;
      x.text.begin = static_cast<std::uint32_t>(texts.size());
      texts.append(v);
      x.text.end = static_cast<std::uint32_t>(texts.size());
    }
    void Add(const std::string& v) { Add(std::string_view(v)); }
    void Add(const char* v) { Add(std::string_view(v)); }
    void AddNumber(long long v) {
      Value& x = values.emplace_back();
      x.kind = Value::kInt;
      x.number = v;
    }
    void Clear() {
      count = 0;
      values.clear();
      texts.clear();
    }
  };
  // One insert text: the rows that wait for it (the caller's) and its statements (the
  // thread's that runs them).
  struct PendingRows {
    std::string sql;   // the one-row insert
    int columns = 0;   // values of a row after the site and day
    Rows waiting;
    Statement many;    // kRowsPerStatement rows, prepared on first use
    Statement one;     // what is left at a flush
  };
  // The site and day every statement binds first.
  struct SiteDay {
    std::string centerId;
    long long centerNumber;  // kNotANumber when the site id is no number
    std::string riqi;
  };
  // Runs the statements of a site and day on a connection: rows of inserts and deletes.
  class Runner;
  // A thread that runs statements in the order they came.
  class Sender;

  PendingRows& Pending(const Insert& insert, int columns);
  // Hands the insert's waiting rows to the sending thread (written here when there is none).
  void Send(PendingRows& insert);
  // At an exception: the waiting rows that make full statements are written (as they were
  // when they were sent one statement at a time), the rest are dropped.
  void SendFullStatements();
  // Waits until the sending thread has written every row sent; throws its failure.
  void Drain();
  void RunDelete(std::string_view table, std::string_view extraCondition, Rows parameters);

  Database& db_;
  DayWriteLine* line_;  // the day's line, or none: this object runs its own statements
  SiteDay site_;
  int uncaught_;        // exceptions in flight when this object was made
  std::unique_ptr<Runner> runner_;  // without a line
  std::vector<std::unique_ptr<PendingRows>> ownPending_;
  std::vector<std::unique_ptr<PendingRows>>& pending_;  // the line's or this object's own
  PendingRows* last_ = nullptr;  // the insert of the last row, looked at first
  std::unique_ptr<Sender> sender_;  // started with the first full statement
  bool failed_ = false;             // a failure of a statement sent ahead was thrown
};

// The statements of a day's families on a thread of their own. While the driver writes the
// day, it makes the rows of each family on its own thread and hands them over here with the
// family's deletes, so that walking one family's tallies and making its rows overlaps the
// statements of the families before it. Everything runs in the order it came.
//
// A family's statements stand between Begin() and End(). Inside the day's transaction they
// stand in a savepoint: a statement that fails (or a writer that failed on the caller's
// side, End(true)) costs the family its statements, which the savepoint undoes, and its
// statements not yet run are dropped; the next family goes on. A family that lost rows the
// database refused also ends as failed. When the database ended the whole transaction, the
// line runs nothing more and Wait() throws.
class DayWriteLine {
 public:
  // For the run's site and day on run.db; sets run.writeLine until it ends. Without a
  // thread of its own (ownThread false, or none to be had) everything runs where it is
  // handed over, by the same rules.
  explicit DayWriteLine(RunContext& run, bool ownThread = true);
  // Runs what was handed over, then ends the thread.
  ~DayWriteLine();
  DayWriteLine(const DayWriteLine&) = delete;
  DayWriteLine& operator=(const DayWriteLine&) = delete;

  void Begin();
  // done(ok) is called on the line's thread once the family's statements ended.
  void End(bool failedHere, std::function<void(bool ok)> done);
  // Calls f on the line's thread in its place of the order (a text to post).
  void Call(std::function<void()> f);
  // Statements handed over outside a family (rows kept while counting) run as a step run
  // guarded: a failure among those handed over before this call stops the rest of them and
  // is dropped here (running out of memory is noted at Wait()); what comes after runs.
  void Forgive();
  // Waits until everything handed over ran. Throws DbError when the database ended the
  // day's transaction, std::bad_alloc when memory ran out on the line.
  void Wait();

 private:
  friend class DaySql;

  RunContext& run_;
  DaySql::SiteDay site_;
  std::unique_ptr<DaySql::Runner> runner_;
  std::vector<std::unique_ptr<DaySql::PendingRows>> pending_;
  std::unique_ptr<DaySql::Sender> thread_;  // last: it ends before the rest goes
};

// The traffic counters of a day that the hour and region families keep per record.
struct DayTraffic {
  int PAGEVIEW = 0;
  int VISITOR = 0;
  double VISITORTIME = 0;
  std::uint64_t FSBYTES = 0;
  std::uint64_t JSBYTES = 0;
  int SESSION1 = 0;

  // A hit's bytes (negative counts as 0) and, for a page view, the page view.
  void CountHit(const LOGFIELDS& hit, bool pageView);
  // The counters of a stored row (columns of the same names).
  void ReadStored(const Statement& row);
  void Add(const DayTraffic& other);
};

// A stored text value as the loaders merge it: blanks and control characters trimmed.
std::string StoredText(const Statement& row, const char* column);
// A stored byte counter in full width (a floating value is truncated).
std::uint64_t StoredBytes(const Statement& row, const char* column);
// A stored count.
int StoredCount(const Statement& row, const char* column);

}  // namespace kovra
