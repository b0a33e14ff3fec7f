#pragma once
// The log reader: turns one access log file into a sequence of parsed hits. It reads the
// file in chunks, lets the format detection decide the layout (again at every "#Software" or
// "format=" header line met later), cuts each line into fields and delivers one record at a
// time. Runs on the analysis worker only; it never shows anything, failures are results.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/LogFormat.h"

namespace kovra {

// One parsed log line. Texts are UTF-8 (valid UTF-8 from the log kept, anything else read as
// GB18030); dates are "yyyy/mm/dd", times "hh:mm:ss". The analysis may change the texts in
// place; the next record overwrites them.
struct LOGFIELDS {
  int hour = 0;                     // 0..23
  std::string date;                 // "yyyy/mm/dd"
  std::string time;                 // "hh:mm:ss"
  std::string clientIp;             // c-ip, canonical (CanonicalizeClientAddress)
  std::string uriStem;              // cs-uri-stem, at most 240 (GBK) bytes
  std::string uriQuery;             // cs-uri-query, at most 240 (GBK) bytes
  std::string httpStatus;           // sc-status as text
  std::int64_t bytesSent = 0;       // sc-bytes; 0 when negative or no number
  std::int64_t bytesReceived = 0;   // cs-bytes; 0 when negative or no number
  double timeTaken = 0;             // time-taken, whole units
  std::string referer;              // cs(Referer), at most 240 (GBK) bytes, double quotes removed
  std::string method;               // cs-method, blanks trimmed
  std::string userAgent;            // cs(User-Agent) as in the log (quotes kept)
  std::string cookie;               // cs(Cookie)

  // Empties every text (keeping its storage) and zeroes every number.
  void Clear();
};

// Records change threads by pointer, so a record's memory is in another processor's cache
// when a thread comes to it: asking for it a record or two ahead hides most of the wait. First
// the record's own lines, then (once those have come) the storage of the texts it will use.
enum class RecordUse { kRead, kFill };

template <RecordUse use>
inline void PrefetchRecord(const LOGFIELDS& record) {
  const char* p = reinterpret_cast<const char*>(&record);
  for (std::size_t offset = 0; offset < sizeof(LOGFIELDS); offset += 64)
    __builtin_prefetch(p + offset, use == RecordUse::kFill ? 1 : 0);
}

template <RecordUse use>
inline void PrefetchTexts(std::initializer_list<const std::string*> texts) {
  for (const std::string* text : texts) __builtin_prefetch(text->data(), use == RecordUse::kFill ? 1 : 0);
}

// n empty records, each in storage of its own, for batches whose records change hands (and
// threads) by pointer.
std::vector<std::unique_ptr<LOGFIELDS>> NewRecords(std::size_t n);

// Records go from the reader to the router (RecordPump) and from the router to the counting
// shares (CountingShards) in batches of kBatchRecords, at most kBatches batches ahead.
inline constexpr std::size_t kBatchRecords = 512;
inline constexpr std::size_t kBatches = 8;

class LogReader {
 public:
  // The chunk size the analysis run reads with.
  static constexpr int kRunChunkSize = 655350;

  LogReader();
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Opens the file for the whole run and, with detect, decides its layout. False when the
  // file cannot be opened (IsOpen() false, OpenError() tells why: the caller reports it and
  // stops) or when no usable layout was found (IsOpen() true: reading goes on with typed
  // columns). Only a regular file is read: a pipe or a device has no end or size to trust,
  // and opening one never waits for a writer. Records dated later than tomorrow by the clock
  // at Open are rejected.
  bool Open(const std::string& path, int chunkSize = kRunChunkSize, bool detect = true);
  bool IsOpen() const { return fd_ >= 0; }
  // Why the last Open failed: the system's error number, EISDIR for a folder, ENODEV for
  // anything else that is no regular file; 0 after an Open that succeeded.
  int OpenError() const { return openError_; }
  // The type (S_IFMT bits of st_mode) of what the path named when Open refused it for not
  // being a regular file; 0 otherwise.
  unsigned RefusedType() const { return refusedType_; }
  // Decides the layout from the block at the file offset (a line start). False when the block
  // cannot be read or no usable layout was found.
  bool DetectFormat(std::int64_t startOffset);
  // True when `fields` holds the next record; false at the end of the file or when not open.
  // A last line without a line feed is read as a line unless the file grew while it was read
  // (its writer may be half-way through it).
  bool NextRecord() { return NextRecord(fields); }
  // The same with the record in `into` (whatever it held before is gone).
  bool NextRecord(LOGFIELDS& into);
  // Closes the file and frees the buffers; Open must come before the next NextRecord.
  void Close();
  // Asked at the end of the file, before Close: whether the file was cut or written over
  // while it was read: the end came before its size at Open, it is now shorter than what was
  // read, or its first or last block read no longer holds the bytes read there. A log that
  // only grew is neither, and neither is one whose name was removed or given to another
  // file: it was read to its end through its own descriptor. A rewrite that spares both
  // blocks (the middle of the file only) is not seen.
  bool CutOrRewritten() const;
  // Asked at the end of the file, before Close: whether the log grew while it was read: bytes
  // were read past its size at Open, or it is now longer than what was read. Its writer is
  // still at it, so the day of its last lines may not be whole yet.
  bool GrewWhileRead() const;
  // Whether the first block of the file no longer holds the bytes read there at Open: the log
  // was written over from its start. Only reads what Open set, so it may be asked while
  // another thread reads the records.
  bool StartWrittenOver() const;

  // The record NextRecord fills.
  LOGFIELDS fields;

  const LogLayout& Layout() const { return layout_; }
  int FormatKind() const { return layout_.formatKind; }
  // Date of the last W3C "#Date:" line, "yyyy/mm/dd".
  const std::string& HeaderDate() const { return headerDate_; }
  const std::string& Path() const { return path_; }

  // Progress: file offset up to which lines have been taken, and the size at Open.
  std::int64_t Position() const { return bufOffset_ + static_cast<std::int64_t>(pos_); }
  std::int64_t FileSize() const { return fileSize_; }
  // Lines met (ended by a line feed, or the final line), records delivered, lines that were
  // records in every other respect but carried no valid date (none, no calendar date, before
  // kFirstLogYear, or later than LatestDate()), and lines dropped for anything else (fields
  // of another count, no valid time, unreadable). Directive, header and blank lines are
  // none of these.
  std::int64_t LinesSeen() const { return linesSeen_; }
  std::int64_t RecordsRead() const { return recordsRead_; }
  std::int64_t RejectedDates() const { return rejectedDates_; }
  std::int64_t DroppedLines() const { return droppedLines_; }
  // The latest date a record may carry, "yyyy/mm/dd": tomorrow when the file was opened.
  const std::string& LatestDate() const { return latestDate_; }
  std::int64_t ChunkReads() const { return chunkReads_; }
  int ChunkSize() const { return chunkSize_; }

 private:
  enum Role : std::uint8_t {
    kNoRole,
    kDate,
    kBracketDate,  // "[d/Mon/yyyy:hh:mm:ss": date and time
    kTime,
    kClientIp,
    kRequest,      // method, stem and query
    kMethod,
    kStem,
    kQuery,
    kUri,          // stem and query
    kStatus,
    kTimeTaken,
    kReferer,
    kUserAgent,
    kCookie,
    kBytesReceived,
    kBytesSent,
    kRoleCount
  };
  static constexpr int kMaxColumn = 255;
  // kNotRecord: a directive, header or blank line; kDropped: a line that should have been a
  // record; kRejected: one whose date is no valid date.
  enum LineResult { kRecord, kNotRecord, kDropped, kRejected, kIncomplete };

  void ApplyLayout(const LogLayout& layout);
  bool ReadChunk();
  // The line at `start`, whose end lies at or before the line feed at `limit`: a record in
  // `fields`, no record, or incomplete (its end is not in the buffer yet). lineEnd receives
  // the position of its line feed.
  LineResult TakeLine(std::size_t start, std::size_t limit, std::size_t& lineEnd, LOGFIELDS& fields);
  bool ResolveDate(std::string_view raw, std::string_view& date);
  // At the end of the file: whether the line without a line feed at pos_ may still be being
  // written (the file grew while it was read), and so is no line yet.
  bool LastLineUnfinished() const;

  std::string path_;
  int fd_ = -1;
  int openError_ = 0;
  std::string latestDate_;
  unsigned refusedType_ = 0;
  std::int64_t fileSize_ = 0;
  std::int64_t dataStart_ = 0;   // after a UTF-8 byte order mark
  // Copies of the first block of the file and of the last bytes read (those before
  // readOffset_), to tell at the end whether they are still there.
  static constexpr std::size_t kCheckBlockBytes = 4096;
  std::array<char, kCheckBlockBytes> firstBlock_{};
  std::size_t firstBlockBytes_ = 0;
  std::array<char, kCheckBlockBytes> lastBlock_{};
  std::size_t lastBlockBytes_ = 0;
  std::int64_t lastBlockAt_ = 0;
  int chunkSize_ = kRunChunkSize;

  // Buffer of unread bytes: [pos_, end_) are the bytes at file offset bufOffset_ + pos_.
  std::unique_ptr<char[]> buf_;
  std::size_t bufSize_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::int64_t bufOffset_ = 0;
  std::int64_t readOffset_ = 0;
  bool eof_ = false;
  bool longLine_ = false;        // the line at pos_ did not end within the buffer
  std::size_t scanned_ = 0;      // bytes from pos_ known to hold no line feed
  bool dropping_ = false;        // dropping a line too long to be a log line
  std::int64_t detectedAt_ = -1;  // offset of the header the current layout came from

  LogLayout layout_;
  std::array<Role, kMaxColumn + 1> roleOf_{};  // role of each column number
  std::vector<Role> applyOrder_;               // roles in column order

  std::string headerDate_;
  // Last raw date and its normalised form: a log's dates repeat line after line.
  std::string lastRawDate_;
  std::string lastDate_;
  bool lastDateValid_ = false;
  bool haveLastDate_ = false;
  // The first bytes of the last bracketed date ("[17/Sep/2007") that gave lastDate_, and where
  // its time begins.
  static constexpr std::size_t kBracketDayBytes = 12;
  char bracketDay_[kBracketDayBytes] = {};
  bool bracketDayKnown_ = false;
  std::size_t bracketTimeAt_ = 0;

  std::int64_t linesSeen_ = 0;
  std::int64_t recordsRead_ = 0;
  std::int64_t rejectedDates_ = 0;
  std::int64_t droppedLines_ = 0;
  std::int64_t chunkReads_ = 0;
};

}  // namespace kovra
