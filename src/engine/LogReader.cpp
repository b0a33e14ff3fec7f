#include "engine/LogReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/ClientAddress.h"
#include "engine/LogFieldParsers.h"
#include "platform/CivilTime.h"
#include "platform/Text.h"

namespace kovra {

namespace {

constexpr std::size_t kMaxLineBytes = 64u << 20; // beyond this a "line" is garbage, not a hit

// Nothing but blanks, tabs and carriage returns.
bool IsBlankLine(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

// Tomorrow by the machine's clock, "yyyy/mm/dd".
std::string TomorrowText() {
  const CivilTime now = CivilTime::Now();
  int year = 0, month = 0, day = 0;
  CivilFromDays(DaysFromCivil(now.year, now.month, now.day) + 1, year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
  return text;
}

// Up to n bytes at the offset, however many reads the system needs: the count read (short
// only at the end of the file), or -1 when a read fails.
ssize_t ReadAt(int fd, char* into, std::size_t n, std::int64_t offset) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, into + got, n - got, offset + static_cast<std::int64_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// The file holds these bytes at the offset.
bool HoldsAt(int fd, const char* bytes, std::size_t n, std::int64_t offset) {
  if (n == 0) return true;
  auto now = std::make_unique_for_overwrite<char[]>(n);
  return ReadAt(fd, now.get(), n, offset) == static_cast<ssize_t>(n) && std::memcmp(now.get(), bytes, n) == 0;
}

}  // namespace

void LOGFIELDS::Clear() {
  hour = 0;
  date.clear();
  time.clear();
  clientIp.clear();
  uriStem.clear();
  uriQuery.clear();
  httpStatus.clear();
  bytesSent = 0;
  bytesReceived = 0;
  timeTaken = 0;
  referer.clear();
  method.clear();
  userAgent.clear();
  cookie.clear();
}

std::vector<std::unique_ptr<LOGFIELDS>> NewRecords(std::size_t n) {
  std::vector<std::unique_ptr<LOGFIELDS>> records;
  records.reserve(n);
  // Default-initialised: the record's own initialisers, without zeroing it first.
  for (std::size_t i = 0; i < n; ++i) records.push_back(std::make_unique_for_overwrite<LOGFIELDS>());
  return records;
}

LogReader::LogReader() { ApplyLayout(LogLayout{}); }

LogReader::~LogReader() { Close(); }

bool LogReader::Open(const std::string& path, int chunkSize, bool detect) {
  Close();
  path_ = path;
  openError_ = 0;
  refusedType_ = 0;
  if (path.empty()) {
    openError_ = ENOENT;
    return false;
  }
  // Anything but a regular file or a folder is refused before it is opened; the open never
  // waits (a fifo without a writer would hold it for ever) and fstat decides again, in case
  // the name was given to something else in between.
  struct stat st {};
  auto refused = [this](int error, unsigned type = 0) {
    openError_ = error;
    refusedType_ = type;
    Close();
    return false;
  };
  auto special = [](const struct stat& s) { return !S_ISREG(s.st_mode) && !S_ISDIR(s.st_mode); };
  if (::stat(path.c_str(), &st) == 0 && special(st)) return refused(ENODEV, st.st_mode & S_IFMT);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) return refused(errno);
  if (::fstat(fd_, &st) != 0) return refused(errno);
  if (S_ISDIR(st.st_mode)) return refused(EISDIR);
  if (special(st)) return refused(ENODEV, st.st_mode & S_IFMT);
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  latestDate_ = TomorrowText();
  fileSize_ = static_cast<std::int64_t>(st.st_size);
  chunkSize_ = std::clamp(chunkSize, 1, 64 << 20);
  bufSize_ = static_cast<std::size_t>(chunkSize_) + 1;
  buf_ = std::make_unique_for_overwrite<char[]>(bufSize_);
  pos_ = end_ = 0;
  eof_ = false;
  longLine_ = dropping_ = false;
  scanned_ = 0;
  chunkReads_ = 0;
  linesSeen_ = recordsRead_ = rejectedDates_ = droppedLines_ = 0;
  haveLastDate_ = false;
  bracketDayKnown_ = false;
  detectedAt_ = -1;
  headerDate_.clear();  // a date from another file's header is no date for this one
  lastBlockBytes_ = 0;
  lastBlockAt_ = 0;

  const ssize_t first = ReadAt(fd_, firstBlock_.data(), firstBlock_.size(), 0);
  firstBlockBytes_ = first > 0 ? static_cast<std::size_t>(first) : 0;
  const auto* bom = reinterpret_cast<const unsigned char*>(firstBlock_.data());
  dataStart_ = (firstBlockBytes_ >= 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF) ? 3 : 0;
  bufOffset_ = readOffset_ = dataStart_;
  ApplyLayout(LogLayout{});
  if (!detect) return true;
  return DetectFormat(dataStart_);
}

bool LogReader::CutOrRewritten() const {
  if (fd_ < 0) return false;
  if (eof_ && readOffset_ < fileSize_) return true;
  struct stat now {};
  if (::fstat(fd_, &now) == 0 && static_cast<std::int64_t>(now.st_size) < std::max(fileSize_, readOffset_))
    return true;
  // Written over in place (same size, same file): the timestamps would tell only that it
  // changed, as they do for a log that grows, so the bytes themselves are compared.
  return StartWrittenOver() || !HoldsAt(fd_, lastBlock_.data(), lastBlockBytes_, lastBlockAt_);
}

bool LogReader::GrewWhileRead() const {
  if (fd_ < 0) return false;
  if (readOffset_ > fileSize_) return true;
  struct stat now {};
  return ::fstat(fd_, &now) == 0 && static_cast<std::int64_t>(now.st_size) > readOffset_;
}

bool LogReader::LastLineUnfinished() const { return eof_ && GrewWhileRead(); }

bool LogReader::StartWrittenOver() const {
  return fd_ >= 0 && !HoldsAt(fd_, firstBlock_.data(), firstBlockBytes_, 0);
}

bool LogReader::DetectFormat(std::int64_t startOffset) {
  if (fd_ < 0) return false;
  char block[kDetectBlockSize];
  const ssize_t got = ReadAt(fd_, block, sizeof block, startOffset);
  if (got < 0) return false;
  LogLayout layout;
  bool ok = DetectLogLayout(std::string_view(block, static_cast<std::size_t>(got)), path_, layout, headerDate_);
  if (!ok) layout.formatKind = kLogTyped;  // read on with the columns found so far
  ApplyLayout(layout);
  detectedAt_ = startOffset;
  return ok;
}

void LogReader::ApplyLayout(const LogLayout& layout) {
  layout_ = layout;
  const LogLayout& L = layout_;
  std::array<int, kRoleCount> lastColumn{};
  for (int n = 1; n <= kMaxColumn; ++n) {
    Role r = kNoRole;
    if (n == L.colDate) r = L.colDate == L.colTime ? kBracketDate : kDate;
    else if (n == L.colTime) r = kTime;
    else if (n == L.colClientIp) r = kClientIp;
    else if (n == L.colMethod && n == L.colUriStem && n == L.colUriQuery) r = kRequest;
    else if (n == L.colMethod) r = kMethod;
    else if (n == L.colUriStem) r = n == L.colUriQuery ? kUri : kStem;
    else if (n == L.colUriQuery) r = kQuery;
    else if (n == L.colStatus) r = kStatus;
    else if (n == L.colTimeTaken) r = kTimeTaken;
    else if (n == L.colReferer) r = kReferer;
    else if (n == L.colUserAgent) r = kUserAgent;
    else if (n == L.colCookie) r = kCookie;
    else if (n == L.colBytesReceived) r = kBytesReceived;
    else if (n == L.colBytesSent) r = kBytesSent;
    roleOf_[n] = r;
    if (r != kNoRole) lastColumn[r] = n;
  }
  roleOf_[0] = kNoRole;
  // Fields are applied in column order, so a later column wins where two fill one text.
  applyOrder_.clear();
  for (int r = kClientIp; r < kRoleCount; ++r)
    if (lastColumn[r] > 0) applyOrder_.push_back(static_cast<Role>(r));
  std::sort(applyOrder_.begin(), applyOrder_.end(),
            [&](Role a, Role b) { return lastColumn[a] < lastColumn[b]; });
}

bool LogReader::ReadChunk() {
  if (pos_ > 0) {
    std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
    bufOffset_ += static_cast<std::int64_t>(pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  // The buffer holds the carried part of a line plus one chunk plus the closing line feed;
  // it grows only for a line longer than a chunk.
  std::size_t need = end_ + static_cast<std::size_t>(chunkSize_) + 1;
  if (need > bufSize_) {
    std::size_t size = std::max(need, bufSize_ * 2);
    auto grown = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(grown.get(), buf_.get(), end_);
    buf_ = std::move(grown);
    bufSize_ = size;
  }
  ssize_t n;
  do {
    n = ::pread(fd_, buf_.get() + end_, static_cast<std::size_t>(chunkSize_), readOffset_);
  } while (n < 0 && errno == EINTR);
  ++chunkReads_;
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  readOffset_ += n;
  end_ += static_cast<std::size_t>(n);
  // The last bytes read, kept to tell at the end whether they are still there; a short last
  // read keeps the end of the one before it.
  const std::size_t fresh = static_cast<std::size_t>(n);
  const std::size_t block = lastBlock_.size();
  if (fresh >= block) {
    std::memcpy(lastBlock_.data(), buf_.get() + end_ - block, block);
    lastBlockBytes_ = block;
  } else {
    const std::size_t keep = std::min(lastBlockBytes_, block - fresh);
    std::memmove(lastBlock_.data(), lastBlock_.data() + lastBlockBytes_ - keep, keep);
    std::memcpy(lastBlock_.data() + keep, buf_.get() + end_ - fresh, fresh);
    lastBlockBytes_ = keep + fresh;
  }
  lastBlockAt_ = readOffset_ - static_cast<std::int64_t>(lastBlockBytes_);
  return true;
}

bool LogReader::NextRecord(LOGFIELDS& fields) {
  fields.Clear();
  if (fd_ < 0) return false;
  for (;;) {
    if (pos_ == end_) {
      if (eof_) return false;
      ReadChunk();
      continue;
    }
    char* base = buf_.get();
    base[end_] = '\n';  // every scan of the data stops at a line feed
    std::size_t limit = end_;  // a line feed at or after the end of the line at pos_
    if (longLine_) {
      // A line longer than the data held: find its end before splitting it again.
      const std::size_t from = pos_ + scanned_;
      const void* lf = std::memchr(base + from, '\n', end_ - from);
      if (lf == nullptr && !eof_) {
        scanned_ = end_ - pos_;
        if (scanned_ > kMaxLineBytes) {  // no line feed for 64 MiB: drop up to the next one
          dropping_ = true;
          pos_ = end_;
          scanned_ = 0;
        }
        ReadChunk();
        continue;
      }
      limit = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : end_;
      longLine_ = false;
      scanned_ = 0;
      if (dropping_) {
        dropping_ = false;
        pos_ = limit < end_ ? limit + 1 : end_;
        ++linesSeen_;
        ++droppedLines_;
        continue;
      }
    }
    std::size_t lineEnd = end_;
    const LineResult result = TakeLine(pos_, limit, lineEnd, fields);
    if (result == kIncomplete && eof_) {
      // The file's last bytes are no line yet: its writer has the rest of them to come.
      pos_ = end_;
      continue;
    }
    if (result == kIncomplete) {
      longLine_ = true;
      scanned_ = end_ - pos_;
      continue;
    }
    pos_ = lineEnd < end_ ? lineEnd + 1 : end_;
    ++linesSeen_;
    switch (result) {
      case kRecord:
        ++recordsRead_;
        return true;
      case kDropped: ++droppedLines_; break;
      case kRejected: ++rejectedDates_; break;
      default: break;
    }
  }
}

bool LogReader::ResolveDate(std::string_view raw, std::string_view& date) {
  if (!haveLastDate_ || raw != lastRawDate_) {
    lastRawDate_.assign(raw);
    lastDate_ = NormalizeLogDate(raw);
    // A date beyond tomorrow would open a day that every later record precedes.
    lastDateValid_ = IsLogDate(lastDate_) && lastDate_ <= latestDate_;
    haveLastDate_ = true;
  }
  date = lastDate_;
  return lastDateValid_;
}

LogReader::LineResult LogReader::TakeLine(std::size_t start, std::size_t limit, std::size_t& lineEnd,
                                          LOGFIELDS& fields) {
  const char* text = buf_.get() + start;
  if (text[0] == '#' || text[0] == 'f') {
    // A header met anywhere switches the layout for the lines after it; directive lines and
    // format lines are never hits.
    lineEnd = static_cast<std::size_t>(
        static_cast<const char*>(std::memchr(text, '\n', limit - start + 1)) - buf_.get());
    if (lineEnd == end_ && (!eof_ || LastLineUnfinished())) return kIncomplete;
    const std::string_view line(text, lineEnd - start);
    const bool header = IsHeaderLine(line);
    const std::int64_t offset = bufOffset_ + static_cast<std::int64_t>(start);
    if (header && offset != detectedAt_) DetectFormat(offset);
    if (line[0] == '#') ReadHeaderDate(line, headerDate_);
    if (header || line[0] == '#') return kNotRecord;
    limit = lineEnd;
  }

  struct FieldText {  // a view that costs nothing to leave unset
    const char* data;
    std::size_t size;
  };
  std::array<FieldText, kRoleCount> view;  // only the roles in `seen` are set
  std::uint32_t seen = 0;
  Role lastRole = kNoRole;
  const bool comma = layout_.separator == ',';
  unsigned highBytes = 0;
  std::size_t length = 0;
  const int fieldCount = SplitLogLine(
      text, limit - start, layout_.separator,
      [&](int no, std::string_view f, bool last) {
        const Role r = no <= kMaxColumn ? roleOf_[no] : kNoRole;
        if (r == kNoRole) return;
        if (!last) {
          if (f.empty()) return;
          if (f.front() == ' ') f.remove_prefix(1);
          if (!f.empty() && f.back() == ',') f.remove_suffix(1);
        } else if (!f.empty() && f.back() == '\r') {
          f.remove_suffix(1);  // the carriage return of CR LF
        }
        f = CapField(f);
        if (last && !f.empty() && f.back() == '\r') f.remove_suffix(1);
        if (last && comma) {
          // An IIS line ends "query," : its last field is trimmed like the others.
          if (!f.empty() && f.front() == ' ') f.remove_prefix(1);
          if (!f.empty() && f.back() == ',') f.remove_suffix(1);
        }
        view[r] = {f.data(), f.size()};
        seen |= 1u << r;
        if (last) lastRole = r;
      },
      length, highBytes);
  lineEnd = start + length;
  if (lineEnd == end_ && (!eof_ || LastLineUnfinished())) return kIncomplete;
  auto get = [&](Role r) {
    return (seen & (1u << r)) ? std::string_view(view[r].data, view[r].size) : std::string_view{};
  };

  if (IsBlankLine(std::string_view(text, lineEnd - start))) return kNotRecord;
  if (layout_.formatKind != kLogTyped && fieldCount != layout_.columnCount) return kDropped;
  if (lastRole == kClientIp && get(kClientIp) == "adr") return kDropped;

  char bracketDate[16];
  std::string_view dateText;
  std::string_view timeText;
  // A combined log's lines of one day begin their bracketed date alike: the date of the
  // last line serves while its first 12 bytes (the day, not the time) are the same.
  bool sameBracketDay = false;
  std::string_view bracket;
  std::size_t timeAt = 0;
  if (seen & (1u << kBracketDate)) {
    bracket = get(kBracketDate);
    if (bracketDayKnown_ && bracket.size() >= kBracketDayBytes &&
        std::memcmp(bracket.data(), bracketDay_, kBracketDayBytes) == 0) {
      sameBracketDay = true;
      if (bracketTimeAt_ < bracket.size()) timeText = bracket.substr(bracketTimeAt_, 8);
    } else {
      SplitBracketDate(bracket, bracketDate, dateText, timeText, timeAt);
    }
  } else {
    dateText = get(kDate);
    if (get(kTime).size() <= 8) timeText = get(kTime);
  }
  char time[8];
  int hour = 0;
  // NormalizeTime takes no text without ':' (its minutes follow one).
  if (!NormalizeTime(timeText, time, hour)) return kDropped;
  if ((layout_.formatKind == kLogW3c || layout_.formatKind == kLogIisComma) && dateText.empty())
    dateText = headerDate_;
  std::string_view date;
  if (sameBracketDay) {
    date = lastDate_;
    if (!lastDateValid_) return kRejected;
  } else {
    // Any other date replaces the one the bracket's day stood for.
    bracketDayKnown_ = bracket.size() >= kBracketDayBytes && timeAt > 0;
    if (bracketDayKnown_) {
      std::memcpy(bracketDay_, bracket.data(), kBracketDayBytes);
      bracketTimeAt_ = timeAt;
    }
    if (!ResolveDate(dateText, date)) return kRejected;
  }

  // Control bytes are looked for once in the line rather than in each field; the carriage
  // return of CR LF belongs to no field.
  std::string_view body(text, lineEnd - start);
  if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
  const LineBytes bytes{highBytes != 0, HasControl(body)};
  fields.hour = hour;
  fields.date.assign(date);
  fields.time.assign(time, 8);
  for (Role r : applyOrder_) {
    if (!(seen & (1u << r))) continue;
    const std::string_view v = get(r);
    switch (r) {
      case kClientIp:
        AssignText(fields.clientIp, v, bytes);
        CanonicalizeClientAddress(fields.clientIp);
        break;
      case kRequest:
      case kUri: {
        std::string_view method, stem, query;
        SplitRequest(v, method, stem, query);
        if (r == kRequest) AssignText(fields.method, method, bytes);
        AssignText(fields.uriStem, stem, bytes, kMaxText);
        AssignText(fields.uriQuery, query, bytes, kMaxText);
        break;
      }
      case kMethod: AssignText(fields.method, v, bytes); break;
      case kStem: AssignText(fields.uriStem, v, bytes, kMaxText); break;
      case kQuery: AssignText(fields.uriQuery, v, bytes, kMaxText); break;
      case kStatus: AssignText(fields.httpStatus, v, bytes); break;
      case kTimeTaken: fields.timeTaken = static_cast<double>(ParseInteger(v)); break;
      case kReferer:
        if (!bytes.high && v.size() <= kMaxText && v.size() >= 2 && v.front() == '"' && v.back() == '"' &&
            v.find('"', 1) == v.size() - 1) {
          // The usual quoted referrer, short and plain: no cut, so its quotes can go first.
          AssignText(fields.referer, v.substr(1, v.size() - 2), bytes);
        } else {
          AssignText(fields.referer, v, bytes, kMaxText);
          if (fields.referer.find('"') != std::string::npos) std::erase(fields.referer, '"');
        }
        break;
      case kUserAgent: AssignText(fields.userAgent, v, bytes); break;
      case kCookie: AssignText(fields.cookie, v, bytes); break;
      case kBytesReceived: fields.bytesReceived = ParseCount(v); break;
      case kBytesSent: fields.bytesSent = ParseCount(v); break;
      default: break;
    }
  }
  if (!fields.method.empty()) {
    std::string_view trimmed = TrimView(fields.method);
    if (trimmed.size() != fields.method.size())
      fields.method = std::string(trimmed);
  }
  return kRecord;
}

void LogReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buf_.reset();
  bufSize_ = 0;
  pos_ = end_ = 0;
  bufOffset_ = readOffset_ = 0;
  eof_ = false;
  longLine_ = dropping_ = false;
  scanned_ = 0;
}

}  // namespace kovra
