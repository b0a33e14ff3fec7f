/*
 * Keeps a listing as parallel columns of text and sorts them by a permutation of indexes. Add
 * writes the name column last, because Count reads its length; reads go through Part, and later
 * writes through PutData or Filled. A sparse column is either empty, which stands for an empty
 * text in every entry, or as long as the name column, and the methods that walk the columns skip
 * empty ones. Sort works out keys first, orders indexes by them and only then moves the texts.
 */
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
  // Indexed by the enumerator's value, so the order must follow FtpSortBase: stSize is 5 and gives
  // kPartSize, which is 2.
  static constexpr int kParts[] = {-2,        kPartAttrib, kPartDateTime, kPartDescription,
                                   kPartName, kPartSize,   kPartLink,     kPartOwner,
                                   kPartGroup, kPartFileType};
  return kParts[base];
}

namespace {

// Parts that most listings leave empty for every entry.
constexpr bool Sparse(int part) {
  return part == kPartDateValue || part == kPartLink || part == kPartDescription;
}

// Part returns a reference, so the empty text it gives for an unfilled column must outlive the
// call.
const std::string& NoText() {
  static const std::string empty;
  return empty;
}

}  // namespace

void RemoteFileList::CheckIndex(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("remote file list index");
}

const std::string& RemoteFileList::Part(int part, int i) const {
  // The shift by one puts kPartDateValue (-1) at index 0. A part without a column, such as
  // kPartFileType (8, index 9), makes at() throw.
  const std::deque<std::string>& texts = parts_.at(part + 1);
  if (texts.empty()) {
    // An unfilled column has no length to check against, so without this a wrong index would read
    // as an empty text.
    CheckIndex(i);
    return NoText();
  }
  return texts.at(i);
}

std::deque<std::string>& RemoteFileList::Filled(int part) {
  std::deque<std::string>& texts = parts_[part + 1];
  // A shorter column gets empty texts up to the entry count, after which it can be written by
  // index.
  if (texts.size() != static_cast<std::size_t>(Count())) texts.resize(Count());
  return texts;
}

void RemoteFileList::Add(std::string name, std::string attrib, std::string dateTime,
                            std::string size, std::string link, std::string owner,
                            std::string group, std::string description) {
  const std::size_t count = parts_[kPartName + 1].size();
  auto append = [&](int part, std::string text) {
    std::deque<std::string>& texts = parts_[part + 1];
    // A sparse column stays empty until its first text. If the fourth entry is the first with a
    // link, count is 3: three empty texts are put in and the link lands at index 3. From then on
    // empty texts are appended too, to keep the indexes in step.
    if (texts.empty() && Sparse(part)) {
      if (text.empty()) return;
      texts.resize(count);
    }
    texts.push_back(std::move(text));
  };
  append(kPartDateValue, std::string());
  append(kPartAttrib, std::move(attrib));
  append(kPartDateTime, std::move(dateTime));
  append(kPartSize, std::move(size));
  append(kPartLink, std::move(link));
  append(kPartDescription, std::move(description));
  append(kPartOwner, std::move(owner));
  append(kPartGroup, std::move(group));
  // The name last: Count() goes by it.
  append(kPartName, std::move(name));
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

// The date value is not written here; the next sort by date computes it again for every entry.
void RemoteFileList::Put(int i, const RemoteFileInfo& f) {
  CheckIndex(i);
  PutData(i, kPartAttrib, f.Attrib);
  PutData(i, kPartDateTime, f.DateTime);
  PutData(i, kPartSize, f.Size);
  PutData(i, kPartLink, f.SymbolLink);
  PutData(i, kPartDescription, f.Description);
  PutData(i, kPartName, f.FileName);
  PutData(i, kPartOwner, f.Owner);
  PutData(i, kPartGroup, f.Group);
}

void RemoteFileList::PutData(int i, int part, std::string text) {
  CheckIndex(i);
  if (part < kPartDateValue || part > kPartGroup) throw std::out_of_range("remote file list part");
  // Writing an empty text to an unfilled column changes nothing, so the column is not filled for
  // it.
  if (text.empty() && parts_[part + 1].empty()) return;
  Filled(part)[i] = std::move(text);
}

void RemoteFileList::ClearPart(int part) {
  if (part < kPartDateValue || part > kPartGroup) return;
  if (Sparse(part)) {
    // Swapping with a temporary also releases the column's memory, which clear() need not do.
    std::deque<std::string>().swap(parts_[part + 1]);
    return;
  }
  // These columns keep their length. For the name column that length is the entry count, so
  // clearing names removes no entries.
  for (std::string& s : parts_[part + 1]) s.clear();
}

void RemoteFileList::Clear() {
  for (auto& p : parts_) p.clear();
}

void RemoteFileList::Delete(int i) {
  CheckIndex(i);
  for (auto& p : parts_)
    if (!p.empty()) p.erase(p.begin() + i);
}

void RemoteFileList::Swap(int i, int j) {
  CheckIndex(i);
  CheckIndex(j);
  for (auto& p : parts_)
    if (!p.empty()) std::swap(p[i], p[j]);
}

int RemoteFileList::IndexOf(std::string_view name) const {
  const auto& names = parts_[kPartName + 1];
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameNameNoCase(names[i], name)) return static_cast<int>(i);
  return -1;
}

void RemoteFileList::Assign(const RemoteFileList& other) {
  // Even when assigned to itself the list drops its date values, so the result is the same as for
  // a copy.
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
  // "a.tar.gz" and "b.tar.gz" both become "x.tar.gz" and share one cache entry.
  const std::string probe = dot == std::string::npos ? name : "x" + name.substr(dot);
  // One cache per thread needs no lock. It is emptied whole once it has grown past 4096 names,
  // which is harmless to callers because they get copies.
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

  // order[k] will hold the old index of the entry that moves to place k.
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  auto sortBy = [&](auto compare) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const int c = compare(a, b);
      // Descending order tests for c > 0 instead of reversing the result, which would also reverse
      // entries with equal keys.
      return ascending ? c < 0 : c > 0;
    });
  };

  if (part == kPartDateTime) {
    auto& values = Filled(kPartDateValue);
    for (int i = 0; i < n; ++i) values[i] = ListingDateValue(gsDateTime(i));
    sortBy([&](int a, int b) { return values[a].compare(values[b]); });
  } else if (part == kPartSize) {
    std::vector<std::optional<std::int64_t>> sizes(n);
    for (int i = 0; i < n; ++i) sizes[i] = UnformatInteger(gsSize(i));
    sortBy([&](int a, int b) {
      // A size that is no number ranks below one that is: "12/24" against "500" gives 0 - 1 = -1.
      // Two such sizes are equal. Descending order therefore puts them last.
      if (!sizes[a] || !sizes[b]) return int(bool(sizes[a])) - int(bool(sizes[b]));
      return (*sizes[a] > *sizes[b]) - (*sizes[a] < *sizes[b]);
    });
  } else {
    // Keys are decoded once per entry, since the comparison runs many times for each.
    std::vector<QString> keys(n);
    for (int i = 0; i < n; ++i)
      keys[i] = part == kPartFileType ? QString::fromStdString(gsFileType(i))
                                      : DisplayName(Part(part, i));
    sortBy([&](int a, int b) { return CompareDisplayNames(keys[a], keys[b]); });
  }

  for (auto& p : parts_) {
    if (p.empty()) continue;
    std::deque<std::string> sorted;
    // Each old index occurs once in order, so no text is moved twice. With order {2, 0, 1} the
    // texts a, b, c become c, a, b.
    for (int i = 0; i < n; ++i) sorted.push_back(std::move(p[order[i]]));
    p = std::move(sorted);
  }
}

}  // namespace kovra
