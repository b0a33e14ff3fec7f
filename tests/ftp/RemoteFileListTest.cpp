// The remote file list: entries kept part by part, and its sorts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ftp/RemoteFileList.h"

namespace kovra {
namespace {

// The size comes before the date here but after it in Add, so the two are swapped in the call. The
// default date is the text that stands for an unreadable one.
void AddNamed(RemoteFileList& list, const std::string& name, const std::string& size = "0",
              const std::string& date = "1/1/80 12:00") {
  list.Add(name, "-rw-r--r--", date, size, "", "owner", "group", "");
}

// Names are joined by single blanks, so an empty name at either end shows as a leading or trailing
// blank.
std::string Names(const RemoteFileList& list) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) out += (i ? " " : "") + list.gsFilename(i);
  return out;
}

TEST(RemoteFileList, AddGetPutKeepEveryPart) {
  RemoteFileList list;
  list.Add("a.log", "-rw-r--r--", "2007/09/01 14:30", "1234", "-> b.log", "web", "www", "logs");
  RemoteFileInfo info;
  // Get fills in the parts that the list holds and must leave Spare to the caller.
  info.Spare = "caller's";
  list.Get(0, info);
  EXPECT_EQ(info.FileName, "a.log");
  EXPECT_EQ(info.Attrib, "-rw-r--r--");
  EXPECT_EQ(info.DateTime, "2007/09/01 14:30");
  EXPECT_EQ(info.Size, "1234");
  EXPECT_EQ(info.SymbolLink, "-> b.log");
  EXPECT_EQ(info.Owner, "web");
  EXPECT_EQ(info.Group, "www");
  EXPECT_EQ(info.Description, "logs");
  EXPECT_EQ(info.Spare, "caller's");
  // The sort key of a date stays empty until a sort by date works it out.
  EXPECT_EQ(list.gsDateTimeValue(0), "");

  info.FileName = "c.log";
  info.Size = "9";
  // Add appends the changed entry as the second one, and Put then writes it over the first, which
  // gives the same name twice.
  list.Add(info);
  list.Put(0, info);
  EXPECT_EQ(Names(list), "c.log c.log");
  list.PutData(1, kPartDescription, "from the index");
  EXPECT_EQ(list.gsDescription(1), "from the index");
  // This empties one part in every entry and leaves the others, as the size below shows.
  list.ClearPart(kPartDescription);
  EXPECT_EQ(list.gsDescription(0) + list.gsDescription(1), "");
  EXPECT_EQ(list.gsSize(1), "9");
}

// Links and descriptions are set on just one entry each, so a sort, swap or delete that failed to
// move them would leave them beside the wrong name.
TEST(RemoteFileList, PartsMostEntriesLeaveEmptyStayWithTheirEntries) {
  RemoteFileList list;
  AddNamed(list, "c.log", "3");
  AddNamed(list, "a.log", "1");
  list.Add("b.log", "lrwxrwxrwx", "2006/01/01 12:00", "2", "-> x.log", "owner", "group", "");
  list.PutData(0, kPartDescription, "third");
  // The index is checked against the number of entries even for a part that few of them fill; it
  // throws rather than giving an empty text.
  EXPECT_THROW(list.gsDescription(3), std::out_of_range);
  EXPECT_THROW(list.gsSymbolLink(-1), std::out_of_range);
  list.Sort(kPartName, true);
  ASSERT_EQ(Names(list), "a.log b.log c.log");
  auto parts = [&](int i) { return list.gsSize(i) + "|" + list.gsSymbolLink(i) + "|" + list.gsDescription(i); };
  EXPECT_EQ(parts(0), "1||");
  EXPECT_EQ(parts(1), "2|-> x.log|");
  EXPECT_EQ(parts(2), "3||third");
  list.Swap(0, 2);
  EXPECT_EQ(parts(0), "3||third");
  // After the swap the order is c, b, a, so this removes the only entry with a link.
  list.Delete(1);
  EXPECT_EQ(Names(list), "c.log a.log");
  EXPECT_EQ(parts(1), "1||");
  RemoteFileList copy;
  copy.Assign(list);
  // The new entry has no description, and adding it to the copy must not shift the one copied from
  // the list.
  copy.Add("d.log", "", "", "4", "", "", "", "");
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.gsDescription(0) + copy.gsDescription(2), "third");
}

TEST(RemoteFileList, IndexesOutsideTheListThrow) {
  RemoteFileList list;
  AddNamed(list, "a");
  RemoteFileInfo info;
  EXPECT_THROW(list.Get(1, info), std::out_of_range);
  EXPECT_THROW(list.Get(-1), std::out_of_range);
  EXPECT_THROW(list.Delete(1), std::out_of_range);
  // The entry exists, so it is the part number 9 that throws.
  EXPECT_THROW(list.PutData(0, 9, "x"), std::out_of_range);
  EXPECT_THROW(list.gsFilename(1), std::out_of_range);
  EXPECT_EQ(list.Count(), 1);
}

TEST(RemoteFileList, DeleteSwapIndexOf) {
  RemoteFileList list;
  AddNamed(list, "ReadMe", "1", "2006/01/01 12:00");
  AddNamed(list, "other", "2", "2007/01/01 12:00");
  AddNamed(list, "README", "3");
  // README has the default date of 1980 and therefore comes first. The sort also fills the date
  // keys, which the swap below must carry along.
  list.Sort(kPartDateTime, true);
  ASSERT_EQ(Names(list), "README ReadMe other");
  const std::string value = list.gsDateTimeValue(2);
  list.Swap(0, 2);
  EXPECT_EQ(list.gsDateTimeValue(0), value);
  EXPECT_EQ(list.gsSize(0), "2");
  list.Swap(0, 2);

  EXPECT_EQ(list.IndexOf("readme"), 0);  // the first of the two
  EXPECT_EQ(list.IndexOf("OTHER"), 2);
  EXPECT_EQ(list.IndexOf("missing"), -1);
  list.Delete(0);
  EXPECT_EQ(list.IndexOf("readme"), 0);
  EXPECT_EQ(list.gsSize(0), "1");
  // Deleting from the end keeps the index of the remaining entry valid.
  list.Delete(1);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
  list.Sort(kPartName, true);
  EXPECT_EQ(list.Count(), 0);
}

// As text, 10 would sort before 9. A thousands comma is accepted in a number, but 12/24 and <DIR>
// are not numbers and rank below every number.
TEST(RemoteFileList, SizesSortAsNumbersWithNonNumbersFirst) {
  RemoteFileList list;
  AddNamed(list, "ten", "10");
  AddNamed(list, "nine", "9");
  AddNamed(list, "vms", "12/24");
  AddNamed(list, "thousand", "1,000");
  AddNamed(list, "nine-again", "9");
  AddNamed(list, "dir", "<DIR>");
  list.Sort(kPartSize, true);
  EXPECT_EQ(Names(list), "vms dir nine nine-again ten thousand");
  // Descending order is not the ascending one reversed: equal sizes keep the order they had, so
  // nine stays ahead of nine-again, and vms ahead of dir.
  list.Sort(kPartSize, false);
  EXPECT_EQ(Names(list), "thousand ten nine nine-again vms dir");
}

// With case ignored, readme and README are equal and keep their order in both directions. The
// empty name comes first going up and last going down.
TEST(RemoteFileList, NamesSortCaseIgnoredAndStable) {
  RemoteFileList list;
  for (const char* name : {"readme", "b.log", "README", "A.log", "", "c.log"}) AddNamed(list, name);
  list.Sort(kPartName, true);
  EXPECT_EQ(Names(list), " A.log b.log c.log readme README");
  list.Sort(kPartName, false);
  EXPECT_EQ(Names(list), "readme README c.log b.log A.log ");
}

// Text order would go wrong for 1/1/80, which has no leading year in four digits, so the sort
// compares the keys. At midnight the key has no time digits and comes before 00:30 of the same
// day.
TEST(RemoteFileList, DatesSortByTimeWithUnreadableDatesFirst) {
  RemoteFileList list;
  AddNamed(list, "2007", "0", "2007/09/01 14:30");
  AddNamed(list, "unknown", "0", "1/1/80 12:00");
  AddNamed(list, "1998", "0", "1998/02/05 12:00");
  AddNamed(list, "midnight", "0", "2007/09/01 ");
  AddNamed(list, "2007-early", "0", "2007/09/01 00:30");
  list.Sort(kPartDateTime, true);
  EXPECT_EQ(Names(list), "unknown 1998 midnight 2007-early 2007");
  EXPECT_EQ(list.gsDateTimeValue(0), "198001011200");
  EXPECT_EQ(list.gsDateTimeValue(4), "200709011430");

  RemoteFileList copy;
  // Assign copies the entries but not their date keys, which the copy has to work out in a sort of
  // its own.
  copy.Assign(list);
  EXPECT_EQ(Names(copy), Names(list));
  for (int i = 0; i < copy.Count(); ++i) EXPECT_EQ(copy.gsDateTimeValue(i), "");
}

// Sort ignores a part it can't sort by, even numbers such as 9 and 42 for which PutData would
// throw. The names start out of order, so an unwanted sort by name would show.
TEST(RemoteFileList, PartsWithoutASortLeaveTheOrder) {
  RemoteFileList list;
  for (const char* name : {"c", "a", "b"}) AddNamed(list, name);
  for (int part : {int(kPartLink), int(kPartDateValue), 9, 42, SortPart(stNone), SortPart(stSymbolLink)}) {
    list.Sort(part, true);
    EXPECT_EQ(Names(list), "c a b") << part;
  }
  list.Sort(SortPart(stName), true);
  EXPECT_EQ(Names(list), "a b c");
}

// The type texts themselves aren't checked, only that equal extensions share one and different
// ones don't. The two types alternate at first, so the sort has to bring each pair together.
TEST(RemoteFileList, FileTypesComeFromTheExtension) {
  RemoteFileList list;
  for (const char* name : {"a.txt", "b.gz", "c.txt", "d.gz"}) AddNamed(list, name);
  EXPECT_FALSE(list.gsFileType(0).empty());
  EXPECT_EQ(list.gsFileType(0), list.gsFileType(2));
  EXPECT_NE(list.gsFileType(0), list.gsFileType(1));
  list.Sort(kPartFileType, true);
  EXPECT_EQ(list.gsFileType(0), list.gsFileType(1));
  EXPECT_EQ(list.gsFileType(2), list.gsFileType(3));
}

}  // namespace
}  // namespace kovra
