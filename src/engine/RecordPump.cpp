#include "engine/RecordPump.h"

#include <new>
#include <string>
#include <utility>

namespace kovra {

namespace {

// A reader that fails on every call this many times in a row has nothing more to give.
constexpr int kFailedReadsToGiveUp = 1000;

}  // namespace

RecordPump::RecordPump(LogReader& reader) : reader_(reader), thread_([this] { Read(); }) {}

RecordPump::~RecordPump() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  emptied_.notify_all();
  thread_.join();
}

void RecordPump::Read() {
  std::size_t writeIndex = 0;
  int failedReads = 0;
  while (true) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      emptied_.wait(lock, [this] { return closing_ || ready_ < kBatches; });
      if (closing_) return;
    }
    // The batch at writeIndex is free: the analysis is done with it.
    Batch& batch = batches_[writeIndex];
    batch.count = 0;
    batch.last = false;
    batch.outOfMemory = false;
    while (batch.count < kBatchRecords) {
      // A spent record comes back from the thread that counted it; its longer texts are
      // written again.
      if (batch.count + 2 < kBatchRecords) PrefetchRecord<RecordUse::kFill>(*batch.records[batch.count + 2]);
      if (batch.count + 1 < kBatchRecords) {
        const LOGFIELDS& next = *batch.records[batch.count + 1];
        PrefetchTexts<RecordUse::kFill>({&next.uriStem, &next.uriQuery, &next.referer, &next.userAgent});
      }
      bool got = false;
      try {
        got = reader_.NextRecord(*batch.records[batch.count]);
        failedReads = 0;
      } catch (const std::bad_alloc&) {
        batch.outOfMemory = true;
        batch.last = true;
        break;
      } catch (...) {
        // A record that cannot be read is skipped.
        if (++failedReads < kFailedReadsToGiveUp) continue;
      }
      if (!got) {
        batch.last = true;
        break;
      }
      batch.positions[batch.count] = reader_.Position();
      ++batch.count;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++ready_;
    }
    filled_.notify_one();
    if (batch.last) return;
    writeIndex = (writeIndex + 1) % kBatches;
  }
}

LOGFIELDS* RecordPump::Next(std::int64_t& position) {
  while (true) {
    if (holding_) {
      Batch& batch = batches_[readIndex_];
      if (taken_ < batch.count) {
        // The record after this one was filled on the reading thread: asked for ahead.
        if (taken_ + 1 < batch.count) __builtin_prefetch(batch.records[taken_ + 1].get());
        position = batch.positions[taken_];
        return batch.records[taken_++].get();
      }
      if (batch.last) {
        if (batch.outOfMemory) {
          batch.outOfMemory = false;  // said once; the end follows
          throw std::bad_alloc();
        }
        return nullptr;
      }
      // Done with this batch: give it back.
      {
        std::lock_guard<std::mutex> lock(mutex_);
        --ready_;
      }
      emptied_.notify_one();
      holding_ = false;
      readIndex_ = (readIndex_ + 1) % kBatches;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    filled_.wait(lock, [this] { return ready_ > 0; });
    holding_ = true;
    taken_ = 0;
  }
}

}  // namespace kovra
