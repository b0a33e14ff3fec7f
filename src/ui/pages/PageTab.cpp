/*
 * Shows the current site's channels and pages as a tree, with a list of one channel's pages beside
 * it, and carries out the commands that add, rename and delete them. The tree's current item
 * drives the rest: a change of it sets SelectedNodeKind, the popup menu and the toolbar, and the
 * commands then act on that item. Page nodes point to records held by their channel's record, so
 * nodes have to go before the records. Stored data is changed first and the tree follows.
 * pageDefAddMode and ChannelAddLevel have to be set before SaveColumn or a page dialog reads them.
 */
#include "ui/pages/PageTab.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/ObjectNames.h"
#include "ui/QtText.h"
#include "ui/TreeItems.h"
#include "ui/main/CurrentSite.h"
#include "ui/pages/PageNodes.h"
#include "sites/PageTable.h"
#include "ui/pages/ChannelDialog.h"
#include "ui/pages/PageDialog.h"
#include "ui/pages/HomePageDialog.h"
#include "ui/pages/WebAddress.h"

namespace kovra {

// 1 adds and 0 edits. The commands set it just before SaveColumn or ShowPageDialog, and
// PageDialog::SetTreeNode reads it when it takes its target.
int pageDefAddMode = 1;

namespace {

// Shares SelectedNodeKind with the TreeNode kinds, so it must differ from them; it also has its
// own row in kToolBarStates.
constexpr int kNothingSelected = 256;

// Throws when there is no connection instead of handing out an unusable database, so it is called
// inside a try block.
Database& Db() {
  if (!programDatabase || !programDatabase->Connected()) throw DbError("the database is not connected");
  return programDatabase->DatabaseKovra;
}

// Which toolbar commands a node kind allows.
struct ToolBarState {
  // kind and home together are the key of a row; the flags after them are the enabled states of
  // the buttons.
  short kind;
  bool home;
  bool addCol, addSubCol, addDir, edit, del, open;
};
// UpdatePageDefToolBar takes the first row that matches, so a pair of kind and home should occur
// once. Only a channel can be home, which is why pages and the empty selection have no row with
// home set. The home channel allows a sibling channel and a new page, but no sub-channel, edit or
// delete.
constexpr ToolBarState kToolBarStates[] = {
    {TreeNode::kChannel, false, true, true, true, true, true, false},
    {TreeNode::kChannel, true, true, false, true, false, false, false},
    {TreeNode::kPage, false, false, false, true, true, true, true},
    {kNothingSelected, false, true, false, false, false, false, false},
};

bool Confirm(const char* text, QWidget* parent) {
  return ShowMessageBox(text, "删除操作...", BoxIcon::Question, kBoxYes | kBoxNo, parent) == kBoxYes;
}

void Refuse(const char* text, QWidget* parent) { ShowMessageBox(text, "错误", BoxIcon::Critical, kBoxOk, parent); }

}  // namespace

PageTab::PageTab(QWidget* parent) : QWidget(parent) {
  QWidget* tab = this;
  auto* layout = new QVBoxLayout(tab);
  ToolBar1 = new QToolBar(tab);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolButtonAddCol = ToolBar1->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), "新增频道");
  ToolButtonAddSubCol = ToolBar1->addAction(style()->standardIcon(QStyle::SP_DirIcon), "新增子频道");
  ToolButtonAddDir = ToolBar1->addAction(style()->standardIcon(QStyle::SP_FileIcon), "添加网页");
  ToolButtonEdit = ToolBar1->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), "编辑");
  ToolButtonDel = ToolBar1->addAction(style()->standardIcon(QStyle::SP_TrashIcon), "删除");
  ToolButton2 = ToolBar1->addAction(style()->standardIcon(QStyle::SP_DriveNetIcon), "浏览网页");
  layout->addWidget(ToolBar1);

  auto* lists = new QHBoxLayout;
  TV_Web = new QTreeWidget(tab);
  TV_Web->setHeaderHidden(true);
  TV_Web->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TV_Web->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView3 = new QTreeWidget(tab);
  ListView3->setHeaderLabels({"网页（URL）", "网页功能描述", "网页所属频道"});
  // The description and the channel path keep their design widths, so a path two or three
  // channels deep shows whole; the address takes what they leave.
  constexpr int kAddressWidth = 300, kDescriptionWidth = 100, kChannelWidth = 200;
  QHeaderView* pageHeader = ListView3->header();
  // The last section would otherwise take the spare width as well and compete with the address
  // column, which is meant to stretch.
  pageHeader->setStretchLastSection(false);
  pageHeader->setSectionResizeMode(0, QHeaderView::Stretch);
  ListView3->setColumnWidth(1, kDescriptionWidth);
  ListView3->setColumnWidth(2, kChannelWidth);
  ListView3->setRootIsDecorated(false);
  ListView3->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView3->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView3->setContextMenuPolicy(Qt::CustomContextMenu);
  // The list needs the room of its three columns more than the tree of short channel names:
  // never less than the address's 300 pixels beside the other two, with a scroll bar shown.
  ListView3->setMinimumWidth(kAddressWidth + kDescriptionWidth + kChannelWidth + 2 * ListView3->frameWidth() +
                             ListView3->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView3));
  lists->addWidget(TV_Web, 1);
  lists->addWidget(ListView3, 3);
  layout->addLayout(lists, 1);

  PM_Column = new QMenu(this);
  N9 = PM_Column->addAction("新增频道");
  MN_SubColumn = PM_Column->addAction("新增子频道");
  Menu_ColumnEdit = PM_Column->addAction("编辑频道");
  N22 = PM_Column->addAction("删除频道");
  N13 = PM_Column->addSeparator();
  N11 = PM_Column->addAction("新增网页");
  PopupMenu_Dir = new QMenu(this);
  MenuItem15 = PopupMenu_Dir->addAction("新增网页");
  MenuItem14 = PopupMenu_Dir->addSeparator();
  Menu_DirEdit = PopupMenu_Dir->addAction("编辑网页");
  MenuItem18 = PopupMenu_Dir->addAction("删除网页");

  connect(ToolButtonAddCol, &QAction::triggered, this, &PageTab::MenuItemNullColClick);
  connect(N9, &QAction::triggered, this, &PageTab::MenuItemNullColClick);
  connect(ToolButtonAddSubCol, &QAction::triggered, this, &PageTab::MN_SubColumnClick);
  connect(MN_SubColumn, &QAction::triggered, this, &PageTab::MN_SubColumnClick);
  connect(ToolButtonAddDir, &QAction::triggered, this, &PageTab::nMenuItemAddDirClick);
  connect(N11, &QAction::triggered, this, &PageTab::nMenuItemAddDirClick);
  connect(MenuItem15, &QAction::triggered, this, &PageTab::nMenuItemAddDirClick);
  // The edit button shares the double-click handler, which picks the channel or the page edit by
  // the kind of the current node.
  connect(ToolButtonEdit, &QAction::triggered, this, &PageTab::TV_WebDblClick);
  connect(Menu_ColumnEdit, &QAction::triggered, this, &PageTab::Menu_ColumnEditClick);
  connect(Menu_DirEdit, &QAction::triggered, this, &PageTab::Menu_DirEditClick);
  connect(ToolButtonDel, &QAction::triggered, this, &PageTab::DeleteSelectedNode);
  connect(N22, &QAction::triggered, this, &PageTab::DeleteSelectedNode);
  connect(MenuItem18, &QAction::triggered, this, &PageTab::DeleteSelectedNode);
  connect(ToolButton2, &QAction::triggered, this, &PageTab::ToolButton2Click);

  connect(TV_Web, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { TV_WebChange(node); });
  connect(TV_Web, &QTreeWidget::itemClicked, this, [this] { TV_WebClick(); });
  connect(TV_Web, &QTreeWidget::itemDoubleClicked, this, [this] { TV_WebDblClick(); });
  connect(TV_Web, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // This has to run before the popup is tested: it makes the node under the mouse current and
    // picks its menu, or leaves none over empty space, and then nothing opens.
    TV_WebMouseDown(at);
    if (tvWebPopup_) tvWebPopup_->popup(TV_Web->viewport()->mapToGlobal(at));
  });
  connect(ListView3, &QTreeWidget::itemSelectionChanged, this, [this] { ListView3Change(); });
  connect(ListView3, &QTreeWidget::itemDoubleClicked, this, [this] { ListView3DblClick(); });
  connect(ListView3, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    ListView3MouseDown(at);
    if (listView3Popup_) listView3Popup_->popup(ListView3->viewport()->mapToGlobal(at));
  });
  NameObjects({{ToolBar1, "ToolBar1"}, {ToolButtonAddCol, "ToolButtonAddCol"},
               {ToolButtonAddSubCol, "ToolButtonAddSubCol"}, {ToolButtonAddDir, "ToolButtonAddDir"},
               {ToolButtonEdit, "ToolButtonEdit"}, {ToolButtonDel, "ToolButtonDel"}, {ToolButton2, "ToolButton2"},
               {TV_Web, "TV_Web"}, {ListView3, "ListView3"}, {PM_Column, "PM_Column"}, {N9, "N9"},
               {MN_SubColumn, "MN_SubColumn"}, {Menu_ColumnEdit, "Menu_ColumnEdit"}, {N22, "N22"}, {N13, "N13"},
               {N11, "N11"}, {PopupMenu_Dir, "PopupMenu_Dir"}, {MenuItem15, "MenuItem15"},
               {MenuItem14, "MenuItem14"}, {Menu_DirEdit, "Menu_DirEdit"}, {MenuItem18, "MenuItem18"}});
}

// Each call rereads the channels from the database, so the tree does not carry over from an
// earlier showing.
void PageTab::Shown() {
  ToolBar1->setEnabled(true);
  TV_Web->setEnabled(true);
  ListView3->setEnabled(true);
  ReloadPageTab();
}

void PageTab::Clear() {
  ClearTree(TV_Web);
  ListView3->clear();
}

QTreeWidgetItem* PageTab::SelectedNode() const { return TV_Web->currentItem(); }

// Covers the five commands that change channels or pages; the browse button ToolButton2 keeps its
// state.
void PageTab::DisablePageCommands() {
  for (QAction* a : {ToolButtonAddCol, ToolButtonAddSubCol, ToolButtonAddDir, ToolButtonEdit, ToolButtonDel})
    a->setEnabled(false);
}

// Replays the selection change, so the button states are worked out again from the current node.
// TV_WebChange reaches the toolbar only through SelectPageDefNode, which needs a node; without one
// the update is called here.
void PageTab::RestorePageCommands() {
  QTreeWidgetItem* node = TV_Web->currentItem();
  TV_WebChange(node);
  if (!node) UpdatePageDefToolBar();  // else the commands would stay disabled
}

namespace {

// Channels go ahead of the pages of their parent.
void AddChannelChild(QTreeWidget* tree, QTreeWidgetItem* parent, QTreeWidgetItem* item) {
  if (!parent) {
    tree->addTopLevelItem(item);
    return;
  }
  // With the children channel A, channel B, page p, page q the new channel goes to index 2, ahead
  // of p. Without pages it goes to the end. DeleteColumnNode relies on this order when it looks at
  // the first child only.
  int at = parent->childCount();
  for (int i = 0; i < parent->childCount(); ++i)
    if (NodeKind(parent->child(i)) == TreeNode::kPage) {
      at = i;
      break;
    }
  parent->insertChild(at, item);
}

// Takes the record over: after release() the node holds it, so a caller that still needs it must
// keep a raw pointer beforehand, as LoadColumnTree does.
PageTreeItem* NewChannelItem(std::unique_ptr<WebColumn> column, const QIcon& icon) {
  auto* item = new PageTreeItem(TreeNode::kChannel);
  item->setText(0, Q(column->NAME));
  item->setIcon(0, icon);
  item->node.data = column.release();
  return item;
}

// Only borrows the record, which stays in its channel's pages. Those are held by unique_ptr, so
// the address remains valid when further pages are appended.
PageTreeItem* NewPageItem(WebPage* page, const QIcon& icon) {
  auto* item = new PageTreeItem(TreeNode::kPage);
  item->setText(0, Q(page->PAGE));
  item->setIcon(0, icon);
  item->node.data = page;
  return item;
}

}  // namespace

// LoadColumnTree fills the tree with its signals blocked, so selecting the first node here is what
// sets the kind, menu, toolbar and list. An empty tree has no node to select, and the toolbar is
// updated directly.
void PageTab::ReloadPageTab() {
  ListView3->clear();
  LoadColumnTree();
  if (TV_Web->topLevelItemCount() > 0)
    TV_Web->setCurrentItem(TV_Web->topLevelItem(0));
  else
    UpdatePageDefToolBar();
}

void PageTab::LoadColumnTree() {
  std::vector<std::unique_ptr<WebColumn>> columns;
  try {
    columns = LoadSiteColumns(Db(), currentCenterId);
  } catch (const std::exception&) {
    ShowMessageBox("系统错误...webcolumn访问错误", "Kovra", BoxIcon::None, kBoxOk, this);
    return;  // the previous tree stays
  }
  ClearTree(TV_Web);
  // Holds back currentItemChanged while nodes are added, so TV_WebChange does not run on a
  // half-built tree. The caller then has to select a node or call TV_WebChange itself.
  QSignalBlocker block(TV_Web);
  const QIcon channelIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon pageIcon = style()->standardIcon(QStyle::SP_FileIcon);
  std::map<std::string, QTreeWidgetItem*> byId;
  bool pagesFailed = false;
  for (auto& column : columns) {
    QTreeWidgetItem* parent = nullptr;
    // Depth 0 means a top-level channel. Deeper ones look up their parent among the channels
    // already placed, so a parent has to come before its children in columns; one whose parent is
    // not found becomes top-level. Ids are trimmed on both sides, so a PARENTID of "12 " finds the
    // channel stored as "12".
    if (column->DEEPTH != 0) {
      auto found = byId.find(Trim(column->PARENTID));
      if (found != byId.end()) parent = found->second;
    }
    std::string id = Trim(column->COLUMNID);
    // The next line moves column into the node; raw keeps the record within reach for loading its
    // pages.
    WebColumn* raw = column.get();
    PageTreeItem* item = NewChannelItem(std::move(column), channelIcon);
    AddChannelChild(TV_Web, parent, item);
    byId.emplace(id, item);
    // Each channel has its own try block, so a failure in one does not stop the loading of the
    // others, and a single message follows after the loop.
    try {
      raw->LoadPages(Db());
    } catch (const std::exception&) {
      pagesFailed = true;  // the pages read before the failure stay
    }
    for (auto& page : raw->pages) item->addChild(NewPageItem(page.get(), pageIcon));
  }
  // Leaves no current item, so a later setCurrentItem by the caller counts as a change and emits
  // the signal.
  TV_Web->setCurrentItem(nullptr);
  if (pagesFailed) ShowMessageBox("系统错误...table PageAttr访问错误", "Kovra", BoxIcon::None, kBoxOk, this);
}

void PageTab::UpdatePageDefToolBar() {
  // An empty tree overrides whatever kind was recorded last, which leaves only the button for a
  // new channel enabled.
  if (TV_Web->topLevelItemCount() == 0) SelectedNodeKind = kNothingSelected;
  bool home = SelectedNodeKind == TreeNode::kChannel && IsHomeChannel(TV_Web->currentItem());
  for (const ToolBarState& s : kToolBarStates) {
    // A kind without a row in the table leaves the buttons as they are.
    if (s.kind != SelectedNodeKind || s.home != home) continue;
    ToolButtonAddCol->setEnabled(s.addCol);
    ToolButtonAddSubCol->setEnabled(s.addSubCol);
    ToolButtonAddDir->setEnabled(s.addDir);
    ToolButtonEdit->setEnabled(s.edit);
    ToolButtonDel->setEnabled(s.del);
    ToolButton2->setEnabled(s.open);
    return;
  }
}

void PageTab::TV_WebChange(QTreeWidgetItem* node) {
  SelectedNodeKind = kNothingSelected;
  if (node)
    SelectPageDefNode(node);
  else
    tvWebPopup_ = nullptr;
}

// node must already be the tree's current item, because UpdatePageDefToolBar makes its home test
// on currentItem() and not on this argument.
void PageTab::SelectPageDefNode(QTreeWidgetItem* node) {
  if (NodeKind(node) == TreeNode::kChannel) {
    tvWebPopup_ = PM_Column;
    bool home = IsHomeChannel(node);
    // One menu serves all channels, so these entries have to be switched back on for an ordinary
    // channel as well as off for the home channel.
    for (QAction* item : {MN_SubColumn, Menu_ColumnEdit, N22}) {
      item->setVisible(!home);
      item->setEnabled(!home);
    }
    N11->setText(home ? "新增首页" : "新增网页");
    SelectedNodeKind = TreeNode::kChannel;
    ShowColumnPages(node);
  } else if (NodeKind(node) == TreeNode::kPage) {
    // This branch leaves the list alone. Selecting a row in ListView3 makes its page node current
    // and so leads here; refilling the list now would delete the row whose selection is still
    // being handled.
    bool home = IsHomeChannel(node->parent());
    MenuItem15->setText(home ? "新增首页" : "新增网页");
    Menu_DirEdit->setText(home ? "编辑首页" : "编辑网页");
    MenuItem18->setText(home ? "删除首页" : "删除网页");
    tvWebPopup_ = PopupMenu_Dir;
    SelectedNodeKind = TreeNode::kPage;
  }
  UpdatePageDefToolBar();
}

// Refills the list even when the clicked node was already current and no change is signalled. For
// a page it shows the pages of its channel, which the selection change alone does not do.
void PageTab::TV_WebClick() {
  QTreeWidgetItem* node = TV_Web->currentItem();
  if (NodeKind(node) == TreeNode::kChannel)
    ShowColumnPages(node);
  else if (NodeKind(node) == TreeNode::kPage)
    ShowColumnPages(node->parent());
}

void PageTab::TV_WebDblClick() {
  if (RefuseDemoPageManagement()) return;
  short kind = NodeKind(TV_Web->currentItem());
  if (kind == TreeNode::kChannel)
    Menu_ColumnEditClick();
  else if (kind == TreeNode::kPage)
    Menu_DirEditClick();
}

void PageTab::TV_WebMouseDown(const QPoint& at) {
  QTreeWidgetItem* node = TV_Web->itemAt(at);
  if (!node) {
    tvWebPopup_ = nullptr;
    return;
  }
  TV_Web->setCurrentItem(node);
  // setCurrentItem signals nothing when the node is already current. After a right click on empty
  // space tvWebPopup_ is null, so the menu has to be chosen again here.
  SelectPageDefNode(node);
}

// The rows come from the loaded record; only the channel path needs the database, and if that
// fails the plain channel name is shown. A node that is not a channel just empties the list.
void PageTab::ShowColumnPages(QTreeWidgetItem* channelNode) {
  ListView3->clear();
  const WebColumn* column = ColumnOf(channelNode);
  if (!column) return;
  std::string path = column->NAME;
  try {
    path = ColumnPath(Db(), column->CENTERID, *column);
  } catch (const std::exception&) {
  }
  for (const auto& page : column->pages) {
    auto* row = new QTreeWidgetItem(ListView3);
    row->setText(0, Q(page->PAGE));
    row->setText(1, Q(page->FUNCTIONALITY));
    row->setText(2, Q(path));
  }
}

bool PageTab::PageExists(const std::string& url) const {
  try {
    return SitePageExists(Db(), currentCenterId, url);
  } catch (const std::exception&) {
    return false;  // the insert then meets the same failure
  }
}

// True means refused with the message already shown, so callers return at once. Commands that call
// one another each ask again, but the outer one stops first and the message appears once.
bool PageTab::RefuseDemoPageManagement() {
  if (currentCenterId != kDemoCenterId) return false;
  ShowMessageBox("Demo网站不能进行网页管理...", "Kovra提示", BoxIcon::Information, kBoxOk, this);
  return true;
}

namespace {

// Asks the channel dialog for a name; empty when cancelled.
std::string AskChannelName(const char* caption, const std::string& name) {
  // A missing dialog, a cancelled one and a blank name all give an empty string, so the callers
  // have a single case to test for.
  if (!channelDialog) return {};
  channelDialog->setWindowTitle(caption);
  channelDialog->chanelEdit->setText(Q(name));
  if (RunModal(*channelDialog) != ChannelDialog::kConfirmed) return {};
  return Trim(channelDialog->chanelEdit->text().toStdString());
}

}  // namespace

void PageTab::MenuItemNullColClick() {
  if (RefuseDemoPageManagement()) return;
  // -1 makes SaveColumn start from the parent of the selected node, so the new channel becomes a
  // sibling; MN_SubColumnClick sets 0 to start from the node itself.
  ChannelAddLevel = -1;
  pageDefAddMode = 1;
  std::string name = AskChannelName("增加同级频道", "");
  if (!name.empty()) SaveColumn(name);
}

void PageTab::MN_SubColumnClick() {
  if (RefuseDemoPageManagement()) return;
  ChannelAddLevel = 0;
  pageDefAddMode = 1;
  std::string name = AskChannelName("增加子频道", "");
  if (!name.empty()) SaveColumn(name);
}

void PageTab::Menu_ColumnEditClick() {
  if (RefuseDemoPageManagement()) return;
  QTreeWidgetItem* node = TV_Web->currentItem();
  WebColumn* column = ColumnOf(node);
  if (!column) return;
  // The home channel is recognised by its name, so a rename would end its special treatment. Its
  // edit command leads to adding a page instead.
  if (IsHomeChannel(node)) {
    nMenuItemAddDirClick();
    return;
  }
  pageDefAddMode = 0;
  std::string name = AskChannelName("频道编辑", column->NAME);
  // A cancelled dialog and an unchanged name both end here without touching the database.
  if (!name.empty() && name != column->NAME) SaveColumn(name);
}

void PageTab::SaveColumn(const std::string& name) {
  QTreeWidgetItem* selected = TV_Web->currentItem();
  if (pageDefAddMode == 1) {
    // Level 0 starts from the selected node, level -1 from its parent. For a top-level channel at
    // -1 that parent is null and the new channel is top-level too. For a page at level 0 the kind
    // test moves up to the page's channel, as a page cannot hold channels.
    QTreeWidgetItem* parent = selected;
    if (ChannelAddLevel == -1 && selected) parent = selected->parent();
    if (NodeKind(parent) == TreeNode::kPage) parent = parent->parent();
    auto column = std::make_unique<WebColumn>();
    if (const WebColumn* up = ColumnOf(parent)) {
      if (IsHomeChannel(parent)) {
        Refuse("首页频道下不能有子频道...", this);
        return;
      }
      // A child of a channel at depth 0 gets depth 1. Depth 0 with the parent id "-1" marks a
      // top-level channel, and LoadColumnTree tests the same depth when it rebuilds the tree.
      column->DEEPTH = up->DEEPTH + 1;
      column->PARENTID = up->COLUMNID;
    } else {
      parent = nullptr;
      column->DEEPTH = 0;
      column->PARENTID = "-1";
    }
    column->NAME = name;
    column->CENTERID = currentCenterId;
    try {
      // The check receives the site and the name but no parent, so a name used under a different
      // parent is not told apart from one among the siblings.
      if (ColumnNameExists(Db(), currentCenterId, name)) {
        Refuse("要增加的频道已经存在，请换个频道名称", this);
        return;
      }
      InsertColumn(Db(), *column);
    } catch (const std::exception&) {
      return;  // nothing stored, the tree keeps what it had
    }
    // Reached only after the insert went through, so a refused or failed channel gets no node.
    PageTreeItem* item = NewChannelItem(std::move(column), style()->standardIcon(QStyle::SP_DirIcon));
    AddChannelChild(TV_Web, parent, item);
    if (parent) parent->setExpanded(true);
    // Triggers TV_WebChange, which sets menu and toolbar for the new channel and replaces the list
    // with its pages, none so far.
    TV_Web->setCurrentItem(item);
  } else {
    WebColumn* column = ColumnOf(selected);
    if (!column) return;
    try {
      if (ColumnNameExists(Db(), currentCenterId, name, column->COLUMNID)) {
        Refuse("存在另外相同的频道名称，请换个频道名称", this);
        return;
      }
      if (!RenameColumn(Db(), column->COLUMNID, name)) return;
    } catch (const std::exception&) {
      return;
    }
    // Record and node text change only once the new name is stored. The list is refilled because
    // its third column shows the channel path.
    column->NAME = name;
    selected->setText(0, Q(name));
    ShowColumnPages(selected);
  }
  // The returns above skip this reset, so an add command must set the level itself each time.
  ChannelAddLevel = 0;
}

// Asks for confirmation and then leaves the work to DeleteColumnNode or DeletePageNode, which may
// delete the node; it must not be used after those calls.
void PageTab::DeleteSelectedNode() {
  if (RefuseDemoPageManagement()) return;
  QTreeWidgetItem* node = TV_Web->currentItem();
  short kind = NodeKind(node);
  if (kind == TreeNode::kChannel) {
    if (IsHomeChannel(node)) {
      ShowMessageBox("首页频道不能进行删除...", "Kovra提示", BoxIcon::Information, kBoxOk, this);
      return;
    }
    if (!Confirm("是否确认删除频道？", this)) return;
    DeleteColumnNode(node);
  } else if (kind == TreeNode::kPage) {
    if (!Confirm("是否确认删除网页？", this)) return;
    if (!DeletePageNode(node)) {
      // Show what the tables hold now.
      ListView3->clear();
      LoadColumnTree();
      // The reload ran with signals blocked, so the kind and the menu are brought in line with the
      // current item by hand.
      TV_WebChange(TV_Web->currentItem());
    }
  } else {
    return;
  }
  // If the last channel was deleted the tree is empty now, and this falls back to the state
  // without a selection.
  UpdatePageDefToolBar();
}

bool PageTab::DeleteColumnNode(QTreeWidgetItem* node) {
  if (RefuseDemoPageManagement()) return false;
  WebColumn* column = ColumnOf(node);
  if (!column) return false;
  // Sub-channels come first among the children, at every level.
  if (node->childCount() > 0 && NodeKind(node->child(0)) == TreeNode::kChannel) {
    ShowMessageBox("不能删除，因为本频道下还有子频道", "删除操作...", BoxIcon::Question, kBoxOk, this);
    return false;
  }
  try {
    // The stored rows go before the node. After a failure the tree is read again instead of being
    // patched, so it shows what the tables hold.
    DeleteColumnWithPages(Db(), column->COLUMNID);
  } catch (const std::exception&) {
    ShowMessageBox("删除频道失败!", "错误", BoxIcon::Critical, kBoxOk, this);
    ListView3->clear();
    LoadColumnTree();
    TV_WebChange(TV_Web->currentItem());
    return false;
  }
  // Has to come before the delete: removing the current node makes another one current, and
  // TV_WebChange may then fill the list for that channel.
  ListView3->clear();
  delete node;  // with its page nodes; the channel's record and pages go with it
  return true;
}

bool PageTab::DeletePageNode(QTreeWidgetItem* node) {
  const WebPage* page = PageOf(node);
  QTreeWidgetItem* channel = node ? node->parent() : nullptr;
  WebColumn* column = ColumnOf(channel);
  if (!page || !column) return false;
  // A copy, because the record behind page is freed below while the URL is still being compared.
  const std::string url = page->PAGE;
  try {
    if (!DeletePage(Db(), page->COLUMNID, url)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // Every row of the URL in this channel is gone: so are its nodes, before their records.
  std::vector<QTreeWidgetItem*> nodes;
  // The nodes are gathered first, since deleting inside the loop would shift the child indexes.
  // node itself is among them, so the caller's pointer is dead once this returns true.
  for (int i = 0; i < channel->childCount(); ++i)
    if (const WebPage* p = PageOf(channel->child(i)); p && p->PAGE == url) nodes.push_back(channel->child(i));
  for (QTreeWidgetItem* n : nodes) delete n;
  std::erase_if(column->pages, [&](const auto& p) { return p->PAGE == url; });
  // Removing the nodes may have made another channel current and filled the list with its pages;
  // this brings back the list of the channel just changed.
  ShowColumnPages(channel);
  return true;
}

void PageTab::nMenuItemAddDirClick() {
  if (RefuseDemoPageManagement()) return;
  QTreeWidgetItem* node = TV_Web->currentItem();
  QTreeWidgetItem* channel = nullptr;
  if (SelectedNodeKind == TreeNode::kChannel && NodeKind(node) == TreeNode::kChannel) {
    channel = node;
    channel->setExpanded(true);
  } else if (NodeKind(node) == TreeNode::kPage) {
    // With a page selected, the new page goes into the same channel.
    channel = node->parent();
  }
  if (!ColumnOf(channel)) return;
  // Must be set before ShowPageDialog, where the dialog takes its target and reads the mode.
  pageDefAddMode = 1;
  ShowPageDialog(channel);
}

void PageTab::Menu_DirEditClick() {
  if (RefuseDemoPageManagement()) return;
  QTreeWidgetItem* node = TV_Web->currentItem();
  if (NodeKind(node) != TreeNode::kPage) return;
  QTreeWidgetItem* channel = node->parent();
  // Mode 0 and a page of this channel as the current node are both needed when the dialog takes
  // its target; otherwise PageDefTargetFromTree turns the edit into an add.
  pageDefAddMode = 0;
  ShowPageDialog(channel);
}

void PageTab::ShowPageDialog(QTreeWidgetItem* channel) {
  // The home channel's pages have their own dialog.
  QDialog* dialog = nullptr;
  if (IsHomeChannel(channel)) {
    if (homePageDialog) homePageDialog->SetTreeNode(channel);
    dialog = homePageDialog;
  } else {
    // The target is set before show(), because PageDialog's showEvent already reads the site
    // address from it.
    if (pageDialog) pageDialog->SetTreeNode(channel);
    dialog = pageDialog;
  }
  if (!dialog) return;
  // show() does not wait for the user. The result arrives later, when SavePageDef calls PageAdded
  // or PageUpdated.
  dialog->show();
  dialog->raise();
}

void PageTab::ToolButton2Click() {
  if (RefuseDemoPageManagement()) return;
  // With a channel or nothing selected PageOf gives null and the command does nothing.
  if (const WebPage* page = PageOf(TV_Web->currentItem())) OpenWebAddress(page->PAGE, this);
}

// Ids are compared trimmed on both sides, as in LoadColumnTree; the result is null when the
// channel is not in the tree.
QTreeWidgetItem* PageTab::FindColumnNode(const std::string& columnId) const {
  std::string id = Trim(columnId);
  for (QTreeWidgetItemIterator it(TV_Web); *it; ++it)
    if (const WebColumn* c = ColumnOf(*it); c && Trim(c->COLUMNID) == id) return *it;
  return nullptr;
}

// Walks the whole tree and keeps the last match: with the same URL under channel A and a later
// channel B, the node under B is returned. The comparison is exact, including case.
QTreeWidgetItem* PageTab::FindPageNodeByText(const std::string& url) const {
  QTreeWidgetItem* found = nullptr;
  for (QTreeWidgetItemIterator it(TV_Web); *it; ++it)
    if (NodeKind(*it) == TreeNode::kPage && (*it)->text(0).toStdString() == url) found = *it;
  return found;
}

// Carries the choice in the list over to the tree, because the commands act on the tree's current
// item and not on the list row.
void PageTab::ListView3Change() {
  QList<QTreeWidgetItem*> rows = ListView3->selectedItems();
  listView3Popup_ = rows.isEmpty() ? nullptr : PopupMenu_Dir;
  if (rows.isEmpty()) return;
  std::string url = Trim(rows.front()->text(0).toStdString());
  if (url.empty()) return;
  if (QTreeWidgetItem* node = FindPageNodeByText(url)) TV_Web->setCurrentItem(node);
}

void PageTab::ListView3MouseDown(const QPoint& at) {
  listView3Popup_ = nullptr;
  QTreeWidgetItem* row = ListView3->itemAt(at);
  if (!row) return;
  ListView3->setCurrentItem(row);
  if (QTreeWidgetItem* node = FindPageNodeByText(Trim(row->text(0).toStdString()))) {
    TV_Web->setCurrentItem(node);
    // The menu's commands work on the current tree node, so it is offered only when the row's node
    // was found and made current.
    listView3Popup_ = PopupMenu_Dir;
  }
}

void PageTab::ListView3DblClick() {
  if (RefuseDemoPageManagement()) return;
  QTreeWidgetItem* row = ListView3->currentItem();
  if (!row) return;
  QTreeWidgetItem* node = FindPageNodeByText(Trim(row->text(0).toStdString()));
  if (!node) return;
  // Menu_DirEditClick edits the tree's current node, so the page behind the row has to become
  // current first.
  TV_Web->setCurrentItem(node);
  Menu_DirEditClick();
}

void PageTab::PageAdded(const WebPage& page) {
  QTreeWidgetItem* channel = FindColumnNode(page.COLUMNID);
  WebColumn* column = ColumnOf(channel);
  if (!column) return;  // not loaded: the next rebuild shows it
  // The channel gets its own copy before the node is made, so the node points to a record the
  // channel keeps and not to the caller's page.
  column->pages.push_back(std::make_unique<WebPage>(page));
  PageTreeItem* item = NewPageItem(column->pages.back().get(), style()->standardIcon(QStyle::SP_FileIcon));
  channel->addChild(item);
  TV_Web->setCurrentItem(item);
  // Making a page node current does not refill the list, so the new row has to be brought in here.
  ShowColumnPages(channel);
}

// Finds the nodes by the old channel id and URL and overwrites their records in place, so they
// keep their position and no pointer changes. Each child of the channel with the old URL is
// updated.
void PageTab::PageUpdated(const std::string& oldColumnId, const std::string& oldPage, const WebPage& page) {
  QTreeWidgetItem* channel = FindColumnNode(oldColumnId);
  if (!channel) return;
  for (int i = 0; i < channel->childCount(); ++i) {
    WebPage* p = PageOf(channel->child(i));
    if (!p || p->PAGE != oldPage) continue;
    p->PAGE = page.PAGE;
    p->FUNCTIONALITY = page.FUNCTIONALITY;
    // Text and record must change together: FindPageNodeByText compares the node text, while an
    // edit or a delete reads the record.
    channel->child(i)->setText(0, Q(page.PAGE));
  }
  // The rows are patched instead of being rebuilt, so the selection in the list survives.
  for (int i = 0; i < ListView3->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = ListView3->topLevelItem(i);
    if (row->text(0).toStdString() != oldPage) continue;
    row->setText(0, Q(page.PAGE));
    row->setText(1, Q(page.FUNCTIONALITY));
  }
}

}  // namespace kovra
