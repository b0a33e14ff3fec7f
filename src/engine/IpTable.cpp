#include "engine/IpTable.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "engine/ClientAddress.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace kovra {
namespace {

std::size_t Utf8CharLength(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(s[0]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(n, s.size());
}

}  // namespace

IpRcd ReadIpRcd(const DbfTable& table) {
  IpRcd r;
  r.startIp = table.FieldText(1);
  r.endIp = table.FieldText(2);
  r.country = table.FieldText(3);
  r.field4 = table.FieldText(4);
  r.field5 = table.FieldText(5);
  r.province = table.FieldText(6);
  r.city = table.FieldText(7);
  r.accessCode = table.FieldText(8);
  r.isp = table.FieldText(9);
  if (r.isp.empty()) r.isp = kOtherIsp;
  return r;
}

std::optional<std::string> NormalizeIp(std::string_view address) {
  if (address.size() > 16) return std::string(address);
  std::string_view parts[4];
  int count = 0;
  std::size_t pos = 0;
  while (count < 4) {
    std::size_t dot = address.find('.', pos);
    if (dot == std::string_view::npos) {
      parts[count++] = address.substr(pos);
      break;
    }
    parts[count++] = address.substr(pos, dot - pos);
    pos = dot + 1;
  }
  for (int i = 0; i < count; ++i) {
    if (parts[i].empty()) break;
    bool digits = std::all_of(parts[i].begin(), parts[i].end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return std::string(address);
  }
  if (count < 4) return std::nullopt;
  std::string out;
  out.reserve(15);
  for (int i = 0; i < 4; ++i) {
    if (parts[i].empty()) return std::nullopt;
    long long value = 0;
    for (char c : parts[i]) {
      value = value * 10 + (c - '0');
      if (value > INT_MAX) return std::nullopt;
    }
    if (i > 0) out.push_back('.');
    std::string digits = std::to_string(value);
    if (digits.size() < 3) out.append(3 - digits.size(), '0');
    out += digits;
  }
  return out;
}

namespace {

// Whether the three bytes of a padded address's part at `at` are digits.
bool PaddedDigits(std::string_view text, std::size_t at) {
  const unsigned a = static_cast<unsigned char>(text[at]) - unsigned{'0'};
  const unsigned b = static_cast<unsigned char>(text[at + 1]) - unsigned{'0'};
  const unsigned c = static_cast<unsigned char>(text[at + 2]) - unsigned{'0'};
  return a <= 9 && b <= 9 && c <= 9;
}

}  // namespace

bool IsPaddedIpv4(std::string_view text) {
  return text.size() == 15 && text[3] == '.' && text[7] == '.' && text[11] == '.' && PaddedDigits(text, 0) &&
         PaddedDigits(text, 4) && PaddedDigits(text, 8) && PaddedDigits(text, 12);
}

void IpText::Assign(std::string_view text, std::deque<std::string>& spill) {
  if (text.size() < kSpilled && text.size() <= sizeof bytes_) {
    // A missing field is an empty view that may point nowhere.
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
    size_ = static_cast<std::uint8_t>(text.size());
    return;
  }
  const std::string* held = &spill.emplace_back(text);
  std::memcpy(bytes_, &held, sizeof held);
  size_ = kSpilled;
}

int CompareIpRange(std::string_view address, std::string_view startIp, std::string_view endIp) {
  if (address >= startIp && address <= endIp) return 0;
  if (address >= endIp) return 1;
  return -1;
}

IpTable::~IpTable() {
  if (builder_.joinable()) builder_.join();
}

void IpTable::AwaitBuilder() const {
  std::unique_lock<std::mutex> lock(readyMutex_);
  readyChanged_.wait(lock, [this] { return ready_.load(std::memory_order_acquire); });
}

void IpTable::MarkReady() {
  {
    std::lock_guard<std::mutex> lock(readyMutex_);
    ready_.store(true, std::memory_order_release);
  }
  readyChanged_.notify_all();
}

namespace {

// A text of 15 bytes (a padded address, what almost every range and search holds) as two
// numbers that order as its bytes do: bytes 0 to 7 and bytes 7 to 14, each read with its
// first byte highest. Where the first numbers are equal so is byte 7, and the second decides.
struct Text15 {
  std::uint64_t head;
  std::uint64_t tail;
};

std::uint64_t HighFirst(const char* bytes) {
  std::uint64_t v;
  std::memcpy(&v, bytes, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

Text15 Text15Of(std::string_view text) { return {HighFirst(text.data()), HighFirst(text.data() + 7)}; }

// The sign of address.compare(text) for an address of 15 bytes, whose numbers are `key`.
int CompareWith(std::string_view address, const Text15& key, std::string_view text) {
  if (text.size() != 15) return address.compare(text);
  const Text15 t = Text15Of(text);
  if (key.head != t.head) return key.head < t.head ? -1 : 1;
  if (key.tail != t.tail) return key.tail < t.tail ? -1 : 1;
  return 0;
}

template <typename Compare>
const IPLOCAL* BinarySearch(const std::vector<IPLOCAL>& ranges, const Compare& compare) {
  long long low = 0;
  long long high = static_cast<long long>(ranges.size()) - 1;
  while (low <= high) {
    long long middle = (low + high) / 2;
    const IPLOCAL& range = ranges[static_cast<std::size_t>(middle)];
    int c = compare(range);
    if (c == 0) return &range;
    if (c > 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return nullptr;
}

}  // namespace

const IPLOCAL* IpTable::Search(std::string_view normalised) const {
  Await();
  if (normalised.size() != 15)
    return BinarySearch(ranges_, [&](const IPLOCAL& range) { return CompareIpRange(normalised, range); });
  // CompareIpRange with each comparison of texts made on their numbers.
  const Text15 key = Text15Of(normalised);
  return BinarySearch(ranges_, [&](const IPLOCAL& range) {
    const int end = CompareWith(normalised, key, range.endIp);
    if (end <= 0 && CompareWith(normalised, key, range.startIp) >= 0) return 0;
    return end >= 0 ? 1 : -1;
  });
}

namespace {

// The order of a padded address "ddd.ddd.ddd.ddd" as one number: its groups are three digits
// each, so the number orders (and equals) exactly as the text does, with or without case.
std::uint64_t PaddedIpv4Key(std::string_view text) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 15; i += 4)
    key = key * 1000 + static_cast<std::uint64_t>((text[i] - '0') * 100 + (text[i + 1] - '0') * 10 + (text[i + 2] - '0'));
  return key;
}

// Positions of the ranges in the order of their end addresses without regard to case; ties
// keep the file order, as a stable sort would.
std::vector<std::uint32_t> OrderByEnd(const std::vector<IPLOCAL>& ranges) {
  const std::size_t n = ranges.size();
  std::vector<std::uint32_t> order(n);
  const bool padded =
      std::all_of(ranges.begin(), ranges.end(), [](const IPLOCAL& r) { return IsPaddedIpv4(r.endIp); });
  if (padded) {
    // Each key is computed once and sorted with its position, which breaks ties.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(n);
    for (std::size_t i = 0; i < n; ++i) keyed[i] = {PaddedIpv4Key(ranges[i].endIp), static_cast<std::uint32_t>(i)};
    if (!std::is_sorted(keyed.begin(), keyed.end())) std::sort(keyed.begin(), keyed.end());  // tables come sorted
    for (std::size_t i = 0; i < n; ++i) order[i] = keyed[i].second;
    return order;
  }
  // Any other text: its lower-case bytes once, then plain byte order, which is CompareNoCase.
  std::vector<std::string> folded(n);
  for (std::size_t i = 0; i < n; ++i) {
    folded[i] = ranges[i].endIp.View();
    for (char& c : folded[i]) c = AsciiLower(c);
    order[i] = static_cast<std::uint32_t>(i);
  }
  std::sort(order.begin(), order.end(), [&folded](std::uint32_t a, std::uint32_t b) {
    const int c = folded[a].compare(folded[b]);
    return c < 0 || (c == 0 && a < b);
  });
  return order;
}

// The stored bytes of field i (from 1) of a record; empty for a field the table lacks.
std::string_view FieldBytes(const std::vector<DbfFieldDesc>& fields, std::string_view record, int i) {
  if (i < 1 || static_cast<std::size_t>(i) > fields.size()) return {};
  const DbfFieldDesc& f = fields[static_cast<std::size_t>(i - 1)];
  return record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
}

// Offset and length in the record of fields 3 to 9 when they lie back to back: every place
// then has one slice of fixed width, which tells places apart as well as the fields one by
// one. {0, 0} when they do not (a field missing or moved).
std::pair<std::size_t, std::size_t> PlaceFieldSpan(const std::vector<DbfFieldDesc>& fields) {
  if (fields.size() < 9) return {0, 0};
  const int first = fields[2].offset;
  int end = first;
  for (std::size_t i = 2; i < 9; ++i) {
    if (fields[i].offset != end) return {0, 0};
    end += fields[i].length;
  }
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)};
}

}  // namespace

class IpTableLoader {
  static constexpr std::uint32_t kPlaced = UINT32_MAX;
  // A table is read in parts of at least this many records, on at most this many threads.
  static constexpr std::size_t kRecordsPerPart = 16384;
  static constexpr unsigned kMostParts = 4;

 public:
  // The bytes of every record read in file order, cut at a read that failed midway (then
  // kIpTableLoadError is posted and the result is false).
  static bool ReadRecords(DbfTable& dbf, std::string& records, const IpLogSink& log) {
    try {
      if (!dbf.ReadAll(records)) {
        if (log) log(kIpTableLoadError);
        return false;
      }
    } catch (const std::exception&) {
      if (log) log(kIpTableLoadError);
      return false;
    }
    return true;
  }

  // The ranges of a run of records, each with the number of its place among the places
  // this part met, in the order it met them; a place is known by the stored bytes of fields
  // 3 to 9.
  struct Part {
    IPLOCAL* ranges = nullptr;  // its slice of the table's ranges
    std::size_t made = 0;       // ranges made in it
    std::vector<std::uint32_t> placeOfRange;
    std::deque<std::string> placeKeys;  // a deque keeps the keys where the maps view them
    std::deque<IpPlace> places;
    std::deque<std::string> longTexts;  // range texts that do not fit in place
    bool whole = false;  // false when memory ran out: the ranges so far are kept
  };

  // An address field is plain ASCII but for a broken record: it goes into the range as it
  // stands, without a text made for it on the way.
  static void AssignAddress(IpText& to, std::string_view bytes, std::deque<std::string>& spill) {
    const std::string_view text = TrimView(bytes);
    if (IsAscii(text)) {
      to.Assign(text, spill);
    } else {
      to.Assign(GbkToUtf8(text), spill);
    }
  }

  static void BuildPart(const std::vector<DbfFieldDesc>& fields, std::size_t recordLength, std::string_view records,
                        Part& part) {
    try {
      std::unordered_map<std::string_view, std::uint32_t, BytesHash> placeOf;
      std::string key;
      const std::pair<std::size_t, std::size_t> placeBytes = PlaceFieldSpan(fields);
      const std::size_t count = recordLength > 0 ? records.size() / recordLength : 0;
      part.placeOfRange.reserve(count);
      for (std::size_t n = 0; n < count; ++n) {
        const std::string_view record = records.substr(n * recordLength, recordLength);
        if (placeBytes.second > 0) {
          key.assign(record.substr(placeBytes.first, placeBytes.second));
        } else {
          key.clear();
          for (int i = 3; i <= 9; ++i) {
            key.append(FieldBytes(fields, record, i));
            key.push_back('\x1F');
          }
        }
        auto found = placeOf.find(key);
        if (found == placeOf.end()) {
          auto text = [&](int i) { return GbkFieldToUtf8(FieldBytes(fields, record, i)); };
          IpPlace place{text(3), text(4), text(5), text(6), text(7), text(9), text(8)};
          if (place.isp.empty()) place.isp = kOtherIsp;
          part.placeKeys.push_back(key);
          part.places.push_back(std::move(place));
          found = placeOf.emplace(part.placeKeys.back(), static_cast<std::uint32_t>(part.places.size() - 1)).first;
        }
        part.placeOfRange.push_back(found->second);
        IPLOCAL& range = part.ranges[part.made];
        AssignAddress(range.startIp, FieldBytes(fields, record, 1), part.longTexts);
        AssignAddress(range.endIp, FieldBytes(fields, record, 2), part.longTexts);
        ++part.made;
      }
      part.whole = true;
    } catch (const std::exception&) {
      // what was made stays
    }
  }

  // Fills the table from records read by ReadRecords; false (after keeping the ranges made
  // so far) when memory ran out.
  static bool Build(const std::vector<DbfFieldDesc>& fields, std::size_t recordLength, std::string_view records,
                    IpTable& table) {
    bool complete = true;
    std::vector<IPLOCAL>& ranges = table.ranges_;
    try {
      // Big tables are read in parts on threads of their own; the parts' places are then
      // made one per place, in the order the file first names them, as one pass would.
      const std::size_t count = recordLength > 0 ? records.size() / recordLength : 0;
      const std::size_t partCount = std::clamp<std::size_t>(
          count / kRecordsPerPart, 1, std::clamp(std::thread::hardware_concurrency(), 1u, kMostParts));
      const std::size_t perPart = (count + partCount - 1) / std::max<std::size_t>(partCount, 1);
      std::vector<Part> parts(partCount);
      ranges.resize(count);
      for (std::size_t p = 0; p < partCount; ++p) parts[p].ranges = ranges.data() + std::min(count, p * perPart);
      auto partRecords = [&](std::size_t p) {
        const std::size_t first = std::min(count, p * perPart), last = std::min(count, first + perPart);
        return records.substr(first * recordLength, (last - first) * recordLength);
      };
      std::vector<std::thread> helpers;
      helpers.reserve(partCount);  // no growth once a thread runs
      for (std::size_t p = 1; p < partCount; ++p) {
        try {
          helpers.emplace_back([&, p] { BuildPart(fields, recordLength, partRecords(p), parts[p]); });
        } catch (...) {
          BuildPart(fields, recordLength, partRecords(p), parts[p]);  // no thread to be had
        }
      }
      BuildPart(fields, recordLength, partRecords(0), parts[0]);
      for (std::thread& helper : helpers) helper.join();

      std::unordered_map<std::string_view, const IpPlace*, BytesHash> places;
      std::vector<const IpPlace*> placeAt;
      std::size_t kept = 0;
      table.longTexts_.reserve(parts.size());
      for (Part& part : parts) {
        // Moving a deque keeps its texts where the part's ranges point.
        table.longTexts_.push_back(std::move(part.longTexts));
        placeAt.assign(part.places.size(), nullptr);
        for (std::size_t k = 0; k < part.places.size(); ++k) {
          auto [it, added] = places.try_emplace(part.placeKeys[k], nullptr);
          if (added) {
            table.places_.push_back(std::move(part.places[k]));
            it->second = &table.places_.back();
          }
          placeAt[k] = it->second;
        }
        for (std::size_t r = 0; r < part.made; ++r) part.ranges[r].place = placeAt[part.placeOfRange[r]];
        kept = static_cast<std::size_t>(part.ranges - ranges.data()) + part.made;
        if (!part.whole) {
          complete = false;
          break;
        }
      }
      ranges.resize(kept);  // a part that ran out of memory ends what is kept
    } catch (const std::exception&) {
      complete = false;
      // Ranges whose place was never set are not kept.
      const auto placed = std::find_if(ranges.begin(), ranges.end(), [](const IPLOCAL& r) { return !r.place; });
      ranges.erase(placed, ranges.end());
    }
    // Sorted by end address in place (each range moves once along its cycle of the order);
    // the first record of each end address wins.
    std::vector<std::uint32_t> order = OrderByEnd(ranges);
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i] == i || order[i] == kPlaced) continue;
      IPLOCAL held = std::move(ranges[i]);
      std::size_t j = i;
      while (order[j] != i) {
        const std::size_t from = order[j];
        ranges[j] = std::move(ranges[from]);
        order[j] = kPlaced;
        j = from;
      }
      ranges[j] = std::move(held);
      order[j] = kPlaced;
    }
    ranges.erase(std::unique(ranges.begin(), ranges.end(),
                             [](const IPLOCAL& a, const IPLOCAL& b) { return EqualsNoCase(a.endIp, b.endIp); }),
                 ranges.end());
    ranges.shrink_to_fit();
    return complete;
  }

  // Reads every record; false when a read failed midway (the ranges so far are kept).
  static bool Load(DbfTable& dbf, IpTable& table, const IpLogSink& log) {
    std::string records;
    bool complete = ReadRecords(dbf, records, log);
    if (!Build(FieldsOf(dbf), static_cast<std::size_t>(dbf.RecordLength()), records, table)) {
      if (log && complete) log(kIpTableLoadError);
      complete = false;
    }
    return complete;
  }

  // Reads the records now and builds the table on a thread of its own; the table's readers
  // wait for it. The result tells whether every record was read.
  static bool LoadInBackground(DbfTable& dbf, const std::shared_ptr<IpTable>& table, const IpLogSink& log) {
    auto records = std::make_shared<std::string>();
    const bool complete = ReadRecords(dbf, *records, log);
    const std::vector<DbfFieldDesc> fields = FieldsOf(dbf);
    const auto recordLength = static_cast<std::size_t>(dbf.RecordLength());
    IpTable* target = table.get();
    target->ready_.store(false, std::memory_order_relaxed);
    try {
      target->builder_ = std::thread([target, fields, recordLength, records] {
        target->builtWhole_ = Build(fields, recordLength, *records, *target);
        target->MarkReady();
      });
    } catch (const std::system_error&) {
      // No thread to be had: built here instead.
      target->ready_.store(true, std::memory_order_relaxed);
      if (!Build(fields, recordLength, *records, *target)) {
        if (log && complete) log(kIpTableLoadError);
        return false;
      }
    }
    return complete;
  }

 private:
  static std::vector<DbfFieldDesc> FieldsOf(const DbfTable& dbf) {
    std::vector<DbfFieldDesc> fields;
    for (int i = 1; i <= dbf.FieldCount(); ++i) fields.push_back(dbf.Field(i));
    return fields;
  }
};

namespace {

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long mtimeSeconds = 0;
  long long mtimeNanos = 0;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{st.st_dev, st.st_ino, st.st_size, static_cast<long long>(st.st_mtim.tv_sec),
                   static_cast<long long>(st.st_mtim.tv_nsec)};
}

struct LoadedTable {
  std::mutex mutex;
  std::string path;
  FileStamp stamp;
  std::shared_ptr<const IpTable> table;
  std::vector<std::string> warnings;
  std::thread preload;  // PreloadIpTable's

  ~LoadedTable() {
    if (preload.joinable()) preload.join();
  }
};

LoadedTable& Cache() {
  static LoadedTable cache;
  return cache;
}

}  // namespace

std::shared_ptr<const IpTable> LoadIpTable(const std::string& path, const IpLogSink& log) {
  auto post = [&log](const std::string& text) {
    if (log) log(text);
  };
  LoadedTable& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  std::optional<FileStamp> stamp = StampOf(path);
  if (stamp && cache.table && cache.path == path && cache.stamp == *stamp) {
    // A table still being sorted is taken as it is (its searches wait for it); one whose
    // sorting ran out of memory is read again.
    if (!cache.table->ready_.load(std::memory_order_acquire) || cache.table->builtWhole_) {
      for (const std::string& w : cache.warnings) post(w);
      return cache.table;
    }
  }

  int error = kDbfOk;
  std::unique_ptr<DbfTable> dbf = DbfOpen(path, &error);
  if (!dbf) {
    post(kIpTableBroken);
    return std::make_shared<const IpTable>();
  }
  for (const std::string& w : dbf->Warnings()) post(w);
  auto table = std::make_shared<IpTable>();
  const bool complete = IpTableLoader::LoadInBackground(*dbf, table, log);
  if (complete && stamp) {
    cache.path = path;
    cache.stamp = *stamp;
    cache.table = table;
    cache.warnings = dbf->Warnings();
  }
  return table;
}

void PreloadIpTable(const std::string& path) {
  LoadedTable& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.preload.joinable()) return;
  try {
    cache.preload = std::thread([path] {
      try {
        LoadIpTable(path, nullptr);
      } catch (...) {
        // the run's own load reads it again and says what went wrong
      }
    });
  } catch (const std::system_error&) {
    // no thread to be had: the run loads it
  }
}

std::shared_ptr<const IpTable> ReadIpTable(DbfTable& dbf, const IpLogSink& log, bool* complete) {
  auto table = std::make_shared<IpTable>();
  bool all = IpTableLoader::Load(dbf, *table, log);
  if (complete) *complete = all;
  return table;
}

AccessTypeList::AccessTypeList(std::string_view listText) {
  for (std::string& entry : Split(TrimView(listText), '|'))
    if (!entry.empty()) entries_.push_back(std::move(entry));
}

AccessTypeList AccessTypeList::FromIni(const std::string& iniPath) {
  IniFile ini(iniPath);
  return AccessTypeList(ini.ReadString(kProviderTypeSection, kProviderTypeKey, kDefaultProviderTypes));
}

std::string AccessTypeList::NameOf(std::string_view code) const {
  std::size_t length = Utf8CharLength(code);
  if (length == 0 || length != code.size()) return kOtherAccessType;
  for (const std::string& entry : entries_)
    if (entry.compare(0, length, code) == 0) return entry.substr(length);
  return kOtherAccessType;
}

namespace {

// "a.b.c.d" of one to three digits a part (what almost every log holds) written as NormalizeIp
// writes it, each part's digits right-aligned in three; false for any other text.
bool PadPlainIpv4(std::string_view text, char (&padded)[15]) {
  if (text.size() < 7 || text.size() > 15) return false;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    std::size_t digits = 0;
    while (at + digits < text.size() && digits < 4 && text[at + digits] >= '0' && text[at + digits] <= '9') ++digits;
    if (digits == 0 || digits > 3) return false;
    char* out = padded + 4 * part;
    out[0] = out[1] = '0';
    std::memcpy(out + 3 - digits, text.data() + at, digits);
    if (part < 3) out[3] = '.';
    at += digits;
  }
  return at == text.size();
}

const IPLOCAL* FindRange(const IpTable& table, std::string_view address) {
  char padded[15];
  if (PadPlainIpv4(address, padded)) return table.Search(std::string_view(padded, sizeof padded));
  std::optional<std::string> normalised;
  Ipv6Address v6;
  if (!ParseIpv6Address(address, v6))
    normalised = NormalizeIp(address);
  else if (IsIpv4Mapped(v6))
    normalised = NormalizeIp(MappedIpv4Text(v6));
  // The table holds IPv4 ranges only: any other text is searched nowhere, since its bytes
  // compare with the padded addresses by accident ("2001:db8::1" sorts among 200.x.x.x).
  return normalised && IsPaddedIpv4(*normalised) ? table.Search(*normalised) : nullptr;
}

}  // namespace

IpLocation LookupAddress(const IpTable& table, const AccessTypeList& accessTypes, std::string_view address) {
  IpLocation loc;
  const IPLOCAL* range = FindRange(table, address);
  if (!range) {
    loc.country = loc.province = loc.region = std::string(address);
    loc.isp = kOtherIsp;
    loc.accessType = kOtherAccessType;
    return loc;
  }
  const IpPlace& place = *range->place;
  loc.found = true;
  loc.country = place.country;
  loc.province = place.province;
  loc.region = place.country == kChina ? place.city : place.country;
  loc.isp = place.isp;
  loc.accessType = accessTypes.NameOf(place.accessCode);
  return loc;
}

IpLocator IpLocator::ForProgramFolder(const std::string& folder, const IpLogSink& log) {
  IpLocator locator;
  locator.table = LoadIpTable(folder + "ip.dbf", log);
  locator.accessTypes = AccessTypeList::FromIni(folder + "rur.ini");
  return locator;
}

}  // namespace kovra
