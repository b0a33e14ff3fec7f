#include "ui/reports/ReportWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "engine/DataModule.h"
#include "engine/SystemText.h"
#include "platform/Database.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "reports/AnalysedDays.h"
#include "reports/BuildReport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportChart.h"
#include "reports/ReportPeriod.h"
#include "reports/chart/ChartRenderer.h"
#include "ui/QtText.h"
#include "ui/reports/ExcelButton.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/PathView.h"
#include "ui/reports/ReportTreeView.h"
#include "ui/services/PlainLabels.h"

namespace kovra {

ReportWindow* reportWindow = nullptr;

namespace {

constexpr const char* kStatusHint = "操作提示：选择报表名称查看对应的分析数据...";
constexpr const char* kSummaryHint = "    单击选择具体统计项目查看统计项说明";
constexpr const char* kUrlCaption = "显示访问网页";
constexpr const char* kSiteNoticeCaption = "Kovra提示信息";
constexpr const char* kHelpAnchor = "reportitems";
const QColor kIntroRed(255, 0, 0), kHeadingBlue(0, 0, 255);

std::string TextOf(const QLabel* label) { return S(label->text()); }
std::string TextOf(const QComboBox* combo) { return S(combo->currentText()); }

Database* Db() { return programDatabase && programDatabase->Connected() ? &programDatabase->DatabaseKovra : nullptr; }

// Adds the values and selects the last; false when there were none.
bool FillCombo(QComboBox* combo, const std::vector<std::string>& values) {
  for (const std::string& v : values) combo->addItem(Q(v));
  if (values.empty()) return false;
  combo->setCurrentIndex(combo->count() - 1);
  return true;
}

QDateEdit* NewDatePicker(QWidget* parent) {
  auto* picker = new QDateEdit(parent);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat("yyyy/MM/dd");
  return picker;
}

std::string PickerDay(const QDateEdit* picker) {
  const QDate d = picker->date();
  CivilTime day;
  day.year = d.year();
  day.month = d.month();
  day.day = d.day();
  return DateText(day);
}

// Sets the picker to the day of a label's text; a text that holds no day leaves it alone.
void SetPickerDay(QDateEdit* picker, const std::string& text) {
  CivilTime day;
  if (DayOfText(text, day)) picker->setDate(QDate(day.year, day.month, day.day));
}

QTextEdit* NewRedBox(QWidget* parent) {
  auto* box = new QTextEdit(parent);
  box->setReadOnly(true);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette p = box->palette();
  p.setColor(QPalette::Text, kIntroRed);
  box->setPalette(p);
  box->setTextColor(kIntroRed);
  return box;
}

QPushButton* NewBarButton(const char* caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(0, 30, 90, 30);
  return button;
}

}  // namespace

ReportWindow::ReportWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("ReportWindow");
  setWindowTitle("Kovra 分析报表");
  setFixedSize(850, 582);

  // Hidden input labels, each named after its component so the window can be addressed by name.
  auto* hidden = new QWidget(this);
  hidden->hide();
  auto hiddenLabel = [hidden](const char* name) {
    auto* label = new QLabel(hidden);
    label->setObjectName(name);
    return label;
  };
  bblx = hiddenLabel("bblx");
  bbmc = hiddenLabel("bbmc");
  ksrq = hiddenLabel("ksrq");
  jsrq = hiddenLabel("jsrq");
  bbindex = hiddenLabel("bbindex");
  wzym = hiddenLabel("wzym");
  wz = hiddenLabel("wz");

  Panel3 = new QLabel("报表", this);
  Panel3->setObjectName("Panel3");
  Panel3->setGeometry(0, 0, 850, 32);
  Panel3->setAlignment(Qt::AlignCenter);
  Panel3->setAutoFillBackground(true);
  {
    QPalette p = Panel3->palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    Panel3->setPalette(p);
    QFont f("SimHei");
    f.setPixelSize(19);
    f.setBold(true);
    Panel3->setFont(f);
  }

  // Left column: the tree, the period, the introduction.
  auto* GroupBox8 = new QGroupBox("选择报表", this);
  GroupBox8->setGeometry(3, 34, 236, 200);
  auto* treeLayout = new QVBoxLayout(GroupBox8);
  TreeView1 = new QTreeWidget(GroupBox8);
  FillReportTree(TreeView1);
  auto* current = new QHBoxLayout;
  Label23 = new QLabel("当前报表：", GroupBox8);
  bb = new QLabel(GroupBox8);
  bb->setObjectName("bb");
  current->addWidget(Label23);
  current->addWidget(bb, 1);
  treeLayout->addWidget(TreeView1, 1);
  treeLayout->addLayout(current);

  GroupBox1 = new QGroupBox("选择查询日期", this);
  GroupBox1->setGeometry(3, 236, 236, 134);
  auto* dates = new QGridLayout(GroupBox1);
  Label1 = new QLabel("查询类型：", GroupBox1);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->addItems({"日报表", "月报表", "时间段报表"});
  Label2 = new QLabel("报表日期：", GroupBox1);
  ComboBox2 = new QComboBox(GroupBox1);
  Label3 = new QLabel("年", GroupBox1);
  ComboBox3 = new QComboBox(GroupBox1);
  Label13 = new QLabel("月", GroupBox1);
  ComboBox4 = new QComboBox(GroupBox1);
  Label14 = new QLabel("日", GroupBox1);
  DateTimePicker2 = NewDatePicker(GroupBox1);
  Label12 = new QLabel("结束日期：", GroupBox1);
  DateTimePicker5 = NewDatePicker(GroupBox1);
  SpeedButton1 = new QPushButton("确定", GroupBox1);
  SpeedButton1->setToolTip("更改查询日期");
  // The year, month and day boxes take a row of their own under their label: beside it they
  // were squeezed below their digits. Each box keeps room for its longest entry.
  ComboBox2->setMinimumContentsLength(4);
  ComboBox3->setMinimumContentsLength(2);
  ComboBox4->setMinimumContentsLength(2);
  for (QComboBox* combo : {ComboBox2, ComboBox3, ComboBox4})
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  auto* ymd = new QHBoxLayout;
  ymd->setSpacing(2);
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox2, Label3, ComboBox3, Label13, ComboBox4, Label14})
    ymd->addWidget(w);
  ymd->addStretch(1);
  dates->setVerticalSpacing(3);
  dates->addWidget(Label1, 0, 0);
  dates->addWidget(ComboBox1, 0, 1);
  dates->addWidget(Label2, 1, 0);
  dates->addWidget(DateTimePicker2, 1, 1);
  // A day or a month shows the boxes in this row; a period its end day.
  dates->addLayout(ymd, 2, 0, 1, 2);
  dates->addWidget(Label12, 2, 0);
  dates->addWidget(DateTimePicker5, 2, 1);
  dates->addWidget(SpeedButton1, 3, 1, Qt::AlignRight);

  GroupBox3 = new QGroupBox("报表功能介绍", this);
  GroupBox3->setGeometry(3, 372, 236, 92);
  auto* introLayout = new QVBoxLayout(GroupBox3);
  RichEdit1 = NewRedBox(GroupBox3);
  introLayout->addWidget(RichEdit1);

  // Right column: site, period and count above the list; then the areas the report shows.
  // The period has room for two days ("2007/09/01--2007/09/07"), the count for seven digits.
  Panel7 = new QWidget(this);
  Panel7->setGeometry(243, 34, 258, 22);
  auto* siteLayout = new QHBoxLayout(Panel7);
  siteLayout->setContentsMargins(0, 0, 0, 0);
  siteLayout->addWidget(new QLabel("查询网站：", Panel7));
  ComboBox7 = new QComboBox(Panel7);
  siteLayout->addWidget(ComboBox7, 1);
  Panel2 = new QWidget(this);
  Panel2->setGeometry(505, 34, 206, 22);
  auto* timeLayout = new QHBoxLayout(Panel2);
  timeLayout->setContentsMargins(0, 0, 0, 0);
  timeLayout->addWidget(new QLabel("时间：", Panel2));
  nn = new QLabel(Panel2);
  nn->setObjectName("nn");
  timeLayout->addWidget(nn, 1);
  Panel1 = new QWidget(this);
  Panel1->setGeometry(715, 34, 129, 22);
  auto* countLayout = new QHBoxLayout(Panel1);
  countLayout->setContentsMargins(0, 0, 0, 0);
  countLayout->addWidget(new QLabel("记录总数：", Panel1));
  jlzs = new QLabel(Panel1);
  jlzs->setObjectName("jlzs");
  countLayout->addWidget(jlzs, 1);

  GroupBox4 = new QGroupBox("报表数据项说明", this);
  GroupBox4->setGeometry(244, 62, 600, 64);
  auto* explainLayout = new QVBoxLayout(GroupBox4);
  explainLayout->setContentsMargins(4, 2, 4, 2);
  RichEdit2 = NewRedBox(GroupBox4);
  RichEdit2->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  explainLayout->addWidget(RichEdit2);

  GroupBox5 = new QGroupBox("查询条件", this);
  GroupBox5->setGeometry(244, 62, 600, 64);
  auto* filters = new QGridLayout(GroupBox5);
  filters->setContentsMargins(4, 2, 4, 2);
  Edit1 = new QLineEdit(GroupBox5);
  Edit2 = new QLineEdit(GroupBox5);
  Edit3 = new QLineEdit(GroupBox5);
  Edit4 = new QLineEdit(GroupBox5);
  Edit5 = new QLineEdit(GroupBox5);
  BitBtn10 = new QPushButton("查询", GroupBox5);
  filters->addWidget(new QLabel("访问时间：从", GroupBox5), 0, 0);
  filters->addWidget(Edit1, 0, 1);
  filters->addWidget(new QLabel("到", GroupBox5), 0, 2);
  filters->addWidget(Edit2, 0, 3);
  filters->addWidget(new QLabel("访问IP：", GroupBox5), 0, 4);
  filters->addWidget(Edit3, 0, 5);
  filters->addWidget(new QLabel("来源地区：", GroupBox5), 1, 0);
  filters->addWidget(Edit4, 1, 1);
  filters->addWidget(new QLabel("访问网页URL：", GroupBox5), 1, 2);
  filters->addWidget(Edit5, 1, 3, 1, 3);
  filters->addWidget(BitBtn10, 1, 6);

  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName("ListView1");
  StyleReportList(ListView1);
  ListView1->setColumnCount(0);
  ListView1->header()->setStretchLastSection(false);
  ListView1->setGeometry(243, 57, 601, 190);

  Panel5 = new QWidget(this);
  Panel5->setGeometry(243, 256, 601, 204);
  Image1 = new QLabel(Panel5);
  Image1->setGeometry(0, 0, 601, 204);
  Image1->setScaledContents(true);

  Panel6 = new QWidget(this);
  Panel6->setGeometry(244, 433, 600, 30);
  auto* pager = new QHBoxLayout(Panel6);
  pager->setContentsMargins(0, 0, 0, 0);
  sy = new QPushButton("|<", Panel6);
  sy->setToolTip("首页");
  qy = new QPushButton("<", Panel6);
  qy->setToolTip("上页");
  xy = new QPushButton(">", Panel6);
  xy->setToolTip("下页");
  wy = new QPushButton(">|", Panel6);
  wy->setToolTip("尾页");
  // Narrow paging buttons leave the bar's texts their room, a seven-digit total included.
  for (QPushButton* b : {sy, qy, xy, wy}) {
    b->setFixedWidth(30);
    b->setEnabled(false);
    pager->addWidget(b);
  }
  auto pagerLabel = [&](const char* caption, const char* name, const char* text) {
    pager->addWidget(new QLabel(caption, Panel6));
    auto* label = new QLabel(text, Panel6);
    label->setObjectName(name);
    pager->addWidget(label);
    return label;
  };
  dqy = pagerLabel("当前页：", "dqy", "0");
  zys = pagerLabel("总页数：", "zys", "0");
  jls = pagerLabel("每页记录数：", "jls", "100");
  Label20 = pagerLabel("记录总数：", "Label20", "00");
  pager->addStretch(1);

  // The button bar: places are set per report from the catalog's bar layouts.
  GroupBox2 = new QGroupBox(this);
  GroupBox2->setGeometry(3, 468, 844, 88);
  Label6 = new QLabel("点击这里查看报表数据项说明", GroupBox2);
  Label6->setGeometry(6, 36, 158, 20);
  Label6->setCursor(Qt::PointingHandCursor);
  Label6->setMouseTracking(true);
  BitBtn11 = NewBarButton("网页定义", GroupBox2);
  BitBtn9 = NewBarButton(kUrlCaption, GroupBox2);
  BitBtn8 = NewBarButton(kUrlCaption, GroupBox2);
  BitBtn7 = NewBarButton(kUrlCaption, GroupBox2);
  BitBtn5 = NewBarButton("网页时段", GroupBox2);
  BitBtn4 = NewBarButton("网页地区", GroupBox2);
  BitBtn6 = NewBarButton("", GroupBox2);
  BitBtn3 = NewBarButton("HTML显示", GroupBox2);
  BitBtn2 = NewBarButton("Excel格式", GroupBox2);
  BitBtn2->setToolTip("导出Excel报表");
  BitBtn1 = NewBarButton("退出", GroupBox2);
  BitBtn1->setToolTip("退出查询");
  for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) BarButton(number)->setObjectName(Q("BitBtn" + std::to_string(number)));
  for (QPushButton* b : {BitBtn4, BitBtn5, BitBtn6, BitBtn7, BitBtn8, BitBtn9, BitBtn11}) b->hide();

  PopupMenu1 = new QMenu(this);
  N1 = PopupMenu1->addAction(kUrlCaption);
  URL1 = PopupMenu1->addAction("显示来源URL");
  N2 = PopupMenu1->addAction("网页定义");
  PopupMenu2 = new QMenu(this);
  N4 = PopupMenu2->addAction("");
  N5 = PopupMenu2->addAction("");
  N6 = PopupMenu2->addAction("");
  N7 = PopupMenu2->addAction("");
  N8 = PopupMenu2->addAction("");
  N9 = PopupMenu2->addAction("");
  N11 = PopupMenu2->addAction("");
  for (int item = 0; item < kPopupItemCount; ++item) PopupAction(item)->setVisible(false);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, 558, 850, 24);

  GroupBox4->hide();
  GroupBox5->hide();
  Panel6->hide();
  SetLinkColour(false);

  // Only the user's choices run the handlers; the window's own changes do not.
  connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Change(); });
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Click(); });
  connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
  connect(ComboBox3, &QComboBox::activated, this, [this] { ComboBox3Change(); });
  connect(ComboBox7, &QComboBox::activated, this, [this] { ComboBox7Change(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
  connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
  connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
  connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
  connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
  connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
  connect(N1, &QAction::triggered, this, [this] { BitBtn7Click(); });
  connect(URL1, &QAction::triggered, this, [this] { BitBtn8Click(); });
  connect(N2, &QAction::triggered, this, [this] { BitBtn11Click(); });
  connect(N4, &QAction::triggered, this, [this] { BitBtn4Click(); });
  connect(N5, &QAction::triggered, this, [this] { BitBtn5Click(); });
  connect(N6, &QAction::triggered, this, [this] { BitBtn6Click(); });
  connect(N7, &QAction::triggered, this, [this] { BitBtn7Click(); });
  connect(N8, &QAction::triggered, this, [this] { BitBtn8Click(); });
  connect(N9, &QAction::triggered, this, [this] { BitBtn9Click(); });
  connect(N11, &QAction::triggered, this, [this] { BitBtn11Click(); });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
  connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1Click(); });
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const int menu = RowMenu();
    if (menu) (menu == 1 ? PopupMenu1 : PopupMenu2)->popup(ListView1->viewport()->mapToGlobal(at));
  });
  // Qt's own sorting stays off (the header click sorts); turning it off also makes the
  // sections unclickable, so they are made clickable after it.
  ListView1->setSortingEnabled(false);
  ListView1->header()->setSectionsClickable(true);
  connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int column) { ListView1ColumnClick(column); });
  connect(sy, &QPushButton::clicked, this, [this] { syClick(); });
  connect(qy, &QPushButton::clicked, this, [this] { qyClick(); });
  connect(xy, &QPushButton::clicked, this, [this] { xyClick(); });
  connect(wy, &QPushButton::clicked, this, [this] { wyClick(); });

  // The link turns red under the mouse, blue again over the background, the button bar, the
  // chart or the list.
  for (QWidget* w : std::initializer_list<QWidget*>{this, Label6, GroupBox2, Panel5, Image1, ListView1->viewport()}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
  ShowLabelsAsPlainText(this);
}

QPushButton* ReportWindow::BarButton(int number) const {
  switch (number) {
    case 1: return BitBtn1;
    case 2: return BitBtn2;
    case 3: return BitBtn3;
    case 4: return BitBtn4;
    case 5: return BitBtn5;
    case 6: return BitBtn6;
    case 7: return BitBtn7;
    case 8: return BitBtn8;
    case 9: return BitBtn9;
    case 11: return BitBtn11;
    default: return nullptr;
  }
}

QAction* ReportWindow::PopupAction(int item) const {
  switch (item) {
    case kN4: return N4;
    case kN5: return N5;
    case kN6: return N6;
    case kN7: return N7;
    case kN8: return N8;
    case kN9: return N9;
    case kN11: return N11;
    default: return nullptr;
  }
}

void ReportWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void ReportWindow::done(int result) {
  FormClose();
  QDialog::done(result);
}

bool ReportWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) SetLinkColour(watched == Label6);
  if (watched == Label6 && event->type() == QEvent::MouseButtonRelease) Label6Click();
  return QDialog::eventFilter(watched, event);
}

void ReportWindow::SetLinkColour(bool hover) { kovra::SetLinkColour(Label6, hover); }

std::string ReportWindow::StatusText() const { return S(StatusBar1->currentMessage()); }

void ReportWindow::FormShow() {
  reportIndex = ToInt(Trim(TextOf(bbindex)), -1);
  StatusBar1->showMessage(kStatusHint);
  reportCenterId = Trim(TextOf(wzym));
  {
    // Selecting the node here is not a choice: the report is prepared once, below.
    QSignalBlocker block(TreeView1);
    TreeView1->setCurrentItem(ReportTreeNode(TreeView1, reportIndex));
  }
  MakeSiteReportFolder();
  FillDateLists();
  SetPeriodControlsForKind(TextOf(bblx));
  PrepareReport();
}

void ReportWindow::MakeSiteReportFolder() { MakeReportFolder(ReportFolderOf(UserDataFolder(), TextOf(wz))); }

void ReportWindow::FillDateLists() {
  for (QComboBox* combo : {ComboBox2, ComboBox3, ComboBox4}) combo->clear();
  const QDate yesterday = QDate::currentDate().addDays(-1);
  DateTimePicker2->setDate(yesterday);
  DateTimePicker5->setDate(yesterday);
  Database* db = Db();
  if (!db) return;
  try {
    if (!FillCombo(ComboBox2, AnalysedYears(*db, reportCenterId))) return;
  } catch (const std::exception&) {
    return;
  }
  FillMonths(TextOf(ComboBox2));
}

// Fills the months of the year and the days of its last month, each list at its last entry.
void ReportWindow::FillMonths(const std::string& year) {
  Database* db = Db();
  if (!db) return;
  try {
    if (!FillCombo(ComboBox3, AnalysedMonths(*db, reportCenterId, year))) return;
  } catch (const std::exception&) {
    return;
  }
  FillDays(year, TextOf(ComboBox3));
}

void ReportWindow::FillDays(const std::string& year, const std::string& month) {
  Database* db = Db();
  if (!db) return;
  try {
    FillCombo(ComboBox4, AnalysedDays(*db, reportCenterId, year, month));
  } catch (const std::exception&) {
  }
}

void ReportWindow::SetPeriodControlsForKind(const std::string& kind) {
  if (kind == kDayKind)
    SetPeriodControls(0);
  else if (kind == kMonthKind)
    SetPeriodControls(1);
  else if (kind == kPeriodKind)
    SetPeriodControls(2);
}

void ReportWindow::SetPeriodControls(int position) {
  {
    QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(position);
  }
  const bool period = position == 2;
  Label2->setText(period ? "开始日期：" : "报表日期：");
  Label2->show();
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox2, Label3, ComboBox3, Label13}) w->setVisible(!period);
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox4, Label14}) w->setVisible(position == 0);
  for (QWidget* w : std::initializer_list<QWidget*>{DateTimePicker2, DateTimePicker5, Label12}) w->setVisible(period);
  if (period) {
    SetPickerDay(DateTimePicker2, TextOf(ksrq));
    SetPickerDay(DateTimePicker5, TextOf(jsrq));
  }
}

void ReportWindow::ComboBox1Click() {
  FillDateLists();
  SetPeriodControls(ComboBox1->currentIndex());
}

void ReportWindow::ComboBox2Change() {
  ComboBox3->clear();
  ComboBox4->clear();
  FillMonths(TextOf(ComboBox2));
}

void ReportWindow::ComboBox3Change() {
  ComboBox4->clear();
  FillDays(TextOf(ComboBox2), TextOf(ComboBox3));
}

void ReportWindow::SpeedButton1Click() {
  ReportPeriod period;
  const std::string year = TextOf(ComboBox2), month = TextOf(ComboBox3), day = TextOf(ComboBox4);
  auto refuse = [this](const char* text) { ShowMessageBox(text, "错误", BoxIcon::Information, kBoxOk, this); };
  switch (ComboBox1->currentIndex()) {
    case 0:
      if (year.empty() || month.empty() || day.empty()) return refuse("查询日期不正确！...");
      period = DayPeriod(year + "/" + month + "/" + day);
      break;
    case 1:
      if (year.empty() || month.empty()) return refuse("查询日期不正确！...");
      period = MonthPeriod(year, month);
      break;
    case 2: {
      const std::string start = PickerDay(DateTimePicker2), end = PickerDay(DateTimePicker5);
      if (end < start) return refuse("结束日期不能早于开始日期！...");
      period = RangePeriod(start, end);
      break;
    }
    default: return;
  }
  // A refused report leaves the labels as they were, so they go on describing what is shown.
  ReportRequest wanted = CurrentRequest();
  wanted.kind = period.kind;
  if (const std::string refusal = ReportRefusal(wanted); !refusal.empty()) return refuse(refusal.c_str());
  bblx->setText(Q(period.kind));
  ksrq->setText(Q(period.start));
  jsrq->setText(Q(period.end));
  setWindowTitle(Q(period.caption));
  nn->setText(Q(period.shown));
  PrepareReport();
}

void ReportWindow::TreeView1Change() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  const int index = ReportIndexOf(node);
  if (!node || index < 0) return;
  if (!IsReportCategory(index)) {
    ReportRequest wanted = CurrentRequest();
    wanted.index = index;
    if (const std::string refusal = ReportRefusal(wanted); !refusal.empty()) {
      // The tree goes back to the report in view, which stays the current report.
      ShowMessageBox(refusal, "错误", BoxIcon::Information, kBoxOk, this);
      QSignalBlocker block(TreeView1);
      TreeView1->setCurrentItem(ReportTreeNode(TreeView1, reportIndex));
      return;
    }
    bb->setText(node->text(0));
    reportIndex = index;
    PrepareReport();
    return;
  }
  // A category shows its introduction; the report in view stays as it is.
  RichEdit1->clear();
  bb->setText(node->text(0));
  ShowIntroduction(ReportNodeAt(index)->introduction);
}

void ReportWindow::ShowIntroduction(const std::string& introduction) {
  const IntroductionParts parts = SplitIntroduction(introduction);
  RichEdit1->clear();
  QTextCursor cursor(RichEdit1->document());
  QTextCharFormat red, blue;
  red.setForeground(kIntroRed);
  blue.setForeground(kHeadingBlue);
  cursor.insertText(Q(parts.lead), red);
  cursor.insertText(Q(parts.heading), blue);
  cursor.insertText(Q(parts.rest), red);
}

void ReportWindow::ComboBox7Change() {
  if (!siteSwitcher_.switchTo) return;
  const int previous = siteSwitcher_.currentIndex ? siteSwitcher_.currentIndex() : -1;
  if (!siteSwitcher_.switchTo(ComboBox7->currentIndex())) {
    QSignalBlocker block(ComboBox7);
    ComboBox7->setCurrentIndex(previous);
    return;
  }
  const std::string id = siteSwitcher_.currentId ? siteSwitcher_.currentId() : std::string();
  Database* db = Db();
  // A failing check counts as data found.
  bool hasDays = true;
  try {
    if (db) hasDays = HasAnalysedDays(*db, id);
  } catch (const std::exception&) {
  }
  if (!hasDays) {
    ShowMessageBox("所选择网站目前还没有任何分析数据...", kSiteNoticeCaption, BoxIcon::Information, kBoxOk, this);
    RestoreSite(previous);
    return;
  }
  const std::string kind = TextOf(bblx), start = TextOf(ksrq), end = TextOf(jsrq);
  const bool day = kind == kDayKind;
  bool hasPeriod = true;
  try {
    if (db) hasPeriod = HasAnalysedDaysIn(*db, id, start, day ? start : end);
  } catch (const std::exception&) {
  }
  bool toLatest = false;
  if (!hasPeriod) {
    const std::string question = day ? "所选择网站" + start + "没有分析数据，是否查看最新日期的分析数据？"
                                     : "所选择网站在" + start + "到" + end + "没有分析数据，是否查看最新日期的分析数据？";
    if (ShowMessageBox(question, kSiteNoticeCaption, BoxIcon::Question, kBoxYes | kBoxNo, this) != kBoxYes) {
      RestoreSite(previous);
      return;
    }
    toLatest = true;
  }
  wz->setText(Q(siteSwitcher_.currentName ? siteSwitcher_.currentName() : std::string()));
  wzym->setText(Q(id));
  reportCenterId = Trim(id);
  MakeSiteReportFolder();
  FillDateLists();
  SetPeriodControlsForKind(kind);
  if (!toLatest) {
    BuildReport();
    return;
  }
  // The old period of this site was just found empty: a period moves both pickers to the
  // site's latest analysed day; a day or a month takes the lists' latest entries.
  if (ComboBox1->currentIndex() == 2 && db) {
    std::string latest;
    try {
      latest = LatestAnalysedDay(*db, reportCenterId);
    } catch (const std::exception&) {
    }
    SetPickerDay(DateTimePicker2, latest);
    SetPickerDay(DateTimePicker5, latest);
  }
  SpeedButton1Click();
}

void ReportWindow::RestoreSite(int position) {
  {
    QSignalBlocker block(ComboBox7);
    ComboBox7->setCurrentIndex(position);
  }
  if (position >= 0) siteSwitcher_.switchTo(position);
}

void ReportWindow::PrepareReport() {
  if (const std::string refusal = ReportRefusal(CurrentRequest()); !refusal.empty()) {
    ShowMessageBox(refusal, "错误", BoxIcon::Information, kBoxOk, this);
    return;
  }
  for (int item = 0; item < kPopupItemCount; ++item) PopupAction(item)->setVisible(false);
  RichEdit1->clear();
  RichEdit2->clear();
  bbindex->setText(QString::number(reportIndex));
  GroupBox5->hide();
  Panel6->hide();
  BitBtn11->hide();

  const ReportNode* node = ReportNodeAt(reportIndex);
  const ButtonBarLayout& bar = LayoutOf(node ? node->buttonBar : ButtonBar::Standard);
  for (int number = 1; number < static_cast<int>(bar.place.size()); ++number) {
    QPushButton* button = BarButton(number);
    const ButtonPlace& place = bar.place[static_cast<std::size_t>(number)];
    if (!button) continue;
    button->setGeometry(place.left >= 0 ? place.left : button->x(), button->y(),
                        place.width >= 0 ? place.width : button->width(), button->height());
  }
  BitBtn11->setVisible(bar.bitBtn11Shown);

  const AreaLayout& area = LayoutOf(node ? node->area : ReportArea::Chart);
  GroupBox4->setVisible(area.explanation);
  Panel5->setVisible(area.chart);
  GroupBox5->setVisible(area.rawRecords);
  Panel6->setVisible(area.rawRecords);
  ListView1->setGeometry(ListView1->x(), area.listTop, ListView1->width(), area.listHeight);
  if (reportIndex == kSummaryReport) RichEdit2->setPlainText(kSummaryHint);
  if (reportIndex == kRawRecordReport)
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5}) e->clear();

  if (node && !node->category) {
    ShowIntroduction(node->introduction);
    for (int b = 0; b < 3; ++b) {
      QPushButton* button = BarButton(4 + b);
      const std::string& caption = node->drillButtons[static_cast<std::size_t>(b)];
      button->setVisible(!caption.empty());
      if (!caption.empty()) button->setText(Q(caption));
    }
    for (int item = 0; item < kPopupItemCount; ++item) {
      const std::string& caption = node->popupItems[static_cast<std::size_t>(item)];
      if (caption.empty()) continue;
      PopupAction(item)->setText(Q(caption));
      PopupAction(item)->setVisible(true);
    }
    Panel3->setText(Q(node->title));
    ListView1->clear();
    ListView1->setColumnCount(static_cast<int>(node->columns.size()));
    QStringList captions;
    for (const ReportColumn& c : node->columns) captions << Q(c.caption);
    ListView1->setHeaderLabels(captions);
    for (int c = 0; c < static_cast<int>(node->columns.size()); ++c)
      ListView1->setColumnWidth(c, node->columns[static_cast<std::size_t>(c)].width);
  }
  BuildReport();
}

void ReportWindow::BuildReport() {
  for (QPushButton* b : {BitBtn7, BitBtn8, BitBtn9}) b->hide();
  BitBtn7->setText(kUrlCaption);
  BitBtn8->setText(kUrlCaption);
  const ReportNode* node = ReportNodeAt(reportIndex);
  if (!node || node->category) return;
  if (!node->bitBtn7.empty()) {
    BitBtn7->setText(Q(node->bitBtn7));
    BitBtn7->show();
  }
  if (!node->bitBtn8.empty()) {
    BitBtn8->setText(Q(node->bitBtn8));
    BitBtn8->show();
  }
  if (node->bitBtn9) BitBtn9->show();
  if (node->bitBtn11Left >= 0) {
    BitBtn11->move(node->bitBtn11Left, BitBtn11->y());
    BitBtn11->show();
  }
  // The raw records run their query with the filters as they stand.
  if (reportIndex == kRawRecordReport) CaptureRawFilters();
  rawPage_ = 1;
  RunCurrentRequest();
}

void ReportWindow::RunCurrentRequest() {
  const ReportRequest request = CurrentRequest();
  if (reportSource_) {
    ApplyTable(reportSource_(request));
  } else if (Database* db = Db()) {
    ApplyTable(kovra::BuildReport(*db, request));
  }
}

void ReportWindow::CaptureRawFilters() {
  rawFilters_ = {Trim(S(Edit1->text())), Trim(S(Edit2->text())), Trim(S(Edit3->text())), Trim(S(Edit4->text())),
                 Trim(S(Edit5->text()))};
}

void ReportWindow::BitBtn10Click() {
  CaptureRawFilters();
  rawPage_ = 1;
  RunCurrentRequest();
}

std::optional<ReportRow> ReportWindow::SelectedRow() const {
  const QTreeWidgetItem* item = ListView1->currentItem();
  if (!item || !item->isSelected()) return std::nullopt;
  return RowOfItem(ListView1, item);
}

void ReportWindow::CarryOut(const RowAction& action) {
  switch (action.kind) {
    case RowActionKind::Nothing: break;
    case RowActionKind::Refuse: ShowMessageBox(action.message, action.caption, action.icon, kBoxOk, this); break;
    case RowActionKind::OpenUrl: OpenOrTell(action.url, this); break;
    case RowActionKind::DefinePage:
      if (definePage) definePage(action.url);
      break;
    case RowActionKind::Extension:
      if (openExtension) openExtension(action.drill, CurrentRequest());
      break;
    case RowActionKind::PathView:
      if (pathView) {
        pathView->Label1->setText(Q(action.url));
        pathView->Label2->setText(Q(action.description));
        pathView->ListView1->setColumnWidth(0, 100);
        pathView->ListView1->setColumnWidth(1, 250);
        pathView->ListView1->setColumnWidth(2, 250);
        pathView->FillPathSteps();  // showing fills it again
        RunModal(*pathView);
      }
      break;
  }
}

void ReportWindow::BitBtn4Click() {
  const auto row = SelectedRow();
  CarryOut(RegionButton(reportIndex, row ? &*row : nullptr));
}
void ReportWindow::BitBtn5Click() {
  const auto row = SelectedRow();
  CarryOut(HourButton(reportIndex, row ? &*row : nullptr));
}
void ReportWindow::BitBtn6Click() {
  const auto row = SelectedRow();
  CarryOut(PageButton(reportIndex, row ? &*row : nullptr));
}
void ReportWindow::BitBtn7Click() {
  const auto row = SelectedRow();
  CarryOut(OpenButton(7, reportIndex, row ? &*row : nullptr));
}
void ReportWindow::BitBtn8Click() {
  const auto row = SelectedRow();
  CarryOut(OpenButton(8, reportIndex, row ? &*row : nullptr));
}
void ReportWindow::BitBtn9Click() {
  const auto row = SelectedRow();
  CarryOut(OpenButton(9, reportIndex, row ? &*row : nullptr));
}
void ReportWindow::BitBtn11Click() {
  const auto row = SelectedRow();
  CarryOut(DefinePageButton(reportIndex, row ? &*row : nullptr, currentCenterId ? currentCenterId() : reportCenterId));
}

void ReportWindow::ListView1DblClick() {
  if (BitBtn4->isVisibleTo(this)) BitBtn4Click();
  if (BitBtn7->isVisibleTo(this)) BitBtn7Click();
}

int ReportWindow::RowMenu() const { return RowMenuOf(reportIndex, SelectedRow().has_value()); }

void ReportWindow::ListView1Click() {
  if (reportIndex != kSummaryReport) return;
  const QTreeWidgetItem* item = ListView1->currentItem();
  const bool selected = item && item->isSelected();
  if (!selected) {
    RichEdit2->setPlainText(kExplanationHint);
    return;
  }
  const IntroductionParts parts = SplitIntroduction(SummaryExplanation(ListView1->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item))));
  RichEdit2->clear();
  QTextCursor cursor(RichEdit2->document());
  QTextCharFormat red, blue;
  red.setForeground(kIntroRed);
  blue.setForeground(kHeadingBlue);
  cursor.insertText(Q(parts.lead), red);
  cursor.insertText(Q(parts.heading), blue);
  cursor.insertText(Q(parts.rest), red);
  ListView1->setFocus();
}

void ReportWindow::ListView1ColumnClick(int column) {
  if (!IsSortable(reportIndex)) return;
  sort.sortColumn = column;
  ReorderListRows(ListView1, [&](const std::vector<ReportRow>& rows) {
    return SortedOrder(rows, reportIndex, column, sort.sortFlip);
  });
  sort.sortFlip = 1 - sort.sortFlip;
}

void ReportWindow::ShowRawRecordPage(int page) {
  // Pages page through the selection of the last query, whatever the boxes hold now.
  rawPage_ = page < 1 ? 1 : page;
  RunCurrentRequest();
}

void ReportWindow::syClick() {
  rawPage_ = 1;
  RunCurrentRequest();
}

void ReportWindow::qyClick() { ShowRawRecordPage(ToInt(S(dqy->text()), 1) - 1); }
void ReportWindow::xyClick() { ShowRawRecordPage(ToInt(S(dqy->text()), 0) + 1); }
void ReportWindow::wyClick() { ShowRawRecordPage(ToInt(S(zys->text()), 1)); }

ReportRequest ReportWindow::CurrentRequest() const {
  ReportRequest r;
  r.kind = TextOf(bblx);
  r.start = TextOf(ksrq);
  r.end = TextOf(jsrq);
  r.centerId = reportCenterId;
  r.siteName = TextOf(wz);
  r.index = reportIndex;
  r.reportFolder = ReportFolderOf(UserDataFolder(), r.siteName);
  r.filters = rawFilters_;
  r.page = rawPage_;
  r.knownCount = rawPage_ > 1 ? rawCount_ : -1;
  return r;
}

void ReportWindow::ApplyTable(ReportTable built) {
  if (!built.built) return;
  if (const ReportNode* node = ReportNodeAt(reportIndex); node && built.columns.empty())
    for (const ReportColumn& c : node->columns) built.columns.push_back(c.caption);
  ListView1->clear();
  // Held here too: a notice's box below may run a loop in which another table is shown.
  const auto shown = std::make_shared<const ReportTable>(std::move(built));
  shownTable_ = shown;
  const ReportTable& table = *shown;
  // The items read their texts from the shown table's rows, which they keep alive.
  AppendSharedListRows(ListView1, std::shared_ptr<const std::vector<ReportRow>>(shown, &table.rows));
  for (const auto& [position, caption] : table.captionOverrides)
    if (position >= 0 && position < ListView1->columnCount()) ListView1->headerItem()->setText(position, Q(caption));
  jlzs->setText(Q(table.jlzs));
  for (const auto& [name, text] : table.labels)
    if (auto* label = findChild<QLabel*>(Q(name))) label->setText(Q(text));
  // A chart that could not be saved leaves no picture of an earlier report beside this list.
  Image1->clear();
  if (table.chart && chartRenderer) {
    const ReportRequest request = CurrentRequest();
    const AppliedChart chart = ApplyChart(*chartRenderer, *table.chart, request.reportFolder);
    reportJpegPath = chart.path;
    if (chart.saved) Image1->setPixmap(QPixmap(Q(reportJpegPath)));
  }
  if (!table.status.empty()) StatusBar1->showMessage(Q(table.status));
  if (reportIndex == kRawRecordReport) {
    const int page = ToInt(S(dqy->text()), 1), pages = ToInt(S(zys->text()), 0);
    if (page == 1) rawCount_ = ToInt64(table.jlzs, 0);
    sy->setEnabled(page > 1);
    qy->setEnabled(page > 1);
    xy->setEnabled(page < pages);
    wy->setEnabled(page < pages);
  }
  for (const ReportNotice& notice : table.notices)
    ShowMessageBox(notice.text, notice.caption, notice.icon, kBoxOk, this);
}

void ReportWindow::BitBtn1Click() { reject(); }

ShownReport ReportWindow::Snapshot() const {
  ShownReport r;
  r.index = reportIndex;
  r.siteName = TextOf(wz);
  r.kind = TextOf(bblx);
  r.dateLine = TextOf(nn);
  r.title = S(Panel3->text());
  r.jlzs = TextOf(jlzs);
  const QTreeWidgetItem* header = ListView1->headerItem();
  for (int c = 0; c < ListView1->columnCount(); ++c) r.columns.push_back(S(header->text(c)));
  r.rows = ListRows(ListView1);
  std::error_code ec;
  if (!reportJpegPath.empty() && std::filesystem::exists(std::filesystem::u8path(reportJpegPath), ec))
    r.chartPath = reportJpegPath;
  r.dataFolder = ShippedDataFolder();
  r.reportFolder = ReportFolderOf(UserDataFolder(), r.siteName);
  return r;
}

void ReportWindow::BitBtn3Click() {
  const HtmlExportResult page = ExportReportHtml(Snapshot());
  if (!page.ok) {
    ShowMessageBox(page.message, "Kovra 提示...", BoxIcon::Question, kBoxOk, this);
    return;
  }
  OpenOrTell(page.pagePath, this);
}

void ReportWindow::BitBtn2Click() {
  FinishExcelExport(RunExcelExport(SheetSourceOf(Snapshot()), ReportSheetBuilder(reportIndex)), this);
}

void ReportWindow::FormClose() {
  ListView1->clear();
  ListView1->setColumnCount(0);
  ListView1->setHeaderLabels({});
}

void ReportWindow::Label6Click() { OpenOrTell(HelpPageUrl(kHelpAnchor), this); }

}  // namespace kovra
