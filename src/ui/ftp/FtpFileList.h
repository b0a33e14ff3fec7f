#pragma once
// FtpFileList: the current remote folder of an FTP client as a list, its folders first,
// then its files, in four view styles (the details view adds size, type and date columns).
// It follows the client through the listener registry and keeps its own copies of the
// client's two lists, from which the model answers row by row. A column click sorts; the
// Filter's wildcard patterns choose the files shown; typing selects the next row whose name
// begins with the typed text. Names stay the bytes the server sent (GetSelF, GetSelD).
//
// The rows of a large listing (its copies, their order, captions and search names) are made
// on a thread aside, so that a server listing hundreds of thousands of entries never holds
// the window: the former rows go at once, the new ones come when made (MakingRows meanwhile).
// A listing that comes while another's rows are made replaces it; those rows are dropped.
#include "ftp/FtpClient.h"
#include "ftp/RemoteFileList.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QStackedLayout;
class QTreeView;

namespace kovra {

class FtpListModel;
class FtpRowMaker;
struct FtpShownRows;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class FtpFileList : public QWidget {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(FtpFileList* Sender)>;

  explicit FtpFileList(QWidget* parent = nullptr);
  ~FtpFileList() override;

  bool Ascending = true;
  FtpSortBase SortType = stName;
  TNotifyEvent OnFileDropped;
  TNotifyEvent OnDblClick;
  std::vector<std::string> DroppedFiles;

  FtpClient* Client() const { return client_; }
  void SetClient(FtpClient* value);
  bool Accept() const { return accept_; }
  void SetAccept(bool value);
  bool WebStyle() const { return webStyle_; }
  void SetWebStyle(bool value);
  const QStringList& Filter() const { return filter_; }
  void SetFilter(const QStringList& patterns) { filter_ = patterns; }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle style);

  // Rebuilds the rows from the client's lists: at once for a small listing, aside for a
  // large one.
  void Refresh();
  // Removes every row; rows being made aside are dropped.
  void Clear();
  // Whether the rows of the latest listing are still being made aside.
  bool MakingRows() const;
  // Names (bytes as sent) of the selected files, of the selected folders, in row order.
  const std::vector<std::string>& GetSelF();
  const std::vector<std::string>& GetSelD();
  void SelectAll(bool select);
  void InvertSelection();
  void SelectRow(int row, bool select = true);
  bool IsDirectory(int row) const;

  int RowCount() const;
  int FolderCount() const { return ShownFolders.Count(); }
  // The row's caption (the name as displayed). A name that shows as an earlier row's does,
  // though its bytes differ, is shown with its bytes escaped (EscapedName).
  QString Caption(int row) const;
  // The caption of the file row of this name (bytes as the server sent them).
  QString FileCaption(const std::string& name) const;
  // The row's sub-items (size, type, date, attributes, owner, group, description); empty in
  // every view but the details view, the only one that shows them.
  QStringList SubItems(int row) const;
  // The first selected row, or -1.
  int FirstSelected() const;

  // A column click: the column's key becomes the sort key, or the direction turns over.
  void NewOnColumnClick(int column);
  // The row whose name begins with text (ASCII case ignored), searched from start upwards,
  // going on at row 0 when wrap is set; -1 without one.
  int FindRow(const QString& text, int start, bool wrap) const;

  // Typed text: selects the next row that begins with it (keys typed in quick succession
  // make one text).
  void KeyboardSearch(const QString& typed);

  // "0KB", "1KB" under one kilobyte, else the nearest whole kilobyte with thousands grouped.
  static QString SizeText(const std::string& size);

  QAbstractItemView* CurrentView() const;

  RemoteFileList ShownFolders;
  RemoteFileList ShownFiles;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Unregister();
  void NewOnListingDone();
  // The rows made, in place of the former ones.
  void Show(FtpShownRows rows);
  // Packs the client's lists into the block made aside, for their rows to be made there.
  void PackForRows();
  // Shows the rows made aside.
  void TakeMadeRows();

  friend class FtpListModel;
  friend class FtpRowMaker;
  QPointer<FtpClient> client_;
  int infoSlot_ = -1;
  int listingSlot_ = -1;
  int indexSlot_ = -1;
  bool accept_ = false;
  bool webStyle_ = false;
  QStringList filter_;
  TViewStyle viewStyle_ = vsIcon;
  std::vector<std::string> selectedFiles_;
  std::vector<std::string> selectedFolders_;
  QStringList UpperNames;
  QStringList captions_;
  QString typed_;
  qint64 typedAt_ = 0;

  FtpListModel* model_;
  QItemSelectionModel* selection_;
  QStackedLayout* stack_;
  QListView* list_;
  QTreeView* details_;
  // Started by the first large listing.
  std::unique_ptr<FtpRowMaker> rowMaker_;
};

}  // namespace kovra
