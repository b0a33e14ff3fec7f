#include "ui/ipquery/IpQueryThread.h"

#include <chrono>

#include "engine/HandOff.h"
#include "engine/IpTable.h"
#include "engine/DateText.h"
#include "platform/Text.h"

namespace kovra {
namespace {

// Results go out in batches so that a listing of the whole table does not flood the
// receiver's queue; a batch leaves at least every 100 ms while the scan runs.
constexpr std::size_t kBatchRows = 256;
constexpr auto kBatchInterval = std::chrono::milliseconds(100);

// The field as read into a blank-filled buffer of the width (cut, never trimmed).
std::string FieldBuffer(const DbfTable& table, int field, std::size_t width) {
  std::string buffer(width, ' ');
  std::string_view bytes;
  if (table.GetField(field, &bytes) == kDbfOk) buffer.replace(0, std::min(width, bytes.size()), bytes.substr(0, width));
  return buffer;
}

// The field cut to the width, trimmed, as the list shows it.
std::string FieldShown(const DbfTable& table, int field, std::size_t width) {
  return Trim(GbkCut(table.FieldText(field), width));
}

}  // namespace

std::optional<std::string> PadIPAddress(std::string_view address, std::string* error) {
  std::string padded;
  std::size_t partStart = 0;
  for (int part = 1; part <= 4; ++part) {
    // The table holds IPv4 ranges only: an IPv6 text read part by part could pass for an
    // IPv4 address ("::ffff:1.2.3.4" as 000.002.003.004), so a ':' before the fourth part
    // is a malformed address. After it, like anything there, it is ignored.
    const std::string_view partText = address.substr(partStart, address.find('.', partStart) - partStart);
    if (part < 4 && partText.find(':') != std::string_view::npos) {
      if (error) *error = " IP格式不正确!...";
      return std::nullopt;
    }
    std::size_t i = partStart;
    while (i < address.size() && (address[i] == ' ' || address[i] == '\t')) ++i;
    bool negative = false;
    if (i < address.size() && (address[i] == '-' || address[i] == '+')) negative = address[i++] == '-';
    long long value = 0;
    for (; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i)
      if (value <= 255) value = value * 10 + (address[i] - '0');  // anything above 255 is refused anyway
    if (negative) value = -value;
    if (value < 0 || value > 255) {
      if (error) *error = " 第" + std::to_string(part) + "字节错!...";
      return std::nullopt;
    }
    padded += ZeroPad(value, 3);
    if (part == 4) break;
    std::size_t dot = address.find('.', partStart);
    if (dot == std::string_view::npos) {
      if (error) *error = " IP格式不正确!...";
      return std::nullopt;
    }
    padded += '.';
    partStart = dot + 1;
  }
  return padded;
}

IpQueryThread::IpQueryThread(int mode, std::string searchText, std::string dbfPath, QObject* receiver,
                                 IpQueryEvents events)
    : queryMode(mode),
      searchText_(Trim(searchText)),
      dbfPath_(std::move(dbfPath)),
      receiver_(receiver),
      events_(std::move(events)) {}

IpQueryThread::~IpQueryThread() {
  Stop();
  Wait();
}

void IpQueryThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void IpQueryThread::Wait() {
  if (thread_.joinable()) thread_.join();
}

void IpQueryThread::Post(std::function<void()> call) { PostCall(receiver_, std::move(call)); }

void IpQueryThread::Execute() {
  const IpQueryEvents& ev = events_;
  auto end = [&](IpQueryEnd how, const std::string& message, int found) {
    Post([f = ev.end, how, message, found] { f(how, message, found); });
  };
  Post([f = ev.count] { f("0"); });
  std::unique_ptr<DbfTable> table = DbfOpen(dbfPath_);
  if (!table) {
    end(IpQueryEnd::CannotOpen, {}, 0);
    return;
  }
  Post(ev.clear);

  std::string padded;
  if (queryMode == kByAddress && !searchText_.empty()) {
    std::string error;
    std::optional<std::string> p = PadIPAddress(searchText_, &error);
    if (!p) {
      table.reset();
      end(IpQueryEnd::BadAddress, error, 0);
      return;
    }
    padded = *p;
    Post([f = ev.padded, padded] { f(padded); });
  }

  std::vector<IpQueryRow> batch;
  int found = 0;
  auto lastSent = std::chrono::steady_clock::now();
  auto flush = [&] {
    if (batch.empty()) return;
    std::string count = batch.back().number;
    Post([f = ev.rows, rows = std::move(batch), count] { f(rows, count); });
    batch.clear();
    lastSent = std::chrono::steady_clock::now();
  };
  const int records = table->RecCount();
  for (int n = 1; n <= records; ++n) {
    if (stop_.load()) break;
    if (table->Goto(n) != kDbfOk) break;
    bool match = true;
    if (!searchText_.empty()) {
      if (queryMode == kByAddress)
        match = CompareIpRange(padded, FieldBuffer(*table, 1, 15), FieldBuffer(*table, 2, 15)) == 0;
      else
        match = table->FieldBeginsWith(7, searchText_, 20);
    }
    if (!match) continue;
    ++found;
    IpQueryRow row;
    row.number = std::to_string(searchText_.empty() ? n : found);
    row.startIp = FieldShown(*table, 1, 15);
    row.endIp = FieldShown(*table, 2, 15);
    row.province = FieldShown(*table, 6, 20);
    row.country = FieldShown(*table, 3, 40);
    row.city = FieldShown(*table, 7, 20);
    batch.push_back(std::move(row));
    if (batch.size() >= kBatchRows || std::chrono::steady_clock::now() - lastSent >= kBatchInterval) flush();
  }
  flush();
  table.reset();
  end(stop_.load() ? IpQueryEnd::Stopped : IpQueryEnd::Done, {}, found);
}

}  // namespace kovra
