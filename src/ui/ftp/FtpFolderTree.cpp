/*
 * Keeps a tree widget of remote folders in step with an FTP client. Client events drive it: a
 * login finds or makes the site's root, a directory change walks or builds the path to the current
 * node, and a finished listing fills that node. UpdateView adds a first slice of nodes and queues
 * the rest in pending_, which GoOnAside works off by timer together with the nodes waiting in
 * dropped_. SiteRoot and CurrentNode are plain pointers shared by these steps, so whatever deletes
 * nodes has to reset them first. Clicks and expansions go the other way and ask the client to
 * move.
 */
#include "ui/ftp/FtpFolderTree.h"

#include "ftp/FtpAddress.h"
#include "ftp/ListingCache.h"
#include "ftp/RemoteText.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QSet>
#include <QStyle>
#include <QUrl>
#include <algorithm>

namespace kovra {

namespace {

constexpr int kNameRole = Qt::UserRole;     // a folder's name, bytes as sent
constexpr int kKeyRole = Qt::UserRole + 1;  // a root's site key
constexpr int kMaxDroppedPath = 254;
// Folder nodes added, or freed, in one turn of the event loop: some milliseconds.
constexpr std::size_t kNodesASlice = 4096;

// The policy doubles as stored state that HasMark reads back, so a folder can show an expander
// before it has child nodes.
void SetMark(QTreeWidgetItem* node, bool hasChildren) {
  node->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                            : QTreeWidgetItem::DontShowIndicator);
}

bool HasMark(QTreeWidgetItem* node) { return node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator; }

// Gathers the names by their bytes, not their texts, so that a listing is checked with one hash
// lookup a name instead of a walk over the children.
QSet<QByteArray> ChildNames(QTreeWidgetItem* node) {
  QSet<QByteArray> names;
  for (int i = 0; i < node->childCount(); ++i) names.insert(node->child(i)->data(0, kNameRole).toByteArray());
  return names;
}

// Where a node with the text goes among the parent's children, kept in the order of their
// texts: after every child whose text does not sort after it.
int SortedPlace(QTreeWidgetItem* parent, const QString& text) {
  // With children a, c, c, e and the text c: middle 2 is not after c, so low becomes 3; middle 3
  // is e, so high becomes 3, and the node goes in at 3, behind its equals.
  int low = 0;
  int high = parent->childCount();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (text < parent->child(middle)->text(0))
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

}  // namespace

// Keys and Nodes run in parallel: index i in both is one root, so every change has to touch both.
void FtpFolderRoots::Add(const std::string& key, QTreeWidgetItem* node) {
  Keys.push_back(key);
  Nodes.push_back(node);
}

void FtpFolderRoots::Clear() {
  const std::vector<QTreeWidgetItem*> nodes = Nodes;
  Keys.clear();
  Nodes.clear();
  // Nothing may point into the nodes once they are gone.
  TreeView.SiteRoot = nullptr;
  TreeView.CurrentNode = nullptr;
  // A recorded node that has already left the tree is skipped here, so it is not deleted a second
  // time.
  for (QTreeWidgetItem* node : nodes)
    if (TreeView.IsNodeOfTree(node)) delete node;
}

void FtpFolderRoots::Delete(QTreeWidgetItem* node) {
  auto it = std::find(Nodes.begin(), Nodes.end(), node);
  if (it == Nodes.end()) return;
  // Keys goes first because the position is computed from the iterator, which the erase on Nodes
  // makes invalid.
  Keys.erase(Keys.begin() + (it - Nodes.begin()));
  Nodes.erase(it);
  if (!TreeView.IsNodeOfTree(node)) return;
  if (TreeView.SiteRoot == node) TreeView.SiteRoot = nullptr;
  // TopOf reads the parents, so this has to come before the delete; it covers the root itself as
  // well as a folder at any depth below it.
  if (TreeView.CurrentNode && TreeView.TopOf(TreeView.CurrentNode) == node) TreeView.CurrentNode = nullptr;
  delete node;
}

void FtpFolderRoots::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  Keys.erase(Keys.begin() + i);
  Nodes.erase(Nodes.begin() + i);
}

QTreeWidgetItem* FtpFolderRoots::Find(const std::string& key) {
  for (int i = 0; i < Count(); ++i) {
    if (Keys[i] != key) continue;
    if (TreeView.IsNodeOfTree(Nodes[i])) return Nodes[i];
    // The record is stale. Forgetting it lets NewOnFtpInfo, which adds a root only after nullptr
    // came back, record the key afresh without a duplicate.
    Delete(i);
    return nullptr;
  }
  return nullptr;
}

FtpFolderTree::FtpFolderTree(QWidget* parent) : QTreeWidget(parent), SiteInfo(*this) {
  setObjectName("FtpFolderTree");
  setHeaderHidden(true);
  setColumnCount(1);
  // Sorted by text. The tree keeps its nodes in that order as it adds them: a tree that sorts
  // itself sorts every node again after each insertion, seconds for a folder of many folders.
  setSortingEnabled(false);
  // The signal comes for any change of an item's data, not just for an edited label, so KeepSorted
  // checks the order before it moves anything.
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) { KeepSorted(node); });
  setRootIsDecorated(true);
  setIndentation(19);
  // Every row is one line beside a small icon: nothing to measure row by row.
  setUniformRowHeights(true);
  // One shot at interval 0 fires on the next turn of the event loop. GoOnAside starts the timer
  // again while work remains, which lets input and painting in between slices.
  goOn_.setSingleShot(true);
  goOn_.setInterval(0);
  connect(&goOn_, &QTimer::timeout, this, [this] { GoOnAside(); });
  // Only the edit key opens a label; a double click has to stay free for moving the client.
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  // Both click signals stay connected and look at webStyle_ when they fire, so SetWebStyle can
  // switch at any time without reconnecting.
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (webStyle_) NewOnClick(item);
  });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (!webStyle_) NewOnClick(item);
  });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (expandHandlerOn_) NewOnExpanding(item);
  });
  // Remembers that a node was closed after a login, so that the next listing does not open its
  // node again.
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem*) {
    if (handlersInstalled_) Collapsed = true;
  });
  SetAccept(true);
  SetWebStyle(true);
}

FtpFolderTree::~FtpFolderTree() {
  Unregister();
  // These nodes were taken out of the tree, so the widget's own destructor would not free them.
  qDeleteAll(dropped_);
}

void FtpFolderTree::Unregister() {
  // client_ is a QPointer and turns null when the client is destroyed first; there is then nothing
  // to unregister from.
  if (!client_) return;
  if (infoSlot_ > 0) client_->UnRegisterInfoEvent(infoSlot_);
  if (changedSlot_ > 0) client_->UnRegisterNotifyEvent(lkDirectoryChanged, changedSlot_);
  if (listingSlot_ > 0) client_->UnRegisterNotifyEvent(lkListingDone, listingSlot_);
  infoSlot_ = changedSlot_ = listingSlot_ = -1;
}

void FtpFolderTree::SetClient(FtpClient* value) {
  if (value == client_) return;
  Unregister();
  client_ = value;
  if (!client_) {
    // Records and node pointers are reset before clear() frees whatever else is in the tree. A
    // change from one client to another skips this branch, so the roots shown so far stay.
    SiteInfo.Clear();
    clear();
    return;
  }
  // The callbacks capture this, which is why the destructor and every change of client go through
  // Unregister.
  infoSlot_ = client_->RegisterInfoEvent([this](FtpClient*, FtpInfo info, const QString&) { NewOnFtpInfo(info); });
  changedSlot_ = client_->RegisterNotifyEvent(lkDirectoryChanged, [this](FtpClient*) { NewOnDirectoryChanged(); });
  listingSlot_ = client_->RegisterNotifyEvent(lkListingDone, [this](FtpClient*) { NewOnListingDone(); });
  if (client_->Files.Count() + client_->Folders.Count() > 0) NewOnListingDone();
}

void FtpFolderTree::SetAccept(bool value) {
  accept_ = value;
  setAcceptDrops(value);
}

void FtpFolderTree::SetWebStyle(bool value) {
  webStyle_ = value;
  viewport()->setCursor(value ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Needs a client. As the login is part of the key, two accounts on one server get a root each. The
// root also stores the key, from which MoveClientTo later builds an address.
std::string FtpFolderTree::SiteKey() const {
  return BuildFTPTopURL(client_->Server().toStdString(), client_->Port, client_->Username.toStdString(),
                        client_->Password.toStdString());
}

bool FtpFolderTree::IsNodeOfTree(QTreeWidgetItem* node) const {
  if (!node) return false;
  // Compared as pointers only: a gone node is never looked into.
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i) == node) return true;
  return false;
}

QTreeWidgetItem* FtpFolderTree::TopOf(QTreeWidgetItem* node) const {
  while (node && node->parent()) node = node->parent();
  return node;
}

// Meant for single nodes, each placed by its own binary search; a listing's folders go in as runs
// through AddSlice.
QTreeWidgetItem* FtpFolderTree::AddFolderNode(QTreeWidgetItem* parent, const QByteArray& name, bool hasChildren) {
  QTreeWidgetItem* node = NewFolderNode(name, DisplayName(name.toStdString()), hasChildren);
  parent->insertChild(SortedPlace(parent, node->text(0)), node);
  return node;
}

QTreeWidgetItem* FtpFolderTree::NewFolderNode(const QByteArray& name, const QString& text, bool hasChildren) {
  // Filled while it belongs to no tree, so none of these calls sends itemChanged and runs
  // KeepSorted.
  auto* node = new QTreeWidgetItem;
  node->setText(0, text);
  // Editing a label changes the text alone. Paths and duplicate checks use these bytes, so they
  // still mean the folder the server named.
  node->setData(0, kNameRole, name);
  // Made once: a style reads its icons from their files each time they are asked for.
  if (folderIcon_.isNull()) {
    folderIcon_ = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The open folder is the icon's selected state, so it follows the selection without any code
    // that swaps icons.
    folderIcon_.addPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
  }
  node->setIcon(0, folderIcon_);
  node->setFlags(node->flags() | Qt::ItemIsEditable);
  SetMark(node, hasChildren);
  return node;
}

QTreeWidgetItem* FtpFolderTree::IsTreeNodeExists(QTreeWidgetItem* parent, const QByteArray& name) const {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->child(i)->data(0, kNameRole).toByteArray() == name) return parent->child(i);
  return nullptr;
}

QString FtpFolderTree::GetTreeNodeName(QTreeWidgetItem* node) {
  if (!node) return {};
  if (node == SiteRoot) return node->text(0);
  // For docs in pub the name grows from "docs/" to "pub/docs/"; the root's text already ends with
  // a slash and gets no second one.
  QString name = node->text(0) + "/";
  QTreeWidgetItem* top = node;
  for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) {
    QString text = up->text(0);
    if (!text.endsWith('/')) text += '/';
    name = text + name;
    top = up;
  }
  if (top == SiteRoot) return name;
  if (top->text(0).startsWith("ftp://")) {
    // Asking for a name below another site's root also makes that root the current one, so the
    // call is not a pure query.
    SiteRoot = top;
    return name;
  }
  return {};
}

QByteArray FtpFolderTree::NodePath(QTreeWidgetItem* node) const {
  QByteArray path;
  // Built from the leaf up: docs in pub gives "/docs", then "/pub/docs". The loop stops at the
  // node without a parent, so a root adds nothing and ends as "/".
  for (; node && node->parent(); node = node->parent()) path = "/" + node->data(0, kNameRole).toByteArray() + path;
  return path.isEmpty() ? QByteArray("/") : path;
}

void FtpFolderTree::Locate(const QByteArray& wanted) {
  QTreeWidgetItem* node = SiteRoot;
  if (!node) return;
  QByteArray path = wanted;
  // "/pub/docs" yields the segment pub and leaves "/docs", then yields docs and leaves nothing. A
  // closing slash leaves "/", which also ends the walk; an empty path or "/" makes SiteRoot the
  // current node.
  while (!path.isEmpty() && path != "/") {
    if (path.startsWith('/')) path.remove(0, 1);
    const int slash = path.indexOf('/');
    const QByteArray segment = slash < 0 ? path : path.left(slash);
    if (segment.isEmpty()) return;
    QTreeWidgetItem* child = IsTreeNodeExists(node, segment);
    // What a new node holds is not known yet, so it gets the mark; expanding it then makes
    // NewOnExpanding list the folder.
    node = child ? child : AddFolderNode(node, segment, true);
    path = slash < 0 ? QByteArray() : path.mid(slash);
  }
  CurrentNode = node;
}

// Adds nodes from cached listings, going down one level for each count of depth: 2 reads the
// folder and its subfolders, while -1 never counts down to 0 and ends only where a folder brings
// no new names. Locate moves CurrentNode on the way, so callers have to set it again afterwards.
void FtpFolderTree::PreloadDir(QByteArray path, int depth) {
  if (depth == 0 || !Preload || !client_) return;
  const QByteArray prefix = "ftp://" + client_->Server().toUtf8();
  if (path.startsWith(prefix)) path.remove(0, prefix.size());
  Locate(path);
  if (!CurrentNode) return;
  const std::string folder = cacheFolder_.empty() ? ListingCache::DefaultFolder() : cacheFolder_;
  // Copies are only read: a missing cache folder is not made.
  if (!QDir(QString::fromStdString(folder)).exists()) return;
  ListingCache cache(folder);
  RemoteFileList entries;
  const std::string file = cache.GetCacheFilename(client_->Server().toStdString(), client_->Username.toStdString(),
                                                  path.toStdString(), client_->Port, true);
  cache.LoadFromCache(file, entries, 0);
  // Kept as "/", the root would give "//pub" for its folder pub, and the empty segment in it would
  // stop Locate.
  if (path == "/") path.clear();
  QTreeWidgetItem* node = CurrentNode;
  // Subfolders are noted now and entered after the loop, so this folder's nodes and mark are
  // finished before the recursion moves CurrentNode.
  std::vector<QByteArray> noted;
  for (int i = 0; i < entries.Count(); ++i) {
    const QByteArray name = QByteArray::fromStdString(entries.gsFilename(i));
    // A name that already has a node is neither added nor entered.
    if (name.isEmpty() || name == "." || name == ".." || IsTreeNodeExists(node, name)) continue;
    // A symbolic link gets no expander.
    AddFolderNode(node, name, entries.gsSymbolLink(i).empty());
    noted.push_back(path.isEmpty() ? name : path + "/" + name);
  }
  SetMark(node, node->childCount() > 0);
  for (const QByteArray& sub : noted) PreloadDir(sub, depth - 1);
}

void FtpFolderTree::UpdateView(const RemoteFileList& folders) {
  if (!CurrentNode) return;
  PendingNodes nodes{indexFromItem(CurrentNode), {}, {}, {}, 0, CurrentNode->childCount()};
  qsizetype bytes = 0;
  // Summed beforehand so that each of the two blocks is allocated once and not regrown by the
  // appends.
  for (int i = 0; i < folders.Count(); ++i) bytes += qsizetype(folders.gsFilename(i).size());
  nodes.names.reserve(bytes);
  nodes.texts.reserve(bytes);  // a name's text has no more characters than it has bytes
  nodes.folders.reserve(std::size_t(folders.Count()));
  for (int i = 0; i < folders.Count(); ++i) {
    const std::string& name = folders.gsFilename(i);
    if (name.empty() || name == "." || name == "..") continue;
    const QString text = DisplayName(name);
    // The offsets are the block sizes before the appends: after pub, docs starts at 3 with size 4.
    // Offsets stay good when the blocks move, as pointers would not.
    nodes.folders.push_back({nodes.names.size(), qsizetype(name.size()), nodes.texts.size(), text.size(),
                             folders.gsSymbolLink(i).empty()});
    nodes.names.append(name.data(), qsizetype(name.size()));
    nodes.texts.append(text);
  }
  // In the tree's order, so that each slice goes in as a few runs.
  std::stable_sort(nodes.folders.begin(), nodes.folders.end(), [&](const PendingFolder& a, const PendingFolder& b) {
    return nodes.Text(a) < nodes.Text(b);
  });
  // A name listed twice, or already a node, is added once: such names show alike, so they
  // stand side by side now, the first listed first.
  const QSet<QByteArray> present = ChildNames(CurrentNode);
  std::size_t kept = 0;
  // Compacts in place, as kept never passes the entry being read. Listed a, b, a is sorted to a,
  // a, b: the first a is kept, the second finds the same text and bytes just before it and is
  // skipped, b is kept, and kept ends at 2.
  for (const PendingFolder& f : nodes.folders) {
    const QByteArrayView name = nodes.Name(f);
    bool again = present.contains(QByteArray::fromRawData(name.data(), name.size()));
    for (std::size_t j = kept; !again && j-- > 0 && nodes.Text(nodes.folders[j]) == nodes.Text(f);)
      again = nodes.Name(nodes.folders[j]) == name;
    if (!again) nodes.folders[kept++] = f;
  }
  nodes.folders.resize(kept);
  // What an earlier listing of the folder left to add is not added.
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const PendingNodes& p) { return p.node == nodes.node; }),
                 pending_.end());
  // The first slice goes in at once, so up to 4096 new folders are complete on return. Of 10000,
  // 4096 are added here and 4096 and 1808 on later turns.
  if (AddSlice(nodes)) {
    pending_.push_back(std::move(nodes));
    goOn_.start();
  }
  SetMark(CurrentNode, CurrentNode->childCount() > 0);
}

// CurrentNode must not lie below the node, or it would soon point to freed memory;
// NewOnListingDone passes CurrentNode itself.
void FtpFolderTree::DropChildren(QTreeWidgetItem* node) {
  const QList<QTreeWidgetItem*> children = node->takeChildren();
  dropped_.insert(dropped_.end(), children.begin(), children.end());
  goOn_.start();
}

void FtpFolderTree::GoOnAside() {
  const std::size_t freed = std::min(dropped_.size(), kNodesASlice);
  // Taken from the end, where the resize just shortens the vector instead of moving the remaining
  // pointers.
  qDeleteAll(dropped_.end() - std::ptrdiff_t(freed), dropped_.end());
  dropped_.resize(dropped_.size() - freed);
  // The front folder is finished before the next begins. One whose node is gone reports nothing
  // left and leaves the queue the same way.
  if (!pending_.empty() && !AddSlice(pending_.front())) pending_.pop_front();
  if (!dropped_.empty() || !pending_.empty()) goOn_.start();
}

bool FtpFolderTree::AddSlice(PendingNodes& nodes) {
  QTreeWidgetItem* node = itemFromIndex(nodes.node);
  if (!node) return false;
  auto rest = nodes.folders.begin() + std::ptrdiff_t(nodes.next);
  if (node->childCount() != nodes.children) {
    // Nodes were added or taken under it meanwhile: none is added twice.
    const QSet<QByteArray> present = ChildNames(node);
    nodes.folders.erase(std::remove_if(rest, nodes.folders.end(),
                                       [&](const PendingFolder& f) {
                                         const QByteArrayView name = nodes.Name(f);
                                         return present.contains(QByteArray::fromRawData(name.data(), name.size()));
                                       }),
                        nodes.folders.end());
    // The erase may have invalidated rest. next still holds, because nothing before it was
    // removed.
    rest = nodes.folders.begin() + std::ptrdiff_t(nodes.next);
  }
  const auto end = rest + std::min<std::ptrdiff_t>(nodes.folders.end() - rest, kNodesASlice);
  // Each run of nodes that goes before the same child goes in at once.
  for (auto folder = rest; folder != end;) {
    // With children b, f and folders a, c, d, g: a goes in alone at 0, c and d together before f
    // at 2, and g at the end. The children do not change while a run is gathered, so place stays
    // right until the insertion.
    const int place = SortedPlace(node, nodes.Text(*folder).toString());
    QList<QTreeWidgetItem*> run;
    do {
      run << NewFolderNode(nodes.Name(*folder).toByteArray(), nodes.Text(*folder).toString(), folder->mark);
      ++folder;
    } while (folder != end && (place == node->childCount() || nodes.Text(*folder) < node->child(place)->text(0)));
    node->insertChildren(place, run);
  }
  nodes.next = std::size_t(end - nodes.folders.begin());
  // Recorded after this slice's own insertions, so that a different count next time means somebody
  // else changed the children.
  nodes.children = node->childCount();
  return nodes.next < nodes.folders.size();
}

void FtpFolderTree::KeepSorted(QTreeWidgetItem* node) {
  QTreeWidgetItem* parent = node->parent() ? node->parent() : invisibleRootItem();
  const int at = parent->indexOfChild(node);
  const QString text = node->text(0);
  // Comparing the two neighbours is enough because the siblings were in order before the change.
  // Among a, c, e, renaming c to d keeps its place, while f sorts after e and triggers the sort.
  const bool inOrder = (at == 0 || !(text < parent->child(at - 1)->text(0))) &&
                       (at + 1 >= parent->childCount() || !(parent->child(at + 1)->text(0) < text));
  // An edited label: its node moves to its place, with what is expanded and selected.
  if (!inOrder) parent->sortChildren(0, Qt::AscendingOrder);
}

void FtpFolderTree::SelectCurrent() {
  if (!CurrentNode) return;
  setCurrentItem(CurrentNode);
  scrollToItem(CurrentNode);
}

void FtpFolderTree::NewOnFtpInfo(FtpInfo info) {
  if (info != ftpLoggedIn || !client_) return;
  const std::string key = SiteKey();
  QTreeWidgetItem* root = SiteInfo.Find(key);
  // Off while the tree opens nodes itself: scrolling to a node expands its parents, and such an
  // expansion must not be taken for the user's and move the client.
  expandHandlerOn_ = false;
  if (!root) {
    root = new QTreeWidgetItem;
    root->setText(0, "ftp://" + client_->Server() + "/");
    root->setData(0, kKeyRole, QString::fromStdString(key));
    root->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
    SetMark(root, true);
    insertTopLevelItem(SortedPlace(invisibleRootItem(), root->text(0)), root);
    SiteInfo.Add(key, root);
    // Has to be set before the preload, since Locate starts its walk at SiteRoot.
    SiteRoot = root;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    PreloadDir("/", -1);
    QApplication::restoreOverrideCursor();
  }
  SiteRoot = root;
  expandItem(SiteRoot);
  // The preload left CurrentNode on some cached folder; this brings it to the client's own.
  Locate(client_->Directory());
  SelectCurrent();
  Collapsed = false;
  handlersInstalled_ = true;
  expandHandlerOn_ = true;
}

void FtpFolderTree::NewOnDirectoryChanged() {
  if (!client_ || !SiteRoot) return;
  const QByteArray path = client_->Directory();
  // Locate would take an empty path for the root, so it is turned away here.
  if (path.isEmpty()) return;
  if (path == "/")
    CurrentNode = SiteRoot;
  else
    Locate(path);
  SelectCurrent();
}

void FtpFolderTree::NewOnListingDone() {
  if (!client_ || !SiteRoot) return;
  expandHandlerOn_ = false;
  Locate(client_->Directory());
  QTreeWidgetItem* node = CurrentNode;
  if (node) {
    // A listing from the server replaces the children, while one from the cache only adds to them.
    // After the drop, cached copies refill two levels, so that subfolders show what they are known
    // to hold.
    if (!client_->FromCache) {
      DropChildren(node);
      PreloadDir(NodePath(node), 2);
    }
    // PreloadDir moved CurrentNode, and UpdateView adds its folders under whatever node that is.
    CurrentNode = node;
    UpdateView(client_->Folders);
    if (node->childCount() > 0) {
      SetMark(node, true);
      // A collapse holds back this expansion once; the flag is then cleared and the next listing
      // opens its node again.
      if (!Collapsed) expandItem(node);
      Collapsed = false;
    } else {
      SetMark(node, false);
    }
    Locate(client_->Directory());
    SelectCurrent();
  }
  // Before the first login the handler stays off.
  expandHandlerOn_ = handlersInstalled_;
}

void FtpFolderTree::MoveClientTo(QTreeWidgetItem* node) {
  QTreeWidgetItem* top = TopOf(node);
  if (top == SiteRoot) {
    client_->ChangeDirectory(NodePath(node));
    return;
  }
  // Another site the tree has shown: its key carries the login, each folder is escaped.
  const QString key = top->data(0, kKeyRole).toString();
  if (key.isEmpty()) return;
  std::string url = key.toStdString() + "/";
  // "/pub/docs" splits into an empty part, pub and docs. Empty parts are skipped, and each name is
  // escaped alone so that the slashes between them stay separators.
  for (const QByteArray& segment : NodePath(node).split('/')) {
    if (segment.isEmpty()) continue;
    url += PercentEncode(segment.toStdString()) + "/";
  }
  client_->SetUrl(QString::fromStdString(url));
}

void FtpFolderTree::NewOnClick(QTreeWidgetItem* node) {
  // A click while the client is busy or logged out is dropped, not queued.
  if (!node || !client_ || node == CurrentNode || client_->Busy() || !client_->LoggedIn()) return;
  if (!IsNodeOfTree(TopOf(node))) return;
  MoveClientTo(node);
}

void FtpFolderTree::NewOnExpanding(QTreeWidgetItem* node) {
  if (Collapsed || !node || !client_) return;
  setCurrentItem(node);
  // A marked node without children is one not listed yet, so the client goes there. A node that
  // has children just opens.
  if (node != CurrentNode && HasMark(node) && node->childCount() == 0 && !client_->Busy() && client_->LoggedIn())
    MoveClientTo(node);
}

void FtpFolderTree::CollapseAll() { collapseAll(); }

void FtpFolderTree::ExpandAll() {
  // While this is set NewOnExpanding returns at once, so no expansion reported meanwhile can move
  // the client.
  Collapsed = true;
  expandAll();
  if (SiteRoot) setCurrentItem(SiteRoot);
  Collapsed = false;
}

void FtpFolderTree::dragEnterEvent(QDragEnterEvent* event) {
  if (accept_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void FtpFolderTree::dragMoveEvent(QDragMoveEvent* event) {
  if (accept_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void FtpFolderTree::dropEvent(QDropEvent* event) {
  if (!accept_) return;
  DroppedFiles.clear();
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) DroppedFiles.push_back(CutText(url.toLocalFile().toStdString(), kMaxDroppedPath));
  event->acceptProposedAction();
  // Called after the list is filled, and also when no url was a local file, so the receiver may
  // find DroppedFiles empty.
  if (OnFileDropped) OnFileDropped(this);
}

}  // namespace kovra
