// Listing copies on disk: their names, reading them while fresh, cleaning old ones.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "ftp/ListingCache.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sets the file's last write to noon of the local day.
void SetWritten(const std::string& path, QDate day) {
  const timeval noon{static_cast<time_t>(QDateTime(day, QTime(12, 0)).toSecsSinceEpoch()), 0};
  const timeval times[2] = {noon, noon};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

std::string Names(const RemoteFileList& list) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) out += (i ? " " : "") + list.gsFilename(i);
  return out;
}

const std::string kTwoEntries =
    "2\r\n"
    "ex070901.log\r\n-rw-r--r--\r\n2007/09/01 14:30\r\n123456\r\n\r\nweb\r\nwww\r\nfirst day\r\n"
    "www\r\nlrwxrwxrwx\r\n2006/09/01 12:00\r\n9\r\n-> /var/www/\r\nroot\r\nroot\r\n\r\n";

class ListingCacheTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  std::string Folder() const { return dir_.path().toStdString() + "/ftpcache/"; }
};

TEST_F(ListingCacheTest, FileNamesByServerPortUserAndFolder) {
  const ListingCache cache(Folder());
  EXPECT_TRUE(fs::is_directory(Folder()));
  struct Case {
    std::string server, user, path;
    int port;
    bool folders;
    std::string name;
  } const cases[] = {
      {"ftp.example.com", "Anonymous", "/pub/logs", 21, true, "ftp.example.com[21]--pub-logs.cached.ELP"},
      {"ftp.example.com", "FTP", "/pub/logs", 21, false, "ftp.example.com[21]--pub-logs.cachef.ELP"},
      {"ftp.example.com", "web", "/", 2121, true, "ftp.example.com[2121]-(web)--.cached.ELP"},
      {"fe80::1", "web", "C:\\logs", 21, false, "fe80~~1[21]-(web)-C~-logs.cachef.ELP"},
      {"h", "a/b", "/x?*\"", 21, true, "h[21]-(a-b)--x~~~.cached.ELP"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cache.GetCacheFilename(c.server, c.user, c.path, c.port, c.folders), Folder() + c.name)
        << c.name;
}

TEST_F(ListingCacheTest, LoadsEveryPartInOrder) {
  const ListingCache cache(Folder());
  const std::string file = Folder() + "copy.cachef.ELP";
  Write(file, kTwoEntries);
  RemoteFileList list;
  list.Add("stale", "", "", "", "", "", "", "");
  ASSERT_TRUE(cache.LoadFromCache(file, list, 0));
  ASSERT_EQ(Names(list), "ex070901.log www");
  const RemoteFileInfo a = list.Get(0), b = list.Get(1);
  EXPECT_EQ(a.Attrib + "|" + a.DateTime + "|" + a.Size + "|" + a.SymbolLink + "|" + a.Owner + "|" +
                a.Group + "|" + a.Description,
            "-rw-r--r--|2007/09/01 14:30|123456||web|www|first day");
  EXPECT_EQ(b.SymbolLink, "-> /var/www/");
  EXPECT_EQ(b.Description, "");
}

TEST_F(ListingCacheTest, MissingOrBrokenCopies) {
  const ListingCache cache(Folder());
  RemoteFileList list;
  list.Add("kept", "", "", "", "", "", "", "");
  EXPECT_FALSE(cache.LoadFromCache(Folder() + "none.cached.ELP", list, 0));
  EXPECT_EQ(Names(list), "kept");

  Write(Folder() + "short", "3\r\n" + kTwoEntries.substr(3));
  EXPECT_FALSE(cache.LoadFromCache(Folder() + "short", list, 0));
  EXPECT_EQ(Names(list), "ex070901.log www");  // what was read before the break stays

  Write(Folder() + "nocount", "many\r\nx\r\n");
  EXPECT_FALSE(cache.LoadFromCache(Folder() + "nocount", list, 0));

  Write(Folder() + "control", "2\r\nbad\x01name\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\ngood\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_TRUE(cache.LoadFromCache(Folder() + "control", list, 0));
  EXPECT_EQ(Names(list), "good");

  // Names that cannot be files in a local folder are left out as well.
  std::string hostile = "6\r\n";
  for (const char* name : {"..", "../evil.log", "a/b.log", "..\\win.log", "/etc/passwd", "fine.log"})
    hostile += std::string(name) + "\r\n" + "\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  Write(Folder() + "hostile", hostile);
  EXPECT_TRUE(cache.LoadFromCache(Folder() + "hostile", list, 0));
  EXPECT_EQ(Names(list), "fine.log");

  Write(Folder() + "empty", "0\n");
  EXPECT_TRUE(cache.LoadFromCache(Folder() + "empty", list, 0));
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ListingCacheTest, ExpiryCountsCalendarDays) {
  const std::string file = Folder() + "copy.cached.ELP";
  const ListingCache makesTheFolder(Folder());
  Write(file, kTwoEntries);
  SetWritten(file, QDate(2025, 1, 28));
  struct Case {
    QDate today;
    int days;
    bool fresh;
  } const cases[] = {
      {QDate(2025, 2, 3), 7, true},  // six days after the 28th of a 31-day month
      {QDate(2025, 2, 4), 7, false},
      {QDate(2025, 1, 28), 1, true},
      {QDate(2025, 1, 29), 1, false},
      {QDate(2030, 1, 1), 0, true},  // no expiry
      {QDate(2030, 1, 1), -3, true},
  };
  for (const auto& c : cases) {
    const ListingCache cache(Folder(), c.today);
    RemoteFileList list;
    list.Add("before", "", "", "", "", "", "", "");
    EXPECT_EQ(cache.LoadFromCache(file, list, c.days), c.fresh) << c.today.toString().toStdString();
    EXPECT_EQ(Names(list), c.fresh ? "ex070901.log www" : "before");
  }
  EXPECT_EQ(ListingCache(Folder(), QDate(2025, 2, 3)).CacheToday(), 20250203);
}

TEST_F(ListingCacheTest, CleaningDeletesOldCopiesOfTheChosenKinds) {
  const ListingCache cache(Folder(), QDate(2025, 2, 10));
  auto make = [&](const std::string& name, QDate written) {
    Write(Folder() + name, "0\r\n");
    SetWritten(Folder() + name, written);
  };
  auto reset = [&] {
    make("a.cached.ELP", QDate(2025, 1, 1));
    make("b.cachef.ELP", QDate(2025, 1, 1));
    make("c.cached.ELP", QDate(2025, 2, 9));
    make("notes.txt", QDate(2025, 1, 1));
  };
  reset();
  EXPECT_EQ(cache.CleanCache(false, false, 7), 0);
  EXPECT_EQ(cache.CleanCache(true, true, 0), 0);
  EXPECT_EQ(cache.CleanCache(true, false, 7), 1);
  EXPECT_FALSE(fs::exists(Folder() + "a.cached.ELP"));
  EXPECT_TRUE(fs::exists(Folder() + "b.cachef.ELP"));
  EXPECT_EQ(cache.CleanCache(false, true, 7), 1);
  reset();
  EXPECT_EQ(cache.CleanCache(true, true, 1), 3);
  EXPECT_TRUE(fs::exists(Folder() + "notes.txt"));
}

}  // namespace
}  // namespace kovra
