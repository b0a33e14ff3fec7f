// The remote folder tree: roots per site, chains grown from the client's folder and
// listings, moves by click, and quitting, against reports made by the test and a real server.
#include "ui/ftp/FtpFolderTree.h"

#include "ftp/FtpLiveServer.h"
#include "ftp/FtpProbe.h"

#include <QDir>
#include <QRegularExpression>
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
};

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
