#include "ui/main/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "sites/CompactionThread.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/LinkLabel.h"
#include "ui/ipquery/IpQueryThread.h"
#include "ui/main/AboutBox.h"
#include "ui/main/VersionBox.h"
#include "ui/main/SupportBox.h"
#include "ui/services/PlainLabels.h"
#include "ui/services/ScreenFit.h"

namespace kovra {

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
  TabSheetCfg = BuildSiteTab();
  TabSheet3 = BuildQueryTab();
  TabSheetRun = BuildRunTab();
  TabSheet5 = BuildIpTab();
  TabSheetPageDef = BuildPageDefTab();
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
  connect(Label4, &LinkLabel::clicked, this, &MainWindow::Label4Click);
  connect(Label10, &LinkLabel::clicked, this, &MainWindow::Label10Click);
  connect(ComboBox7, &QComboBox::activated, this, [this] { ComboBox7Change(); });
  connect(BitBtnDelFun, &QPushButton::clicked, this, &MainWindow::BitBtnDelFunClick);
  connect(N14, &QAction::triggered, this, &MainWindow::BitBtnDelFunClick);

  setMinimumSize(770, 383);
  resize(770, 383);
  FitToScreen(this);
  ShowLabelsAsPlainText(this);
}

MainWindow::~MainWindow() {
  ipQuery_.reset();  // stops the IP query and waits: its calls must not outlive the window
  StopCompaction();
  if (worker_) {
    worker_->RequestStop();
    worker_->Wait();
  }
  if (mainWindow == this) mainWindow = nullptr;
}

bool MainWindow::FormCreate() {
  QDir::setCurrent(QString::fromStdString(UserDataFolder()));
  SetStatusText("当前状态：进入网站管理状态...");
  Memo1->clear();
  LoadSiteList();
  if (!siteListLoaded_) return false;
  LoadDateCombos();
  return true;
}

void MainWindow::FormShow() {
  ChannelAddLevel = 0;
  if (PageControl1->currentWidget() != TabSheetCfg)
    PageControl1->setCurrentWidget(TabSheetCfg);  // runs PageControl1Change
  else
    PageControl1Change();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  FormShow();
  // With no site stored, the user is asked for one once the window is on screen.
  if (addSiteOnShow_) {
    addSiteOnShow_ = false;
    QMetaObject::invokeMethod(this, &MainWindow::AddWebClick, Qt::QueuedConnection);
  }
}

void MainWindow::PageControl1Change() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == TabSheetPageDef) {
    SetStatusText("当前状态：进入网页管理状态...");
    ToolBar1->setEnabled(true);
    TV_Web->setEnabled(true);
    ListView3->setEnabled(true);
    ReloadPageTab();
  } else if (tab == TabSheetRun) {
    SetStatusText("当前状态：等待分析状态...");
  } else if (tab == TabSheet3) {
    LoadDateCombos();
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

void MainWindow::Btn_ExitClick() {
  if (ShowMessageBox("确认退出系统吗？", "警告...", BoxIcon::Question, kBoxYes | kBoxNo, this) == kBoxYes) close();
}

void MainWindow::BitBtn9Click() {
  QPoint at = mapToGlobal(BitBtn9->mapTo(this, QPoint(0, 0))) - QPoint(110, 110);
  PopupMenu1->popup(at);
}

void MainWindow::N1Click() { OpenOrTell(HelpPageUrl("help"), this); }
void MainWindow::N3Click() { OpenOrTell(HelpPageUrl("forum"), this); }
void MainWindow::Label19Click() { OpenOrTell(HelpPageUrl("forum"), this); }
void MainWindow::Label4Click() { OpenOrTell(HelpPageUrl("remote"), this); }
void MainWindow::Label10Click() { OpenOrTell(HelpPageUrl("ipdata"), this); }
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

bool MainWindow::event(QEvent* e) {
  if (e->type() == RefreshMsgEvent::kType) {
    WMRefreshMsg(static_cast<RefreshMsgEvent*>(e)->Take());
    return true;
  }
  if (e->type() == static_cast<QEvent::Type>(WM_FTPLOGGEDIN)) return true;
  return QWidget::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (runInProgress_) {
    // The run must not outlive its window: stop it, wait for its end, then close.
    e->ignore();
    if (closeAfterRun_) return;
    if (!AskStopQuestion("分析程序正在运行，确认停止分析并退出系统吗？")) {
      // A run that ended while the question was open closed it unanswered: its days are
      // written, and the user asked to leave. (After a No the run goes on.)
      if (!runInProgress_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      return;
    }
    closeAfterRun_ = true;
    if (!stopRequested_) {
      stopRequested_ = true;
      SetBusy(false);
      BitBtn_Stop->setEnabled(false);
      if (worker_) {
        worker_->RequestStop();
      }
      PostRefreshMsg(this, MakeRefreshMsg("系统忙,请等待系统停止分析...", RM_STATUS));
    }
    return;
  }
  StopCompaction();  // closing does not wait for a rebuild of the database file
  // The program ends with this window: a page dialog left open alone would keep it running
  // and still write. The dialogs close first, while the trees they report to still stand.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible()) window->close();
  ClearTree(TV_Web);
  ClearTree(TreeViewWebs);
  e->accept();
}

}  // namespace kovra
