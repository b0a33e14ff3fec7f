/*
 * Builds the report window's widgets, wires them to their handlers and puts a finished report
 * table on screen. When the window is shown, FormShow takes the report, site and period from the
 * hidden labels, fills the choices and calls PrepareReport. A built table ends in ApplyTable,
 * which spreads it over the list, the labels, the chart and the status bar. The table is held in
 * shared ownership by the window and the list, so the rows need no copy for display.
 */
#include "ui/reports/ReportWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportChart.h"
#include "reports/chart/ChartRenderer.h"
#include "ui/BusyCursor.h"
#include "ui/QtText.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportTreeView.h"
#include "ui/services/PlainLabels.h"

namespace kovra {

// The constructor does not set this pointer; it is null until other code assigns it.
ReportWindow* reportWindow = nullptr;

namespace {

constexpr const char* kStatusHint = "操作提示：选择报表名称查看对应的分析数据...";
const QColor kIntroRed(255, 0, 0), kHeadingBlue(0, 0, 255);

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

}  // namespace

// Creates the child widgets first and connects them last. The widget pointers have no initial
// values, so the Build calls must run before the connections that use their buttons, menus and
// combos.
ReportWindow::ReportWindow(QWidget* parent) : ReportDialogFrame("ReportWindow", 850, 582, parent) {
  wz = NewHiddenLabel("wz");

  // Left column: the tree, the period, the introduction.
  auto* GroupBox8 = new QGroupBox("选择报表", this);
  GroupBox8->setGeometry(3, 34, 236, 200);
  auto* treeLayout = new QVBoxLayout(GroupBox8);
  TreeView1 = new QTreeWidget(GroupBox8);
  // Filled before its signal is connected, so the filling cannot start a report.
  FillReportTree(TreeView1);
  auto* current = new QHBoxLayout;
  Label23 = new QLabel("当前报表：", GroupBox8);
  bb = new QLabel(GroupBox8);
  bb->setObjectName("bb");
  current->addWidget(Label23);
  current->addWidget(bb, 1);
  treeLayout->addWidget(TreeView1, 1);
  treeLayout->addLayout(current);

  BuildPeriodChoice();

  GroupBox3 = new QGroupBox("报表功能介绍", this);
  GroupBox3->setGeometry(3, 372, 236, 92);
  auto* introLayout = new QVBoxLayout(GroupBox3);
  RichEdit1 = NewRedBox(GroupBox3);
  introLayout->addWidget(RichEdit1);

  // Right column: site, period and count above the list; then the areas the report shows.
  // The period has room for two days ("2007/09/01--2007/09/07"), the count for seven digits.
  Panel7 = new QWidget(this);
  // The three panels share one row with gaps of 4 pixels: 243 to 501, 505 to 711 and 715 to 844.
  // The last edge is also the right edge of the list (243 + 601), so a change of one width has to
  // be balanced in the others.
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
  // Replaces the permanent scroll bar of NewRedBox, which would take width from this low box even
  // when the text fits.
  RichEdit2->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  explainLayout->addWidget(RichEdit2);

  BuildRawRecordFilters();

  ListView1 = NewReportList(this, [this](int column) { ListView1ColumnClick(column); });
  ListView1->setObjectName("ListView1");
  // The list spans 57 to 247 vertically and the chart panel starts at 256. GroupBox4 (62 to 126)
  // lies within the list's area, so a layout that shows it has to make room.
  ListView1->setGeometry(243, 57, 601, 190);

  Panel5 = new QWidget(this);
  Panel5->setGeometry(243, 256, 601, 204);
  Image1 = new QLabel(Panel5);
  Image1->setGeometry(0, 0, 601, 204);
  // The picture is stretched to the label's 601 by 204, whatever its own proportions.
  Image1->setScaledContents(true);

  BuildRawRecordPager();

  BuildButtonBar();

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, 558, 850, 24);

  GroupBox4->hide();
  GroupBox5->hide();
  Panel6->hide();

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
  // Menu entries run the same handlers as the buttons, so both ways act alike; N1 and N7, from
  // different menus, both lead to BitBtn7Click.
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
  // On a double-click the clicked signal of the first click comes before this one, so
  // ListView1Click has already run when ListView1DblClick starts.
  connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { ListView1DblClick(); });
  connect(ListView1, &QAbstractItemView::clicked, this, [this] { ListView1Click(); });
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const int menu = RowMenu();
    // A scroll area reports the menu position in its viewport's coordinates, so the viewport does
    // the mapping; the list itself would shift the menu by the header's height. With 0 from
    // RowMenu nothing opens.
    if (menu) (menu == 1 ? PopupMenu1 : PopupMenu2)->popup(ListView1->viewport()->mapToGlobal(at));
  });
  connect(sy, &QPushButton::clicked, this, [this] { syClick(); });
  connect(qy, &QPushButton::clicked, this, [this] { qyClick(); });
  connect(xy, &QPushButton::clicked, this, [this] { xyClick(); });
  connect(wy, &QPushButton::clicked, this, [this] { wyClick(); });

  // The link turns red under the mouse, blue again over the background, the button bar, the
  // chart or the list.
  WatchHelpLink({GroupBox2, Panel5, Image1, ListView1->viewport()});
  ShowLabelsAsPlainText(this);
}

std::string ReportWindow::StatusText() const { return S(StatusBar1->currentMessage()); }

// Expects the hidden labels to be written beforehand. The order matters: the shared state is read
// first, the date lists are filled before SelectReportDate picks from them, and the report is
// prepared last, when the period controls are set.
void ReportWindow::FormShow() {
  reportIndex = ToInt(Trim(S(bbindex->text())), -1);
  StatusBar1->showMessage(kStatusHint);
  reportCenterId = Trim(S(wzym->text()));
  {
    // Selecting the node here is not a choice: the report is prepared once, below.
    QSignalBlocker block(TreeView1);
    // Blocking the widget's signals leaves its selection model free, so the node is still
    // highlighted. The block ends with this scope, and later choices in the tree reach
    // TreeView1Change.
    TreeView1->setCurrentItem(ReportTreeNode(TreeView1, reportIndex));
  }
  MakeSiteReportFolder();
  FillDateLists();
  SelectReportDate();
  SetPeriodControlsForKind(S(bblx->text()));
  PrepareReport();
}

// Inserts the three parts in order through one cursor, each with its own format, so the heading's
// blue does not carry over into the rest. The parts go in as plain text; markup in them would
// appear literally.
void ReportWindow::ShowIntroduction(QTextEdit* box, const std::string& introduction) {
  const IntroductionParts parts = SplitIntroduction(introduction);
  box->clear();
  QTextCursor cursor(box->document());
  QTextCharFormat red, blue;
  red.setForeground(kIntroRed);
  blue.setForeground(kHeadingBlue);
  cursor.insertText(Q(parts.lead), red);
  cursor.insertText(Q(parts.heading), blue);
  cursor.insertText(Q(parts.rest), red);
}

void ReportWindow::ApplyTable(ReportTable built) {
  // A table that was not built leaves the previous report's rows, labels and chart on screen.
  if (!built.built) return;
  // Kept in an optional so that the cursor can be given back before the notices, while an early
  // exit still restores it.
  std::optional<BusyCursor> busy(std::in_place);
  // A table without columns of its own takes the catalog's captions. This must happen before the
  // table is moved into its const shared form.
  if (const ReportNode* node = ReportNodeAt(reportIndex); node && built.columns.empty())
    for (const ReportColumn& c : node->columns) built.columns.push_back(c.caption);
  // Held here too: a notice's box below may run a loop in which another table is shown.
  const auto shown = std::make_shared<const ReportTable>(std::move(built));
  shownTable_ = shown;
  // Stays valid even if shownTable_ is replaced meanwhile, since shown owns the table too. The
  // pointer handed to the list addresses only the rows but shares ownership of the whole table.
  const ReportTable& table = *shown;
  // The list reads its texts from the shown table's rows, which it keeps alive.
  ListView1->ShowRows(std::shared_ptr<const std::vector<ReportRow>>(shown, &table.rows));
  freedPages_.reset();  // the list is filled; a notice's box below may stay open
  // SetCaption keeps the rows, so it may follow ShowRows; SetCaptions would drop them.
  for (const auto& [position, caption] : table.captionOverrides)
    ListView1->SetCaption(position, caption);
  jlzs->setText(Q(table.jlzs));
  // Labels are found by object name at any depth, and a name without a label is skipped. An entry
  // named jlzs would overwrite the count just set.
  for (const auto& [name, text] : table.labels)
    if (auto* label = findChild<QLabel*>(Q(name))) label->setText(Q(text));
  // A chart that could not be saved leaves no picture of an earlier report beside this list.
  Image1->clear();
  // The picture is loaded back from the saved file, so it is shown only when saving succeeded.
  // reportJpegPath takes the chart's path in either case.
  if (table.chart && chartRenderer) {
    const ReportRequest request = CurrentRequest();
    const AppliedChart chart = ApplyChart(*chartRenderer, *table.chart, request.reportFolder);
    reportJpegPath = chart.path;
    if (chart.saved) Image1->setPixmap(QPixmap(Q(reportJpegPath)));
  }
  if (!table.status.empty()) StatusBar1->showMessage(Q(table.status));
  if (reportIndex == kRawRecordReport) {
    const int page = ToInt(S(dqy->text()), 1), pages = ToInt(S(zys->text()), 0);
    // Only page 1 updates the stored count; later pages leave it as it was.
    if (page == 1) rawCount_ = ToInt64(table.jlzs, 0);
    // On page 1 of 3, sy and qy are off while xy and wy are on; on page 3 it is the reverse. With
    // 0 pages all four are off, since 1 < 0 is false.
    sy->setEnabled(page > 1);
    qy->setEnabled(page > 1);
    xy->setEnabled(page < pages);
    wy->setEnabled(page < pages);
  }
  // The busy cursor ends here because the message boxes below wait for the user.
  busy.reset();
  for (const ReportNotice& notice : table.notices)
    ShowMessageBox(notice.text, notice.caption, notice.icon, kBoxOk, this);
}

void ReportWindow::BitBtn1Click() { reject(); }

// Empties the list only; shownTable_ keeps its table, so ShownTable still returns the last one.
void ReportWindow::FormClose() { ListView1->ClearAll(); }

void ReportWindow::Label6Click() { OpenHelpPage(); }

}  // namespace kovra
