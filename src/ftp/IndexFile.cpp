#include "ftp/IndexFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ftp/RemoteText.h"
#include "platform/Text.h"

namespace kovra {

namespace {

using Lines = std::vector<std::string>;

const std::string kDashes(78, '-');
const std::string kStars(78, '*');

// Where the descriptions go: the first entry of each name, case ignored, in either list.
class DescriptionTarget {
 public:
  DescriptionTarget(RemoteFileList& folders, RemoteFileList& files)
      : folders_(folders, Index(folders)), files_(files, Index(files)) {}

  void Put(std::string_view name, std::string_view description, bool toFolders, bool toFiles) {
    name = TrimView(name);
    if (name.empty()) return;
    const std::string key = FoldedName(name);
    const std::string text = CutText(TrimView(description), kMaxDescriptionBytes);
    for (auto* target : {toFolders ? &folders_ : nullptr, toFiles ? &files_ : nullptr}) {
      if (!target) continue;
      const auto found = target->second.find(key);
      if (found != target->second.end())
        target->first.PutData(found->second, kPartDescription, text);
    }
  }

 private:
  using Names = std::unordered_map<std::string, int>;
  static Names Index(const RemoteFileList& list) {
    Names names;
    for (int i = 0; i < list.Count(); ++i) names.emplace(FoldedName(list.gsFilename(i)), i);
    return names;
  }
  std::pair<RemoteFileList&, Names> folders_, files_;
};

std::string_view Columns(const std::string& line, std::size_t from, std::size_t count) {
  return from < line.size() ? std::string_view(line).substr(from, count) : std::string_view();
}

// "name/  description" after the first line of 78 "-": names ending in "/" are folders.
void ParseKeeperIndexFile(const Lines& lines, DescriptionTarget& target) {
  std::size_t i = 1;
  while (i < lines.size() && lines[i] != kDashes) ++i;
  for (++i; i < lines.size(); ++i) {
    const std::string_view line = TrimView(lines[i]);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    std::string_view name = line.substr(0, blank);
    const bool folder = name.size() > 1 && name.ends_with('/');
    if (folder) name.remove_suffix(1);
    target.Put(name, line.substr(blank), folder, !folder);
  }
}

void ParseSimTelIndexFile(const Lines& lines, DescriptionTarget& target) {
  for (std::size_t i = 9; i < lines.size(); ++i)
    target.Put(Columns(lines[i], 0, 13), Columns(lines[i], 33, std::string::npos), true, true);
}

void ParseWinSiteIndexFile(const Lines& lines, DescriptionTarget& target) {
  for (std::size_t i = 22; i + 1 < lines.size(); i += 2) {
    if (lines[i] == kStars || lines[i + 1] == kStars) break;
    target.Put(Columns(lines[i], 0, 13), lines[i + 1], true, true);
  }
}

// Eight-character names and three-character extensions in columns of their own.
void ParseInpriseIndexFile(const Lines& lines, DescriptionTarget& target) {
  for (std::size_t i = 4; i < lines.size(); ++i) {
    std::string name(TrimView(Columns(lines[i], 0, 8)));
    const std::string_view extension = TrimView(Columns(lines[i], 9, 3));
    if (!extension.empty()) name += "." + std::string(extension);
    target.Put(name, Columns(lines[i], 40, std::string::npos), true, true);
  }
}

// "name description" or "\"name with blanks\" description", one a line.
void ParseGeneralIndexFile(const Lines& lines, DescriptionTarget& target) {
  for (const std::string& raw : lines) {
    const std::string_view line = TrimView(raw);
    if (line.empty()) continue;
    const std::size_t end = line[0] == '"' ? line.find('"', 1) : line.find(' ');
    if (end == std::string_view::npos) continue;
    if (line[0] == '"')
      target.Put(line.substr(1, end - 1), line.substr(end + 1), true, true);
    else
      target.Put(line.substr(0, end), line.substr(end), true, true);
  }
}

struct IndexLayout {
  bool (*recognise)(const Lines&);
  void (*parse)(const Lines&, DescriptionTarget&);
};

// Tried in order; the general layout takes every other file.
const IndexLayout kLayouts[] = {
    {[](const Lines& l) {
       return l[0].find("do not edit by hand!") != std::string::npos &&
              ToLower(l[0]).find("keeper") != std::string::npos;
     },
     ParseKeeperIndexFile},
    {[](const Lines& l) {
       return l[1] == "Some files may have been added or deleted since that date.  See";
     },
     ParseSimTelIndexFile},
    {[](const Lines& l) {
       return l[1] == "** WinSite (tm):  The Planet's Largest Software Archive for Windows";
     },
     ParseWinSiteIndexFile},
    {[](const Lines& l) {
       return l.size() > 2 && l[2] == "File     Ext     Size   Date     Time   Description";
     },
     ParseInpriseIndexFile},
};

bool ReadLines(const std::string& file, Lines& lines) {
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!in || ec) return false;
  std::string text(std::min<std::uintmax_t>(size, kMaxIndexFileBytes), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return false;
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

}  // namespace

bool ParseIndexFile(const std::string& file, RemoteFileList& folders,
                    RemoteFileList& files) {
  folders.ClearPart(kPartDescription);
  files.ClearPart(kPartDescription);
  Lines lines;
  if (!ReadLines(file, lines)) return false;
  DescriptionTarget target(folders, files);
  if (lines.size() >= 2)
    for (const IndexLayout& layout : kLayouts)
      if (layout.recognise(lines)) {
        layout.parse(lines, target);
        return true;
      }
  ParseGeneralIndexFile(lines, target);
  return true;
}

}  // namespace kovra
