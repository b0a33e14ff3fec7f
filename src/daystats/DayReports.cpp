#include "daystats/DayReports.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "daystats/ActionStats.h"
#include "daystats/BrowserStats.h"
#include "daystats/ChannelDayStats.h"
#include "daystats/DayTotals.h"
#include "daystats/DayWriteLine.h"
#include "daystats/EntryExitStats.h"
#include "daystats/ErrorStats.h"
#include "daystats/HourStats.h"
#include "daystats/HttpTypeStats.h"
#include "daystats/IpStats.h"
#include "daystats/PageStats.h"
#include "daystats/ProviderStats.h"
#include "daystats/ReferStats.h"
#include "daystats/RegionStats.h"
#include "daystats/SearchStats.h"
#include "daystats/VisitClassStats.h"
#include "engine/ChannelStats.h"
#include "engine/Visitors.h"
#include "platform/Text.h"

namespace kovra {

// Adding a family: its own file with a DayFamily and a row function, and its row here in
// its place of the order.
const std::vector<DayFamilyRow>& DayFamilyTable() {
  static const std::vector<DayFamilyRow> table = {
      HourFamilyRow(),
      RegionFamilyRow(),
      ActionFamilyRow(),
      LeftPageFamilyRow(),
      FirstPageFamilyRow(),
      ReferFamilyRow(),
      PageTypeFamilyRow(),
      PageFamilyRow(),
      SearchFamilyRow(),
      ChannelFamilyRow(),
      ErrorFamilyRow(),
      UserAgentFamilyRow(),
      UserSystemFamilyRow(),
      ProviderFamilyRow(),
      JrfsFamilyRow(),
      IpFamilyRow(),
      HttpTypeFamilyRow(),
      FwscFamilyRow(),
      FwcsFamilyRow(),
      TotalFamilyRow(),
  };
  return table;
}

namespace {

// A text for the run's log; a poster that fails costs only the text.
void PostLog(RunContext& run, const std::string& text) {
  try {
    run.Post(StatusPoster::RM_LOG, text);
  } catch (...) {
  }
}

}  // namespace

FinishedVisit DescribeVisit(IPHISTORY& visitor) {
  FinishedVisit visit(visitor);
  const VisitPath& path = visitor.pathList;
  visit.steps = static_cast<int>(path.size());
  if (!path.empty()) {
    visit.firstUrl = path.Url(0);
    visit.firstName = path.Name(0);
    visit.firstUrlHash = path.UrlHash(0);
  }
  // The last page view is the path's last step (a step is added for each page view of
  // another URL than the one before): its hash is the pool's.
  const std::string& last = visitor.lastPage;
  visit.lastPageHash = !path.empty() && path.Url(path.size() - 1) == last ? path.UrlHash(path.size() - 1)
                                                                          : HashNoCase(last);
  visit.seconds = WholeSecondsBetween(visitor.visitStart, visitor.visitEnd);
  visit.startMs = visitor.visitStart;
  visit.endMs = visitor.visitEnd;
  visit.agentHash = HashBytes(visitor.userAgent);
  return visit;
}

DayReports::DayReports(RunContext& run, const std::vector<DayFamilyRow>* table)
    : run_(run), table_(table ? *table : DayFamilyTable()) {}

DayReports::~DayReports() = default;

void DayReports::CreateDayTallies() {
  // Tallies of a day that was never written (a stopped run) are dropped here.
  MakeFamilies();
  run_.dayTotal = DAYTOTALREPORT{};
}

void DayReports::EnsureDay() {
  if (families_.size() == table_.size()) return;
  MakeFamilies();
}

void DayReports::MakeFamilies() {
  families_.clear();
  families_.reserve(table_.size());
  for (const DayFamilyRow& row : table_) families_.push_back(row.create ? row.create(run_) : nullptr);
  std::vector<DayFamily*> day;
  for (auto& family : families_)
    if (family) day.push_back(family.get());
  for (DayFamily* family : day) family->SeeDay(day);
  IndexHooks();
}

void DayReports::IndexHooks() {
  for (std::size_t b = 0; b < hooked_.size(); ++b) {
    hooked_[b].clear();
    for (std::size_t i = 0; i < families_.size(); ++i)
      if (families_[i] && (families_[i]->Hooks() & (1u << b))) hooked_[b].push_back(i);
  }
}

template <class Hook>
void DayReports::EachFamily(unsigned bit, Hook&& hook) {
  EnsureDay();
  // A family let go of (a share's, once put together) is null in its place.
  for (std::size_t i : hooked_[std::countr_zero(bit)]) {
    if (DayFamily* family = families_[i].get()) RunGuarded(run_, [&] { hook(*family); });
  }
}

void DayReports::DispatchPageView(LogrcdRow& hit) {
  EachFamily(kHookPageView, [&](DayFamily& f) { f.PageView(hit); });
}

void DayReports::DispatchOtherHit(LogrcdRow& hit) {
  EachFamily(kHookOtherHit, [&](DayFamily& f) { f.OtherHit(hit); });
}

void DayReports::DispatchVisitEnd(IPHISTORY& visitor) {
  std::optional<FinishedVisit> visit;
  try {
    visit.emplace(DescribeVisit(visitor));
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory(run_);
    return;
  } catch (...) {
    return;  // a visit whose times are no times of day counts nowhere
  }
  EachFamily(kHookVisitEnd, [&](DayFamily& f) { f.VisitEnd(*visit); });
  // Channels belong to the run; each channel id of the visit is counted on its own.
  ForEachColumnItem(visitor.columnIds, [&](std::string_view id) {
    RunGuarded(run_, [&] {
      run_.CountColumnVisit(id, visitor.firstHour, visitor.lastHour, visitor.region, visitor.province,
                            visitor.country);
    });
  });
}

void DayReports::DispatchVisitor(IPHISTORY& visitor) {
  long long seconds = 0;
  try {
    seconds = WholeSecondsBetween(visitor.visitStart, visitor.visitEnd);
  } catch (...) {
    return;  // counts nothing for this visitor
  }
  EachFamily(kHookVisitor, [&](DayFamily& f) { f.Visitor(visitor, seconds); });
}

void DayReports::CountIpVisitor(IPHISTORY& visitor) {
  EachFamily(kHookVisitorAddress, [&](DayFamily& f) { f.VisitorAddress(visitor); });
}

void DayReports::CountError(LogrcdRow& hit) {
  EachFamily(kHookErrorHit, [&](DayFamily& f) { f.ErrorHit(hit); });
}

void DayReports::CountErrorTime(LogrcdRow& hit) {
  EachFamily(kHookErrorHitTime, [&](DayFamily& f) { f.ErrorHitTime(hit); });
}

void DayReports::CountErrorRegion(LogrcdRow& hit, const std::string& region, const std::string& province,
                                  const std::string& country) {
  EachFamily(kHookErrorHitRegion, [&](DayFamily& f) { f.ErrorHitRegion(hit, region, province, country); });
}

void DayReports::CountHttpType(const std::string& status) {
  EachFamily(kHookHttpStatus, [&](DayFamily& f) { f.HttpStatus(status); });
}

void DayReports::CountPageViewTime(IPHISTORY& visitor) {
  EachFamily(kHookPageViewTime, [&](DayFamily& f) { f.PageViewTime(visitor); });
}

bool DayReports::RunLoaders(const DayFamilyRow& row, DayFamily& family) {
  for (const LoaderStep& loader : row.loaders) {
    if (loader.bracketByte != kNoSwitch && !run_.needReport.On(loader.bracketByte)) continue;
    try {
      loader.load(family);
    } catch (const std::bad_alloc&) {
      NoteOutOfMemory(run_);
      return false;
    } catch (...) {
      return false;
    }
  }
  return true;
}

std::unique_ptr<DayStatsSink> DayReports::TakeDay(RunContext& day) {
  EnsureDay();
  auto taken = std::make_unique<DayReports>(day, &table_);
  taken->families_ = std::move(families_);
  for (auto& family : taken->families_)
    if (family) family->Rebind(day);
  taken->IndexHooks();
  families_.clear();
  return taken;
}

std::vector<DayReports*> DayReports::Parts(std::span<DayStatsSink* const> shards) {
  EnsureDay();
  std::vector<DayReports*> parts;
  for (DayStatsSink* shard : shards) {
    auto* part = dynamic_cast<DayReports*>(shard);
    if (!part || &part->table_ != &table_) throw std::logic_error("daily statistics: a share of another kind");
    part->EnsureDay();
    parts.push_back(part);
  }
  return parts;
}

namespace {

// What the families of a share took out, one slot a family of the table.
struct FamilyGatheredRows final : GatheredRows {
  std::vector<std::unique_ptr<GatheredRows>> families;
};

}  // namespace

std::unique_ptr<GatheredRows> DayReports::TakeGatheredRows() {
  std::unique_ptr<FamilyGatheredRows> rows;
  for (std::size_t i = 0; i < families_.size(); ++i) {
    if (!families_[i]) continue;
    std::unique_ptr<GatheredRows> taken = families_[i]->TakeGatheredRows();
    if (!taken) continue;
    if (!rows) {
      rows = std::make_unique<FamilyGatheredRows>();
      rows->families.resize(families_.size());
    }
    rows->families[i] = std::move(taken);
  }
  return rows;
}

void DayReports::WriteGatheredRows(std::span<std::unique_ptr<GatheredRows>> parts) {
  EnsureDay();
  std::vector<std::unique_ptr<GatheredRows>> of;
  for (std::size_t i = 0; i < families_.size(); ++i) {
    of.clear();
    for (auto& part : parts) {
      auto* rows = dynamic_cast<FamilyGatheredRows*>(part.get());
      if (!rows) continue;
      if (rows->families.size() != families_.size())
        throw std::logic_error("daily statistics: rows of a share of another kind");
      if (rows->families[i]) of.push_back(std::move(rows->families[i]));
    }
    if (!of.empty() && families_[i]) families_[i]->WriteGatheredRows(of);
  }
}

void DayReports::ExpectShards() {
  std::lock_guard<std::mutex> lock(inMutex_);
  familyIn_.assign(table_.size(), 0);
}

void DayReports::MarkIn(std::size_t family) {
  {
    std::lock_guard<std::mutex> lock(inMutex_);
    if (family < familyIn_.size()) familyIn_[family] = 1;
  }
  inChanged_.notify_all();
}

void DayReports::MarkAllIn() {
  {
    std::lock_guard<std::mutex> lock(inMutex_);
    familyIn_.clear();
  }
  inChanged_.notify_all();
}

void DayReports::AwaitFamily(std::size_t family) {
  std::unique_lock<std::mutex> lock(inMutex_);
  inChanged_.wait(lock, [&] { return family >= familyIn_.size() || familyIn_[family]; });
}

void DayReports::AbsorbShards(std::span<DayStatsSink* const> shards) {
  // Whatever happens here, the writer waits for no family after it.
  struct AllIn {
    DayReports& day;
    ~AllIn() { day.MarkAllIn(); }
  } allIn{*this};
  const std::vector<DayReports*> parts = Parts(shards);
  // Read once: the writer lets the families go as soon as the last is in, while a helper
  // still looks for one more.
  const std::size_t count = families_.size();
  std::atomic<std::size_t> next{0};
  std::atomic<bool> outOfMemory{false};
  auto work = [&] {
    std::vector<DayFamily*> of;
    for (std::size_t i = next++; i < count; i = next++) {
      if (!families_[i]) {
        MarkIn(i);
        continue;
      }
      try {
        of.clear();
        for (DayReports* part : parts) of.push_back(part->families_[i].get());
        families_[i]->Absorb(of);
        // What the shares' family still holds goes now, not when the slowest family is in.
        for (DayReports* part : parts) part->families_[i].reset();
      } catch (...) {
        outOfMemory = true;  // Absorb only allocates
      }
      MarkIn(i);
    }
  };
  const std::size_t threads =
      std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> helpers;
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (...) {
    // fewer helpers; this thread does the rest
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (outOfMemory) throw std::bad_alloc();
}

void DayReports::GenerateDayReports() {
  if (!run_.db) throw DbError("daily statistics: no database connection");
  failed_.clear();
  EnsureDay();
  // The families' rows are made on this thread while the line runs the statements of the
  // ones before; their texts are posted from the line, in the order of the statements.
  DayWriteLine line(run_);
  // Rows kept while counting go first, whatever becomes of the families' own writes. Each
  // family's are handed to the line once it is put together, while the shares' later
  // families still are: the visitor records are written meanwhile, and while the first
  // families' rows are made.
  for (std::size_t i = 0; i < families_.size(); ++i) {
    AwaitFamily(i);
    if (families_[i]) RunGuarded(run_, [&] { families_[i]->FlushHits(); });
  }
  line.Forgive();
  const bool overwrite = run_.overwriteMode;

  // The stored rows are merged into every family before any family is written: a family's
  // loaders read its own tables only, which no other family writes, so they find what they
  // would at the family's place in the order. Loaders that must see the stored rows before
  // any family counts into them (the totals) go first of all.
  std::vector<char> loadFailed(table_.size(), 0);
  auto switchedOn = [this](const DayFamilyRow& row) {
    return row.switchByte == kNoSwitch || run_.needReport.On(row.switchByte);
  };
  if (!overwrite) {
    for (std::size_t i = 0; i < table_.size(); ++i) {
      if (table_[i].loadFirst && families_[i]) loadFailed[i] = RunLoaders(table_[i], *families_[i]) ? 0 : 1;
    }
  }
  for (std::size_t i = 0; i < table_.size(); ++i) {
    const DayFamilyRow& row = table_[i];
    DayFamily* family = families_[i].get();
    if (!family || !switchedOn(row)) continue;
    if (row.prepare) RunGuarded(run_, [&] { row.prepare(*family); });
    if (!overwrite && !row.loadFirst) loadFailed[i] = RunLoaders(row, *family) ? 0 : 1;
  }

  for (std::size_t i = 0; i < table_.size(); ++i) {
    const DayFamilyRow& row = table_[i];
    DayFamily* family = families_[i].get();
    const std::string label = row.label;

    if (switchedOn(row)) {
      line.Call([this, label] { PostLog(run_, "正在生成" + label + "日报表..."); });
      auto done = [this, label](bool ok) {
        if (ok) {
          PostLog(run_, label + "日报表生成完毕...");
        } else {
          PostLog(run_, "生成" + label + "日报表时发生错误...");
          failed_.push_back(label);
        }
      };
      // A family whose stored rows could not be merged is not written: they stay.
      if (family && row.write && !loadFailed[i]) {
        line.Begin();
        bool failedHere = false;
        try {
          row.write(*family);
        } catch (const std::bad_alloc&) {
          NoteOutOfMemory(run_);
          failedHere = true;
        } catch (...) {
          failedHere = true;
        }
        line.End(failedHere, done);
      } else {
        const bool ok = !family || !loadFailed[i];
        line.Call([done, ok] { done(ok); });
      }
    }

    if (family) {
      for (const FreeStep& free : row.frees) {
        try {
          free.free(*family);
        } catch (...) {
          line.Call([this, text = std::string("释放") + free.label + "占用资源时发生错误..."] { PostLog(run_, text); });
        }
      }
    }
  }
  line.Wait();
  families_.clear();
}

}  // namespace kovra
