#pragma once
// The entries of one remote folder listing: name, attributes, date, size, link, owner, group
// and description of each file or folder, all texts as the server (or an index file) gave
// them. Each part is a list of its own, so one part of every entry can be read, cleared or
// written without touching the others; entry i is index i in every part. The FTP client keeps
// its folders and its files in two of these; the listing views show and sort them.
#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Part indexes, as ClearPart, PutData and Sort take them.
enum FtpPart : int {
  kPartDateValue = -1,  // sort key made from the date text by Sort
  kPartAttrib = 0,
  kPartDateTime = 1,
  kPartSize = 2,
  kPartLink = 3,
  kPartDescription = 4,
  kPartName = 5,
  kPartOwner = 6,
  kPartGroup = 7,
  kPartFileType = 8,  // a sort key only, made from the name
};

// One entry read out of or put into a list. Spare is neither filled nor read by the list.
struct RemoteFileInfo {
  std::string Attrib, DateTime, Spare, Description, FileName, Size, SymbolLink, Owner, Group;
};

// The sort keys the file list view offers, in its order.
enum FtpSortBase {
  stNone,
  stAttrib,
  stDateTime,
  stDescription,
  stName,
  stSize,
  stSymbolLink,
  stOwner,
  stGroup,
  stFileType,
};
// The part index Sort takes for a key; stNone and stSymbolLink give parts Sort leaves alone.
int SortPart(FtpSortBase base);

// An entry index outside 0 .. Count() - 1 throws std::out_of_range.
//
// A listing may hold hundreds of thousands of entries, so an entry costs only the texts it
// has: the parts that most entries leave empty (date value, link, description) take no room
// until some entry has text in them.
class RemoteFileList {
 public:
  int Count() const { return static_cast<int>(parts_[kPartName + 1].size()); }

  // Appends one entry; its date value stays empty until a sort by date.
  void Add(std::string name, std::string attrib, std::string dateTime, std::string size,
           std::string link, std::string owner, std::string group, std::string description);
  void Add(const RemoteFileInfo& info);
  // Copies the eight parts of entry i into info; info.Spare is left as it was.
  void Get(int i, RemoteFileInfo& info) const;
  RemoteFileInfo Get(int i) const;
  void Put(int i, const RemoteFileInfo& info);
  void PutData(int i, int part, std::string text);
  void ClearPart(int part);
  void Clear();
  void Delete(int i);
  void Swap(int i, int j);
  // The first entry whose name equals the text with case ignored, or -1.
  int IndexOf(std::string_view name) const;
  // A copy of the other list's entries in its order, without their date values.
  void Assign(const RemoteFileList& other);

  const std::string& gsFilename(int i) const { return Part(kPartName, i); }
  const std::string& gsAttrib(int i) const { return Part(kPartAttrib, i); }
  const std::string& gsDateTime(int i) const { return Part(kPartDateTime, i); }
  const std::string& gsDateTimeValue(int i) const { return Part(kPartDateValue, i); }
  const std::string& gsDescription(int i) const { return Part(kPartDescription, i); }
  const std::string& gsSize(int i) const { return Part(kPartSize, i); }
  const std::string& gsSymbolLink(int i) const { return Part(kPartLink, i); }
  const std::string& gsOwner(int i) const { return Part(kPartOwner, i); }
  const std::string& gsGroup(int i) const { return Part(kPartGroup, i); }
  // The type a person knows the file by, from the extension of its name (UTF-8, at most 80
  // characters): "Plain text document" and the like, in the user's language where known.
  std::string gsFileType(int i) const;

  // Reorders all entries by one part (kPartAttrib ... kPartFileType but kPartLink; any other
  // value leaves the list as it is). Stable: entries with equal keys keep their order.
  // Texts compare as optimizedAnsiCompareText does; dates by their date value, which the
  // sort builds and keeps; sizes as numbers, with texts that are no number (a VMS "12/24")
  // before all numbers.
  void Sort(int part, bool ascending);

 private:
  const std::string& Part(int part, int i) const;
  void CheckIndex(int i) const;
  // The part's texts, made as long as the list when the part was empty so far.
  std::deque<std::string>& Filled(int part);

  // By part index + 1. Deques grow block by block: a long listing neither moves its texts nor
  // leaves the memory of outgrown arrays behind.
  std::array<std::deque<std::string>, 9> parts_;
};

}  // namespace kovra
