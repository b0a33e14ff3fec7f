/*
 * Builds the main window and passes control between its tabs. A site switch runs from the combo
 * through SwitchSite to the site tab, then to the page tab, and the combo handler reloads the date
 * lists last. The site tab holds the site list; ComboBox7 is a copy of it that SitesChanged
 * refills. Analysis runs and compaction work beside the window, so closing and destruction stop
 * them before anything they use goes away.
 */
#include "ui/main/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "sites/CompactionThread.h"
#include "ui/main/LinkLabel.h"
#include "ui/main/AboutBox.h"
#include "ui/main/VersionBox.h"
#include "ui/main/SupportBox.h"
#include "ui/services/PlainLabels.h"
#include "ui/services/ScreenFit.h"
#include "ui/ObjectNames.h"

namespace kovra {

// Set by the start-up code and cleared by the destructor, so it is null whenever no main window
// stands.
MainWindow* mainWindow = nullptr;

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("MainWindow");
  setWindowTitle("Kovra 网站日志分析系统 V1.0");
  // The layouts stretch, so the window may grow and be maximised; it never gets smaller
  // than its design size.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(3);

  PageControl1 = new QTabWidget(this);
  // The tabs receive the frame while it is still being built: the status bar and ComboBox7 do not
  // exist yet. A tab's constructor may keep the reference but must not call SetStatusText,
  // SiteNames or the like through it.
  TabSheetCfg = siteTab_ = new SiteTab(*this, this);
  TabSheet3 = queryTab_ = new QueryTab(*this, this);
  TabSheetRun = runTab_ = new RunTab(*this, this);
  TabSheet5 = ipQueryTab_ = new IpQueryTab(*this, this);
  TabSheetPageDef = pageTab_ = new PageTab(this);
  PageControl1->addTab(TabSheetCfg, "网站管理");
  PageControl1->addTab(TabSheet3, "分析查询");
  PageControl1->addTab(TabSheetRun, "统计分析");
  PageControl1->addTab(TabSheet5, "IP查询");
  PageControl1->addTab(TabSheetPageDef, "网页管理");
  layout->addWidget(PageControl1, 1);

  auto* bottom = new QHBoxLayout;
  Panel7 = new QWidget(this);
  auto* panelLayout = new QHBoxLayout(Panel7);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  Label3 = new QLabel("网站名称：", Panel7);
  ComboBox7 = new QComboBox(Panel7);
  ComboBox7->setMinimumWidth(180);
  panelLayout->addWidget(Label3);
  panelLayout->addWidget(ComboBox7);
  bottom->addWidget(Panel7);
  Label19 = new LinkLabel("进入Kovra论坛", this);
  bottom->addWidget(Label19);
  bottom->addStretch(1);
  BitBtn9 = new QPushButton("帮助", this);
  BitBtn9->setToolTip("在线帮助");
  BitBtn11 = new QPushButton("技术支持", this);
  Btn_Exit = new QPushButton("退出", this);
  Btn_Exit->setToolTip("退出系统");
  bottom->addWidget(BitBtn9);
  bottom->addWidget(BitBtn11);
  bottom->addWidget(Btn_Exit);
  layout->addLayout(bottom);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  auto* statusText = new QLabel(StatusBar1);
  // SetStatusText and StatusText find the label by this name and use the result without a null
  // test, so the name must stay the same in all three places.
  statusText->setObjectName("StatusText");
  StatusBar1->addWidget(statusText, 1);
  layout->addWidget(StatusBar1);

  PopupMenu1 = new QMenu(this);
  N1 = PopupMenu1->addAction("在线帮助及演示");
  PopupMenu1->addSeparator();
  N2 = PopupMenu1->addAction("关于Kovra");
  N5 = PopupMenu1->addAction("免费技术支持");
  N3 = PopupMenu1->addAction("Kovra 论坛");
  PopupMenu1->addSeparator();
  N4 = PopupMenu1->addAction("版本说明");

  // Connected only after the tabs were added, because adding the first tab already changes the
  // current index and would run the handler on a half-built window.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(Btn_Exit, &QPushButton::clicked, this, &MainWindow::Btn_ExitClick);
  connect(BitBtn9, &QPushButton::clicked, this, &MainWindow::BitBtn9Click);
  connect(BitBtn11, &QPushButton::clicked, this, &MainWindow::BitBtn11Click);
  connect(N1, &QAction::triggered, this, &MainWindow::N1Click);
  connect(N2, &QAction::triggered, this, &MainWindow::N2Click);
  connect(N3, &QAction::triggered, this, &MainWindow::N3Click);
  connect(N4, &QAction::triggered, this, &MainWindow::N4Click);
  connect(N5, &QAction::triggered, this, &MainWindow::N5Click);
  connect(Label19, &LinkLabel::clicked, this, &MainWindow::Label19Click);
  // The activated signal comes only from a choice by the user, so refilling the combo in
  // SitesChanged does not start a site switch.
  connect(ComboBox7, &QComboBox::activated, this, [this] { ComboBox7Change(); });

  NameObjects({{PageControl1, "PageControl1"}, {TabSheetCfg, "TabSheetCfg"}, {TabSheet3, "TabSheet3"},
               {TabSheetRun, "TabSheetRun"}, {TabSheet5, "TabSheet5"}, {TabSheetPageDef, "TabSheetPageDef"},
               {StatusBar1, "StatusBar1"}, {Btn_Exit, "Btn_Exit"}, {BitBtn9, "BitBtn9"}, {BitBtn11, "BitBtn11"},
               {Panel7, "Panel7"}, {Label3, "Label3"}, {ComboBox7, "ComboBox7"}, {Label19, "Label19"},
               {PopupMenu1, "PopupMenu1"}, {N1, "N1"}, {N2, "N2"}, {N3, "N3"}, {N4, "N4"}, {N5, "N5"}});
  setMinimumSize(770, 383);
  resize(770, 383);
  FitToScreen(this);
  ShowLabelsAsPlainText(this);
  // While nothing of the program writes, a log another program's run left past its limit is emptied.
  if (programDatabase) programDatabase->WatchLog([this] { return RunInProgress() || Compacting(); });
}

// Ends background work while the tabs and widgets it reports to still exist; the child widgets go
// only after this body. The log watch is removed first because its callback captures this window.
MainWindow::~MainWindow() {
  if (programDatabase) programDatabase->WatchLog(nullptr);
  ipQueryTab_->StopQuery();
  StopCompaction();
  runTab_->StopWorker();
  if (mainWindow == this) mainWindow = nullptr;
}

bool MainWindow::FormCreate() {
  // Relative paths resolve against the user data folder from here on, so this comes before the
  // site list is loaded.
  QDir::setCurrent(QString::fromStdString(UserDataFolder()));
  SetStatusText("当前状态：进入网站管理状态...");
  siteTab_->LoadSiteList();
  // Stops before Reload, so no date lists are loaded when the site list could not be read.
  if (!siteTab_->SiteListLoaded()) return false;
  Reload();
  return true;
}

// Goes to the site tab and makes sure its status text is set. The tab widget signals only a real
// change, so when that tab is already current the handler is called directly.
void MainWindow::FormShow() {
  pageTab_->ChannelAddLevel = 0;
  if (PageControl1->currentWidget() != TabSheetCfg)
    PageControl1->setCurrentWidget(TabSheetCfg);  // runs PageControl1Change
  else
    PageControl1Change();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. They must not throw the user back to the first tab.
  if (event->spontaneous()) return;
  FormShow();
  siteTab_->WindowShown();
}

// Runs after each change of tab. Two tabs also refresh their content: the page tab through Shown,
// and the query tab by loading its date lists again.
void MainWindow::PageControl1Change() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == TabSheetPageDef) {
    SetStatusText("当前状态：进入网页管理状态...");
    pageTab_->Shown();
  } else if (tab == TabSheetRun) {
    SetStatusText("当前状态：等待分析状态...");
  } else if (tab == TabSheet3) {
    Reload();
    SetStatusText("当前状态：进入报表查询状态...");
  } else if (tab == TabSheet5) {
    SetStatusText("当前状态：进入IP查询状态...");
  } else if (tab == TabSheetCfg) {
    SetStatusText("当前状态：进入网站管理状态...");
  }
}

void MainWindow::SetStatusText(const std::string& text) {
  StatusBar1->findChild<QLabel*>("StatusText")->setText(QString::fromStdString(text));
}

std::string MainWindow::StatusText() const {
  return StatusBar1->findChild<QLabel*>("StatusText")->text().toStdString();
}

QStringList MainWindow::SiteNames() const {
  QStringList names;
  for (int i = 0; i < ComboBox7->count(); ++i) names << ComboBox7->itemText(i);
  return names;
}

int MainWindow::SiteIndex() const { return ComboBox7->currentIndex(); }

// Searches the site tab's list from the start. The pointer belongs to that list, so look the site
// up again after the list changes instead of keeping it.
const WebService* MainWindow::SiteById(const std::string& centerId) const {
  for (int i = 0; i < siteTab_->SiteCount(); ++i)
    if (siteTab_->SiteAt(i)->CENTERID == centerId) return siteTab_->SiteAt(i);
  return nullptr;
}

// Rebuilds the combo from the site tab's list and selects the same entry there; positions in both
// must agree, as SwitchSite hands a combo index straight to SelectSite.
void MainWindow::SitesChanged() {
  ComboBox7->clear();
  ComboBox7->addItems(siteTab_->SiteNames());
  ComboBox7->setCurrentIndex(siteTab_->SelectedIndex());
}

void MainWindow::ComboBox7Change() {
  if (!SwitchSite(ComboBox7->currentIndex())) return;
  Reload();
}

// The run test comes first, so a refused switch touches neither the site nor the page tab. The
// date lists are not reloaded here: ComboBox7Change does that after a successful switch.
bool MainWindow::SwitchSite(int index) {
  if (RunInProgress()) return false;
  if (!siteTab_->SelectSite(index)) return false;
  pageTab_->ReloadPageTab();
  return true;
}

// Locks or frees the two controls for choosing a site together, the combo and the site tab's own.
// SwitchSite does not look at this lock; it tests for a run itself.
void MainWindow::HoldSite(bool hold) {
  ComboBox7->setEnabled(!hold);
  siteTab_->SetSiteSwitchEnabled(!hold);
}

// With alone set, hides every tab but the given one and disables the exit button; with it cleared,
// both come back. The given tab's own visibility is never touched.
void MainWindow::KeepToTab(QWidget* tab, bool alone) {
  for (QWidget* other : {TabSheetCfg, TabSheet3, TabSheetRun, TabSheet5, TabSheetPageDef})
    if (other != tab) PageControl1->setTabVisible(PageControl1->indexOf(other), !alone);
  Btn_Exit->setEnabled(!alone);
}

void MainWindow::Btn_ExitClick() {
  // Uses close() rather than quitting directly, so that closeEvent still handles a run or
  // compaction under way.
  if (ShowMessageBox("确认退出系统吗？", "警告...", BoxIcon::Question, kBoxYes | kBoxNo, this) == kBoxYes) close();
}

void MainWindow::BitBtn9Click() {
  // Opens the menu up and to the left of the button: with the button's corner at screen position
  // (700, 500) the menu's corner is asked for at (590, 390).
  QPoint at = mapToGlobal(BitBtn9->mapTo(this, QPoint(0, 0))) - QPoint(110, 110);
  PopupMenu1->popup(at);
}

void MainWindow::N1Click() { OpenOrTell(HelpPageUrl("help"), this); }
void MainWindow::N3Click() { OpenOrTell(HelpPageUrl("forum"), this); }
void MainWindow::Label19Click() { OpenOrTell(HelpPageUrl("forum"), this); }
// The boxes are created after this window and destroyed before it, hence the null test here and in
// the two handlers below.
void MainWindow::N2Click() {
  if (aboutBox) RunModal(*aboutBox);
}
void MainWindow::N4Click() {
  if (versionBox) RunModal(*versionBox);
}
void MainWindow::N5Click() {
  if (supportBox) RunModal(*supportBox);
}
void MainWindow::BitBtn11Click() { N5Click(); }

// Refuses the close while an analysis runs and leaves the rest to the run tab. Otherwise the order
// is compaction, other windows, then the page and site trees.
void MainWindow::closeEvent(QCloseEvent* e) {
  if (runTab_->RunInProgress()) {
    // The run must not outlive its window: stop it, wait for its end, then close.
    e->ignore();
    runTab_->CloseDuringRun();
    return;
  }
  StopCompaction();  // closing does not wait for a rebuild of the database file
  // The program ends with this window: a page dialog left open alone would keep it running
  // and still write. The dialogs close first, while the trees they report to still stand.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  pageTab_->Clear();
  siteTab_->ClearSites();
  e->accept();
}

}  // namespace kovra
