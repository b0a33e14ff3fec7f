#include "engine/RecordPump.h"

#include <new>
#include <string>
#include <utility>

namespace kovra {

namespace {

// A reader that fails on every call this many times in a row has nothing more to give.
constexpr int kFailedReadsToGiveUp = 1000;

// A spent record comes back from the thread that counted it, so its memory is in another
// processor's cache: asking for it a record or two ahead hides most of the wait. First the
// record itself, then (once that has come) the storage of its longer texts.
void PrefetchRecord(const LOGFIELDS& record) {
  const char* p = reinterpret_cast<const char*>(&record);
  for (std::size_t offset = 0; offset < sizeof(LOGFIELDS); offset += 64) __builtin_prefetch(p + offset, 1);
}

void PrefetchTexts(const LOGFIELDS& record) {
  for (const std::string* text : {&record.uriStem, &record.uriQuery, &record.referer, &record.userAgent})
    __builtin_prefetch(text->data(), 1);
}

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
      if (batch.count + 2 < kBatchRecords) PrefetchRecord(*batch.records[batch.count + 2]);
      if (batch.count + 1 < kBatchRecords) PrefetchTexts(*batch.records[batch.count + 1]);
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
