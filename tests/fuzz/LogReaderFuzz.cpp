// Fuzzes the format detection and the reader. The first byte picks the file name (IIS name
// or not) and a small chunk size; the rest is the file. Besides the sanitizers it checks that
// the records do not depend on the chunk size and that every record is well formed.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzFile.h"
#include "engine/LogFieldParsers.h"
#include "engine/LogFormat.h"
#include "engine/LogReader.h"
#include "platform/Text.h"

namespace {

using kovra::fuzz::Check;

// Reads the file to its end in steps of chunkSize, checks each record on the way and joins its
// fields into one string, so that two runs over the same file can be compared with a plain ==.
std::vector<std::string> ReadAll(const std::string& path, int chunkSize) {
  kovra::LogReader reader;
  reader.Open(path, chunkSize, true);
  std::vector<std::string> out;
  while (reader.NextRecord()) {
    const kovra::LOGFIELDS& f = reader.fields;
    Check(kovra::IsLogDate(f.date), "date");
    Check(f.time.size() == 8 && f.hour >= 0 && f.hour <= 23, "time");
    Check(f.bytesSent >= 0 && f.bytesReceived >= 0, "byte counts");
    Check(f.date <= reader.LatestDate(), "no date beyond tomorrow");
    for (const std::string* t : {&f.clientIp, &f.uriStem, &f.uriQuery, &f.httpStatus, &f.referer,
                                 &f.method, &f.userAgent, &f.cookie}) {
      Check(kovra::IsValidUtf8(*t) && t->size() <= 3 * 2047, "text");
      for (char c : *t) Check(static_cast<unsigned char>(c) >= 0x20, "no control characters");
    }
    // These three texts are held to a tighter bound than the one above, measured by GbkLength and
    // not by their UTF-8 size.
    Check(kovra::GbkLength(f.uriStem) <= 240 && kovra::GbkLength(f.uriQuery) <= 240 &&
              kovra::GbkLength(f.referer) <= 240,
          "cut texts");
    out.push_back(f.date + f.time + '|' + f.clientIp + '|' + f.method + '|' + f.uriStem + '|' +
                  f.uriQuery + '|' + f.httpStatus + '|' + f.referer + '|' + f.userAgent + '|' +
                  f.cookie + '|' + std::to_string(f.bytesSent) + '|' +
                  std::to_string(f.bytesReceived) + '|' + std::to_string(f.timeTaken));
  }
  Check(reader.RecordsRead() == static_cast<std::int64_t>(out.size()), "record count");
  // At most, not equal: a line may fall under none of the three counts, but a sum above LinesSeen
  // means that some line was counted twice.
  Check(reader.RecordsRead() + reader.RejectedDates() + reader.DroppedLines() <= reader.LinesSeen(),
        "every line counted once");
  Check(reader.Position() == reader.FileSize(), "position at the end");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is nothing to pick from, and size - 1 below would wrap around.
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string path = kovra::fuzz::Folder() + ((control & 1) ? "/in261102.log" : "/access.log");
  if (!kovra::fuzz::WriteFile(path, body)) return 0;

  // What these calls find is not looked at; they run for the sanitizers alone. substr stops at the
  // end of a body shorter than the length asked for.
  kovra::LogLayout layout;
  std::string headerDate;
  kovra::DetectLogLayout(std::string_view(body).substr(0, kovra::kDetectBlockSize), path, layout,
                         headerDate);
  kovra::NormalizeLogDate(std::string_view(body).substr(0, 24));

  const std::vector<std::string> whole = ReadAll(path, kovra::LogReader::kRunChunkSize);
  // Bit 0 has chosen the name, so the other seven bits give a chunk of 1 to 97 bytes: control 195
  // takes the IIS name and 1 + 97 % 97 = 1, a chunk for every byte.
  const std::vector<std::string> small = ReadAll(path, 1 + (control >> 1) % 97);
  Check(whole == small, "records depend on the chunk size");
  ::unlink(path.c_str());
  return 0;
}
