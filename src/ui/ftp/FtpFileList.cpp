#include "ui/ftp/FtpFileList.h"

#include "engine/HandOff.h"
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
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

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

// A listing of up to this many entries gets its rows at once, on the window's thread, in a few
// milliseconds; a larger one's rows are made aside.
constexpr int kRowsMadeAtOnce = 5000;

// The text with its ASCII letters in upper case, as the type-ahead search compares names.
QString AsciiUpper(QString text) {
  for (QChar& c : text)
    if (c.unicode() < 128) c = c.toUpper();
  return text;
}

using EntryText = const std::string& (RemoteFileList::*)(int) const;
// An entry's texts in the order RemoteFileList::Add takes them.
constexpr EntryText kEntryTexts[] = {&RemoteFileList::gsFilename,   &RemoteFileList::gsAttrib,
                                     &RemoteFileList::gsDateTime,   &RemoteFileList::gsSize,
                                     &RemoteFileList::gsSymbolLink, &RemoteFileList::gsOwner,
                                     &RemoteFileList::gsGroup,      &RemoteFileList::gsDescription};
using EntryTexts = std::array<std::string_view, std::size(kEntryTexts)>;

// A listing's folders and files in one block of bytes, each text after its length (seven bits
// a byte, the last byte below 128): what the rows are made from aside. Packing a large listing
// on the window's thread costs little once the block's pages are in memory; a page first
// touched costs tens of microseconds on a virtual machine, so the block is made and touched
// aside (NewBlock) before the window packs into it.
class PackedListing {
 public:
  // The bytes the two lists take packed.
  static std::size_t SizeOf(const RemoteFileList& folders, const RemoteFileList& files) {
    std::size_t size = 0;
    for (const RemoteFileList* list : {&folders, &files}) {
      for (int i = 0; i < list->Count(); ++i) {
        for (const EntryText text : kEntryTexts) {
          const std::size_t length = (list->*text)(i).size();
          size += length + 1;
          for (std::size_t rest = length >> 7; rest > 0; rest >>= 7) ++size;
        }
      }
    }
    return size;
  }

  // A block of the size with every page touched.
  static std::unique_ptr<char[]> NewBlock(std::size_t size) {
    auto block = std::make_unique_for_overwrite<char[]>(size);
    for (std::size_t at = 0; at < size; at += 4096) block[at] = 0;
    return block;
  }

  // Packs the lists into the block, which holds at least SizeOf(folders, files) bytes.
  PackedListing(const RemoteFileList& folders, const RemoteFileList& files, std::unique_ptr<char[]> block)
      : folders_(folders.Count()), files_(files.Count()), bytes_(std::move(block)) {
    char* at = bytes_.get();
    for (const RemoteFileList* list : {&folders, &files}) {
      for (int i = 0; i < list->Count(); ++i) {
        for (const EntryText text : kEntryTexts) {
          const std::string& t = (list->*text)(i);
          std::size_t length = t.size();
          for (; length >= 0x80; length >>= 7) *at++ = char(0x80 | (length & 0x7F));
          *at++ = char(length);
          at = std::copy(t.begin(), t.end(), at);
        }
      }
    }
    filesAt_ = Skip(bytes_.get(), folders_);
  }

  int Count() const { return folders_ + files_; }
  // Calls take with the texts of each folder, of each file, in order.
  template <typename Take>
  void ForEachFolder(Take take) const {
    ForEach(bytes_.get(), folders_, take);
  }
  template <typename Take>
  void ForEachFile(Take take) const {
    ForEach(filesAt_, files_, take);
  }

 private:
  template <typename Take>
  static const char* ForEach(const char* at, int count, Take take) {
    EntryTexts texts;
    for (int i = 0; i < count; ++i) {
      for (std::string_view& text : texts) {
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
          const auto byte = static_cast<unsigned char>(*at++);
          length |= std::size_t(byte & 0x7F) << shift;
          if (byte < 0x80) break;
        }
        text = std::string_view(at, length);
        at += length;
      }
      take(texts);
    }
    return at;
  }
  static const char* Skip(const char* at, int count) {
    return ForEach(at, count, [](const EntryTexts&) {});
  }

  int folders_;
  int files_;
  std::unique_ptr<char[]> bytes_;
  const char* filesAt_ = nullptr;
};

void Add(RemoteFileList& list, const EntryTexts& t) {
  list.Add(std::string(t[0]), std::string(t[1]), std::string(t[2]), std::string(t[3]), std::string(t[4]),
           std::string(t[5]), std::string(t[6]), std::string(t[7]));
}

// How a listing's rows are chosen and ordered, as they were when it was asked for.
struct RowPlan {
  QStringList filter;
  FtpSortBase sortType = stNone;
  bool ascending = true;
};

}  // namespace

// The rows of one listing: the shown lists in row order, each row's caption and its name as
// the type-ahead search compares it.
struct FtpShownRows {
  RemoteFileList folders;
  RemoteFileList files;
  QStringList captions;
  QStringList upperNames;
};

namespace {

// The rows of the listing; what is made once stopped() holds is incomplete, to be dropped.
FtpShownRows MakeRows(const PackedListing& listing, const RowPlan& plan, const std::function<bool()>& stopped) {
  FtpShownRows rows;
  listing.ForEachFolder([&](const EntryTexts& entry) { Add(rows.folders, entry); });
  if (plan.filter.isEmpty()) {
    listing.ForEachFile([&](const EntryTexts& entry) { Add(rows.files, entry); });
  } else {
    // Pattern by pattern; a name taken once (case ignored) is not taken again.
    std::unordered_set<std::string> taken;
    for (const QString& pattern : plan.filter) {
      if (stopped()) return rows;
      const std::string p = pattern.toStdString();
      listing.ForEachFile([&](const EntryTexts& entry) {
        if (fnmatch(p, entry[0]) && taken.insert(FoldedName(entry[0])).second) Add(rows.files, entry);
      });
    }
  }
  if (plan.sortType != stNone) {
    if (stopped()) return rows;
    rows.folders.Sort(SortPart(plan.sortType), plan.ascending);
    if (stopped()) return rows;
    rows.files.Sort(SortPart(plan.sortType), plan.ascending);
  }
  const int folders = rows.folders.Count();
  const int count = folders + rows.files.Count();
  rows.captions.reserve(count);
  rows.upperNames.reserve(count);
  // Which bytes first took each shown text: a later name that shows alike is escaped.
  QHash<QString, std::string> shownBy;
  for (int row = 0; row < count; ++row) {
    if (row % 4096 == 0 && stopped()) return rows;
    const std::string& name = row < folders ? rows.folders.gsFilename(row) : rows.files.gsFilename(row - folders);
    QString text = DisplayName(name);
    const auto first = shownBy.constFind(text);
    if (first == shownBy.constEnd()) {
      shownBy.insert(text, name);
    } else if (*first != name) {
      text = EscapedName(name);
    }
    rows.upperNames << AsciiUpper(text);
    rows.captions << std::move(text);
  }
  return rows;
}

}  // namespace

// The thread aside for large listings, the latest listing's only. It makes a listing's block
// (the window packs the client's lists into it in one step, so the rows are of one moment of
// the client), then the rows from the packed listing. A new listing stops the making for the
// one before, and what was made for it is dropped. Each result goes to the view by a queued
// call; whatever passes between the threads passes under the mutex.
class FtpRowMaker {
 public:
  explicit FtpRowMaker(FtpFileList& view) : view_(view) {}

  ~FtpRowMaker() {
    {
      const Locked lock(*this);
      quit_ = true;
      wanted_.fetch_add(1);
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Window's thread: the rows of a new listing are wanted, those of the one before no longer;
  // first a block of the size.
  void Want(std::size_t size, RowPlan plan) {
    Pending former;
    {
      const Locked lock(*this);
      wanted_.fetch_add(1);
      std::swap(pending_, former);
      pending_.blockSize = std::max<std::size_t>(size, 1);
    }
    plan_ = std::move(plan);
    awaited_ = true;
    Wake();
  }

  // Window's thread: the wanted listing's block, once made; its size in *size.
  std::unique_ptr<char[]> TakeBlock(std::size_t* size) {
    const Locked lock(*this);
    *size = pending_.madeBlockSize;
    return std::move(pending_.block);
  }

  // Window's thread: the wanted listing's rows are made from it, by the plan it was asked with.
  void Make(PackedListing listing) {
    {
      const Locked lock(*this);
      pending_.listing.emplace(std::move(listing));
      pending_.plan = plan_;
    }
    Wake();
  }

  const RowPlan& Plan() const { return plan_; }

  // Window's thread: the wanted listing's rows, once made.
  std::optional<FtpShownRows> TakeRows() {
    std::optional<FtpShownRows> rows;
    {
      const Locked lock(*this);
      rows.swap(pending_.rows);
    }
    if (rows) awaited_ = false;
    return rows;
  }

  // Window's thread: nothing is wanted.
  void Forget() {
    Pending former;
    {
      const Locked lock(*this);
      wanted_.fetch_add(1);
      std::swap(pending_, former);
    }
    awaited_ = false;
  }

  bool Awaited() const { return awaited_; }

  // Window's thread: rows no longer shown, to be freed aside.
  void Free(FtpShownRows rows) {
    {
      const Locked lock(*this);
      unwanted_.push_back(std::move(rows));
    }
    Wake();
  }

 private:
  // A stretch under the mutex, which orders everything that passes between the threads. Once
  // the process has started another program (as the tests start their FTP server), GCC's
  // ThreadSanitizer no longer sees a condition variable's waiter take the mutex again and
  // reports the exchange as a race: each stretch states the order to it as well (HandOff.h).
  class Locked {
   public:
    explicit Locked(FtpRowMaker& maker) : maker_(maker), lock_(maker.mutex_) { TakeOver(&maker_.pending_); }
    ~Locked() { HandOver(&maker_.pending_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    std::unique_lock<std::mutex>& Held() { return lock_; }

   private:
    FtpRowMaker& maker_;
    std::unique_lock<std::mutex> lock_;
  };

  void Wake() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
  }

  // What is asked for and made for the wanted listing.
  struct Pending {
    std::size_t blockSize = 0;  // a block asked for
    std::unique_ptr<char[]> block;
    std::size_t madeBlockSize = 0;
    std::optional<PackedListing> listing;  // rows asked for
    RowPlan plan;
    std::optional<FtpShownRows> rows;
  };

  void Run() {
    for (;;) {
      Pending work;
      unsigned listing = 0;
      std::vector<FtpShownRows> unwanted;
      {
        Locked lock(*this);
        wake_.wait(lock.Held(), [this] {
          TakeOver(&pending_);
          return quit_ || pending_.blockSize > 0 || pending_.listing || !unwanted_.empty();
        });
        if (quit_) return;
        unwanted.swap(unwanted_);
        listing = wanted_.load();
        std::swap(work.blockSize, pending_.blockSize);
        work.listing.swap(pending_.listing);
        std::swap(work.plan, pending_.plan);
      }
      unwanted.clear();
      if (work.blockSize == 0 && !work.listing) continue;
      const auto stopped = [&] { return wanted_.load() != listing; };
      if (work.listing) {
        work.rows = MakeRows(*work.listing, work.plan, stopped);
      } else {
        work.block = PackedListing::NewBlock(work.blockSize);
      }
      {
        const Locked lock(*this);
        // What was made for a listing no longer wanted is freed here, outside the lock.
        if (stopped()) continue;
        pending_.madeBlockSize = work.blockSize;
        std::swap(pending_.block, work.block);
        std::swap(pending_.rows, work.rows);
      }
      const bool rows = work.listing.has_value();
      PostCall(&view_, [view = &view_, rows] { rows ? view->TakeMadeRows() : view->PackForRows(); });
    }
  }

  FtpFileList& view_;  // outlives the thread: the view ends it before it goes
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  Pending pending_;
  std::vector<FtpShownRows> unwanted_;
  // The listing whose rows are wanted; read by the making to stop early.
  std::atomic<unsigned> wanted_{0};
  // Window's thread only.
  RowPlan plan_;
  bool awaited_ = false;
  std::thread thread_;
};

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
    if (row < view_.ShownFolders.Count()) {
      if (folderIcon_.isNull()) folderIcon_ = view_.style()->standardIcon(QStyle::SP_DirIcon);
      return folderIcon_;
    }
    // By the name alone: nothing on the disk is looked at.
    const QMimeType type = mimes_.mimeTypeForFile(view_.Caption(row), QMimeDatabase::MatchExtension);
    // Once a type: a style's icon is read from its file each time it is asked for, milliseconds.
    const auto known = icons_.constFind(type.name());
    if (known != icons_.constEnd()) return *known;
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = view_.style()->standardIcon(QStyle::SP_FileIcon);
    return *icons_.insert(type.name(), icon);
  }

  void Reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }

 private:
  FtpFileList& view_;
  QMimeDatabase mimes_;
  mutable QIcon folderIcon_;
  mutable QHash<QString, QIcon> icons_;  // by type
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
  // Each item is measured by its caption, a fraction of a millisecond each: the items of a
  // large folder are placed a hundred at a time between the window's events.
  list_->setLayoutMode(QListView::Batched);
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

FtpFileList::~FtpFileList() {
  rowMaker_.reset();
  Unregister();
  // The views go before the rows they ask for: a shown window is hidden as it goes, and a view
  // being hidden may lay its rows out.
  delete list_;
  delete details_;
}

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
  RowPlan plan{filter_, SortType, Ascending};
  const std::size_t size = PackedListing::SizeOf(client_->Folders, client_->Files);
  if (client_->Folders.Count() + client_->Files.Count() <= kRowsMadeAtOnce) {
    if (rowMaker_) rowMaker_->Forget();
    const PackedListing listing(client_->Folders, client_->Files, std::make_unique_for_overwrite<char[]>(size));
    Show(MakeRows(listing, plan, [] { return false; }));
    return;
  }
  // The former rows go at once: they are no longer the client's.
  Show({});
  if (!rowMaker_) rowMaker_ = std::make_unique<FtpRowMaker>(*this);
  rowMaker_->Want(size, std::move(plan));
}

void FtpFileList::PackForRows() {
  if (!rowMaker_) return;
  std::size_t size = 0;
  std::unique_ptr<char[]> block = rowMaker_->TakeBlock(&size);
  if (!block) return;
  if (!client_) {
    rowMaker_->Forget();
    return;
  }
  // The lists as they are now, in one step.
  const std::size_t needed = PackedListing::SizeOf(client_->Folders, client_->Files);
  if (needed > size) {
    rowMaker_->Want(needed, rowMaker_->Plan());
    return;
  }
  rowMaker_->Make(PackedListing(client_->Folders, client_->Files, std::move(block)));
}

void FtpFileList::TakeMadeRows() {
  if (!rowMaker_) return;
  if (std::optional<FtpShownRows> rows = rowMaker_->TakeRows()) Show(std::move(*rows));
}

bool FtpFileList::MakingRows() const { return rowMaker_ && rowMaker_->Awaited(); }

void FtpFileList::Show(FtpShownRows rows) {
  FtpShownRows former;
  model_->Reset([&] {
    former.folders = std::exchange(ShownFolders, std::move(rows.folders));
    former.files = std::exchange(ShownFiles, std::move(rows.files));
    former.captions = std::exchange(captions_, std::move(rows.captions));
    former.upperNames = std::exchange(UpperNames, std::move(rows.upperNames));
  });
  // Hundreds of thousands of rows take tens of milliseconds to free.
  if (rowMaker_ && former.folders.Count() + former.files.Count() > kRowsMadeAtOnce) rowMaker_->Free(std::move(former));
}

void FtpFileList::Clear() {
  if (rowMaker_) rowMaker_->Forget();
  Show({});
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
  const QString wanted = AsciiUpper(text);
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
