// Fuzzes the listing line parser and the remote file list. The first byte picks the server
// type; the rest is a listing, cut into lines at LF (a CR stays in its line). Besides the
// sanitizers it checks what every accepted entry promises and that every sort is a
// permutation that orders its key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/ListingDate.h"
#include "ftp/ListingParser.h"
#include "ftp/RemoteText.h"
#include "ftp/RemoteFileList.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

bool IsDateText(const std::string& date) {
  static const std::regex kDate(R"(\d{4}/\d{2}/\d{2} (\d{2}:\d{2})?)");
  return date == kovra::kUnknownListingDate || std::regex_match(date, kDate);
}

std::vector<std::string> SortedNames(const kovra::RemoteFileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.gsFilename(i));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto type = static_cast<kovra::FtpServerType>(data[0] % (kovra::ftpstNetPresenz + 1));
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  kovra::ListingParser parser(QDate(2025, 3, 10));
  kovra::RemoteFileList list;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    kovra::ListingEntry e;
    if (parser.ParseListingLine(type, body.substr(start, end - start), e)) {
      Check(!e.name.empty() && e.name.size() <= kovra::kMaxNameBytes, "name length");
      Check(!kovra::HasControlCharacter(e.name) && !kovra::HasControlCharacter(e.link),
            "control characters");
      Check(IsDateText(e.date), "date text");
      Check(!kovra::ListingDateValue(e.date).empty(), "date value");
      list.Add(e.name, e.attributes, e.date, e.size, e.link, e.owner, e.group, "");
    }
    start = end + 1;
  }

  const std::vector<std::string> names = SortedNames(list);
  for (int part = kovra::kPartAttrib; part <= kovra::kPartGroup; ++part)
    for (bool ascending : {true, false}) {
      list.Sort(part, ascending);
      Check(SortedNames(list) == names, "sort is a permutation");
    }
  list.Sort(kovra::kPartSize, true);
  for (int i = 1; i < list.Count(); ++i) {
    const auto a = kovra::UnformatInteger(list.gsSize(i - 1)), b = kovra::UnformatInteger(list.gsSize(i));
    Check(!a || (b && *a <= *b), "size order");
  }
  list.Sort(kovra::kPartDateTime, true);
  for (int i = 1; i < list.Count(); ++i)
    Check(list.gsDateTimeValue(i - 1) <= list.gsDateTimeValue(i), "date order");
  return 0;
}
