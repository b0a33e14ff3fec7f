#pragma once
// The main window: five tabs (site management, report query, analysis run, IP query,
// page management), the site combo below them, the status bar, the bottom buttons and the
// help menu. It owns the current site and follows an analysis run through the records
// that the worker posts to it.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/AnalysisWorker.h"
#include "engine/RefreshMsg.h"
#include "engine/SiteRecords.h"
#include "ui/analysis/RunTab.h"
#include "ui/ipquery/IpQueryTab.h"
#include "ui/pages/PageTab.h"
#include "ui/query/QueryTab.h"
#include "ui/main/TabFrame.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kovra {

class LinkLabel;
class CompactionThread;
struct CompactionOutcome;
class Database;

class MainWindow : public QWidget, public TabFrame {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Creation: program folder as working folder, status text, site list, date lists.
  // False when the site list cannot be read (the message was shown; the program ends).
  bool FormCreate();
  void FormShow();
  void PageControl1Change();
  void Btn_ExitClick();
  void BitBtn9Click();
  void N1Click();
  void N2Click();
  void N3Click();
  void N4Click();
  void N5Click();
  void BitBtn11Click();
  void Label19Click();
  void Label4Click();

  QueryTab& Query() const { return *queryTab_; }
  PageTab& Pages() const { return *pageTab_; }
  RunTab& Run() const { return *runTab_; }
  IpQueryTab& IpQuery() const { return *ipQueryTab_; }

  // What the tabs may ask of the frame.
  void SetStatusText(const std::string& text) override;
  std::string StatusText() const override;
  QStringList SiteNames() const override;
  int SiteIndex() const override;
  const WebService* SiteById(const std::string& centerId) const override;
  void Reload() override { queryTab_->LoadDateCombos(); }
  void KeepToTab(QWidget* tab, bool alone) override;
  void HoldSite(bool hold) override;

  // Site list and current site.
  void LoadSiteList();
  bool SiteListLoaded() const { return siteListLoaded_; }
  void TreeViewWebsChange(QTreeWidgetItem* node);
  void TreeViewWebsClick();
  void ShowSiteInfo(const WebService& site);
  // The site tab's FTP password: the label shows it masked, the windows that need it read it here.
  void SetFtpPasswordLabel(const std::string& password);
  const std::string& FtpPasswordLabel() const { return ftpPassword_; }
  void AddSiteNode(const WebService& site);
  void ClearSiteFields();
  bool ValidateSiteFields();
  bool IsSiteUnique();
  void RefillSiteCombo(QComboBox* combo);
  void AddWebClick();
  void editinfoClick();
  void ComboBox7Change();
  // The site switch sequence for combo entry i (this window's, the report window's and the
  // log source dialog's combos): select node i, reload the channel tree. False while an
  // analysis runs, when the current site must not change.
  bool SwitchSite(int index) override;
  // The record of the selected site node, or of node i; null when there is none.
  WebService* SelectedSite() const;
  WebService* SiteAt(int index) const;
  int SiteCount() const;

  // Deleting a site.
  void BitBtnDelFunClick();
  // A deletion and the compaction of the database file after it are under way.
  bool Compacting() const override { return compaction_ != nullptr; }

  bool RunInProgress() const override { return runTab_->RunInProgress(); }

  // Members several windows use.
  char SiteEditMode = 0;  // 'i' while a new site is entered, else 'u'
  std::string SiteDocviewExt;

  // Frame.
  QTabWidget* PageControl1;
  QWidget* TabSheetCfg;
  QWidget* TabSheet3;
  QWidget* TabSheetRun;
  QWidget* TabSheet5;
  QWidget* TabSheetPageDef;
  QStatusBar* StatusBar1;
  QPushButton* Btn_Exit;
  QPushButton* BitBtn9;
  QPushButton* BitBtn11;
  QWidget* Panel7;
  QLabel* Label3;
  QComboBox* ComboBox7;
  LinkLabel* Label19;
  LinkLabel* Label4;
  QMenu* PopupMenu1;
  QAction* N1;
  QAction* N2;
  QAction* N3;
  QAction* N4;
  QAction* N5;

  // Site management tab.
  QTreeWidget* TreeViewWebs;
  QMenu* PopupMenu3;
  QAction* N12;
  QAction* N14;
  QAction* N16;
  QPushButton* SpeedButton2;
  QPushButton* editinfo;
  QPushButton* BitBtnDelFun;
  QLabel* ym;
  QLabel* webname;
  QLabel* ftpserver;
  QLabel* ftpuser;
  QLabel* ftppwd;
  QLabel* port;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildSiteTab();
  // Runs the deletion, then the compaction of the database file, on a thread of their own;
  // then calls `then` with the outcome.
  void DeleteThenCompact(std::function<bool(Database&)> deletion,
                         std::function<void(const CompactionOutcome&)> then) override;
  void EndCompaction(const CompactionOutcome& outcome);
  // The window's part of a site deletion, once its rows are gone.
  void SiteRowsDeleted(int index, const std::string& reportFolder, const std::string& logFolder,
                       const std::string& note);
  // For the program's end: the rebuild stops, the file stays as it was, no box follows.
  void StopCompaction();
  void SetCompactionState(bool compacting);

  std::string ftpPassword_;
  bool siteListLoaded_ = false;
  bool addSiteOnShow_ = false;
  bool loadingSites_ = false;

  QueryTab* queryTab_;
  PageTab* pageTab_;
  RunTab* runTab_;
  IpQueryTab* ipQueryTab_;
  std::unique_ptr<CompactionThread> compaction_;
  std::function<void(const CompactionOutcome&)> afterCompaction_;
  std::string compactionStatus_;  // the status text the compaction replaced
};

extern MainWindow* mainWindow;

}  // namespace kovra
