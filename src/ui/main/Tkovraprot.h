#pragma once
// The main window: five tabs (site management, report query, analysis run, IP query,
// page management), the site combo below them, the status bar, the bottom buttons and the
// help menu. It owns the current site and follows an analysis run through the records
// that the worker posts to it.
#include <QWidget>
#include <memory>
#include <string>

#include "engine/AnalysisWorker.h"
#include "engine/RefreshMsg.h"
#include "engine/SiteRecords.h"

class QAction;
class QComboBox;
class QLabel;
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

class Tkovraprot : public QWidget {
  Q_OBJECT

 public:
  explicit Tkovraprot(QWidget* parent = nullptr);
  ~Tkovraprot() override;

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

  // Page management tab (filled in by the page management).
  void LoadColumnTree();
  void UpdatePageDefToolBar();
  void ClearTree(QTreeWidget* tree);
  // Report query tab (filled in by the report query).
  void LoadDateCombos();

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
  QTreeWidget* TV_Web;
  QTreeWidget* ListView3;

  // IP query tab.
  QWidget* Panel2;
  QTreeWidget* ListView1;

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
  void AnswerQuestion(const tag_REFRESHMSG& msg);
  void DrawChart(const tag_REFRESHMSG& msg);

  bool siteListLoaded_ = false;
  bool addSiteOnShow_ = false;
  bool loadingSites_ = false;

  AnalysisWorkerFactory workerFactory_;
  std::unique_ptr<AnalysisWorker> worker_;
  unsigned runSerial_ = 0;
  bool runInProgress_ = false;
  bool stopRequested_ = false;
  bool closeAfterRun_ = false;
  std::string lastStatusText_;
};

extern Tkovraprot* kovraprot;

}  // namespace kovra
