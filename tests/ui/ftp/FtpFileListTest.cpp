// The remote file list: rows from the client's lists, sizes, sorting, the filter, the
// type-ahead search and the selection, a real folder listing, and listings large enough for
// their rows to be made aside.
#include "ui/ftp/FtpFileList.h"

#include "ftp/FtpLiveServer.h"
#include "ftp/FtpProbe.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::FtpLiveServer;
using test::WaitUntil;

void AddEntry(RemoteFileList& list, const char* name, const char* size = "10", const char* date = "2026/11/02 10:00",
              const char* link = "") {
  list.Add(name, "-rw-r--r--", date, size, link, "owner", "group", "");
}

QStringList Captions(const FtpFileList& view) {
  QStringList names;
  for (int i = 0; i < view.RowCount(); ++i) names << view.Caption(i);
  return names;
}

// Gives the client a listing and tells the views it is done.
void List(FtpClient& ftp, const std::vector<const char*>& folders,
          const std::vector<std::pair<const char*, const char*>>& files) {
  ftp.Folders.Clear();
  ftp.Files.Clear();
  for (const char* f : folders) AddEntry(ftp.Folders, f, "4096");
  for (const auto& [name, size] : files) AddEntry(ftp.Files, name, size);
  ftp.CallNEvents(lkListingDone);
}

// Far more entries than a listing whose rows are made at once.
constexpr int kLargeListing = 20000;

// The name of file i of a large listing: "<prefix>000042.log".
std::string LargeName(const char* prefix, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%06d.log", prefix, i);
  return name;
}

// Gives the client a large listing, files in a shuffled order with the size of file i
// 1000 + (i * 7919) % files (each size once), and tells the views it is done.
void ListLarge(FtpClient& ftp, const char* prefix, int files = kLargeListing) {
  ftp.Folders.Clear();
  ftp.Files.Clear();
  std::vector<int> order(files);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(files));
  for (const int i : order)
    ftp.Files.Add(LargeName(prefix, i), "-rw-r--r--", "2026/11/02 10:00", std::to_string(1000 + (i * 7919LL) % files), "",
                  "owner", "group", "");
  ftp.CallNEvents(lkListingDone);
}

bool RowsMade(const FtpFileList& view) {
  return WaitUntil([&] { return !view.MakingRows(); });
}

TEST(FtpFileListTest, SizesShowWholeKilobytesWithOneForAnythingUnderHalfAKilobyte) {
  struct Case {
    const char* size;
    const char* shown;
  };
  const Case cases[] = {{"0", "0KB"},       {"100", "1KB"},       {"511", "1KB"},
                        {"1024", "1KB"},    {"1536", "2KB"},      {"1048576", "1,024KB"},
                        {"12/24", "0KB"},   {"", "0KB"},          {"5368709120", "5,242,880KB"}};
  for (const Case& c : cases) EXPECT_EQ(FtpFileList::SizeText(c.size), c.shown) << c.size;
}

TEST(FtpFileListTest, NamesThatShowAlikeButDifferInBytesAreToldApart) {
  FtpClient ftp;
  FtpFileList view;
  view.SetClient(&ftp);
  view.SortType = stNone;
  const char* utf8 = "\xE6\x97\xA5\xE5\xBF\x97.log";  // 日志.log in UTF-8
  const char* gbk = "\xC8\xD5\xD6\xBE.log";               // and in GBK
  List(ftp, {}, {{utf8, "1"}, {gbk, "2"}, {"a.log", "3"}});
  EXPECT_EQ(Captions(view), (QStringList{QString::fromUtf8("日志.log"), "%C8%D5%D6%BE.log", "a.log"}));
  EXPECT_EQ(view.FileCaption(gbk), "%C8%D5%D6%BE.log");
  EXPECT_EQ(view.FileCaption(utf8), QString::fromUtf8("日志.log"));
  // The local names offered for them differ too.
  EXPECT_NE(FtpClient::LocalNameOf(view.FileCaption(gbk).toUtf8()),
            FtpClient::LocalNameOf(view.FileCaption(utf8).toUtf8()));
  // The same name twice is one name, shown alike.
  List(ftp, {}, {{gbk, "1"}, {gbk, "2"}});
  EXPECT_EQ(Captions(view), (QStringList{QString::fromUtf8("日志.log"), QString::fromUtf8("日志.log")}));
}

TEST(FtpFileListTest, FoldersComeFirstAndEachGroupIsSortedByTheKey) {
  FtpClient ftp;
  FtpFileList view;
  view.SetClient(&ftp);
  List(ftp, {"zeta", "alpha", "Mid"}, {{"c.log", "3"}, {"a.log", "5000"}, {"E.txt", "1"}, {"b.log", "0"}, {"d.log", "99"}});
  EXPECT_EQ(Captions(view), (QStringList{"alpha", "Mid", "zeta", "a.log", "b.log", "c.log", "d.log", "E.txt"}));
  EXPECT_EQ(view.FolderCount(), 3);
  EXPECT_TRUE(view.IsDirectory(2));
  EXPECT_FALSE(view.IsDirectory(3));
  EXPECT_FALSE(view.IsDirectory(8));

  // The size column twice: by size, then the other way round; another column keeps that way.
  view.NewOnColumnClick(1);
  EXPECT_EQ(view.SortType, stSize);
  EXPECT_TRUE(view.Ascending);
  EXPECT_EQ(Captions(view).mid(3), (QStringList{"b.log", "E.txt", "c.log", "d.log", "a.log"}));
  view.NewOnColumnClick(1);
  EXPECT_FALSE(view.Ascending);
  EXPECT_EQ(Captions(view).mid(3), (QStringList{"a.log", "d.log", "c.log", "E.txt", "b.log"}));
  view.NewOnColumnClick(0);
  EXPECT_EQ(view.SortType, stName);
  EXPECT_FALSE(view.Ascending);
  EXPECT_EQ(Captions(view), (QStringList{"zeta", "Mid", "alpha", "E.txt", "d.log", "c.log", "b.log", "a.log"}));
}

TEST(FtpFileListTest, TheFilterChoosesFilesPatternByPatternAndLeavesFoldersAlone) {
  FtpClient ftp;
  FtpFileList view;
  view.SortType = stNone;
  view.SetFilter({"*.log", "*.txt"});
  view.SetClient(&ftp);
  List(ftp, {"logs"}, {{"a.txt", "1"}, {"b.log", "1"}, {"c.LOG", "1"}, {"d.log", "1"}});
  EXPECT_EQ(Captions(view), (QStringList{"logs", "b.log", "d.log", "a.txt"}));
}

TEST(FtpFileListTest, DetailsAloneShowSubItemsAndFoldersHaveNoSize) {
  FtpClient ftp;
  FtpFileList view;
  view.SetClient(&ftp);
  List(ftp, {"logs"}, {{"ex261102.log", "1536"}});
  EXPECT_TRUE(view.SubItems(1).isEmpty());
  view.SetViewStyle(vsReport);
  const QStringList folder = view.SubItems(0);
  ASSERT_GE(folder.size(), 3);
  EXPECT_EQ(folder[0], "");
  EXPECT_EQ(folder[1], "File Folder");
  const QStringList file = view.SubItems(1);
  ASSERT_GE(file.size(), 3);
  EXPECT_EQ(file[0], "2KB");
  EXPECT_EQ(file[2], "2026/11/02 10:00");
}

TEST(FtpFileListTest, TypeAheadFindsAPrefixFromTheStartRowAndWrapsOnlyWhenAsked) {
  FtpClient ftp;
  FtpFileList view;
  view.SetClient(&ftp);
  List(ftp, {"bin"}, {{"access.log", "1"}, {"Beta.log", "1"}, {"zz.log", "1"}});
  // Rows: bin, access.log, Beta.log, zz.log.
  EXPECT_EQ(view.FindRow("b", 0, true), 0);
  EXPECT_EQ(view.FindRow("b", 1, true), 2);
  EXPECT_EQ(view.FindRow("BE", 3, true), 2);
  EXPECT_EQ(view.FindRow("be", 3, false), -1);
  EXPECT_EQ(view.FindRow("zz", 0, false), 3);
  EXPECT_EQ(view.FindRow("q", 0, true), -1);
  EXPECT_EQ(view.FindRow("q", 2, true), -1);
}

TEST(FtpFileListTest, SelectedNamesComeAsFilesAndFoldersInRowOrder) {
  FtpClient ftp;
  FtpFileList view;
  view.SetClient(&ftp);
  List(ftp, {"logs"}, {{"a.log", "1"}, {"b.log", "1"}, {"c.log", "1"}});
  view.SelectRow(0);
  view.SelectRow(3);
  view.SelectRow(1);
  const std::vector<std::string>* first = &view.GetSelF();
  EXPECT_EQ(*first, (std::vector<std::string>{"a.log", "c.log"}));
  EXPECT_EQ(view.GetSelD(), std::vector<std::string>{"logs"});
  EXPECT_EQ(view.FirstSelected(), 0);
  view.InvertSelection();
  EXPECT_EQ(&view.GetSelF(), first);
  EXPECT_EQ(*first, std::vector<std::string>{"b.log"});
  EXPECT_TRUE(view.GetSelD().empty());
  view.SelectAll(false);
  EXPECT_TRUE(view.GetSelF().empty());
  EXPECT_EQ(view.FirstSelected(), -1);
}

TEST(FtpFileListTest, ANewClientShowsItsListingAndNoClientEmptiesTheView) {
  FtpClient ftp;
  AddEntry(ftp.Files, "held.log");
  FtpFileList view;
  view.SetClient(&ftp);
  EXPECT_EQ(Captions(view), QStringList{"held.log"});
  view.SetClient(&ftp);
  EXPECT_EQ(view.RowCount(), 1);
  view.SetClient(nullptr);
  EXPECT_EQ(view.RowCount(), 0);
  List(ftp, {}, {{"later.log", "1"}});
  EXPECT_EQ(view.RowCount(), 0);
}

TEST(FtpFileListTest, ShowsARealFolderWithItsSizes) {
  FtpLiveServer server;
  QString error;
  ASSERT_TRUE(server.Start(&error)) << error.toStdString();
  QDir root(server.Root());
  ASSERT_TRUE(root.mkpath("logs/old"));
  const std::pair<const char*, qint64> files[] = {
      {"empty.log", 0}, {"small.log", 1000}, {"two.log", 2048}, {"big.log", 1048576}};
  for (const auto& [name, size] : files) {
    QFile f(root.filePath(QString("logs/") + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
  }
  FtpClient ftp;
  ftp.SetServer("127.0.0.1");
  ftp.Port = server.Port();
  ftp.Username = server.User;
  ftp.Password = server.Password;
  ftp.Passive = true;
  ftp.InitialDirectory = "/logs";
  FtpFileList view;
  view.SetClient(&ftp);
  view.SetViewStyle(vsReport);
  bool loggedIn = false, listed = false;
  ftp.OnLoggedIn = [&](FtpClient* f) {
    loggedIn = true;
    f->Refresh();
  };
  ftp.OnListingDone = [&](FtpClient*) { listed = true; };
  ftp.Login();
  ASSERT_TRUE(WaitUntil([&] { return listed; }));
  EXPECT_TRUE(loggedIn);
  EXPECT_EQ(Captions(view), (QStringList{"old", "big.log", "empty.log", "small.log", "two.log"}));
  QStringList sizes;
  for (int i = 0; i < view.RowCount(); ++i) sizes << view.SubItems(i).value(0);
  EXPECT_EQ(sizes, (QStringList{"", "1,024KB", "0KB", "1KB", "2KB"}));
}

// The listing's end returns before the rows of a large listing are made; once made they are the
// rows a small listing gets: folders first, each group in order, a name that shows as an
// earlier one does told apart by its bytes.
TEST(FtpFileListTest, ALargeListingShowsEveryRowWithItsCaptionInOrder) {
  FtpClient ftp;
  FtpFileList view;
  view.SetClient(&ftp);
  ftp.Folders.Clear();
  ftp.Files.Clear();
  for (int i = 99; i >= 0; --i) AddEntry(ftp.Folders, LargeName("dir", i).c_str(), "4096");
  std::vector<int> order(kLargeListing);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (const int i : order) AddEntry(ftp.Files, LargeName("ex", i).c_str(), std::to_string(i).c_str());
  // 日 in UTF-8, then in GBK: one shown text, the second escaped; between ex012345 and ex012346
  // in any collation (punctuation, digits, then Han).
  AddEntry(ftp.Files, "ex012345\xE6\x97\xA5.log", "1");
  AddEntry(ftp.Files, "ex012345\xC8\xD5.log", "2");
  ftp.CallNEvents(lkListingDone);
  EXPECT_TRUE(view.MakingRows());
  EXPECT_EQ(view.RowCount(), 0);
  ASSERT_TRUE(RowsMade(view));

  QStringList expected;
  for (int i = 0; i < 100; ++i) expected << QString::fromStdString(LargeName("dir", i));
  for (int i = 0; i < kLargeListing; ++i) {
    expected << QString::fromStdString(LargeName("ex", i));
    if (i == 12345) expected << QString::fromUtf8("ex012345日.log") << "ex012345%C8%D5.log";
  }
  EXPECT_EQ(Captions(view), expected);
  EXPECT_EQ(view.FolderCount(), 100);
  view.SetViewStyle(vsReport);
  EXPECT_EQ(view.SubItems(100 + 2048).value(0), "2KB");
  view.SelectRow(100 + 12347);
  EXPECT_EQ(view.GetSelF(), std::vector<std::string>{"ex012345\xC8\xD5.log"});
  EXPECT_EQ(view.FindRow("EX0199", 0, false), 100 + 2 + 19900);
}

// A click on the size column's header, then another, as the user gives them: the large list
// by size, then the other way round.
TEST(FtpFileListTest, AHeaderClickSortsALargeListing) {
  FtpClient ftp;
  FtpFileList view;
  view.SetClient(&ftp);
  view.SetViewStyle(vsReport);
  view.resize(600, 400);
  view.show();
  ListLarge(ftp, "ex");
  ASSERT_TRUE(RowsMade(view));
  // By size: file i has the size 1000 + (i * 7919) % n, each once.
  std::vector<std::pair<int, QString>> bySize;
  for (int i = 0; i < kLargeListing; ++i)
    bySize.emplace_back(1000 + (i * 7919LL) % kLargeListing, QString::fromStdString(LargeName("ex", i)));
  std::sort(bySize.begin(), bySize.end());
  QStringList ascending;
  for (const auto& [size, name] : bySize) ascending << name;
  QStringList descending = ascending;
  std::reverse(descending.begin(), descending.end());

  auto* details = static_cast<QTreeView*>(view.CurrentView());
  QHeaderView* header = details->header();
  const QPoint sizeColumn(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
  for (const QStringList& wanted : {ascending, descending}) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeColumn);
    ASSERT_TRUE(RowsMade(view));
    EXPECT_EQ(view.SortType, stSize);
    EXPECT_EQ(Captions(view), wanted);
  }
}

// A listing that comes while the rows of another are made: the other's rows never show, also
// when they were made before the new one came. What the view shows is followed at every
// change of its rows, up to a third listing made after the second.
TEST(FtpFileListTest, AListingReplacedWhileItsRowsAreMadeIsNeverShown) {
  struct Case {
    const char* name;
    std::function<void(FtpClient&, FtpFileList&)> second;
    QStringList shown;  // the first caption each time the rows changed
  };
  const Case cases[] = {
      {"a large listing", [](FtpClient& ftp, FtpFileList&) { ListLarge(ftp, "b"); },
       {"b000000.log", "c000000.log"}},
      {"a small listing", [](FtpClient& ftp, FtpFileList&) { ListLarge(ftp, "b", 3); },
       {"b000000.log", "c000000.log"}},
      {"no client",
       [](FtpClient& ftp, FtpFileList& view) {
         view.SetClient(nullptr);
         ListLarge(ftp, "b");
       },
       {"c000000.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpClient ftp;
    FtpFileList view;
    view.SetClient(&ftp);
    QStringList shown;
    QObject::connect(view.CurrentView()->model(), &QAbstractItemModel::modelReset, [&] {
      if (view.RowCount() > 0) shown << view.Caption(0);
    });
    ListLarge(ftp, "a");
    c.second(ftp, view);
    ASSERT_TRUE(RowsMade(view));
    // Made one after the other aside: rows of the first would have come before these.
    view.SetClient(&ftp);
    ListLarge(ftp, "c");
    ASSERT_TRUE(RowsMade(view));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(view.RowCount(), kLargeListing);
  }
}

}  // namespace
}  // namespace kovra
