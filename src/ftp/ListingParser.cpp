#include "ftp/ListingParser.h"

#include <vector>

#include "ftp/ListingDate.h"
#include "ftp/RemoteText.h"
#include "platform/Text.h"

namespace kovra {

namespace {

// Longest fact of an EPLF line that is kept (an identifier, a size).
constexpr std::size_t kMaxFactBytes = 999;

// The fields of a line: runs of characters other than a blank.
class Fields {
 public:
  explicit Fields(std::string_view line) : line_(line) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      const std::size_t start = i;
      while (i < line.size() && line[i] != ' ') ++i;
      if (i > start) spans_.push_back({start, i});
    }
  }
  std::size_t size() const { return spans_.size(); }
  std::string_view operator[](std::size_t n) const {
    return n < spans_.size() ? line_.substr(spans_[n].begin, spans_[n].end - spans_[n].begin)
                             : std::string_view();
  }
  // Everything after field n, blanks before it skipped.
  std::string_view After(std::size_t n) const {
    if (n >= spans_.size()) return {};
    std::string_view rest = line_.substr(spans_[n].end);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest;
  }
  // Field n and the next ones up to count fields, joined by single blanks.
  std::string Joined(std::size_t n, std::size_t count) const {
    std::string out;
    for (std::size_t k = n; k < n + count && k < spans_.size(); ++k) {
      if (!out.empty()) out += ' ';
      out += (*this)[k];
    }
    return out;
  }

 private:
  struct Span {
    std::size_t begin, end;
  };
  std::string_view line_;
  std::vector<Span> spans_;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Acceptable(const ListingEntry& e) {
  return !e.name.empty() && e.name.size() <= kMaxNameBytes && !HasControlCharacter(e.link);
}

// The folder's own entries, which every "LIST -a" shows: the caller drops them unreported.
bool IsSelfOrParent(const ListingEntry& e) { return e.isFolder && (e.name == "." || e.name == ".."); }

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// IIS writes its listing in columns: "MM-DD-YY", two blanks, "HH:MMAM", then up to column 38
// "<DIR>" or the size, right-aligned, a blank, and the name from column 40 on.
constexpr std::size_t kIisNameColumn = 39;

bool IisAligned(std::string_view line) {
  if (line.size() <= kIisNameColumn) return false;
  const std::string_view date = line.substr(0, 17);
  const bool stamp = AllDigits(date.substr(0, 2)) && date[2] == '-' && AllDigits(date.substr(3, 2)) &&
                     date[5] == '-' && AllDigits(date.substr(6, 2)) && date.substr(8, 2) == "  " &&
                     AllDigits(date.substr(10, 2)) && date[12] == ':' && AllDigits(date.substr(13, 2)) &&
                     (date[15] == 'A' || date[15] == 'P') && date[16] == 'M';
  if (!stamp) return false;
  const std::string_view column = line.substr(17, kIisNameColumn - 17);
  if (column == "       <DIR>          ") return true;
  if (column.back() != ' ') return false;
  const std::string_view size = column.substr(0, column.size() - 1);
  const std::size_t first = size.find_first_not_of(' ');
  return first != std::string_view::npos && first > 0 && AllDigits(size.substr(first));
}

// DOS form: date, time (with AM/PM glued on or as a field of its own), size or "<DIR>", then
// the name: from column 40 on, blanks and all, when the line stands in IIS's columns;
// otherwise the rest of the line after the one run of blanks that follows the size.
bool ParseDos(std::string_view line, QDate today, ListingEntry& e) {
  const Fields f(line);
  std::size_t k = 2;
  std::string time(f[1]);
  if (EqualsNoCase(f[2], "AM") || EqualsNoCase(f[2], "PM")) {
    time += std::string(f[2]);
    k = 3;
  }
  if (f.size() <= k + 1) return false;
  const auto date = FormatNTTime(f[0], time, today);
  if (!date) return false;
  e.date = *date;
  e.isFolder = EqualsNoCase(f[k], "<DIR>");
  e.size = e.isFolder ? "0" : std::string(f[k]);
  e.name = std::string(IisAligned(line) ? line.substr(kIisNameColumn) : f.After(k));
  return true;
}

// Unix form: attributes, link count, owner, group, size, three date fields, name. Servers
// differ in the columns before the size; the server type says which column it is, and when
// no date follows that column the first column that a date follows is taken.
bool ParseUnix(FtpServerType type, std::string_view line, QDate today, ListingEntry& e) {
  const Fields f(line);
  if (f.size() < 2) return false;
  const std::string_view attributes = f[0];
  std::size_t k;
  switch (type) {
    case ftpstNetTerm: k = 2; break;
    case ftpstNetware: k = 3; break;
    case ftpstNetPresenz: k = e.isFolder ? 2 : 3; break;
    default: k = (f[1].starts_with('[') || attributes.size() > 10) ? 3 : 4;
  }
  auto dateFollows = [&](std::size_t j) { return IsMonthAndDay(f[j + 1], f[j + 2]); };
  if (!dateFollows(k))
    for (std::size_t j = 1; j + 3 < f.size(); ++j)
      if (dateFollows(j)) {
        k = j;
        break;
      }

  e.attributes = std::string(attributes);
  e.size = std::string(f[k]);
  e.date = FormatNTime(f.Joined(k + 1, 3), today);
  // Owner and group stand between the link count (glued to the attributes on some servers)
  // and the size; NetPresenz puts fork sizes there.
  if (type != ftpstNetPresenz) {
    const std::size_t start = (attributes.size() > 10 && IsDigit(attributes[10])) ? 1 : 2;
    if (start < k) e.owner = std::string(f[start]);
    if (start + 1 < k) e.group = std::string(f[start + 1]);
  }
  std::string_view name = TrimBlanks(f.After(k + 3));
  if (attributes[0] == 'l') {
    std::size_t arrow = name.find(" -> ");
    arrow = arrow == std::string_view::npos ? name.find("->") : arrow + 1;
    if (arrow != std::string_view::npos) {
      e.link = std::string(name.substr(arrow));
      name = TrimBlanks(name.substr(0, arrow));
      e.isFolder = CheckSymLink(e.link);
    }
  }
  e.name = std::string(name);
  return true;
}

bool ParseVm(std::string_view line, QDate today, ListingEntry& e) {
  const Fields f(line);
  if (f.size() < 2) return false;
  e.name = std::string(f[0]) + "." + std::string(f[1]);
  e.size = std::string(f[3]);
  e.date = FormatNTime(f.Joined(6, 2), today);
  return true;
}

// The name column of a VM/VPS listing is the second; its time stands before its date.
bool ParseVmVps(std::string_view line, QDate today, ListingEntry& e) {
  for (std::string_view noEntry : {"=", "totals:", " rf trks", "track limit"})
    if (line.find(noEntry) != std::string_view::npos) return false;
  const Fields f(line);
  e.name = std::string(f[1]);
  e.size = std::string(f[2]);
  e.date = FormatNTime(std::string(f[7]) + " " + std::string(f[6]), today);
  return true;
}

}  // namespace

std::string_view ExtractField(std::string_view line, int n) {
  return n < 0 ? std::string_view() : Fields(line)[static_cast<std::size_t>(n)];
}

bool CheckSymLink(std::string_view linkText) {
  std::string_view target = TrimView(linkText.starts_with("->") ? linkText.substr(2) : linkText);
  if (target.empty() || target.ends_with('/')) return true;
  const std::string last = ToLower(target.substr(target.rfind('/') + 1));
  static const char* const kFileNames[] = {"copying", "readme"};
  for (const char* known : kFileNames)
    if (last.find(known) != std::string::npos) return false;
  const std::size_t dot = last.rfind('.');
  const bool extension = dot != std::string::npos && dot > 0 && dot + 1 < last.size() &&
                         last.find_first_not_of('.') < dot;
  return !extension;
}

bool ParseEPLFLine(std::string_view line, ListingEntry& e) {
  std::string_view rest = line.substr(line.starts_with('+') ? 1 : 0);
  e.size = "0";
  e.date = std::string(kUnknownListingDate);
  std::string_view facts, name;
  const std::size_t tab = rest.find('\t');
  if (tab != std::string_view::npos) {
    facts = rest.substr(0, tab);
    name = rest.substr(tab + 1);
  } else {
    const std::size_t comma = rest.rfind(',');
    if (comma == std::string_view::npos) return false;
    facts = rest.substr(0, comma);
    name = rest.substr(comma + 1);
  }
  while (!facts.empty()) {
    const std::size_t comma = facts.find(',');
    const std::string_view fact = facts.substr(0, comma);
    facts = comma == std::string_view::npos ? std::string_view() : facts.substr(comma + 1);
    if (fact.empty()) continue;
    const std::string_view value = fact.substr(1);
    switch (fact[0]) {
      case '/': e.isFolder = true; break;
      case 'r': e.isFolder = false; break;
      case 's': e.size = CutText(value, kMaxFactBytes); break;
      case 'm': e.date = FormatMTime(value); break;
      case 'i': e.link = CutText(value, kMaxFactBytes); break;
      default: break;
    }
  }
  e.name = std::string(TrimBlanks(name));
  return !e.name.empty();
}

bool ListingParser::ParseVms(std::string_view line, ListingEntry& e) {
  // A name that filled its line is followed by a line that begins with blanks.
  std::string joined;
  if (!PendingVmsLine.empty()) {
    if (line.starts_with(' ')) {
      joined = PendingVmsLine + std::string(line);
      line = joined;
    }
    PendingVmsLine.clear();
  }
  if (line.find(';') == std::string_view::npos || line.starts_with(' ')) return false;
  const Fields f(line);
  if (f.size() == 1) {
    PendingVmsLine = std::string(line);
    return false;
  }
  std::string_view name = f[0];
  const std::size_t version = name.find(';');
  if (version == std::string_view::npos) return false;
  name = name.substr(0, version);
  e.isFolder = name.size() > 4 && EqualsNoCase(name.substr(name.size() - 4), ".DIR");
  if (e.isFolder) name.remove_suffix(4);
  e.name = std::string(name);
  e.size = std::string(f[1]);
  e.date = FormatNTime(f.Joined(2, 2), Today());
  return true;
}

bool ListingParser::ParseListingLine(FtpServerType type, std::string_view line,
                                     ListingEntry& entry) {
  entry = ListingEntry();
  if (line.empty()) return false;
  bool ok;
  if (line[0] == '+') {
    ok = ParseEPLFLine(line, entry);
  } else if (type == ftpstVmsMultinet || type == ftpstVmsUcx) {
    ok = ParseVms(line, entry);
  } else if (type == ftpstVM) {
    ok = ParseVm(line, Today(), entry);
  } else if (type == ftpstVMVPS) {
    ok = ParseVmVps(line, Today(), entry);
  } else if (IsDigit(line[0])) {
    ok = ParseDos(line, Today(), entry);
  } else if (line[0] == '-' || line[0] == 'f' || line[0] == 'd' || line[0] == 'l') {
    entry.isFolder = line[0] == 'd' || line[0] == 'l';
    ok = ParseUnix(type, line, Today(), entry);
  } else {
    ok = false;
  }
  if (!ok || !Acceptable(entry)) return false;
  if (!IsFileName(entry.name) && !IsSelfOrParent(entry)) {
    ++leftOut_;
    return false;
  }
  return true;
}

bool IsFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) return false;
  return name.find_first_of("/\\") == std::string_view::npos && !HasControlCharacter(name);
}

}  // namespace kovra
