#pragma once
// Reads a log on a thread of its own, a batch of records ahead of the analysis, so parsing
// the next lines costs the analysis nothing. The reader fills the records of a spent batch
// in place, so their texts keep their storage and nothing is copied. The analysis may take a
// record out of its place and leave a spent one of its own there, which is filled in turn.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/LogReader.h"

namespace kovra {

class RecordPump {
 public:
  // Starts reading from the open reader; the reader belongs to the pump until it is gone.
  explicit RecordPump(LogReader& reader);
  // Stops the reading thread (also in the middle of the file) and waits for it.
  ~RecordPump();
  RecordPump(const RecordPump&) = delete;
  RecordPump& operator=(const RecordPump&) = delete;

  // The next record and the file offset after its line; nullptr at the end of the file.
  // A record that the reader failed on with exhausted memory throws std::bad_alloc here.
  LOGFIELDS* Next(std::int64_t& position);
  // The place of the record that Next returned last. The caller may exchange the record for
  // another (never null) until the next call to Next: that one is filled in its turn.
  std::unique_ptr<LOGFIELDS>& Taken() { return batches_[readIndex_].records[taken_ - 1]; }

 private:
  struct Batch {
    std::vector<std::unique_ptr<LOGFIELDS>> records = NewRecords(kBatchRecords);
    std::vector<std::int64_t> positions = std::vector<std::int64_t>(kBatchRecords);
    std::size_t count = 0;
    bool last = false;               // the end of the file comes after these records
    bool outOfMemory = false;        // ... or exhausted memory
  };

  void Read();

  LogReader& reader_;
  std::vector<Batch> batches_{kBatches};
  std::mutex mutex_;
  std::condition_variable filled_;  // the analysis: a batch is ready
  std::condition_variable emptied_; // the reader: a batch is free
  std::size_t ready_ = 0;           // batches filled and not yet taken back
  std::size_t readIndex_ = 0;       // the batch the analysis takes records from
  std::size_t taken_ = 0;           // records of it taken
  bool holding_ = false;            // the analysis holds batches_[readIndex_]
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace kovra
