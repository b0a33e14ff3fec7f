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
class IpQueryThread;
class CompactionThread;
struct CompactionOutcome;
class Database;
struct IpQueryRow;
enum class IpQueryEnd;

// 1 when the next channel or page dialog adds, 0 when it edits.
extern int pageDefAddMode;

class MainWindow : public QWidget {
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
  void Label10Click();

  // The status bar's one text.
  void SetStatusText(const std::string& text);
  std::string StatusText() const;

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
  bool SwitchSite(int index);
  // The record of the selected site node, or of node i; null when there is none.
  WebService* SelectedSite() const;
  WebService* SiteAt(int index) const;
  int SiteCount() const;

  // Page management tab. LoadColumnTree rebuilds TV_Web for the current site and leaves
  // the selection, the kind, the toolbar and ListView3 alone.
  void LoadColumnTree();
  // Empties the page list and loads the site's channel tree, its first channel current.
  void ReloadPageTab();
  void UpdatePageDefToolBar();
  void ClearTree(QTreeWidget* tree);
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
  // True (after the refusal message) when the demonstration site is current.
  bool RefuseDemoPageManagement();
  // The popup menus a right click opens; null for none.
  QMenu* TV_WebPopupMenu() const { return tvWebPopup_; }
  QMenu* ListView3PopupMenu() const { return listView3Popup_; }

  // Report query tab.
  void LoadDateCombos();
  void TreeView1Change();
  void SpeedButton1Click();
  void SpeedButton4Click();
  void SpeedButton8Click();
  void ComboBox2Change();
  void ComboBox3Change();
  void ComboBox5Change();
  void ShowReportView();
  // The report index of TreeView1's selected node; -1 without one.
  int SelectedReportIndex() const;

  // Deleting a site and analysed data.
  void BitBtnDelFunClick();
  void SpeedButton3Click();
  void SpeedButton9Click();
  void SpeedButton10Click();
  void DeleteAnalysedData(const std::string& centerId, const std::string& start, const std::string& end);
  // A deletion and the compaction of the database file after it are under way.
  bool Compacting() const { return compaction_ != nullptr; }

  // IP query tab.
  void SpeedButton5Click();
  void SpeedButton6Click();
  void cxdqKeyDown(int key);
  void BitBtn1Click();
  void ListView1ColumnClick(int column);
  bool IpQueryRunning() const { return ipQuery_ != nullptr; }
  int ipSortColumn = 0;
  bool ipSortDescending = false;

  // Analysis run tab.
  void SetWorkerFactory(AnalysisWorkerFactory factory) { workerFactory_ = std::move(factory); }
  void BitBtnAssignAnalyClick();
  void BitBtn_StopClick();
  void BitBtn2Click();
  void ShowRunStart(const std::string& text);
  void WMRefreshMsg(std::unique_ptr<tag_REFRESHMSG> msg);
  bool RunInProgress() const { return runInProgress_; }
  AnalysisWorker* Worker() const { return worker_.get(); }
  const std::string& LastStatusText() const { return lastStatusText_; }

  // Members several windows use.
  int SelectedNodeKind = 0;
  int ChannelAddLevel = 0;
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
  LinkLabel* Label10;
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

  // Page management tab.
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

  // Report query tab.
  QLabel* bb;
  QTreeWidget* TreeView1;
  QComboBox* ComboBox2;  // day group: year, month, day
  QComboBox* ComboBox3;
  QComboBox* ComboBox4;
  QComboBox* ComboBox5;  // month group: year, month
  QComboBox* ComboBox6;
  QDateEdit* DateTimePicker4;
  QDateEdit* DateTimePicker5;
  QPushButton* SpeedButton1;
  QPushButton* SpeedButton3;
  QPushButton* SpeedButton4;
  QPushButton* SpeedButton9;
  QPushButton* SpeedButton8;
  QPushButton* SpeedButton10;

  // IP query tab.
  QWidget* Panel2;
  QTreeWidget* ListView1;
  QLineEdit* cxip;
  QLineEdit* cxdq;
  QPushButton* SpeedButton5;
  QPushButton* SpeedButton6;
  QPushButton* BitBtn1;
  QLabel* jlzs;
  QPlainTextEdit* Memo5;

  // Analysis run tab.
  QProgressBar* ProgressBar1;
  QProgressBar* Animate1;  // busy indicator while a run is in progress
  QLabel* Label_Lines2;
  QPlainTextEdit* Memo1;
  QPushButton* BitBtn2;
  QPushButton* BitBtnAssignAnaly;
  QPushButton* BitBtn_Stop;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildSiteTab();
  QWidget* BuildRunTab();
  QWidget* BuildQueryTab();
  QWidget* BuildIpTab();
  QWidget* BuildPageDefTab();
  void SetRunState(bool running);
  void SetBusy(bool busy);
  void EndRun(const std::string& text);
  void FinishStop();
  void OnWorkerFinished(unsigned serial);
  void AnswerQuestion(const std::string& dayText);
  // Asks whether to stop the run (the stop button's and the close's question). Yes counts
  // only while the run that was asked about is still going; a question of the worker that
  // arrives meanwhile waits until this one is answered.
  bool AskStopQuestion(const std::string& text);
  void FillDays(const std::string& year, const std::string& month);
  bool ChooseReport();
  void StartIpQuery(int queryMode);
  void SetIpQueryState(bool running);
  void EndIpQuery(IpQueryEnd end, const std::string& message, int queryMode);
  // Runs the deletion, then the compaction of the database file, on a thread of their own;
  // then calls `then` with the outcome.
  void DeleteThenCompact(std::function<bool(Database&)> deletion, std::function<void(const CompactionOutcome&)> then);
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

  AnalysisWorkerFactory workerFactory_;
  std::unique_ptr<AnalysisWorker> worker_;
  unsigned runSerial_ = 0;
  bool runInProgress_ = false;
  bool stopRequested_ = false;
  bool closeAfterRun_ = false;
  std::string stopQuestion_;  // the stop question's text while it is open
  std::optional<std::string> heldQuestion_;  // the worker's question held back meanwhile
  std::string lastStatusText_;

  QMenu* tvWebPopup_ = nullptr;
  QMenu* listView3Popup_ = nullptr;
  std::unique_ptr<IpQueryThread> ipQuery_;
  std::unique_ptr<CompactionThread> compaction_;
  std::function<void(const CompactionOutcome&)> afterCompaction_;
  std::string compactionStatus_;  // the status text the compaction replaced
};

extern MainWindow* mainWindow;

}  // namespace kovra
