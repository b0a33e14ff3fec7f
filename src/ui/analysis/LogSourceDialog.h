#pragma once
// The log source dialog: the log of a run is a file of the site's log folder, or a file
// downloaded from the site's FTP server through the remote log browser. Switching the
// site here switches the main window's current site as well.
#include <QDialog>
#include <QStringList>
#include <map>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;

namespace kovra {

class LogSourceDialog : public QDialog {
  Q_OBJECT

 public:
  enum Result { kOk = 1, kCancel = 2 };

  explicit LogSourceDialog(QWidget* parent = nullptr);

  // Before each showing: the site's log folder and a copy of the main window's site combo.
  // The dialog opens in the folder last used for the current site, when it still exists.
  void Prepare(const std::string& logFolder, const QStringList& sites, int siteIndex);

  void FormShow();
  void ComboBox1Change();
  // A double click (or Enter) on a folder entry shows that folder.
  void DirectoryListBox1Click(QListWidgetItem* item);
  void BitBtn2Click();
  void BitBtn1Click();
  void ComboBox7Change();
  void BitBtn3Click();

  // The folder that the folder list shows and the file list lists.
  void SetShownFolder(const std::string& folder);
  const std::string& ShownFolder() const { return shownFolder_; }
  std::string StatusText() const;

  // Full path of the chosen log after the OK result.
  std::string LogFileName;

  QComboBox* ComboBox7;
  QLineEdit* ym;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QPushButton* BitBtn3;
  QLabel* FolderLabel;
  QListWidget* DirectoryListBox1;
  QListWidget* FileListBox1;
  QComboBox* ComboBox1;
  QLineEdit* filename;
  QPushButton* BitBtn2;
  QPushButton* BitBtn1;
  QStatusBar* StatusBar1;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void FillFileList();
  void TakeSiteFtpFields();
  // The site's log folder, or the folder last used for the current site while it exists.
  std::string StartFolder(const std::string& logFolder) const;
  // The file that "所选文件" names: a full path, or a name in the shown folder; "" for none.
  std::string TypedFile() const;
  void Choose(const std::string& path);

  std::string shownFolder_;
  std::map<std::string, std::string> lastFolders_;  // by site id, while the program runs
};

extern LogSourceDialog* logSourceDialog;

}  // namespace kovra
