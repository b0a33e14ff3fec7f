#pragma once
// FtpFolderTree: the remote folders of an FTP client as a tree, one root "ftp://server/" per
// site the client logged in to, grown from the client's listings (and from listing copies in
// the cache when Preload is set). The node of the client's current folder stays selected; a
// click (WebStyle) or double click on another node, or expanding a folder never listed, moves
// the client there. Nodes keep the folder names as the bytes the server sent, so a move
// within the current site goes by that path and never through an address made of names.
#include "ftp/FtpClient.h"
#include "ftp/RemoteFileList.h"

#include <QIcon>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kovra {

class FtpFolderTree;

// The roots of the sites the tree has shown, by site key (server, port and login).
class FtpFolderRoots {
 public:
  explicit FtpFolderRoots(FtpFolderTree& treeView) : TreeView(treeView) {}

  FtpFolderTree& TreeView;
  int Count() const { return int(Keys.size()); }
  void Add(const std::string& key, QTreeWidgetItem* node);
  // Deletes every recorded root with its folders from the tree and forgets them; the tree's
  // root and current node are reset with them.
  void Clear();
  // Deletes the node from the tree and forgets it.
  void Delete(QTreeWidgetItem* node);
  // Forgets record i; the tree keeps the node.
  void Delete(int i);
  // The recorded root of a key while it is a node of the tree, else nullptr (a gone node's
  // record is forgotten).
  QTreeWidgetItem* Find(const std::string& key);

  std::vector<std::string> Keys;
  std::vector<QTreeWidgetItem*> Nodes;
};

class FtpFolderTree : public QTreeWidget {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(FtpFolderTree* Sender)>;

  explicit FtpFolderTree(QWidget* parent = nullptr);
  ~FtpFolderTree() override;

  bool Preload = true;
  TNotifyEvent OnFileDropped;
  std::vector<std::string> DroppedFiles;

  FtpClient* Client() const { return client_; }
  void SetClient(FtpClient* value);
  bool Accept() const { return accept_; }
  void SetAccept(bool value);
  bool WebStyle() const { return webStyle_; }
  void SetWebStyle(bool value);
  // The folder of the cache copies that Preload reads; the program's default when empty.
  void SetCacheFolder(const std::string& folder) { cacheFolder_ = folder; }

  FtpFolderRoots SiteInfo;
  QTreeWidgetItem* SiteRoot = nullptr;
  QTreeWidgetItem* CurrentNode = nullptr;
  bool Collapsed = false;

  // The node's address as its texts make it: the root's text, then each folder and "/".
  QString GetTreeNodeName(QTreeWidgetItem* node);
  // The node's folder on its server as the bytes the server sent ("/" for a root).
  QByteArray NodePath(QTreeWidgetItem* node) const;
  // Finds or makes the chain of folder nodes for a path below SiteRoot; CurrentNode := the
  // last. An empty segment ("//") stops the walk with CurrentNode unchanged.
  void Locate(const QByteArray& path);
  QTreeWidgetItem* IsTreeNodeExists(QTreeWidgetItem* parent, const QByteArray& name) const;
  void PreloadDir(QByteArray path, int depth);
  void UpdateView(const RemoteFileList& folders);
  void CollapseAll();
  void ExpandAll();

  // What a click on, or the expanding of, a node does.
  void NewOnClick(QTreeWidgetItem* node);
  void NewOnExpanding(QTreeWidgetItem* node);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class FtpFolderRoots;
  void Unregister();
  void NewOnFtpInfo(FtpInfo info);
  void NewOnDirectoryChanged();
  void NewOnListingDone();
  // Moves the client to the node: by path on the current site, by address on another.
  void MoveClientTo(QTreeWidgetItem* node);
  QTreeWidgetItem* AddFolderNode(QTreeWidgetItem* parent, const QByteArray& name, bool hasChildren);
  // A folder node of no parent yet; text is the name as displayed.
  QTreeWidgetItem* NewFolderNode(const QByteArray& name, const QString& text, bool hasChildren);
  // Moves a node whose label was edited to its place among its siblings.
  void KeepSorted(QTreeWidgetItem* node);
  // Frees the next slice of the nodes listings replaced, adds the next slice of those a
  // listing left to add.
  void GoOnAside();
  // The node's children go from the tree at once; they are freed a slice at a time.
  void DropChildren(QTreeWidgetItem* node);
  QTreeWidgetItem* TopOf(QTreeWidgetItem* node) const;
  bool IsNodeOfTree(QTreeWidgetItem* node) const;
  void SelectCurrent();
  std::string SiteKey() const;

  QPointer<FtpClient> client_;
  int infoSlot_ = -1;
  int changedSlot_ = -1;
  int listingSlot_ = -1;
  bool accept_ = false;
  bool webStyle_ = false;
  // The expand and collapse handlers run once a login installed them and while no step of
  // the tree itself expands nodes.
  bool handlersInstalled_ = false;
  bool expandHandlerOn_ = false;
  std::string cacheFolder_;
  QIcon folderIcon_;
  // A server may list hundreds of thousands of folders: their nodes are added, and those a
  // new listing replaces are freed, a slice each turn of the event loop.
  struct PendingFolder {
    qsizetype nameAt, nameSize;  // in names
    qsizetype textAt, textSize;  // in texts
    bool mark;                   // has-children mark
  };
  struct PendingNodes {
    QPersistentModelIndex node;  // invalid once the node is gone
    // Every name, and every name as displayed, one after another: two blocks, where a text
    // of its own for each of many folders costs most of the step in memory first touched.
    QByteArray names;
    QString texts;
    std::vector<PendingFolder> folders;  // in the order of their texts
    std::size_t next = 0;
    int children = 0;  // the node's children after the last slice
    QByteArrayView Name(const PendingFolder& f) const { return QByteArrayView(names).sliced(f.nameAt, f.nameSize); }
    QStringView Text(const PendingFolder& f) const { return QStringView(texts).sliced(f.textAt, f.textSize); }
  };
  // Adds the next slice of the nodes; whether some are left.
  bool AddSlice(PendingNodes& nodes);
  std::deque<PendingNodes> pending_;  // a folder's at most once
  std::vector<QTreeWidgetItem*> dropped_;  // out of the tree, not yet freed
  QTimer goOn_;
};

}  // namespace kovra
