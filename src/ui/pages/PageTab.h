#pragma once
// The page management tab: the channel tree of the current site with its pages, the toolbar
// and menus by node kind, adding, renaming and deleting channels, deleting pages, the page
// list, and the commands that open the page dialogs.
#include <QWidget>
#include <string>

#include "engine/SiteRecords.h"

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace kovra {

// 1 when the next channel or page dialog adds, 0 when it edits.
extern int pageDefAddMode;

class PageTab : public QWidget {
  Q_OBJECT

 public:
  explicit PageTab(QWidget* parent);

  // The tab comes into view: its lists are enabled and read again.
  void Shown();
  // LoadColumnTree rebuilds TV_Web for the current site and leaves the selection, the kind,
  // the toolbar and ListView3 alone.
  void LoadColumnTree();
  // Empties the page list and loads the site's channel tree, its first channel current.
  void ReloadPageTab();
  // Empties the tree (freeing its records) and the page list: no site is left.
  void Clear();
  void UpdatePageDefToolBar();
  void TV_WebChange(QTreeWidgetItem* node);
  void TV_WebClick();
  void TV_WebDblClick();
  // A right click: the node under the point becomes the selection and its menu opens.
  void TV_WebMouseDown(const QPoint& at);
  void SelectPageDefNode(QTreeWidgetItem* node);
  void ShowColumnPages(QTreeWidgetItem* channelNode);
  // True when one of the current site's stored pages has the URL, ignoring case.
  bool PageExists(const std::string& url) const;
  void MenuItemNullColClick();
  void MN_SubColumnClick();
  void Menu_ColumnEditClick();
  void SaveColumn(const std::string& name);
  void DeleteSelectedNode();
  bool DeleteColumnNode(QTreeWidgetItem* node);
  bool DeletePageNode(QTreeWidgetItem* node);
  void nMenuItemAddDirClick();
  void Menu_DirEditClick();
  // Shows the page dialog for a channel node (the home page dialog for the home channel).
  void ShowPageDialog(QTreeWidgetItem* channel);
  void ToolButton2Click();
  void ListView3Change();
  void ListView3DblClick();
  void ListView3MouseDown(const QPoint& at);
  // The page dialogs report a saved page by ids; the tree and the list follow when the
  // channel is still loaded.
  void PageAdded(const WebPage& page);
  void PageUpdated(const std::string& oldColumnId, const std::string& oldPage, const WebPage& page);
  QTreeWidgetItem* FindColumnNode(const std::string& columnId) const;
  // The page node whose text is the URL, searching from the last node; null when none.
  QTreeWidgetItem* FindPageNodeByText(const std::string& url) const;
  // The node selected in TV_Web; null when none.
  QTreeWidgetItem* SelectedNode() const;
  // While a page dialog is open the toolbar's commands wait; after it they follow the
  // selection again.
  void DisablePageCommands();
  void RestorePageCommands();
  // True (after the refusal message) when the demonstration site is current.
  bool RefuseDemoPageManagement();
  // The popup menus a right click opens; null for none.
  QMenu* TV_WebPopupMenu() const { return tvWebPopup_; }
  QMenu* ListView3PopupMenu() const { return listView3Popup_; }

  int SelectedNodeKind = 0;
  int ChannelAddLevel = 0;

 private:
  QToolBar* ToolBar1;
  QAction* ToolButtonAddCol;
  QAction* ToolButtonAddSubCol;
  QAction* ToolButtonAddDir;
  QAction* ToolButtonEdit;
  QAction* ToolButtonDel;
  QAction* ToolButton2;
  QTreeWidget* TV_Web;
  QTreeWidget* ListView3;
  QMenu* PM_Column;
  QAction* N9;
  QAction* MN_SubColumn;
  QAction* Menu_ColumnEdit;
  QAction* N22;
  QAction* N13;
  QAction* N11;
  QMenu* PopupMenu_Dir;
  QAction* MenuItem15;
  QAction* MenuItem14;
  QAction* Menu_DirEdit;
  QAction* MenuItem18;

  QMenu* tvWebPopup_ = nullptr;
  QMenu* listView3Popup_ = nullptr;
};

}  // namespace kovra
