#pragma once
// The main window as a frame around its five tabs (site management, report query, analysis
// run, IP query, page management): the tab widget, the site box below them, the status bar,
// the bottom buttons and the help menu. Each tab owns its widgets; the tabs reach each other
// only through the frame (TabFrame.h), which also runs a deletion and the compaction after it.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "engine/SiteRecords.h"
#include "ui/analysis/RunTab.h"
#include "ui/ipquery/IpQueryTab.h"
#include "ui/main/TabFrame.h"
#include "ui/pages/PageTab.h"
#include "ui/query/QueryTab.h"
#include "ui/sites/SiteTab.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;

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
  void ComboBox7Change();

  // The tabs, for the windows each opens (and for tests).
  SiteTab& Sites() const { return *siteTab_; }
  QueryTab& Query() const { return *queryTab_; }
  RunTab& Run() const { return *runTab_; }
  IpQueryTab& IpQuery() const { return *ipQueryTab_; }
  PageTab& Pages() const { return *pageTab_; }

  // What the tabs may ask of the frame.
  void SetStatusText(const std::string& text) override;
  std::string StatusText() const override;
  QStringList SiteNames() const override;
  int SiteIndex() const override;
  const WebService* SiteById(const std::string& centerId) const override;
  void SitesChanged() override;
  // The site switch sequence for combo entry i (this window's, the report window's and the
  // log source dialog's combos): select node i, reload the channel tree. False while an
  // analysis runs, when the current site must not change.
  bool SwitchSite(int index) override;
  void Reload() override { queryTab_->LoadDateCombos(); }
  void NoSiteLeft() override { pageTab_->Clear(); }
  void KeepToTab(QWidget* tab, bool alone) override;
  bool RunInProgress() const override { return runTab_->RunInProgress(); }
  void HoldSite(bool hold) override;
  // Runs the deletion, then the compaction of the database file, on a thread of their own;
  // then calls `then` with the outcome.
  void DeleteThenCompact(std::function<bool(Database&)> deletion,
                         std::function<void(const CompactionOutcome&)> then) override;
  // A deletion and the compaction of the database file after it are under way.
  bool Compacting() const override { return compaction_ != nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void EndCompaction(const CompactionOutcome& outcome);
  // For the program's end: the rebuild stops, the file stays as it was, no box follows.
  void StopCompaction();
  void SetCompactionState(bool compacting);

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
  QMenu* PopupMenu1;
  QAction* N1;
  QAction* N2;
  QAction* N3;
  QAction* N4;
  QAction* N5;
  SiteTab* siteTab_;
  QueryTab* queryTab_;
  RunTab* runTab_;
  IpQueryTab* ipQueryTab_;
  PageTab* pageTab_;
  std::unique_ptr<CompactionThread> compaction_;
  std::function<void(const CompactionOutcome&)> afterCompaction_;
  std::string compactionStatus_;  // the status text the compaction replaced
};

extern MainWindow* mainWindow;

}  // namespace kovra
