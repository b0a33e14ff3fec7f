#pragma once
// The IP query: a second worker thread that scans ip.dbf record by record, for every
// record, the ranges holding an address, or the ranges of a city. It never touches a
// widget: each result reaches the receiver as a queued call on the receiver's thread, in
// the order the scan produced it.
#include <QObject>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kovra {

// One result row: number, start and end address, province, country, city.
struct IpQueryRow {
  std::string number;
  std::string startIp;
  std::string endIp;
  std::string province;
  std::string country;
  std::string city;
};

enum class IpQueryEnd { Done, Stopped, CannotOpen, BadAddress };

// What the query tells its receiver; each runs on the receiver's thread.
struct IpQueryEvents {
  std::function<void(const std::string& count)> count;
  std::function<void()> clear;
  std::function<void(const std::string& padded)> padded;
  std::function<void(const std::vector<IpQueryRow>& rows, const std::string& count)> rows;
  // found: rows found; message: the address refusal for BadAddress.
  std::function<void(IpQueryEnd end, const std::string& message, int found)> end;
};

// The address with each of its four parts read as a number and written with three digits
// ("10.0.0.1" -> "010.000.000.001"). Nothing, with *error, when a part lies outside 0..255
// (" 第1字节错!..." to " 第4字节错!..."), or a dot is missing or one of the first three parts
// holds a ':' (an IPv6 address; " IP格式不正确!..."). Text after the fourth part is ignored.
std::optional<std::string> PadIPAddress(std::string_view address, std::string* error);

class IpQueryThread {
 public:
  static constexpr int kByAddress = 0;
  static constexpr int kByCity = 1;

  // The search text is read by the caller on its own thread; an empty one lists every record.
  IpQueryThread(int queryMode, std::string searchText, std::string dbfPath, QObject* receiver,
                  IpQueryEvents events);
  // Stops the scan and waits for the thread.
  ~IpQueryThread();
  IpQueryThread(const IpQueryThread&) = delete;
  IpQueryThread& operator=(const IpQueryThread&) = delete;

  void Start();
  // stopIpQuery: the scan ends before its next record.
  void Stop() { stop_.store(true); }
  bool StopRequested() const { return stop_.load(); }
  void Wait();

  int queryMode;

 private:
  void Execute();
  void Post(std::function<void()> call);

  std::string searchText_;
  std::string dbfPath_;
  QObject* receiver_;  // outlives the thread: its owner stops and waits for it
  IpQueryEvents events_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kovra
