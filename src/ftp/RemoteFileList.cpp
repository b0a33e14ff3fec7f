#include "ftp/RemoteFileList.h"

#include <QMimeDatabase>
#include <QString>
#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "ftp/ListingDate.h"
#include "ftp/RemoteText.h"

namespace kovra {

int SortPart(FtpSortBase base) {
  static constexpr int kParts[] = {-2,        kPartAttrib, kPartDateTime, kPartDescription,
                                   kPartName, kPartSize,   kPartLink,     kPartOwner,
                                   kPartGroup, kPartFileType};
  return kParts[base];
}

void RemoteFileList::CheckIndex(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("remote file list index");
}

void RemoteFileList::Add(std::string name, std::string attrib, std::string dateTime,
                            std::string size, std::string link, std::string owner,
                            std::string group, std::string description) {
  parts_[kPartDateValue + 1].emplace_back();
  parts_[kPartAttrib + 1].push_back(std::move(attrib));
  parts_[kPartDateTime + 1].push_back(std::move(dateTime));
  parts_[kPartSize + 1].push_back(std::move(size));
  parts_[kPartLink + 1].push_back(std::move(link));
  parts_[kPartDescription + 1].push_back(std::move(description));
  parts_[kPartName + 1].push_back(std::move(name));
  parts_[kPartOwner + 1].push_back(std::move(owner));
  parts_[kPartGroup + 1].push_back(std::move(group));
}

void RemoteFileList::Add(const RemoteFileInfo& f) {
  Add(f.FileName, f.Attrib, f.DateTime, f.Size, f.SymbolLink, f.Owner, f.Group, f.Description);
}

void RemoteFileList::Get(int i, RemoteFileInfo& f) const {
  CheckIndex(i);
  f.Attrib = gsAttrib(i);
  f.DateTime = gsDateTime(i);
  f.Description = gsDescription(i);
  f.FileName = gsFilename(i);
  f.Size = gsSize(i);
  f.SymbolLink = gsSymbolLink(i);
  f.Owner = gsOwner(i);
  f.Group = gsGroup(i);
}

RemoteFileInfo RemoteFileList::Get(int i) const {
  RemoteFileInfo f;
  Get(i, f);
  return f;
}

void RemoteFileList::Put(int i, const RemoteFileInfo& f) {
  CheckIndex(i);
  parts_[kPartAttrib + 1][i] = f.Attrib;
  parts_[kPartDateTime + 1][i] = f.DateTime;
  parts_[kPartSize + 1][i] = f.Size;
  parts_[kPartLink + 1][i] = f.SymbolLink;
  parts_[kPartDescription + 1][i] = f.Description;
  parts_[kPartName + 1][i] = f.FileName;
  parts_[kPartOwner + 1][i] = f.Owner;
  parts_[kPartGroup + 1][i] = f.Group;
}

void RemoteFileList::PutData(int i, int part, std::string text) {
  CheckIndex(i);
  if (part < kPartDateValue || part > kPartGroup) throw std::out_of_range("remote file list part");
  parts_[part + 1][i] = std::move(text);
}

void RemoteFileList::ClearPart(int part) {
  if (part < kPartDateValue || part > kPartGroup) return;
  for (std::string& s : parts_[part + 1]) s.clear();
}

void RemoteFileList::Clear() {
  for (auto& p : parts_) p.clear();
}

void RemoteFileList::Delete(int i) {
  CheckIndex(i);
  for (auto& p : parts_) p.erase(p.begin() + i);
}

void RemoteFileList::Swap(int i, int j) {
  CheckIndex(i);
  CheckIndex(j);
  for (auto& p : parts_) std::swap(p[i], p[j]);
}

int RemoteFileList::IndexOf(std::string_view name) const {
  const auto& names = parts_[kPartName + 1];
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameNameNoCase(names[i], name)) return static_cast<int>(i);
  return -1;
}

void RemoteFileList::Assign(const RemoteFileList& other) {
  if (&other == this) {
    ClearPart(kPartDateValue);
    return;
  }
  parts_ = other.parts_;
  ClearPart(kPartDateValue);
}

namespace {

// The type of a name goes by what follows its first dot (all of "tar.gz"), so one lookup
// serves every log of a folder; a name without a dot is looked up whole ("README").
std::string FileTypeOf(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string probe = dot == std::string::npos ? name : "x" + name.substr(dot);
  thread_local std::unordered_map<std::string, std::string> known;
  if (const auto found = known.find(probe); found != known.end()) return found->second;
  if (known.size() > 4096) known.clear();
  static const QMimeDatabase mimes;
  const QString type =
      mimes.mimeTypeForFile(DisplayName(probe), QMimeDatabase::MatchExtension).comment();
  return known.emplace(probe, type.left(80).toStdString()).first->second;
}

}  // namespace

std::string RemoteFileList::gsFileType(int i) const { return FileTypeOf(gsFilename(i)); }

void RemoteFileList::Sort(int part, bool ascending) {
  const int n = Count();
  if (n <= 1) return;
  if (part < kPartAttrib || part > kPartFileType || part == kPartLink) return;

  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  auto sortBy = [&](auto compare) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const int c = compare(a, b);
      return ascending ? c < 0 : c > 0;
    });
  };

  if (part == kPartDateTime) {
    auto& values = parts_[kPartDateValue + 1];
    for (int i = 0; i < n; ++i) values[i] = ListingDateValue(gsDateTime(i));
    sortBy([&](int a, int b) { return values[a].compare(values[b]); });
  } else if (part == kPartSize) {
    std::vector<std::optional<std::int64_t>> sizes(n);
    for (int i = 0; i < n; ++i) sizes[i] = UnformatInteger(gsSize(i));
    sortBy([&](int a, int b) {
      if (!sizes[a] || !sizes[b]) return int(bool(sizes[a])) - int(bool(sizes[b]));
      return (*sizes[a] > *sizes[b]) - (*sizes[a] < *sizes[b]);
    });
  } else {
    std::vector<QString> keys(n);
    for (int i = 0; i < n; ++i)
      keys[i] = part == kPartFileType ? QString::fromStdString(gsFileType(i))
                                      : DisplayName(Part(part, i));
    sortBy([&](int a, int b) { return CompareDisplayNames(keys[a], keys[b]); });
  }

  for (auto& p : parts_) {
    std::vector<std::string> sorted(n);
    for (int i = 0; i < n; ++i) sorted[i] = std::move(p[order[i]]);
    p = std::move(sorted);
  }
}

}  // namespace kovra
