#include "engine/CountingShards.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/HitClassifier.h"
#include "engine/RunWriter.h"
#include "engine/Visitors.h"
#include "platform/Text.h"

namespace kovra {

int CountingShards::ForProcessors(unsigned processors) {
  // Besides the shares a run keeps a reading, a routing and a writing thread busy. Past its
  // first day the writer bounds a run, so more shares pay only until the writer has work;
  // past five the reading thread hardly feeds them, and each share holds a day's tallies of
  // its own (a day of 5 million lines peaks at 913 MiB in 5 shares, 820 MiB in 3).
  const unsigned besides = processors > 3 ? processors - 3 : 1;
  return static_cast<int>(std::clamp(std::max(processors / 2, besides), 1u, 5u));
}

CountingShards::CountingShards(RunContext& run, const DayStatsFactory& makeDayStats, int count,
                               std::uint64_t rowsEvery)
    : run_(run), rowsEvery_(rowsEvery > 0 ? rowsEvery : kRowsGatherHits) {
  if (count < 2 || !makeDayStats || !run.dayStats || !run.dayStats->CanAbsorbShards()) return;
  for (int i = 0; i < count; ++i) {
    auto share = std::make_unique<Share>();
    RunContext& ctx = share->ctx;
    ctx.site = run.site;
    ctx.currentCenterId = run.currentCenterId;
    ctx.currentSiteName = run.currentSiteName;
    ctx.currentSiteUrl = run.currentSiteUrl;
    ctx.poster = run.poster;
    ctx.needReport = run.needReport;
    ctx.siteConfig = run.siteConfig;
    ctx.siteConfig.service = &ctx.site;
    ctx.ipTable = run.ipTable;
    ctx.ownDomains = run.ownDomains;
    for (const auto& [id, column] : run.columnList) {
      auto copy = std::make_unique<WebColumn>();
      copy->Assign(*column);
      copy->parent = column->parent;  // the run's channels, read only
      ctx.columnList.Add(id, std::move(copy));
    }
    ctx.homeColumnId = run.homeColumnId;
    ctx.countingShard = true;
    share->stats = makeDayStats(ctx);
    if (!share->stats || !share->stats->CanAbsorbShards()) {
      shares_.clear();
      return;
    }
    ctx.dayStats = share->stats.get();
    shares_.push_back(std::move(share));
  }
  routed_.assign(shares_.size(), 0);
  try {
    for (auto& share : shares_) share->thread = std::thread([this, s = share.get()] { Count(*s); });
  } catch (const std::system_error&) {
    Stop();  // no threads to be had: the run counts on its own thread
    shares_.clear();
  }
}

CountingShards::~CountingShards() { Stop(); }

void CountingShards::Stop() {
  for (auto& share : shares_) {
    {
      std::lock_guard<std::mutex> lock(share->mutex);
      share->closing = true;
    }
    share->work.notify_all();
  }
  for (auto& share : shares_)
    if (share->thread.joinable()) share->thread.join();
}

void CountingShards::Count(Share& share) {
  while (true) {
    Batch* batch = nullptr;
    {
      std::unique_lock<std::mutex> lock(share.mutex);
      share.work.wait(lock, [&] { return share.closing || !share.ready.empty(); });
      if (share.closing) return;
      batch = share.ready.front();
      share.ready.pop_front();
      share.busy = true;
    }
    // The reading thread filled the records: each is asked for two hits ahead, and the texts
    // a hit reads first one hit ahead.
    const std::size_t count = batch->count;
    for (std::size_t i = 0; i < count && i < 2; ++i) PrefetchRecord<RecordUse::kRead>(*batch->records[i]);
    for (std::size_t i = 0; i < count && !share.ctx.fatalError; ++i) {
      if (i + 2 < count) PrefetchRecord<RecordUse::kRead>(*batch->records[i + 2]);
      if (i + 1 < count) {
        const LOGFIELDS& next = *batch->records[i + 1];
        PrefetchTexts<RecordUse::kRead>({&next.clientIp, &next.uriStem, &next.referer, &next.userAgent});
      }
      BeginHitStamps(batch->numbers[i]);
      ProcessHit(share.ctx, *batch->records[i]);
    }
    if (batch->gather) GiveGatheredRows(share, batch->gather);
    if (share.ctx.fatalError) failed_ = true;
    {
      std::lock_guard<std::mutex> lock(share.mutex);
      batch->count = 0;
      batch->gather = 0;
      share.free.push_back(batch);
      share.busy = false;
    }
    share.spent.notify_all();
  }
}

void CountingShards::StartDay() {
  shareOf_.Clear();
  routed_.assign(shares_.size(), 0);
  open_ = shares_.size();
  if (run_.writer && run_.writer->DaysPending() > 0) open_ = std::min(open_, kBusyWriterShares);
  for (auto& share : shares_) {
    RunContext& ctx = share->ctx;
    ctx.currentRiqi = run_.currentRiqi;
    ctx.site.analysisDate = run_.site.analysisDate;
    ctx.overwriteMode = run_.overwriteMode;
    ctx.columnTally = run_.columnTally.EmptyCopy();
    ctx.visitors.Clear();
    share->stats->CreateDayTallies();
    ctx.dayTotal = DAYTOTALREPORT{};
  }
}

void CountingShards::TakeFreeBatch(Share& share) {
  std::unique_lock<std::mutex> lock(share.mutex);
  if (share.free.empty() && share.batches.size() < kBatches) {
    // Made when first needed: a share that takes few addresses keeps few records.
    share.batches.push_back(std::make_unique<Batch>());
    share.free.push_back(share.batches.back().get());
  }
  share.spent.wait(lock, [&] { return !share.free.empty(); });
  share.filling = share.free.back();
  share.free.pop_back();
}

void CountingShards::Hand(Share& share) {
  {
    std::lock_guard<std::mutex> lock(share.mutex);
    share.ready.push_back(share.filling);
  }
  share.filling = nullptr;
  share.work.notify_one();
}

void CountingShards::Route(std::unique_ptr<LOGFIELDS>& record, std::uint64_t hitNumber) {
  const std::string& address = record->clientIp;
  const std::size_t hash = HashNoCase(address);
  const AddressShare* owner =
      shareOf_.Find(hash, [&](const AddressShare& known) { return EqualsNoCase(known.address, address); });
  if (!owner) {
    const auto least = std::min_element(routed_.begin(), routed_.begin() + open_) - routed_.begin();
    owner = &shareOf_.Add(hash, AddressShare{address, static_cast<std::uint32_t>(least)});
  }
  ++routed_[owner->share];
  Share& share = *shares_[owner->share];
  if (!share.filling) TakeFreeBatch(share);
  Batch& batch = *share.filling;
  batch.records[batch.count].swap(record);
  batch.numbers[batch.count] = hitNumber;
  hitsEnd_ = std::max(hitsEnd_, hitNumber + 1);
  if (++batch.count == kBatchRecords) Hand(share);
  ++routedSinceGather_;
  if (routedSinceGather_ % kIdleWriterGatherHits == 0 && open_ < shares_.size() && run_.writer->DaysPending() == 0)
    open_ = shares_.size();
  if (routedSinceGather_ >= rowsEvery_ ||
      (routedSinceGather_ % kIdleWriterGatherHits == 0 && run_.writer && run_.writer->Idle()))
    StartGather();
}

void CountingShards::WaitForShares() {
  for (auto& share : shares_)
    if (share->filling && share->filling->count > 0) Hand(*share);
  for (auto& share : shares_) {
    std::unique_lock<std::mutex> lock(share->mutex);
    share->spent.wait(lock, [&] { return share->ready.empty() && !share->busy; });
  }
  routedSinceGather_ = 0;
}

void CountingShards::StartGather() {
  routedSinceGather_ = 0;
  const std::uint64_t gather = ++gathers_;
  for (auto& share : shares_) {
    // Nothing routed to this share since its last batch: an empty one carries the point.
    if (!share->filling) TakeFreeBatch(*share);
    share->filling->gather = gather;
    Hand(*share);
  }
}

void CountingShards::GiveGatheredRows(Share& share, std::uint64_t gather) {
  std::unique_ptr<GatheredRows> rows;
  if (!share.ctx.fatalError) {
    try {
      rows = share.stats->TakeGatheredRows();
    } catch (const std::bad_alloc&) {
      NoteOutOfMemory(share.ctx);
    }
  }
  // Under the lock until the rows are handed over, so gathers reach the writer in order. A
  // share that fails here fails the run at the day's end (a gather left unfinished with it).
  std::lock_guard<std::mutex> lock(gatherMutex_);
  std::vector<std::unique_ptr<GatheredRows>> parts;
  try {
    Gathering& gathering = gathering_[gather];
    if (rows) gathering.parts.push_back(std::move(rows));
    if (++gathering.given < shares_.size()) return;
    parts = std::move(gathering.parts);
    gathering_.erase(gather);
    if (failed_ || share.ctx.fatalError || parts.empty()) return;
    run_.dayStats->WriteGatheredRows(parts);
  } catch (...) {
    NoteOutOfMemory(share.ctx);  // only allocations fail here
  }
}

void CountingShards::EndDayInShares() {
  struct Closing {
    const std::string* ip;
    std::unique_ptr<IPHISTORY>* visitor;
    std::size_t share;
  };
  std::vector<Closing> all;
  for (std::size_t s = 0; s < shares_.size(); ++s)
    for (auto& [ip, visitor] : shares_[s]->ctx.visitors) all.push_back(Closing{&ip, &visitor, s});
  // The order of SortedEntries(): a share's visitors never share a key with another's.
  SortByFoldedParts<1>(all, [](const Closing& c) { return std::array<std::string_view, 1>{*c.ip}; });
  std::vector<std::vector<std::pair<std::uint64_t, std::unique_ptr<IPHISTORY>*>>> ranked(shares_.size());
  for (std::size_t rank = 0; rank < all.size(); ++rank)
    ranked[all[rank].share].emplace_back(rank, all[rank].visitor);
  all = {};

  auto close = [&](std::size_t s) {
    RunContext& ctx = shares_[s]->ctx;
    RunGuarded(ctx, [&] {
      for (const auto& [rank, visitor] : ranked[s]) {
        BeginDayEndStamps(hitsEnd_, rank);
        EndDayOfVisitor(ctx, **visitor);
        visitor->reset();  // its pages and paths are in the tallies now
      }
    });
    FreeVisitors(ctx);
    if (ctx.fatalError) failed_ = true;
  };
  std::vector<std::thread> helpers;
  std::size_t next = 1;
  try {
    for (; next < shares_.size(); ++next) helpers.emplace_back(close, next);
  } catch (const std::system_error&) {
    // no more threads: this one closes the rest
  }
  close(0);
  for (std::size_t s = next; s < shares_.size(); ++s) close(s);
  for (std::thread& helper : helpers) helper.join();
}

void CountingShards::CloseDay() {
  WaitForShares();
  // The shares are idle until the next batch: their contexts are this thread's now.
  EndDayInShares();
  for (auto& share : shares_) {
    RunContext& ctx = share->ctx;
    run_.dayTotal.Add(ctx.dayTotal);
    ctx.dayTotal = DAYTOTALREPORT{};
    run_.columnTally.Absorb(ctx.columnTally);
  }
}

CountingShards::SharesDay CountingShards::TakeDays() {
  SharesDay day;
  for (auto& share : shares_) {
    auto ctx = std::make_unique<RunContext>();
    ctx->site = share->ctx.site;
    ctx->currentCenterId = share->ctx.currentCenterId;
    ctx->needReport = share->ctx.needReport;
    ctx->currentRiqi = share->ctx.currentRiqi;
    ctx->overwriteMode = share->ctx.overwriteMode;
    ctx->countingShard = true;
    std::unique_ptr<DayStatsSink> stats = share->stats->TakeDay(*ctx);
    if (!stats) throw std::logic_error("counting shares: statistics that cannot hand a day over");
    day.contexts.push_back(std::move(ctx));
    day.stats.push_back(std::move(stats));
  }
  return day;
}

ShareDayAbsorb::ShareDayAbsorb(DayStatsSink& day, CountingShards::SharesDay shares)
    : day_(day), shares_(std::move(shares)) {
  day_.ExpectShards();
  try {
    thread_ = std::thread([this] { Absorb(); });
  } catch (const std::system_error&) {
    Absorb();  // no thread to be had: taken in here
  }
}

ShareDayAbsorb::~ShareDayAbsorb() {
  if (thread_.joinable()) thread_.join();
}

void ShareDayAbsorb::Absorb() noexcept {
  std::vector<DayStatsSink*> parts;
  try {
    for (auto& stats : shares_.stats) parts.push_back(stats.get());
    day_.AbsorbShards(parts);
  } catch (...) {
    outOfMemory_ = true;  // AbsorbShards only allocates
  }
  // The shares' emptied tallies are freed here rather than on the writer.
  shares_.stats.clear();
}

bool ShareDayAbsorb::Wait() {
  if (thread_.joinable()) thread_.join();
  return !outOfMemory_;
}

}  // namespace kovra
