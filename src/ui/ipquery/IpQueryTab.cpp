/*
 * Builds the IP query tab and runs one query at a time on a worker thread. A search button or
 * Enter in the city box leads to StartIpQuery, which locks the search controls, hands the worker a
 * set of callbacks and starts it. The callbacks fill the list and the count label on the window's
 * thread, and the last of them, EndIpQuery, releases the worker, unlocks the controls and reports
 * the outcome. ipQuery_ is the shared state: while it is set, a query counts as running.
 */
#include "ui/ipquery/IpQueryTab.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "ui/ObjectNames.h"
#include "ui/QtText.h"
#include "ui/ipquery/IpQueryList.h"
#include "ui/ipquery/IpQueryThread.h"
#include "ui/main/LinkLabel.h"
#include "ui/main/TabFrame.h"

namespace kovra {

IpQueryTab::IpQueryTab(TabFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  QWidget* tab = this;
  auto* layout = new QVBoxLayout(tab);
  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel("IP：", tab));
  cxip = new QLineEdit(tab);
  search->addWidget(cxip, 1);
  SpeedButton5 = new QPushButton("查找", tab);
  SpeedButton5->setToolTip("按IP查找，空为全部显示");
  search->addWidget(SpeedButton5);
  search->addSpacing(12);
  search->addWidget(new QLabel("城市：", tab));
  cxdq = new QLineEdit(tab);
  search->addWidget(cxdq, 1);
  SpeedButton6 = new QPushButton("查找", tab);
  SpeedButton6->setToolTip("按地区查找，空为全部显示");
  search->addWidget(SpeedButton6);
  layout->addLayout(search);

  auto* body = new QHBoxLayout;
  ListView1 = new QTreeWidget(tab);
  ListView1->setHeaderLabels({"序号", "开始IP", "结束IP", "所在省", "国家", "城市"});
  // The six widths add up to 498 pixels, the base of the list's minimum width below. A new column
  // needs a caption, a width and a higher loop bound together.
  const int widths[] = {40, 108, 108, 82, 80, 80};
  int listWidth = 0;
  for (int i = 0; i < 6; ++i) {
    ListView1->setColumnWidth(i, widths[i]);
    listWidth += widths[i];
  }
  // Every column with its caption in view, whatever the rows found.
  ListView1->setMinimumWidth(listWidth + ListView1->frameWidth() * 2 +
                             ListView1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
  ListView1->setRootIsDecorated(false);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Lets the view measure one row for all of them, which matters when the whole table is listed;
  // the rows must therefore stay equally high.
  ListView1->setUniformRowHeights(true);
  // The header emits sectionClicked, which drives the sorting, only while its sections are
  // clickable.
  ListView1->header()->setSectionsClickable(true);
  body->addWidget(ListView1, 1);

  auto* side = new QVBoxLayout;
  auto* hints = new QGroupBox("操作提示", tab);
  auto* hintsLayout = new QVBoxLayout(hints);
  Memo5 = new QPlainTextEdit(hints);
  Memo5->setReadOnly(true);
  Memo5->setPlainText(
      "1、根据IP查地区\n    输入IP地址查询对\n应的地区信息。\n2、根据城市查IP\n    "
      "输入城市名称查询\n该城市所有的IP信息。");
  hintsLayout->addWidget(Memo5);
  side->addWidget(hints, 1);
  BitBtn1 = new QPushButton("停止", tab);
  BitBtn1->setToolTip("停止查询");
  BitBtn1->setEnabled(false);
  side->addWidget(BitBtn1);
  Panel2 = new QWidget(tab);
  auto* panelLayout = new QVBoxLayout(Panel2);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel("记录总数：", Panel2));
  jlzs = new QLabel("0000", Panel2);
  countRow->addWidget(jlzs, 1);
  panelLayout->addLayout(countRow);
  Label10 = new LinkLabel("点击这里更新IP数据", Panel2);
  panelLayout->addWidget(Label10);
  side->addWidget(Panel2);
  // The side keeps its width: the count growing does not push the list or the buttons.
  auto* sidePanel = new QWidget(tab);
  sidePanel->setFixedWidth(170);
  side->setContentsMargins(0, 0, 0, 0);
  sidePanel->setLayout(side);
  body->addWidget(sidePanel);
  layout->addLayout(body, 1);

  connect(SpeedButton5, &QPushButton::clicked, this, &IpQueryTab::SpeedButton5Click);
  connect(SpeedButton6, &QPushButton::clicked, this, &IpQueryTab::SpeedButton6Click);
  // Enter in the city box runs the city search; the address box has no such key.
  connect(cxdq, &QLineEdit::returnPressed, this, [this] { cxdqKeyDown(Qt::Key_Return); });
  connect(BitBtn1, &QPushButton::clicked, this, &IpQueryTab::BitBtn1Click);
  connect(ListView1->header(), &QHeaderView::sectionClicked, this, &IpQueryTab::ListView1ColumnClick);
  connect(Label10, &LinkLabel::clicked, this, &IpQueryTab::Label10Click);
  NameObjects({{Panel2, "Panel2"}, {ListView1, "ListView1"}, {cxip, "cxip"}, {cxdq, "cxdq"},
               {SpeedButton5, "SpeedButton5"}, {SpeedButton6, "SpeedButton6"}, {BitBtn1, "BitBtn1"}, {jlzs, "jlzs"},
               {Memo5, "Memo5"}, {Label10, "Label10"}});
}

// The callbacks capture this tab, so the worker has to be gone before the widgets are destroyed.
IpQueryTab::~IpQueryTab() { StopQuery(); }

// Deleting the thread object sets its stop flag and joins it, so this blocks until the scan has
// left its current record. Without a query it does nothing.
void IpQueryTab::StopQuery() { ipQuery_.reset(); }

void IpQueryTab::Label10Click() { OpenOrTell(HelpPageUrl("ipdata"), this); }

void IpQueryTab::SpeedButton5Click() { StartIpQuery(IpQueryThread::kByAddress); }
void IpQueryTab::SpeedButton6Click() { StartIpQuery(IpQueryThread::kByCity); }

void IpQueryTab::cxdqKeyDown(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) SpeedButton6Click();
}

void IpQueryTab::BitBtn1Click() {
  // Just raises the stop flag and returns. ipQuery_ stays set until the worker's end call reaches
  // EndIpQuery, so no new query can start in between, and the rows found so far stay in the list.
  if (ipQuery_) ipQuery_->Stop();
}

void IpQueryTab::SetIpQueryState(bool running) {
  frame_.KeepToTab(this, running);
  BitBtn1->setEnabled(running);
  // The search controls are the exact opposite of the stop button: enabled when idle, disabled
  // during a query.
  for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton6, cxdq, cxip, SpeedButton5}) w->setEnabled(!running);
}

void IpQueryTab::StartIpQuery(int queryMode) {
  // Checked before anything changes, so a refused request leaves the controls, the status text and
  // the list as they were.
  if (ipQuery_ || frame_.RunInProgress()) return;
  SetIpQueryState(true);
  frame_.SetStatusText(queryMode == IpQueryThread::kByAddress ? "当前状态：正在按IP查询对应地区信息..."
                                                              : "当前状态：正在按地区查询对应IP地址信息...");
  // Text made up of blanks counts as empty, because the thread trims it, and so lists the whole
  // table.
  std::string text = (queryMode == IpQueryThread::kByAddress ? cxip : cxdq)->text().toStdString();
  IpQueryEvents events;
  events.count = [this](const std::string& count) { jlzs->setText(Q(count)); };
  // Sent once the table has opened. If opening fails, the old rows stay although the count has
  // already been set to 0.
  events.clear = [this] { ListView1->clear(); };
  events.padded = [this](const std::string& padded) { cxip->setText(Q(padded)); };
  // The count is the number of the batch's last row: the record number in a full listing, the
  // running number of hits in a search.
  events.rows = [this](const std::vector<IpQueryRow>& rows, const std::string& count) {
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const IpQueryRow& r : rows)
      items.append(new QTreeWidgetItem(
          QStringList{Q(r.number), Q(r.startIp), Q(r.endIp), Q(r.province), Q(r.country), Q(r.city)}));
    ListView1->addTopLevelItems(items);
    jlzs->setText(Q(count));
  };
  events.end = [this, queryMode](IpQueryEnd end, const std::string& message, int) {
    EndIpQuery(end, message, queryMode);
  };
  // The query names the table by its full path: the working folder stays as it is.
  ipQuery_ = std::make_unique<IpQueryThread>(queryMode, text, ShippedDataFolder() + "ip.dbf", this, std::move(events));
  ipQuery_->Start();
}

void IpQueryTab::EndIpQuery(IpQueryEnd end, const std::string& message, int queryMode) {
  if (ipQuery_) {
    ipQuery_->Wait();  // its end is the thread's last action
    // The posted call runs on its own copy of the end function, so deleting the thread object with
    // its events here does not destroy the function being executed.
    ipQuery_.reset();
  }
  // The tab is idle again before any message box below opens, whichever way the query ended.
  SetIpQueryState(false);
  switch (end) {
    case IpQueryEnd::CannotOpen:
      frame_.SetStatusText("当前状态：查询出现未知错误...");
      return;
    case IpQueryEnd::BadAddress:
      QApplication::beep();
      ShowMessageBox("查询 IP" + message, "警告", BoxIcon::Question, kBoxOk, this);
      frame_.SetStatusText("当前状态：查询IP格式不正确...");
      return;
    case IpQueryEnd::Stopped:
      frame_.SetStatusText("当前状态：查询被人工停止...");
      break;
    case IpQueryEnd::Done:
      frame_.SetStatusText("当前状态：查询完毕...");
      break;
  }
  // The label already holds the final count, since the row batches are delivered before the end
  // call. With 600 hits, sent in batches of at most 256, the last batch has set it to 600. A
  // stopped query gets here too and reports what it had found.
  const std::string count = Trim(jlzs->text().toStdString());
  std::string text = ToInt(count, 0) != 0 ? "查询完毕，共找到" + count + "条符合条件的IP信息..."
                     : queryMode == IpQueryThread::kByAddress ? "被查询IP信息尚未录入..."
                                                              : "被查询地区没有IP信息...";
  ShowMessageBox(text, "Kovra提示...", BoxIcon::Question, kBoxOk, this);
}

void IpQueryTab::ListView1ColumnClick(int column) {
  ipSortColumn = column;
  SortIpQueryList(ListView1, column, ipSortDescending);
  // One direction serves all columns and flips after each click: a first click on column 0 sorts
  // ascending, a following click on column 5 descending.
  ipSortDescending = !ipSortDescending;
}

}  // namespace kovra
