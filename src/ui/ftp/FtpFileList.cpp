#include "ui/ftp/FtpFileList.h"

#include "ftp/RemoteText.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QListView>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStackedLayout>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <cmath>

namespace kovra {

namespace {

struct Column {
  const char* Caption;
  int Width;
  Qt::Alignment Align;
  FtpSortBase Key;
};

const Column kColumns[] = {
    {"名称", 128, Qt::AlignLeft, stName},
    {"大小", 84, Qt::AlignRight, stSize},
    {"类型", 108, Qt::AlignLeft, stFileType},
    {"最后修改时间", 108, Qt::AlignLeft, stDateTime},
};
constexpr int kColumnCount = int(std::size(kColumns));
constexpr int kMaxDroppedPath = 254;

const QString kFolderType = QStringLiteral("File Folder");

}  // namespace

// Rows made on demand from the view's two shown lists.
class FtpListModel : public QAbstractTableModel {
 public:
  explicit FtpListModel(FtpFileList& view) : QAbstractTableModel(&view), view_(view) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : view_.ShownFolders.Count() + view_.ShownFiles.Count();
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumnCount; }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(kColumns[section].Caption);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kColumns[section].Align | Qt::AlignVCenter);
    return {};
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const int row = index.row();
    const int column = index.column();
    if (role == Qt::DisplayRole) {
      if (column == 0) return view_.Caption(row);
      const QStringList sub = Row(row);
      return column - 1 < sub.size() ? sub[column - 1] : QString();
    }
    if (role == Qt::DecorationRole && column == 0) return Icon(row);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kColumns[column].Align | Qt::AlignVCenter);
    return {};
  }

  // Every sub-item of a row, whatever the view.
  QStringList Row(int row) const {
    const int folders = view_.ShownFolders.Count();
    if (row < 0) return {};
    if (row < folders) {
      const RemoteFileList& l = view_.ShownFolders;
      return {QString(), kFolderType, DisplayName(l.gsDateTime(row)), DisplayName(l.gsAttrib(row)),
              DisplayName(l.gsOwner(row)), DisplayName(l.gsGroup(row)), DisplayName(l.gsDescription(row))};
    }
    const int j = row - folders;
    const RemoteFileList& l = view_.ShownFiles;
    if (j >= l.Count()) return {};
    return {FtpFileList::SizeText(l.gsSize(j)), QString::fromStdString(l.gsFileType(j)),
            DisplayName(l.gsDateTime(j)),          DisplayName(l.gsAttrib(j)),
            DisplayName(l.gsOwner(j)),             DisplayName(l.gsGroup(j)),
            DisplayName(l.gsDescription(j))};
  }

  QIcon Icon(int row) const {
    if (row < view_.ShownFolders.Count()) return view_.style()->standardIcon(QStyle::SP_DirIcon);
    // By the name alone: nothing on the disk is looked at.
    const QMimeType type = mimes_.mimeTypeForFile(view_.Caption(row), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon.isNull() ? view_.style()->standardIcon(QStyle::SP_FileIcon) : icon;
  }

  void Reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }

 private:
  FtpFileList& view_;
  QMimeDatabase mimes_;
};

// A view of the list that searches by the view's prepared names and reports double clicks,
// also those on no row.
template <typename Base>
class FtpListSearch : public Base {
 public:
  explicit FtpListSearch(FtpFileList& owner) : Base(&owner), owner_(owner) {}
  void keyboardSearch(const QString& search) override { owner_.KeyboardSearch(search); }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    Base::mouseDoubleClickEvent(event);
    if (owner_.OnDblClick) owner_.OnDblClick(&owner_);
  }

 private:
  FtpFileList& owner_;
};

FtpFileList::FtpFileList(QWidget* parent) : QWidget(parent) {
  setObjectName("FtpFileList");
  model_ = new FtpListModel(*this);
  selection_ = new QItemSelectionModel(model_, this);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);

  list_ = new FtpListSearch<QListView>(*this);
  list_->setModel(model_);
  list_->setSelectionModel(selection_);
  list_->setResizeMode(QListView::Adjust);
  details_ = new FtpListSearch<QTreeView>(*this);
  details_->setModel(model_);
  details_->setSelectionModel(selection_);
  details_->setRootIsDecorated(false);
  details_->setUniformRowHeights(true);
  details_->setItemsExpandable(false);
  details_->header()->setSectionsClickable(true);
  details_->header()->setStretchLastSection(false);
  for (int c = 0; c < kColumnCount; ++c) details_->header()->resizeSection(c, kColumns[c].Width);
  connect(details_->header(), &QHeaderView::sectionClicked, this, [this](int c) { NewOnColumnClick(c); });
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(details_)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stack_->addWidget(view);
  }
  SetViewStyle(vsIcon);
}

FtpFileList::~FtpFileList() { Unregister(); }

void FtpFileList::Unregister() {
  if (!client_) return;
  if (infoSlot_ > 0) client_->UnRegisterInfoEvent(infoSlot_);
  if (listingSlot_ > 0) client_->UnRegisterNotifyEvent(lkListingDone, listingSlot_);
  if (indexSlot_ > 0) client_->UnRegisterNotifyEvent(lkIndexFileReceived, indexSlot_);
  infoSlot_ = listingSlot_ = indexSlot_ = -1;
}

void FtpFileList::SetClient(FtpClient* value) {
  if (value == client_) return;
  Unregister();
  client_ = value;
  if (!client_) {
    Clear();
    return;
  }
  infoSlot_ = client_->RegisterInfoEvent([](FtpClient*, FtpInfo, const QString&) {});
  listingSlot_ = client_->RegisterNotifyEvent(lkListingDone, [this](FtpClient*) { NewOnListingDone(); });
  indexSlot_ = client_->RegisterNotifyEvent(lkIndexFileReceived, [this](FtpClient*) { CurrentView()->viewport()->update(); });
  if (client_->Files.Count() + client_->Folders.Count() > 0) Refresh();
}

void FtpFileList::SetAccept(bool value) {
  accept_ = value;
  setAcceptDrops(value);
}

void FtpFileList::SetWebStyle(bool value) {
  webStyle_ = value;
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(details_)}) {
    view->setMouseTracking(value);
    view->viewport()->setCursor(value ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
}

void FtpFileList::SetViewStyle(TViewStyle style) {
  viewStyle_ = style;
  if (style == vsReport) {
    stack_->setCurrentWidget(details_);
    return;
  }
  stack_->setCurrentWidget(list_);
  const int extent = style == vsIcon ? 32 : 16;
  list_->setIconSize(QSize(extent, extent));
  list_->setViewMode(style == vsIcon ? QListView::IconMode : QListView::ListMode);
  list_->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
  list_->setWrapping(true);
  list_->setMovement(QListView::Static);
}

QAbstractItemView* FtpFileList::CurrentView() const {
  return viewStyle_ == vsReport ? static_cast<QAbstractItemView*>(details_) : static_cast<QAbstractItemView*>(list_);
}

void FtpFileList::NewOnListingDone() { Refresh(); }

void FtpFileList::Refresh() {
  if (!client_) return;
  RemoteFileList folders;
  RemoteFileList files;
  folders.Assign(client_->Folders);
  const RemoteFileList& all = client_->Files;
  if (filter_.isEmpty()) {
    files.Assign(all);
  } else {
    for (const QString& pattern : filter_) {
      const std::string p = pattern.toStdString();
      for (int i = 0; i < all.Count(); ++i) {
        const std::string& name = all.gsFilename(i);
        if (files.IndexOf(name) < 0 && fnmatch(p, name)) files.Add(all.Get(i));
      }
    }
  }
  if (SortType != stNone) {
    folders.Sort(SortPart(SortType), Ascending);
    files.Sort(SortPart(SortType), Ascending);
  }
  model_->Reset([&] {
    ShownFolders = std::move(folders);
    ShownFiles = std::move(files);
    MakeCaptions();
    UpperNames.clear();
    for (int i = 0; i < RowCount(); ++i) {
      QString name = Caption(i);
      // Only ASCII letters change, as the search compares them.
      for (QChar& c : name)
        if (c.unicode() < 128) c = c.toUpper();
      UpperNames << name;
    }
  });
}

void FtpFileList::Clear() {
  model_->Reset([this] {
    ShownFolders.Clear();
    ShownFiles.Clear();
    captions_.clear();
    UpperNames.clear();
  });
}

void FtpFileList::MakeCaptions() {
  captions_.clear();
  // Which bytes first took each shown text.
  QHash<QString, std::string> shownBy;
  for (int row = 0; row < RowCount(); ++row) {
    const int folders = ShownFolders.Count();
    const std::string& name = row < folders ? ShownFolders.gsFilename(row) : ShownFiles.gsFilename(row - folders);
    QString text = DisplayName(name);
    const auto first = shownBy.constFind(text);
    if (first == shownBy.constEnd()) {
      shownBy.insert(text, name);
    } else if (*first != name) {
      text = EscapedName(name);
    }
    captions_ << text;
  }
}

QString FtpFileList::FileCaption(const std::string& name) const {
  for (int j = 0; j < ShownFiles.Count(); ++j)
    if (ShownFiles.gsFilename(j) == name) return Caption(ShownFolders.Count() + j);
  return DisplayName(name);
}

int FtpFileList::RowCount() const { return ShownFolders.Count() + ShownFiles.Count(); }

QString FtpFileList::Caption(int row) const {
  const int folders = ShownFolders.Count();
  if (row < 0 || row >= RowCount()) return {};
  if (captions_.size() == RowCount()) return captions_[row];
  return row < folders ? DisplayName(ShownFolders.gsFilename(row)) : DisplayName(ShownFiles.gsFilename(row - folders));
}

QStringList FtpFileList::SubItems(int row) const {
  if (viewStyle_ != vsReport) return {};
  return model_->Row(row);
}

bool FtpFileList::IsDirectory(int row) const { return row >= 0 && row < ShownFolders.Count(); }

const std::vector<std::string>& FtpFileList::GetSelF() {
  selectedFiles_.clear();
  const int folders = ShownFolders.Count();
  for (int row = folders; row < RowCount(); ++row)
    if (selection_->isRowSelected(row)) selectedFiles_.push_back(ShownFiles.gsFilename(row - folders));
  return selectedFiles_;
}

const std::vector<std::string>& FtpFileList::GetSelD() {
  selectedFolders_.clear();
  for (int row = 0; row < ShownFolders.Count(); ++row)
    if (selection_->isRowSelected(row)) selectedFolders_.push_back(ShownFolders.gsFilename(row));
  return selectedFolders_;
}

int FtpFileList::FirstSelected() const {
  for (int row = 0; row < RowCount(); ++row)
    if (selection_->isRowSelected(row)) return row;
  return -1;
}

void FtpFileList::SelectRow(int row, bool select) {
  if (row < 0 || row >= RowCount()) return;
  selection_->select(model_->index(row, 0), (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                               QItemSelectionModel::Rows);
}

void FtpFileList::SelectAll(bool select) {
  if (!select) {
    selection_->clearSelection();
    return;
  }
  for (int row = 0; row < RowCount(); ++row) SelectRow(row, true);
}

void FtpFileList::InvertSelection() {
  for (int row = 0; row < RowCount(); ++row) SelectRow(row, !selection_->isRowSelected(row));
}

void FtpFileList::NewOnColumnClick(int column) {
  if (column < 0 || column >= kColumnCount) return;
  const FtpSortBase key = kColumns[column].Key;
  if (key == SortType)
    Ascending = !Ascending;
  else
    SortType = key;
  Refresh();
}

int FtpFileList::FindRow(const QString& text, int start, bool wrap) const {
  const int rows = UpperNames.size();
  if (rows == 0 || text.isEmpty()) return -1;
  QString wanted = text;
  for (QChar& c : wanted)
    if (c.unicode() < 128) c = c.toUpper();
  if (start < 0 || start >= rows) start = 0;
  int row = start;
  do {
    if (UpperNames[row].startsWith(wanted)) return row;
    ++row;
    if (row >= rows) {
      if (!wrap) return -1;
      row = 0;
    }
  } while (row != start);
  return -1;
}

void FtpFileList::KeyboardSearch(const QString& typed) {
  if (typed.isEmpty()) return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const bool goingOn = !typed_.isEmpty() && now - typedAt_ < QApplication::keyboardInputInterval();
  typed_ = goingOn ? typed_ + typed : typed;
  typedAt_ = now;
  const QModelIndex current = selection_->currentIndex();
  int start = current.isValid() ? current.row() : 0;
  // A new search starts after the current row, a longer text from it.
  if (!goingOn && current.isValid()) start = (start + 1) % std::max(1, RowCount());
  const int row = FindRow(typed_, start, true);
  if (row < 0) return;
  selection_->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  CurrentView()->scrollTo(model_->index(row, 0));
}

QString FtpFileList::SizeText(const std::string& size) {
  if (size == "0") return QStringLiteral("0KB");
  bool ok = false;
  const qint64 bytes = QByteArray::fromStdString(size).trimmed().toLongLong(&ok);
  if (!ok || bytes < 0) return QStringLiteral("0KB");
  const qint64 kb = std::llround(double(bytes) / 1024.0);
  if (kb == 0) return QStringLiteral("1KB");
  return QLocale(QLocale::English).toString(kb) + QStringLiteral("KB");
}

void FtpFileList::dragEnterEvent(QDragEnterEvent* event) {
  if (accept_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void FtpFileList::dropEvent(QDropEvent* event) {
  if (!accept_) return;
  DroppedFiles.clear();
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile()) continue;
    DroppedFiles.push_back(CutText(url.toLocalFile().toStdString(), kMaxDroppedPath));
  }
  event->acceptProposedAction();
  if (OnFileDropped) OnFileDropped(this);
}

}  // namespace kovra
