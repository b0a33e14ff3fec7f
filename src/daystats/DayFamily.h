#pragma once
// What every report family of the daily statistics shares: the family object that holds the
// day's tallies and counts what the dispatchers hand it, the row of the driver's table that
// names its label, switch, loaders, writer and free operations, and the stored values its
// loaders read. Its writer writes over DaySql.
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

#include "daystats/DaySql.h"
#include "engine/RunContext.h"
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
