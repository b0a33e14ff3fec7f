#pragma once
// The IP table ip.dbf and the place of a client address.
//
// ip.dbf is a dBase-III-style table whose 32-byte header and 32-byte field descriptors are
// scrambled with a one-byte key; its records are plain, texts GBK and blank-padded. A run
// loads the whole table once (LoadIpTable) and places each new visitor with LookupAddress;
// the IP query tab reads the file record by record through DbfTable (engine/DbfTable.h).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/DbfTable.h"

namespace kovra {

using IpLogSink = std::function<void(const std::string&)>;

// Fields 1 to 9 of one ip.dbf record, trimmed, UTF-8.
struct IpRcd {
  std::string startIp;     // 1, "010.001.002.003"
  std::string endIp;       // 2
  std::string country;     // 3
  std::string field4;      // 4 and 5: kept, read by nobody
  std::string field5;
  std::string province;    // 6
  std::string city;        // 7
  std::string accessCode;  // 8, one character, a key of the access-type list
  std::string isp;         // 9, "其它" when empty
};

inline constexpr const char* kOtherIsp = "其它";
inline constexpr const char* kOtherAccessType = ":其它";
inline constexpr const char* kChina = "中国";

// The current record of the table.
IpRcd ReadIpRcd(const DbfTable& table);

// What ranges of one place share.
struct IpPlace {
  std::string country;
  std::string field4;
  std::string field5;
  std::string province;
  std::string city;
  std::string isp;
  std::string accessCode;
};

// An address text of a range, held in the range itself: a table keeps some 200,000 ranges
// for the whole run, and a padded address fits in place. A longer text is kept by the
// table (in `spill`), the range pointing to it.
class IpText {
 public:
  void Assign(std::string_view text, std::deque<std::string>& spill);
  std::string_view View() const {
    if (size_ != kSpilled) return {bytes_, size_};
    const std::string* held;
    std::memcpy(&held, bytes_, sizeof held);
    return *held;
  }
  operator std::string_view() const { return View(); }

 private:
  static constexpr std::uint8_t kSpilled = 0xFF;
  char bytes_[15] = {};
  std::uint8_t size_ = 0;
};

// One range of the in-memory table.
struct IPLOCAL {
  IpText startIp;
  IpText endIp;
  const IpPlace* place = nullptr;  // owned by the table
};

// Address text as the table stores it: "10.1.2.3" -> "010.001.002.003". A text longer than
// 16 characters, or one with a part that is not all digits before any empty part, comes
// back unchanged; a missing or empty part, or a part beyond int range, is a conversion
// error (nullopt). Parts above 255 are not refused.
std::optional<std::string> NormalizeIp(std::string_view address);

// "ddd.ddd.ddd.ddd": the only texts the table's ranges can hold.
bool IsPaddedIpv4(std::string_view text);

// Byte order of texts: 0 inside [startIp, endIp], 1 at or above endIp, -1 below startIp.
int CompareIpRange(std::string_view address, std::string_view startIp, std::string_view endIp);
inline int CompareIpRange(std::string_view address, const IPLOCAL& range) {
  return CompareIpRange(address, range.startIp, range.endIp);
}

// ipTable: the ranges of ip.dbf sorted by end address (without regard to case); of
// records with one end address the first in the file is kept. Immutable once loaded.
// LoadIpTable hands the table out while a thread of its own still sorts it, so that a run
// gets on with its log: every reader below waits until the table is complete.
class IpTable {
 public:
  IpTable() = default;
  IpTable(const IpTable&) = delete;
  IpTable& operator=(const IpTable&) = delete;
  ~IpTable();

  std::size_t Count() const {
    Await();
    return ranges_.size();
  }
  const IPLOCAL& At(std::size_t i) const {
    Await();
    return ranges_[i];
  }
  // Binary search with CompareIpRange: the range holding the normalised address, or null.
  const IPLOCAL* Search(std::string_view normalised) const;

 private:
  friend class IpTableLoader;
  friend std::shared_ptr<const IpTable> LoadIpTable(const std::string& path, const IpLogSink& log);
  void Await() const {
    if (!ready_.load(std::memory_order_acquire)) AwaitBuilder();
  }
  void AwaitBuilder() const;
  void MarkReady();

  std::vector<IPLOCAL> ranges_;
  std::deque<IpPlace> places_;  // a deque keeps the places where the ranges point
  std::vector<std::deque<std::string>> longTexts_;  // range texts too long to fit in place
  std::atomic<bool> ready_{true};
  bool builtWhole_ = true;  // false when memory ran out while the builder sorted; read once ready
  mutable std::mutex readyMutex_;
  mutable std::condition_variable readyChanged_;
  std::thread builder_;
};

inline constexpr const char* kIpTableBroken = "ip库文件损坏！";
inline constexpr const char* kIpTableLoadError = "ip库文件损坏22222！";

// The table of the ip.dbf at the path; never null. A file that cannot be opened or is
// refused gives an empty table and kIpTableBroken; a read error midway keeps the ranges
// loaded so far and posts kIpTableLoadError; the reader's warnings are posted as well.
// A complete load is kept and returned again while the file stays unchanged (same file,
// size and modification time); its warnings are posted again each time. The records are
// read before it returns; they are sorted on a thread of their own (see IpTable).
std::shared_ptr<const IpTable> LoadIpTable(const std::string& path, const IpLogSink& log = {});
// Starts loading the table on a thread of its own, once a process, so that the first run
// finds it kept (and its warnings, which that run's LoadIpTable posts). Called at the
// program's start, while the database is opened.
void PreloadIpTable(const std::string& path);
// The ranges of an open table. When a record cannot be read, kIpTableLoadError is posted,
// the ranges read so far are kept and *complete (when given) becomes false.
std::shared_ptr<const IpTable> ReadIpTable(DbfTable& dbf, const IpLogSink& log = {}, bool* complete = nullptr);

inline constexpr const char* kProviderTypeSection = "WebData";
inline constexpr const char* kProviderTypeKey = "Provider Type";
inline constexpr const char* kDefaultProviderTypes = "0:拨号|1:专线|2:ADSL|3:其它";

// The access types of rur.ini: entries separated by "|", each a one-character code and
// its name ("2:ADSL").
class AccessTypeList {
 public:
  explicit AccessTypeList(std::string_view listText = kDefaultProviderTypes);
  // rur.ini's "WebData" / "Provider Type", or the default when the file, section or key is missing.
  static AccessTypeList FromIni(const std::string& iniPath);

  // The first entry whose first character is the one-character code, from its second
  // character on (":ADSL"); kOtherAccessType when none matches or the code is not one character.
  std::string NameOf(std::string_view code) const;

 private:
  std::vector<std::string> entries_;
};

// The place of a client address as a visitor or an error hit records it.
struct IpLocation {
  bool found = false;
  std::string country;
  std::string province;
  std::string region;      // the city in China, else the country; the address when not found
  std::string isp;         // "其它" when not found
  std::string accessType;  // ":拨号", ...; ":其它" when not found
};

// Looks the address up: normalised, searched; a conversion error or a miss gives the
// address as region, province and country, ":其它" and "其它". An IPv4-mapped IPv6 address
// is looked up as its IPv4 address; any other IPv6 address, and any text that does not
// normalise to a padded IPv4 address, is not found (the table has no IPv6 ranges).
IpLocation LookupAddress(const IpTable& table, const AccessTypeList& accessTypes,
                         std::string_view address);

// What a run needs to place its visitors, each read once per run.
struct IpLocator {
  std::shared_ptr<const IpTable> table = std::make_shared<const IpTable>();
  AccessTypeList accessTypes;

  // ip.dbf and rur.ini of the folder (with its trailing '/').
  static IpLocator ForProgramFolder(const std::string& folder, const IpLogSink& log = {});
  IpLocation Lookup(std::string_view address) const {
    return LookupAddress(*table, accessTypes, address);
  }
};

}  // namespace kovra
