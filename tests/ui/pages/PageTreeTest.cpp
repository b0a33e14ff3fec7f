// The page management tab and the page dialogs: the channel tree of a site, the commands by
// node kind, adding, renaming and deleting channels and pages, and the dialogs' saves.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

#include "ui/UiFixture.h"
#include "ui/main/CurrentSite.h"
#include "ui/pages/PageDialogSave.h"
#include "ui/pages/PageNodes.h"
#include "ui/pages/ChannelDialog.h"
#include "ui/pages/PageDialog.h"
#include "ui/pages/PageDefinitionDialog.h"
#include "ui/pages/BrowserAddressPicker.h"
#include "ui/pages/HomePageDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/pages/WebAddress.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

// Runs each test on two added sites beside the demonstration site, with the page tab open on site
// 30. The helpers read the result from two sides: Outline and Node look at the tree, ColumnRow and
// PageRow at the stored rows. Rows changed later through Exec are not in the tree until it is
// loaded again, by LoadColumnTree or by a change to the page tab.
class PageTreeTest : public UiFixture {
 protected:
  // Site 30 (current, index 1 of the combo) and site 70 without channels (index 2).
  // Channels of site 30, as stored (the row 30 is the site's own and never shown):
  //   10 首页 (d0)   11 新闻 (d0)   12 财经 (d0)   13 国内 (d1, under 11)   14 地方 (d2, under 13)
  //   15 孤儿 (d1, under the hidden row 30, so at the top)   30 站点 (hidden)
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    // Channels go in with children before parents and ids out of order, so the order the tests
    // expect in the tree cannot come from the order of insertion. The counter is set to 100, above
    // the ids used here, which makes the id of the first channel a test adds predictable.
    Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
         " values (30,30,'新闻网','ftp.news.cn','http://www.news.cn/','u','p',21,'htm'),"
         " (70,70,'商城','ftp.shop.cn','http://www.shop.cn/','u','p',21,'htm');"
         "insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values"
         " (14,30,'地方',2,13),(13,30,'国内',1,11),(12,30,'财经',0,-1),(11,30,'新闻',0,-1),(10,30,'首页',0,-1),"
         " (15,30,'孤儿',1,30),(30,30,'站点',0,-1);"
         "insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values"
         " ('http://www.news.cn/index.htm','首页',10,30),"
         " ('http://www.news.cn/china/a.htm','国内甲',13,30),"
         " ('http://www.news.cn/china/b.htm','国内乙',13,30),"
         " ('http://www.news.cn/local/x.htm','地方页',14,30);"
         "update dualnew set nextval=100;");
    StartProgram();
    // Index 0 is the demonstration site, which refuses page commands, so the tests work on index
    // 1. A fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(mainWindow->SwitchSite(1));
    Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheetPageDef"));
  }

  // Looks the widget up on each call, so no pointer is kept across a second StartProgram, as the
  // last test makes.
  static QTreeWidget* Tree() { return Part<QTreeWidget>("TV_Web"); }

  // The tree as indented texts, channels and pages in tree order.
  static std::vector<std::string> Outline() {
    std::vector<std::string> lines;
    // A std::function, because the lambda has to call itself by name. Two blanks stand for one
    // level: 地方 at depth 2 is indented by four.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      lines.push_back(std::string(depth * 2, ' ') + item->text(0).toStdString());
      for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) walk(Tree()->topLevelItem(i), 0);
    return lines;
  }

  // Returns the first match in tree order, in collapsed branches too, or null. A rebuild of the
  // tree destroys its items, so look a node up again by its text instead of keeping the pointer.
  static QTreeWidgetItem* Node(const std::string& text) {
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
      if ((*it)->text(0).toStdString() == text) return *it;
    return nullptr;
  }
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the old
  // selection.
  static void Select(const std::string& text) {
    QTreeWidgetItem* node = Node(text);
    ASSERT_NE(node, nullptr) << text;
    Tree()->setCurrentItem(node);
  }

  static std::vector<bool> ToolBar() {
    // The order matters: expected vectors list add channel, add sub-channel, add page, edit,
    // delete, open.
    return {Part<QAction>("ToolButtonAddCol")->isEnabled(), Part<QAction>("ToolButtonAddSubCol")->isEnabled(),
            Part<QAction>("ToolButtonAddDir")->isEnabled(), Part<QAction>("ToolButtonEdit")->isEnabled(),
            Part<QAction>("ToolButtonDel")->isEnabled(),    Part<QAction>("ToolButton2")->isEnabled()};
  }

  // What the user clicks: a tab of the main window, a node of the channel tree, a toolbar command.
  static void ClickTab(QWidget* tab) {
    QTabBar* bar = Part<QTabWidget>("PageControl1")->tabBar();
    // tabRect is in the coordinates of the tab bar, so the click goes to the bar and not to the
    // tab widget. The window must be shown for the position to be meaningful.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Part<QTabWidget>("PageControl1")->indexOf(tab)).center());
  }
  static void ClickNode(const std::string& text) {
    QTreeWidgetItem* node = Node(text);
    ASSERT_NE(node, nullptr) << text;
    Tree()->scrollToItem(node);  // opens its parents
    // Item rectangles are in viewport coordinates; the same point on the tree itself would be off
    // by its frame and header.
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(node).center());
  }
  static void ClickTool(QAction* command) {
    // An action has no place on screen; the click needs the button that the toolbar made for it.
    QTest::mouseClick(Part<QToolBar>("ToolBar1")->widgetForAction(command), Qt::LeftButton);
  }

  // The channel dialog answers with the name ("" cancels).
  void AnswerChannelName(const std::string& name) {
    // The name is captured by copy because the handler runs later, when a command opens the
    // dialog. It presses the dialog's own OK, so the checks made there run as for a user.
    modals["ChannelDialog"] = [name](QDialog& d) {
      if (name.empty()) return int(ChannelDialog::kCancelled);
      channelDialog->chanelEdit->setText(QString::fromStdString(name));
      channelDialog->BitBtnOK3Click();
      return d.result();
    };
  }

  std::string ColumnRow(const std::string& name) {
    // Reads through a connection of its own, so the answer is what was stored and not what the
    // program holds in memory.
    Database db;
    db.Open(DbPath());
    // The demonstration site (centerid 0) has channels of the same names and is left out. For 国内
    // the result is "1,11,30": depth, parent, site.
    Statement q = db.Prepare("select DEEPTH, PARENTID, CENTERID from webcolumn where name=? and centerid<>0");
    q.Bind(1, name);
    if (!q.Step()) return "none";
    return q.Text(0) + "," + q.Text(1) + "," + q.Text(2);
  }
  std::string PageRow(const std::string& url) {
    Database db;
    db.Open(DbPath());
    Statement q = db.Prepare("select FUNCTIONALITY, COLUMNID, SERVICEID from PageAttr where PAGE=?");
    q.Bind(1, url);
    if (!q.Step()) return "none";
    return q.Text(0) + "," + q.Text(1) + "," + q.Text(2);
  }
};

TEST_F(PageTreeTest, TheTreeHoldsTheChannelsInDepthAndIdOrderWithTheirPagesAfterThem) {
  // Depth 0 gives 10, 11, 12; depth 1 adds 13 under 11, and 15 at the top after 12 because its
  // parent row 30 is hidden; depth 2 adds 14 under 13. Pages follow the sub-channels, so 地方 stands
  // before a.htm.
  EXPECT_EQ(Outline(), (std::vector<std::string>{
                           "首页",
                           "  http://www.news.cn/index.htm",
                           "新闻",
                           "  国内",
                           "    地方",
                           "      http://www.news.cn/local/x.htm",
                           "    http://www.news.cn/china/a.htm",
                           "    http://www.news.cn/china/b.htm",
                           "财经",
                           "孤儿",
                       }));
  // The tab change selected the first node: the home channel with its page in the list.
  EXPECT_EQ(Tree()->currentItem(), Tree()->topLevelItem(0));
  // The kinds seen in these tests are 16 for a channel, 32 for a page and 256 for no selection.
  EXPECT_EQ(mainWindow->Pages().SelectedNodeKind, 16);
  ASSERT_EQ(Part<QTreeWidget>("ListView3")->topLevelItemCount(), 1);
  EXPECT_EQ(Part<QTreeWidget>("ListView3")->topLevelItem(0)->text(0).toStdString(), "http://www.news.cn/index.htm");
}

TEST_F(PageTreeTest, ThePageListShowsTheChannelPath) {
  Select("地方");
  ASSERT_EQ(Part<QTreeWidget>("ListView3")->topLevelItemCount(), 1);
  QTreeWidgetItem* row = Part<QTreeWidget>("ListView3")->topLevelItem(0);
  EXPECT_EQ(row->text(1).toStdString(), "地方页");
  // The path follows PARENTID upwards from 14 to 13 to 11, where -1 ends it, and is written from
  // the top down.
  EXPECT_EQ(row->text(2).toStdString(), "新闻\\国内\\地方");
}

TEST_F(PageTreeTest, ThePageListShowsDescriptionAndPathWhole) {
  // A fourth level with a longer name makes the path, and a longer description the text beside it,
  // harder to fit into the fixed columns.
  Exec("insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values (16,30,'省级频道',3,14);"
       "insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values"
       " ('http://www.news.cn/local/deep.htm','深层页面功能',16,30)");
  mainWindow->show();
  // Showing the window brings up the site tab, so this click is a real tab change and loads the
  // rows just inserted.
  ClickTab(Part<QWidget>("TabSheetPageDef"));
  ClickNode("省级频道");
  QTreeWidget* list = Part<QTreeWidget>("ListView3");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), "新闻\\国内\\地方\\省级频道");
  QHeaderView* header = list->header();
  EXPECT_EQ(header->sectionSize(1), 100);
  EXPECT_EQ(header->sectionSize(2), 200);
  // A cell whose text needs more than its column is drawn elided.
  for (int column : {1, 2}) {
    const QModelIndex cell = list->model()->index(0, column);
    EXPECT_LE(list->sizeHintForIndex(cell).width(), header->sectionSize(column)) << cell.data().toString().toStdString();
  }
}

// At the window's design size the address column is drawn 300 pixels wide beside the
// description and the channel path, all three in view; a larger window widens the address.
TEST_F(PageTreeTest, TheAddressColumnIsDrawnAtItsDesignWidth) {
  mainWindow->show();
  ClickTab(Part<QWidget>("TabSheetPageDef"));
  ClickNode("国内");
  QTreeWidget* list = Part<QTreeWidget>("ListView3");
  QHeaderView* header = list->header();
  // Enough pages for a scroll bar, which takes its room from the viewport.
  for (int i = 0; i < 40; ++i)
    new QTreeWidgetItem(list, {QString("http://www.news.cn/china/%1.htm").arg(i), "国内", "新闻\\国内"});
  struct Case {
    QSize window;
    int addressAtLeast;
  };
  // 770 by 383 is the design size. The wider window asks for at least 301 pixels, which a column
  // fixed at 300 would fail.
  for (const Case& c : {Case{QSize(770, 383), 300}, Case{QSize(1100, 500), 301}}) {
    SCOPED_TRACE(c.window.width());
    mainWindow->resize(c.window);
    // Layout after a resize is done through posted events, so they are handled before anything is
    // measured.
    QApplication::processEvents();
    // If the window did not take the size asked for, the widths below would say nothing about this
    // case.
    ASSERT_EQ(mainWindow->size(), c.window);
    EXPECT_GE(header->sectionSize(0), c.addressAtLeast);
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_EQ(header->sectionSize(2), 200);
    // Drawn: the three columns side by side from the left edge, inside the list's viewport.
    EXPECT_EQ(header->sectionViewportPosition(0), 0);
    // Left edge plus width of the last column is the right end of all three; with 300, 100 and 200
    // pixels the viewport must offer at least 600.
    EXPECT_LE(header->sectionViewportPosition(2) + header->sectionSize(2), list->viewport()->width());
    const QRect address = list->visualRect(list->model()->index(0, 0));
    EXPECT_GE(address.width(), c.addressAtLeast);
    EXPECT_TRUE(list->viewport()->rect().contains(address));
    // Confirms that the widths were measured with the scroll bar taking its share of the room.
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
  }
}

TEST_F(PageTreeTest, TheToolbarAndMenusFollowTheNodeKind) {
  struct Case {
    const char* node;
    int kind;
    std::vector<bool> toolbar;  // add channel, add sub-channel, add page, edit, delete, open
    QMenu* menu;
  };
  // The home channel has the same kind and menu as other channels but allows neither sub-channel,
  // edit nor delete. Opening is possible only on a page, the one node here with an address.
  const Case cases[] = {
      {"新闻", 16, {true, true, true, true, true, false}, Part<QMenu>("PM_Column")},
      {"首页", 16, {true, false, true, false, false, false}, Part<QMenu>("PM_Column")},
      {"http://www.news.cn/china/a.htm", 32, {false, false, true, true, true, true}, Part<QMenu>("PopupMenu_Dir")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    Select(c.node);
    EXPECT_EQ(mainWindow->Pages().SelectedNodeKind, c.kind);
    EXPECT_EQ(ToolBar(), c.toolbar);
    EXPECT_EQ(mainWindow->Pages().TV_WebPopupMenu(), c.menu);
  }
  // Entries of the shared menus are hidden or renamed to suit the selection, so these checks have
  // to follow their own Select.
  Select("首页");
  EXPECT_FALSE(Part<QAction>("MN_SubColumn")->isVisible());
  EXPECT_FALSE(Part<QAction>("N22")->isVisible());
  EXPECT_EQ(Part<QAction>("N11")->text().toStdString(), "新增首页");
  Select("http://www.news.cn/index.htm");
  EXPECT_EQ(Part<QAction>("Menu_DirEdit")->text().toStdString(), "编辑首页");

  // A site without channels: nothing selected, only "新增频道".
  ASSERT_TRUE(mainWindow->SwitchSite(2));
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(mainWindow->Pages().SelectedNodeKind, 256);
  EXPECT_EQ(ToolBar(), (std::vector<bool>{true, false, false, false, false, false}));
}

TEST_F(PageTreeTest, ChannelsAreAddedBesideAndBelowTheSelection) {
  Select("地方");
  AnswerChannelName("省内");
  mainWindow->Pages().MenuItemNullColClick();  // beside 地方: under 国内
  // The new channel takes depth and parent from the selected one: 地方 is stored with 2 and 13.
  EXPECT_EQ(ColumnRow("省内"), "2,13,30");
  EXPECT_EQ(Tree()->currentItem()->text(0).toStdString(), "省内");
  EXPECT_EQ(Tree()->currentItem()->parent(), Node("国内"));
  // Sub-channels stay ahead of the channel's pages.
  EXPECT_EQ(Node("国内")->child(1)->text(0).toStdString(), "省内");

  AnswerChannelName("县市");
  mainWindow->Pages().MN_SubColumnClick();   // below 省内
  EXPECT_EQ(ColumnRow("县市"), "3,100,30");  // 省内 took id 100
  // The counter stood at 100 and two channels were added, taking 100 and 101.
  EXPECT_EQ(Scalar("select nextval from dualnew"), 102);

  // With nothing selected there is no neighbour to follow, so the channel goes to the top level:
  // depth 0, parent -1.
  Tree()->setCurrentItem(nullptr);
  AnswerChannelName("体育");
  mainWindow->Pages().MenuItemNullColClick();
  EXPECT_EQ(ColumnRow("体育"), "0,-1,30");
  EXPECT_EQ(mainWindow->Pages().ChannelAddLevel, 0);
}

TEST_F(PageTreeTest, ChannelNamesAreUniqueInTheSiteIgnoringCase) {
  // A Latin name is needed, since Chinese text has no letter case to ignore. The row changes
  // behind the program's back, so the tree is loaded again before a node is selected by that name.
  Exec("update webcolumn set name='News' where columnid=11");
  mainWindow->Pages().LoadColumnTree();
  Select("财经");

  AnswerChannelName("NEWS");  // another channel's name in other letter case, anywhere in the site
  mainWindow->Pages().MenuItemNullColClick();
  EXPECT_TRUE(HasBox("要增加的频道已经存在，请换个频道名称"));
  EXPECT_EQ(ColumnRow("NEWS"), "none");

  AnswerChannelName("news");  // renaming 财经 to it is refused as well
  // A rename has its own check and message: it compares with other channels, not with the one
  // being renamed.
  mainWindow->Pages().Menu_ColumnEditClick();
  EXPECT_TRUE(HasBox("存在另外相同的频道名称，请换个频道名称"));
  EXPECT_EQ(ColumnRow("财经"), "0,-1,30");

  Select("News");
  AnswerChannelName("NEWS");  // its own name in other letter case is accepted
  mainWindow->Pages().Menu_ColumnEditClick();
  EXPECT_EQ(ColumnRow("NEWS"), "0,-1,30");
  // Channel 11 keeps its place after channel 10, since the order depends on ids and not on names.
  EXPECT_EQ(Node("NEWS"), Tree()->topLevelItem(1));
  // A channel of that name in another site keeps its name.
  EXPECT_EQ(Scalar("select count(*) from webcolumn where name='新闻' and centerid=0"), 1);

  AnswerChannelName("");  // an empty name never reaches the table
  // The dialog is driven directly, without a command opening it; a name of blanks alone counts as
  // empty.
  channelDialog->chanelEdit->setText("   ");
  channelDialog->BitBtnOK3Click();
  EXPECT_TRUE(HasBox("频道名称不能为空"));
}

TEST_F(PageTreeTest, TheHomeChannelTakesNoSubChannelAndCannotBeDeleted) {
  Select("首页");
  // The toolbar and menu offer no sub-channel here, so the test sets the add state itself and
  // calls SaveColumn, to prove that the save refuses as well and does not rely on the disabled
  // command.
  mainWindow->Pages().ChannelAddLevel = 0;
  pageDefAddMode = 1;
  mainWindow->Pages().SaveColumn("子频道");
  EXPECT_TRUE(HasBox("首页频道下不能有子频道..."));
  mainWindow->Pages().DeleteSelectedNode();
  EXPECT_TRUE(HasBox("首页频道不能进行删除..."));
  EXPECT_EQ(ColumnRow("首页"), "0,-1,30");
}

TEST_F(PageTreeTest, ALeafChannelIsDeletedWithItsPages) {
  Select("国内");
  // A channel with sub-channels is refused whatever pages it has; 国内 still has 地方 below it.
  mainWindow->Pages().DeleteSelectedNode();
  EXPECT_TRUE(HasBox("不能删除，因为本频道下还有子频道"));
  EXPECT_NE(Node("国内"), nullptr);

  Select("地方");
  mainWindow->Pages().DeleteSelectedNode();
  EXPECT_TRUE(HasBox("是否确认删除频道？"));
  EXPECT_EQ(ColumnRow("地方"), "none");
  // The pages of the channel must go with it, or their rows would name a channel that no longer
  // exists.
  EXPECT_EQ(PageRow("http://www.news.cn/local/x.htm"), "none");
  EXPECT_EQ(Node("地方"), nullptr);
  EXPECT_EQ(Node("http://www.news.cn/local/x.htm"), nullptr);
  // 国内 is a leaf now.
  Select("国内");
  mainWindow->Pages().DeleteSelectedNode();
  EXPECT_EQ(ColumnRow("国内"), "none");
  // Both a.htm and b.htm were stored under channel 13.
  EXPECT_EQ(Scalar("select count(*) from PageAttr where COLUMNID=13"), 0);
}

TEST_F(PageTreeTest, DeletingTheLastPageOfAChannelEmptiesItsList) {
  Select("http://www.news.cn/local/x.htm");
  // Answering no must leave the row alone; resetting boxAnswer below brings back the default,
  // which confirms.
  boxAnswer = [](const BoxRequest&) { return int(kBoxNo); };
  mainWindow->Pages().DeleteSelectedNode();
  EXPECT_NE(PageRow("http://www.news.cn/local/x.htm"), "none");
  boxAnswer = nullptr;
  Select("http://www.news.cn/local/x.htm");
  mainWindow->Pages().DeleteSelectedNode();
  EXPECT_EQ(PageRow("http://www.news.cn/local/x.htm"), "none");
  EXPECT_EQ(Node("地方")->childCount(), 0);
  // The page is held in three places: the table, the child nodes of the channel and the channel's
  // own pages list. They must shrink together.
  EXPECT_EQ(ColumnOf(Node("地方"))->pages.size(), 0u);
  Select("地方");
  EXPECT_EQ(Part<QTreeWidget>("ListView3")->topLevelItemCount(), 0);
}

TEST_F(PageTreeTest, APageAlreadyGoneFromTheTableRebuildsTheTree) {
  // Deleted behind the program's back, so the tree still shows a page whose row is gone.
  Exec("delete from PageAttr where PAGE='http://www.news.cn/china/b.htm'");
  Select("http://www.news.cn/china/b.htm");
  mainWindow->Pages().DeleteSelectedNode();
  EXPECT_EQ(Node("http://www.news.cn/china/b.htm"), nullptr);
  EXPECT_NE(Node("http://www.news.cn/china/a.htm"), nullptr);
  // The rebuild leaves nothing selected; the kind falls to 256 and only adding a channel stays
  // enabled.
  EXPECT_EQ(Tree()->currentItem(), nullptr);
  EXPECT_EQ(mainWindow->Pages().SelectedNodeKind, 256);
  EXPECT_EQ(ToolBar(), (std::vector<bool>{true, false, false, false, false, false}));
}

TEST_F(PageTreeTest, ARightClickSelectsTheNodeUnderThePointerOrOpensNoMenu) {
  mainWindow->resize(770, 383);
  mainWindow->show();  // shows the site tab
  Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheetPageDef"));
  // Item positions need a tree that is on screen and laid out.
  ASSERT_TRUE(Tree()->isVisible());
  QTreeWidgetItem* node = Node("财经");
  QPoint on = Tree()->visualItemRect(node).center();
  mainWindow->Pages().TV_WebMouseDown(on);
  EXPECT_EQ(Tree()->currentItem(), node);
  EXPECT_EQ(mainWindow->Pages().TV_WebPopupMenu(), Part<QMenu>("PM_Column"));
  // Three pixels above the lower edge there is no node at this window size, so no menu may open,
  // not even the one for the node still selected.
  mainWindow->Pages().TV_WebMouseDown(QPoint(5, Tree()->viewport()->height() - 3));
  EXPECT_EQ(mainWindow->Pages().TV_WebPopupMenu(), nullptr);

  Select("国内");
  // Row 1 of the list for 国内 is b.htm, as a.htm comes first.
  QTreeWidgetItem* row = Part<QTreeWidget>("ListView3")->topLevelItem(1);
  mainWindow->Pages().ListView3MouseDown(Part<QTreeWidget>("ListView3")->visualItemRect(row).center());
  // A click in the list moves the selection of the tree, which is what the menu commands work on.
  EXPECT_EQ(Tree()->currentItem(), Node("http://www.news.cn/china/b.htm"));
  EXPECT_EQ(mainWindow->Pages().ListView3PopupMenu(), Part<QMenu>("PopupMenu_Dir"));
  mainWindow->hide();
}

TEST_F(PageTreeTest, EveryCommandRefusesTheDemonstrationSite) {
  ASSERT_TRUE(mainWindow->SwitchSite(0));
  Select("新闻");
  const std::function<void()> commands[] = {
      [] { mainWindow->Pages().MenuItemNullColClick(); }, [] { mainWindow->Pages().MN_SubColumnClick(); },
      [] { mainWindow->Pages().nMenuItemAddDirClick(); }, [] { mainWindow->Pages().TV_WebDblClick(); },
      [] { mainWindow->Pages().DeleteSelectedNode(); },   [] { mainWindow->Pages().ToolButton2Click(); },
  };
  for (const auto& command : commands) {
    // Cleared on each pass, so the single box found afterwards belongs to this command.
    Boxes().clear();
    command();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Demo网站不能进行网页管理...");
  }
  EXPECT_TRUE(RecordedServices().modals.empty());
  // The demonstration site still has its four channels, so neither the adding nor the deleting
  // commands reached the table.
  EXPECT_EQ(Scalar("select count(*) from webcolumn where centerid=0"), 4);
}

TEST_F(PageTreeTest, OnlyWebAddressesAreOpened) {
  // A page may be stored without scheme and host; it appears in the tree but cannot be opened.
  Exec("insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values ('/local/y.htm','相对',14,30)");
  mainWindow->Pages().LoadColumnTree();
  Select("http://www.news.cn/local/x.htm");
  mainWindow->Pages().ToolButton2Click();
  Select("/local/y.htm");
  mainWindow->Pages().ToolButton2Click();
  // One entry only: the second call ended in a box and never reached the opener.
  EXPECT_EQ(RecordedServices().opened, (std::vector<std::string>{"http://www.news.cn/local/x.htm"}));
  EXPECT_TRUE(HasBox(kNotWebAddressText));
  // A leading blank and capital letters in the scheme do not matter; another scheme such as file:
  // is refused.
  EXPECT_TRUE(IsWebAddress(" HTTPS://a.cn/"));
  EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
}

TEST_F(PageTreeTest, TheHomePageDialogAddsTheSitesHomePage) {
  // With its page removed the home channel is empty, so the double click has a page to add.
  Exec("delete from PageAttr where COLUMNID=10");
  mainWindow->Pages().LoadColumnTree();
  Select("首页");
  mainWindow->Pages().TV_WebDblClick();  // on the home channel: add its page
  ASSERT_TRUE(homePageDialog->isVisible());
  // Mode 1 adds a page and mode 0 edits one, as the next test shows.
  EXPECT_EQ(homePageDialog->Target().mode, 1);
  EXPECT_EQ(homePageDialog->ComboBox1->currentText().toStdString(), "");
  // The dialog is not modal, since the call returned while it is open; switching the toolbar
  // commands off keeps a second one from being started from there.
  EXPECT_EQ(ToolBar(), (std::vector<bool>{false, false, false, false, false, false}));

  struct Refusal {
    const char* name;
    const char* message;
  };
  // The dialog takes a name relative to the site address, so a leading slash and a full address
  // are both refused, the latter in capital letters too.
  const Refusal refusals[] = {
      {"  ", "网站首页文件名不能为空"},
      {"a'b.htm", "网站首页文件名中不能有\"'\"字符"},
      {"a,b.htm", "网站首页文件名中不能有\",\"字符"},
      {"/index.htm", "不是一个合法的文件名"},
      {"HTTP://www.news.cn/index.htm", "不是一个合法的文件名"},
  };
  for (const Refusal& r : refusals) {
    Boxes().clear();
    homePageDialog->ComboBox1->setEditText(r.name);
    homePageDialog->BitBtnOK2Click();
    // One box for each bad name: the first rule broken ends the check, and the dialog stays open
    // for a correction.
    ASSERT_EQ(Boxes().size(), 1u) << r.name;
    EXPECT_EQ(Boxes()[0].text, r.message);
    EXPECT_TRUE(homePageDialog->isVisible());
  }

  homePageDialog->ComboBox1->setEditText("cn/index.asp");  // a sub-folder is a file name too
  homePageDialog->SpeedButton1Click();
  EXPECT_EQ(RecordedServices().opened.back(), "http://www.news.cn/cn/index.asp");
  homePageDialog->ComboBox1->setEditText("index.asp");
  homePageDialog->BitBtnOK2Click();
  // The stored row holds the full address, the description 首页, channel 10 and site 30.
  EXPECT_EQ(PageRow("http://www.news.cn/index.asp"), "首页,10,30");
  EXPECT_TRUE(HasBox("首页定义添加成功..."));
  EXPECT_FALSE(homePageDialog->isVisible());
  QTreeWidgetItem* node = Tree()->currentItem();
  EXPECT_EQ(node->text(0).toStdString(), "http://www.news.cn/index.asp");
  EXPECT_EQ(node->parent(), Node("首页"));
  EXPECT_EQ(Part<QTreeWidget>("ListView3")->topLevelItemCount(), 1);
  // Closing gave the commands back.
  EXPECT_EQ(ToolBar(), (std::vector<bool>{false, false, true, true, true, true}));
}

TEST_F(PageTreeTest, TheHomePageDialogEditsAndRefusesDuplicatesIgnoringCase) {
  // This page belongs to channel 12, so the later refusal proves that addresses are compared
  // across the site and not just within the home channel.
  Exec("insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values ('http://www.news.cn/main.htm','x',12,30)");
  mainWindow->Pages().LoadColumnTree();
  Select("首页");
  mainWindow->Pages().nMenuItemAddDirClick();
  // Differs from the stored index.htm by letter case alone.
  homePageDialog->ComboBox1->setEditText("INDEX.HTM");
  homePageDialog->BitBtnOK2Click();
  EXPECT_TRUE(HasBox("要增加的首页已经存在..."));
  // The dialog stayed open after the refusal and has to be closed before the next command is
  // given.
  homePageDialog->BitBtn1Click();

  Select("http://www.news.cn/index.htm");
  mainWindow->Pages().Menu_DirEditClick();
  EXPECT_EQ(homePageDialog->Target().mode, 0);
  EXPECT_EQ(homePageDialog->ComboBox1->currentText().toStdString(), "index.htm");
  homePageDialog->ComboBox1->setEditText("Main.HTM");  // another page of the site
  homePageDialog->BitBtnOK2Click();
  EXPECT_TRUE(HasBox("要修改的首页和其它已经存在的网页地址同名..."));
  // The duplicate check must leave out the page being edited, or a change of letter case could not
  // be saved.
  homePageDialog->ComboBox1->setEditText("Index.htm");  // only its own letter case
  homePageDialog->BitBtnOK2Click();
  EXPECT_TRUE(HasBox("首页定义修改成功..."));
  EXPECT_EQ(PageRow("http://www.news.cn/Index.htm"), "首页,10,30");
  EXPECT_EQ(Node("http://www.news.cn/Index.htm")->parent(), Node("首页"));
  EXPECT_EQ(Part<QTreeWidget>("ListView3")->topLevelItem(0)->text(0).toStdString(), "http://www.news.cn/Index.htm");
}

TEST_F(PageTreeTest, TheChannelPageDialogKeepsIdsAcrossARebuild) {
  Select("财经");
  mainWindow->Pages().nMenuItemAddDirClick();
  ASSERT_TRUE(pageDialog->isVisible());
  EXPECT_EQ(pageDialog->chennal1->text().toStdString(), "财经");
  EXPECT_EQ(pageDialog->pagefuc1->text().toStdString(), "财经");
  // Blanks around the address are dropped before it is stored, as the lookup below shows.
  pageDialog->page1->setText("  http://www.news.cn/money/  ");
  pageDialog->pagefuc1->clear();
  // After this a node pointer kept by the dialog would dangle; the save has to find the channel
  // again by its id.
  mainWindow->Pages().LoadColumnTree();  // every node the dialog was opened on is gone
  pageDialog->BitBtnOK2Click();
  EXPECT_EQ(PageRow("http://www.news.cn/money/"), "财经,12,30");  // empty description: the channel name
  EXPECT_TRUE(HasBox("网页定义添加成功..."));
  // 财经 had no pages before, so its one child is the page just saved, put into the rebuilt tree.
  EXPECT_EQ(Node("财经")->childCount(), 1);

  // A channel deleted while the dialog is open: nothing to save the page under.
  Select("财经");
  mainWindow->Pages().nMenuItemAddDirClick();
  // Only the row goes; the tree still shows the channel, so the save has to notice it from the
  // table.
  Exec("delete from webcolumn where columnid=12");
  pageDialog->page1->setText("http://www.news.cn/money/b.htm");
  pageDialog->BitBtnOK2Click();
  EXPECT_TRUE(HasBox(kNoChannelText));
  // Staying open lets the user keep what was typed; no page row may be written without a channel.
  EXPECT_TRUE(pageDialog->isVisible());
  EXPECT_EQ(PageRow("http://www.news.cn/money/b.htm"), "none");
  pageDialog->BitBtn1Click();
}

TEST_F(PageTreeTest, TheChannelPageDialogEditsAPageAndChecksItsUrl) {
  Select("国内");
  // Choosing a row in the page list selects the same page in the tree, and the double click below
  // then edits that page.
  Part<QTreeWidget>("ListView3")->setCurrentItem(Part<QTreeWidget>("ListView3")->topLevelItem(0));
  EXPECT_EQ(Tree()->currentItem(), Node("http://www.news.cn/china/a.htm"));  // the row's node
  mainWindow->Pages().ListView3DblClick();
  ASSERT_TRUE(pageDialog->isVisible());
  EXPECT_EQ(pageDialog->page1->text().toStdString(), "http://www.news.cn/china/a.htm");
  EXPECT_EQ(pageDialog->pagefuc1->text().toStdString(), "国内甲");
  // Each refusal leaves the dialog open, so all three bad addresses go through one opening and
  // their boxes are checked together afterwards.
  for (const char* bad : {"", "http://a.cn/x'y", "http://a.cn/x,y"}) {
    pageDialog->page1->setText(bad);
    pageDialog->BitBtnOK2Click();
  }
  EXPECT_TRUE(HasBox("网页URL地址不能为空"));
  EXPECT_TRUE(HasBox("网页URL地址中不能有\"'\"字符"));
  EXPECT_TRUE(HasBox("网页URL地址中不能有\",\"字符"));
  // The same as b.htm apart from letter case, and so taken by another page.
  pageDialog->page1->setText("HTTP://WWW.NEWS.CN/CHINA/B.HTM");
  pageDialog->BitBtnOK2Click();
  EXPECT_TRUE(HasBox("要修改的网页地址和其它已经存在的网页地址同名..."));
  pageDialog->page1->setText("http://www.news.cn/china/c.htm");
  pageDialog->pagefuc1->setText("国内丙");
  pageDialog->BitBtnOK2Click();
  EXPECT_EQ(PageRow("http://www.news.cn/china/c.htm"), "国内丙,13,30");
  // The edit changes the existing row instead of adding one, so the old address is gone.
  EXPECT_EQ(PageRow("http://www.news.cn/china/a.htm"), "none");
  EXPECT_NE(Node("http://www.news.cn/china/c.htm"), nullptr);
  EXPECT_FALSE(pageDialog->isVisible());
}

TEST_F(PageTreeTest, TheAddressPickerHasNothingToListHere) {
  Select("财经");
  mainWindow->Pages().nMenuItemAddDirClick();
  // The checks in this handler run inside SpeedButton2Click below. If it were not called, the box
  // expected after that click would be missing and the test would still fail.
  modals["BrowserAddressPicker"] = [](QDialog& d) {
    // The page dialog stays on top of other windows: the picker must open above it.
    EXPECT_TRUE(browserAddressPicker->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The native parent decides the stacking, so window handles are compared and not parent
    // widgets.
    EXPECT_EQ(browserAddressPicker->windowHandle()->transientParent(), pageDialog->windowHandle());
    browserAddressPicker->Refresh();
    EXPECT_EQ(browserAddressPicker->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(browserAddressPicker->Edit1->text().toStdString(), "http://www.news.cn/");
    // Nothing was picked from the empty list, so this button has to answer with a box.
    browserAddressPicker->SpeedButton1Click();
    return d.result();
  };
  pageDialog->SpeedButton2Click();
  EXPECT_TRUE(HasBox("还没有选择网址..."));
  pageDialog->BitBtn1Click();
}

TEST_F(PageTreeTest, TheReportPageDialogSavesAUrlUnderAChosenChannel) {
  // The address is set before FormShow, which is called by hand here in place of showing the
  // dialog.
  pageDefinitionDialog->page1->setText("http://www.news.cn/money/c.htm");
  pageDefinitionDialog->pagefuc1->setText("");
  pageDefinitionDialog->FormShow();
  std::vector<std::string> names;
  for (int i = 0; i < pageDefinitionDialog->chennal1->count(); ++i) names.push_back(pageDefinitionDialog->chennal1->itemText(i).toStdString());
  // The first entry is a prompt and no channel. The rest is ordered by name, and unlike the tree
  // it includes 站点, the site's own row.
  EXPECT_EQ(names, (std::vector<std::string>{kChooseChannelText, "国内", "地方", "孤儿", "新闻", "站点", "财经", "首页"}));

  // The prompt is still chosen, so there is no channel to save under.
  pageDefinitionDialog->BitBtnOK2Click();
  EXPECT_TRUE(HasBox("你还没有选择网页所属频道"));
  pageDefinitionDialog->chennal1->setCurrentText("财经");
  EXPECT_EQ(pageDefinitionDialog->pageDefColumnId, "12");
  // Choosing a channel sets its id and fills the empty description with its name.
  EXPECT_EQ(pageDefinitionDialog->pagefuc1->text().toStdString(), "财经");
  pageDefinitionDialog->BitBtnOK2Click();
  EXPECT_EQ(PageRow("http://www.news.cn/money/c.htm"), "财经,12,30");
  EXPECT_TRUE(HasBox("网页定义添加成功..."));
  EXPECT_EQ(pageDefinitionDialog->result(), QDialog::Accepted);
  EXPECT_EQ(Node("http://www.news.cn/money/c.htm"), nullptr);  // shown at the next rebuild

  pageDefinitionDialog->FormShow();
  // Set after FormShow this time; it differs from the page just saved only in letter case, so even
  // another channel does not make it a new page.
  pageDefinitionDialog->page1->setText("http://WWW.NEWS.CN/money/C.htm");
  pageDefinitionDialog->chennal1->setCurrentText("新闻");
  pageDefinitionDialog->BitBtnOK2Click();
  EXPECT_TRUE(HasBox("要增加的网页已经存在..."));
  // upper() counts rows in either spelling; a second one would mean that the refusal came too
  // late.
  EXPECT_EQ(Scalar("select count(*) from PageAttr where upper(PAGE)='HTTP://WWW.NEWS.CN/MONEY/C.HTM'"), 1);
}

TEST_F(PageTreeTest, YesToTheExitClosesAnOpenPageDialogWithTheProgram) {
  // The dialog is given as a function and not as a pointer, because the program is started again
  // in the loop and the global has to be read after that.
  struct Case {
    const char* channel;
    QDialog* (*dialog)();
  };
  const Case cases[] = {
      {"首页", [] { return static_cast<QDialog*>(homePageDialog); }},
      {"新闻", [] { return static_cast<QDialog*>(pageDialog); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    // The exit in one pass closes the program's windows, so the next pass begins with a new start.
    StartProgram();
    ASSERT_TRUE(mainWindow->SwitchSite(1));
    mainWindow->show();
    ClickTab(Part<QWidget>("TabSheetPageDef"));
    ClickNode(c.channel);
    ClickTool(Part<QAction>("ToolButtonAddDir"));
    QDialog* dialog = c.dialog();
    ASSERT_TRUE(dialog->isVisible());

    Boxes().clear();
    // The page dialog leaves the main window usable, so the exit can be chosen while it is open.
    // No answer is set, and the default one confirms.
    QTest::mouseClick(Part<QPushButton>("Btn_Exit"), Qt::LeftButton);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "确认退出系统吗？");
    // The program ends when no window of it is left on screen.
    EXPECT_FALSE(dialog->isVisible());
    // Both widgets and native windows are searched, so a window left on screen without a visible
    // widget is found too.
    std::vector<std::string> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) shown.push_back(window->objectName().toStdString());
    for (QWindow* window : QGuiApplication::topLevelWindows())
      if (window->isVisible()) shown.push_back(window->objectName().toStdString());
    // Comparing with an empty list makes a failure print the names of the windows left over.
    EXPECT_EQ(shown, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kovra::test
