// The remote folder tree: roots per site, chains grown from the client's folder and
// listings, listings of many folders, labels edited, moves by click, and quitting, against
// reports made by the test and a real server.
#include "ui/ftp/FtpFolderTree.h"

#include "ftp/FtpLiveServer.h"
#include "ftp/FtpProbe.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <random>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::FtpLiveServer;
using test::FtpProbe;
using test::WaitUntil;

// A client whose folder and login reports the test makes itself.
class ReportingFtp : public FtpClient {
 public:
  void LoggedInAt(const QByteArray& folder) {
    Directory_ = folder;
    DoFtpInfo(ftpLoggedIn, QString());
  }
  void ListedAt(const QByteArray& folder, const std::vector<std::pair<const char*, const char*>>& folders) {
    Directory_ = folder;
    Folders.Clear();
    for (const auto& [name, link] : folders) Folders.Add(name, "drwxr-xr-x", "2026/11/02 10:00", "0", link, "", "", "");
    CallNEvents(lkListingDone);
  }
  void ListedNames(const QByteArray& folder, const std::vector<std::string>& names) {
    Directory_ = folder;
    Folders.Clear();
    for (const std::string& name : names) Folders.Add(name, "drwxr-xr-x", "2026/11/02 10:00", "0", "", "", "", "");
    CallNEvents(lkListingDone);
  }
};

// Far more folders than the tree adds in one step: "<prefix>000042" ..., shuffled.
std::vector<std::string> ManyFolders(const char* prefix, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%06d", prefix, i);
    names.push_back(name);
  }
  std::shuffle(names.begin(), names.end(), std::mt19937(count));
  return names;
}

QStringList Texts(QTreeWidgetItem* node) {
  QStringList texts;
  for (int i = 0; node && i < node->childCount(); ++i) texts << node->child(i)->text(0);
  return texts;
}

QStringList Chain(QTreeWidgetItem* node) {
  QStringList texts;
  for (; node; node = node->parent()) texts.prepend(node->text(0));
  return texts;
}

QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
  for (int i = 0; parent && i < parent->childCount(); ++i)
    if (parent->child(i)->text(0) == text) return parent->child(i);
  return nullptr;
}

TEST(FtpFolderTreeTest, ALoginShowsTheSiteRootWithTheChainToTheFolderSelected) {
  ReportingFtp ftp;
  ftp.SetServer("s");
  FtpFolderTree tree;
  tree.Preload = false;
  tree.SetClient(&ftp);
  ftp.LoggedInAt("/logs/w3svc1");
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.topLevelItem(0)->text(0), "ftp://s/");
  EXPECT_EQ(Chain(tree.currentItem()), (QStringList{"ftp://s/", "logs", "w3svc1"}));
  EXPECT_EQ(tree.CurrentNode, tree.currentItem());
  EXPECT_EQ(tree.GetTreeNodeName(tree.CurrentNode), "ftp://s/logs/w3svc1/");
  EXPECT_EQ(tree.GetTreeNodeName(tree.SiteRoot), "ftp://s/");
  EXPECT_EQ(tree.GetTreeNodeName(nullptr), "");
  EXPECT_EQ(tree.NodePath(tree.CurrentNode), "/logs/w3svc1");

  // The same login again keeps its root; another user on the same server gets one of its own.
  ftp.LoggedInAt("/");
  EXPECT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
  ftp.Username = "other";
  ftp.LoggedInAt("/");
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  EXPECT_EQ(tree.topLevelItem(1)->text(0), "ftp://s/");
  EXPECT_EQ(tree.SiteInfo.Count(), 2);
}

TEST(FtpFolderTreeTest, AListingReplacesTheFoldersOfItsNodeAndLinksCannotBeExpanded) {
  ReportingFtp ftp;
  ftp.SetServer("s");
  FtpFolderTree tree;
  tree.Preload = false;
  tree.SetClient(&ftp);
  ftp.LoggedInAt("/");
  ftp.ListedAt("/", {{"logs", ""}, {"www", "/var/www"}, {"old", ""}});
  QTreeWidgetItem* root = tree.SiteRoot;
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(Child(root, "logs")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(Child(root, "www")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  ftp.ListedAt("/", {{"logs", ""}});
  EXPECT_EQ(root->childCount(), 1);
  // A folder without sub-folders loses its mark.
  ftp.ListedAt("/logs", {});
  EXPECT_EQ(Child(root, "logs")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  EXPECT_EQ(tree.currentItem(), Child(root, "logs"));
}

TEST(FtpFolderTreeTest, NodesKeepTheBytesTheServerSent) {
  ReportingFtp ftp;
  ftp.SetServer("s");
  FtpFolderTree tree;
  tree.Preload = false;
  tree.SetClient(&ftp);
  const QByteArray gbk("\xC8\xD5\xD6\xBE", 4);  // "日志" in GBK
  ftp.LoggedInAt("/" + gbk);
  EXPECT_EQ(tree.currentItem()->text(0), QString::fromUtf8("日志"));
  EXPECT_EQ(tree.NodePath(tree.currentItem()), "/" + gbk);
}

TEST(FtpFolderTreeTest, ClearingTheSitesLeavesNoPointerIntoTheTree) {
  ReportingFtp ftp;
  ftp.SetServer("s");
  FtpFolderTree tree;
  tree.Preload = false;
  tree.SetClient(&ftp);
  ftp.LoggedInAt("/a/b");
  tree.SiteInfo.Clear();
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  EXPECT_EQ(tree.SiteRoot, nullptr);
  EXPECT_EQ(tree.CurrentNode, nullptr);
  EXPECT_EQ(tree.SiteInfo.Count(), 0);
  tree.NewOnClick(tree.currentItem());
  tree.NewOnExpanding(tree.SiteRoot);
  ftp.ListedAt("/a", {{"c", ""}});
  ftp.CallNEvents(lkDirectoryChanged);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  // A new login grows a new root.
  ftp.LoggedInAt("/a");
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(Chain(tree.currentItem()), (QStringList{"ftp://s/", "a"}));
}

// A tree on a client logged in at "/" of the server s.
class FtpFolderTreeAtRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ftp.SetServer("s");
    tree.Preload = false;
    tree.SetClient(&ftp);
    ftp.LoggedInAt("/");
    root = tree.SiteRoot;
    ASSERT_NE(root, nullptr);
  }

  // Waits until the node has the count of folder nodes, and lets the window go on a turn more.
  static bool AllAdded(QTreeWidgetItem* node, int count) {
    const bool added = WaitUntil([&] { return node->childCount() >= count; });
    QApplication::processEvents();
    return added;
  }

  // The texts of ManyFolders in order.
  static QStringList InOrder(const char* prefix, int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i) texts << QString::asprintf("%s%06d", prefix, i);
    return texts;
  }

  ReportingFtp ftp;
  FtpFolderTree tree;
  QTreeWidgetItem* root = nullptr;
};

// A server that lists tens of thousands of folders: the listing's end returns once the first
// of their nodes are in, the rest follow while the window runs, each folder once, in the order
// of their texts (a name that shows as another does after it, as listed).
TEST_F(FtpFolderTreeAtRootTest, AListingOfManyFoldersAddsEachOnceInOrderWhileTheWindowRuns) {
  std::vector<std::string> names = ManyFolders("d", 20000);
  const std::string utf8 = "\xE6\x97\xA5";  // 日 in UTF-8, then in GBK: shown alike
  const std::string gbk = "\xC8\xD5";
  names.insert(names.begin() + 7, {gbk, "d000005", ".", "..", utf8, gbk});
  ftp.ListedNames("/", names);
  EXPECT_GT(root->childCount(), 0);
  EXPECT_LT(root->childCount(), 20002);
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(tree.currentItem(), root);
  ASSERT_TRUE(AllAdded(root, 20002));
  EXPECT_EQ(Texts(root), InOrder("d", 20000) << QString::fromUtf8("日") << QString::fromUtf8("日"));
  EXPECT_EQ(tree.NodePath(root->child(20000)), "/" + QByteArray::fromStdString(gbk));
  EXPECT_EQ(tree.NodePath(root->child(20001)), "/" + QByteArray::fromStdString(utf8));
  EXPECT_EQ(tree.currentItem(), root);
}

// A listing of the same folder while the nodes of the one before are still being added: only
// its folders are there, also once the other's would all have been added.
TEST_F(FtpFolderTreeAtRootTest, AListingReplacesTheFoldersOfOneStillBeingAdded) {
  ftp.ListedNames("/", ManyFolders("a", 20000));
  ftp.ListedAt("/", {{"other", ""}, {"b", ""}});
  EXPECT_EQ(Texts(root), (QStringList{"b", "other"}));
  // Nodes go in a slice a turn, this listing's after any the first left.
  ftp.ListedNames("/other", ManyFolders("c", 20000));
  QTreeWidgetItem* other = Child(root, "other");
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(AllAdded(other, 20000));
  EXPECT_EQ(Texts(root), (QStringList{"b", "other"}));
  EXPECT_EQ(tree.currentItem(), other);
}

// A listing of one of those folders while they are still being added: that folder is found or
// made once, and the first folder still gets every one of its folders.
TEST_F(FtpFolderTreeAtRootTest, AListingOfAnotherFolderLeavesTheFirstAllItsFolders) {
  ftp.ListedNames("/", ManyFolders("a", 20000));
  ftp.ListedAt("/a019999", {{"inner", ""}});
  ASSERT_TRUE(AllAdded(root, 20000));
  EXPECT_EQ(Texts(root), InOrder("a", 20000));
  EXPECT_EQ(Texts(Child(root, "a019999")), QStringList{"inner"});
  EXPECT_EQ(tree.currentItem(), Child(root, "a019999"));
}

// A label the user edits (F2) takes its place among its siblings, as every label has one.
TEST_F(FtpFolderTreeAtRootTest, AnEditedLabelMovesToItsPlaceInTheOrder) {
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
  ftp.ListedAt("/", {{"a", ""}, {"m", ""}, {"z", ""}});
  QTreeWidgetItem* a = Child(root, "a");
  ASSERT_NE(a, nullptr);
  tree.setCurrentItem(a);
  QTest::keyClick(&tree, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, "q");
  QTest::keyClick(editor, Qt::Key_Return);
  // The editor hands its text over once the window's events run.
  ASSERT_TRUE(WaitUntil([&] { return a->text(0) == "q"; }));
  EXPECT_EQ(Texts(root), (QStringList{"m", "q", "z"}));
  EXPECT_EQ(root->child(1), a);
  EXPECT_EQ(tree.NodePath(a), "/a");
}

class FtpFolderTreeLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(server_.Start(&error)) << error.toStdString();
    QDir root(server_.Root());
    for (const char* folder : {"logs/w3svc1", "logs/@eaDir", "logs/a%0D%0Ab", "other"})
      ASSERT_TRUE(root.mkpath(folder)) << folder;
    ftp_.SetServer("127.0.0.1");
    ftp_.Port = server_.Port();
    ftp_.Username = server_.User;
    ftp_.Password = server_.Password;
    ftp_.Passive = true;
    ftp_.Retries = 0;
    tree_.Preload = false;
    tree_.SetClient(&ftp_);
    // As the browser does: list after the login and after each change of folder.
    ftp_.OnLoggedIn = [](FtpClient* f) { f->Refresh(); };
    ftp_.OnDirectoryChanged = [](FtpClient* f) { f->Refresh(); };
    ftp_.OnListingDone = [this](FtpClient*) { ++listings_; };
  }

  bool LogIn(const QString& folder) {
    ftp_.InitialDirectory = folder;
    const int before = listings_;
    ftp_.Login();
    return WaitUntil([&] { return listings_ > before && !ftp_.Busy(); });
  }

  // Clicks the node and waits for the listing of its folder.
  bool Click(QTreeWidgetItem* node) {
    const int before = listings_;
    tree_.NewOnClick(node);
    return WaitUntil([&] { return listings_ > before && !ftp_.Busy(); });
  }

  FtpLiveServer server_;
  FtpClient ftp_;
  FtpProbe probe_{ftp_};
  FtpFolderTree tree_;
  int listings_ = 0;
};

TEST_F(FtpFolderTreeLiveTest, AClickMovesTheClientByPathAlsoIntoOddlyNamedFolders) {
  ASSERT_TRUE(LogIn("/logs/w3svc1"));
  ASSERT_EQ(tree_.topLevelItemCount(), 1);
  EXPECT_EQ(Chain(tree_.currentItem()), (QStringList{"ftp://127.0.0.1/", "logs", "w3svc1"}));

  QTreeWidgetItem* logs = tree_.currentItem()->parent();
  ASSERT_TRUE(Click(logs));
  EXPECT_EQ(ftp_.Directory(), "/logs");
  EXPECT_EQ(tree_.currentItem(), logs);
  EXPECT_EQ(logs->childCount(), 3);

  for (const char* odd : {"@eaDir", "a%0D%0Ab"}) {
    probe_.Clear();
    QTreeWidgetItem* node = Child(logs, odd);
    ASSERT_NE(node, nullptr) << odd;
    ASSERT_TRUE(Click(node)) << odd;
    EXPECT_EQ(ftp_.Directory(), QByteArray("/logs/") + odd);
    EXPECT_EQ(tree_.currentItem(), node);
    EXPECT_TRUE(probe_.Errors().empty()) << odd;
    const QStringList sent = probe_.Sent();
    EXPECT_EQ(sent.value(0), QString("CWD /logs/") + odd);
    for (const QString& command : sent)
      EXPECT_TRUE(QRegularExpression("^(CWD|PWD|TYPE|PASV|EPSV|PORT|EPRT|LIST)\\b").match(command).hasMatch())
          << command.toStdString();
    ASSERT_TRUE(Click(logs));
  }

  // Clicking the current folder's node sends nothing.
  probe_.Clear();
  tree_.NewOnClick(tree_.CurrentNode);
  EXPECT_TRUE(probe_.Sent().isEmpty());
}

TEST_F(FtpFolderTreeLiveTest, AfterQuittingTheTreeIsEmptyAndAClickDoesNothing) {
  ASSERT_TRUE(LogIn("/logs"));
  ASSERT_NE(Child(tree_.SiteRoot, "logs"), nullptr);
  bool quit = false;
  ftp_.OnFtpQuit = [&](FtpClient*) {
    quit = true;
    tree_.SiteInfo.Clear();
  };
  ftp_.Quit();
  ASSERT_TRUE(WaitUntil([&] { return quit; }));
  EXPECT_EQ(tree_.topLevelItemCount(), 0);
  EXPECT_EQ(tree_.SiteRoot, nullptr);
  EXPECT_EQ(tree_.CurrentNode, nullptr);
  probe_.Clear();
  tree_.NewOnClick(tree_.currentItem());
  tree_.NewOnExpanding(tree_.CurrentNode);
  EXPECT_TRUE(probe_.Sent().isEmpty());
  // A second visit starts from a new root.
  ASSERT_TRUE(LogIn("/logs"));
  ASSERT_EQ(tree_.topLevelItemCount(), 1);
  EXPECT_EQ(Chain(tree_.currentItem()), (QStringList{"ftp://127.0.0.1/", "logs"}));
}

TEST_F(FtpFolderTreeLiveTest, ExpandingAFolderNeverListedMovesTheClientIntoIt) {
  ASSERT_TRUE(LogIn("/"));
  QTreeWidgetItem* other = Child(tree_.SiteRoot, "other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->childCount(), 0);
  const int before = listings_;
  tree_.expandItem(other);
  ASSERT_TRUE(WaitUntil([&] { return listings_ > before && !ftp_.Busy(); }));
  EXPECT_EQ(ftp_.Directory(), "/other");
  EXPECT_EQ(tree_.currentItem(), other);
}

TEST_F(FtpFolderTreeLiveTest, AnAddressLogsInOrMovesWithinTheSameLogin) {
  const QString site = QString("ftp://%1:%2@127.0.0.1:%3").arg(server_.User, server_.Password).arg(server_.Port());
  ftp_.Username.clear();
  ftp_.Password.clear();
  int before = listings_;
  ftp_.SetUrl(site + "/logs/");
  ASSERT_TRUE(WaitUntil([&] { return listings_ > before && !ftp_.Busy(); }));
  EXPECT_EQ(ftp_.Directory(), "/logs");
  EXPECT_EQ(ftp_.Username, server_.User);
  EXPECT_EQ(Chain(tree_.currentItem()), (QStringList{"ftp://127.0.0.1/", "logs"}));

  // The same login moves without logging in again; an address without a user keeps the login.
  probe_.Clear();
  before = listings_;
  ftp_.SetUrl(QString("ftp://127.0.0.1:%1/logs/%40eaDir/").arg(server_.Port()));
  ASSERT_TRUE(WaitUntil([&] { return listings_ > before && !ftp_.Busy(); }));
  EXPECT_EQ(ftp_.Directory(), "/logs/@eaDir");
  EXPECT_EQ(probe_.Sent().value(0), "CWD /logs/@eaDir");
  EXPECT_FALSE(probe_.Sent().join('\n').contains("USER"));

  // An escaped line break never becomes a second command.
  probe_.Clear();
  ftp_.SetUrl(site + "/logs/a%0D%0ANOOP/");
  ASSERT_TRUE(WaitUntil([&] { return !ftp_.Busy() && !probe_.Errors().empty(); }));
  for (const QString& command : probe_.Sent())
    EXPECT_FALSE(command.startsWith("CWD") || command.contains("NOOP")) << command.toStdString();
  EXPECT_TRUE(ftp_.LoggedIn());

  probe_.Clear();
  ftp_.SetUrl("http://127.0.0.1/logs/");
  EXPECT_EQ(probe_.Errors(), std::vector<FtpError>{ftpBadURL});
  EXPECT_TRUE(probe_.Sent().isEmpty());
}

}  // namespace
}  // namespace kovra
