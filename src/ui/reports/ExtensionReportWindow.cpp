/*
 * Takes the opener's drill-down into labels and plain copies, and turns them into a table, a chart
 * picture and exports. Showing the window reads the index and site id back from the labels before
 * it asks for the table, since the request is made from those two fields. Sorting acts on the list
 * alone, and a snapshot copies the list in the order on screen. Closing empties the list together
 * with its columns, so a new showing needs them written again.
 */
#include "ui/reports/ExtensionReportWindow.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "reports/ListSorting.h"
#include "reports/ReportChart.h"
#include "reports/ReportPeriod.h"
#include "reports/chart/ChartRenderer.h"
#include "ui/BusyCursor.h"
#include "ui/QtText.h"
#include "ui/WorkAside.h"
#include "ui/reports/ExcelButton.h"
#include "ui/reports/ReportList.h"
#include "ui/services/PlainLabels.h"

namespace kovra {

ExtensionReportWindow* extensionReportWindow = nullptr;

namespace {

constexpr const char* kPickARow = "请首先从上面的列表中单击选择一条记录...";

QLabel* NewLabel(const char* name, const char* text, QWidget* parent, int x, int y, int w, int h) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(x, y, w, h);
  return label;
}

// Buttons are 88 wide and the callers place them 92 apart, from 160 to 436, so 4 pixels stay
// between neighbours and the last ends at 524 of the window's 536.
QPushButton* NewButton(const char* name, const char* caption, QWidget* parent, int x) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(x, 500, 88, 26);
  return button;
}

}  // namespace

ExtensionReportWindow::ExtensionReportWindow(QWidget* parent)
    : ReportDialogFrame("ExtensionReportWindow", 536, 551, parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  bbnr = NewHiddenLabel("bbnr");

  wz1 = NewLabel("wz1", "网站：", this, 6, 36, 40, 18);
  wz = NewLabel("wz", "xxxx", this, 46, 36, 220, 18);
  for (QLabel* l : {wz1, wz}) l->setStyleSheet("color: #0000ff; font-weight: bold;");
  Label7 = NewLabel("Label7", "时间：", this, 272, 36, 40, 18);
  nn = NewLabel("nn", "0000", this, 312, 36, 220, 18);
  nr = NewLabel("nr", "网站：", this, 6, 56, 384, 18);
  Label5 = NewLabel("Label5", "记录总数：", this, 394, 56, 70, 18);
  jlzs = NewLabel("jlzs", "00", this, 464, 56, 66, 18);

  ListView1 = NewReportList(this, [this](int column) { ListView1ColumnClick(column); });
  ListView1->setObjectName("ListView1");
  ListView1->setGeometry(4, 78, 528, 200);
  ListView1->setCursor(Qt::PointingHandCursor);

  auto* Panel7 = new QWidget(this);
  Panel7->setObjectName("Panel7");
  Panel7->setGeometry(9, 282, 518, 190);
  Image1 = NewLabel("Image1", "", Panel7, 0, 0, 518, 190);
  Image1->setScaledContents(true);

  Panel6 = new QWidget(this);
  Panel6->setObjectName("Panel6");
  Panel6->setGeometry(4, 476, 260, 20);
  Label1 = NewHelpLink(Panel6);
  Label1->setObjectName("Label1");
  Label1->setGeometry(2, 0, 200, 20);

  BitBtn5 = NewButton("BitBtn5", "显示URL", this, 160);
  BitBtn5->setCursor(Qt::PointingHandCursor);
  BitBtn3 = NewButton("BitBtn3", "HTML显示", this, 252);
  BitBtn2 = NewButton("BitBtn2", "Excel", this, 344);
  BitBtn1 = NewButton("BitBtn1", "退出", this, 436);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, 530, 536, 21);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
  connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { ListView1DblClick(); });

  // The link turns red under the mouse, blue again over the background, its panel, the chart
  // or the list.
  WatchHelpLink({Panel6, Image1, ListView1->viewport()});
  ShowLabelsAsPlainText(this);
}

void ExtensionReportWindow::Prepare(const DrillDown& drill, const ReportRequest& request, const std::string& dateLine,
                            const std::string& caption) {
  item_ = drill.item;
  subject_ = drill.subject;
  siteName_ = request.siteName;
  bbindex->setText(Q(std::to_string(drill.parentIndex)));
  bbnr->setText(Q(drill.item));
  nr->setText(QShown(drill.subject));
  bblx->setText(Q(request.kind));
  ksrq->setText(Q(request.start));
  jsrq->setText(Q(request.end));
  wz->setText(QShown(request.siteName));
  wzym->setText(Q(request.centerId));
  nn->setText(Q(dateLine));
  setWindowTitle(Q(caption));
  bbmc->setText(Q(drill.dimension));
  Panel3->setText(Q(drill.title));
  BitBtn5->setVisible(drill.urlButton);
  // Replacing the columns also drops the rows shown before.
  ListView1->SetColumns(drill.columns);
  ListView1->setToolTip(Q(drill.listHint));
}

void ExtensionReportWindow::Open(const DrillDown& drill, const ReportRequest& request, const std::string& dateLine,
                         const std::string& caption) {
  // The labels must be filled before the window shows, because the show event runs FormShow, which
  // reads them and builds the report.
  Prepare(drill, request, dateLine, caption);
  RunModal(*this);
}

std::string ExtensionReportWindow::StatusText() const { return S(StatusBar1->currentMessage()); }

void ExtensionReportWindow::FormShow() {
  extReportIndex = ToInt(Trim(TextOf(bbindex)), -1);
  StatusBar1->clearMessage();
  ListView1->setCursor(Qt::PointingHandCursor);
  extCenterId = Trim(TextOf(wzym));
  BuildExtReport();
}

// Draws on three sources: the period labels as they stand, the index and site id FormShow took
// from the labels, and the opener's own texts. A change to bbindex or wzym therefore has no effect
// until FormShow runs again.
ExtensionRequest ExtensionReportWindow::CurrentRequest() const {
  ExtensionRequest r;
  r.period.kind = TextOf(bblx);
  r.period.start = TextOf(ksrq);
  r.period.end = TextOf(jsrq);
  r.period.centerId = extCenterId;
  r.period.siteName = siteName_;
  r.period.index = extReportIndex;
  r.period.reportFolder = ReportFolderOf(UserDataFolder(), r.period.siteName);
  r.dimension = Trim(TextOf(bbmc));
  r.item = item_;
  return r;
}

void ExtensionReportWindow::BuildExtReport() {
  ListView1->setCursor(Qt::PointingHandCursor);
  const ExtensionRequest request = CurrentRequest();
  // Without a source or a connection the table stays as constructed, and the list still takes its
  // rows, which removes those shown before.
  ReportTable table;
  if (reportSource_) {
    table = reportSource_(request);
  } else if (Database* db = ConnectedDatabase()) {
    // Qualified because the member of the same name hides the free builder.
    table = kovra::BuildExtReport(*db, request);
  }
  ListView1->ShowRows(std::move(table.rows));
  if (!table.built) return;
  jlzs->setText(Q(table.jlzs));
  if (!table.status.empty()) StatusBar1->showMessage(Q(table.status));
  if (!table.chart) return;
  // The picture beside the list is this report's or none: a chart that cannot be saved
  // leaves no older picture of the member behind, neither in the window nor in the folder.
  const std::string folder = request.period.reportFolder;
  MakeReportFolder(folder);
  // Has to name the file ApplyChart writes: folder "r" and stem "s" give "r/s.jpg", and the
  // picture is loaded, exported or removed by this path.
  extChartPath = folder + "/" + table.chart->stem + ".jpg";
  // Without a renderer this is false before ApplyChart is reached, and the branch below removes
  // the file.
  chartSaved_ = chartRenderer && ApplyChart(*chartRenderer, *table.chart, folder).saved;
  Image1->clear();
  if (chartSaved_) {
    Image1->setPixmap(QPixmap(Q(extChartPath)));
  } else {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::u8path(extChartPath), ec);
  }
}

std::vector<ReportRow> ExtensionReportWindow::ShownRows() const { return ListView1->Rows(); }

void ExtensionReportWindow::BitBtn5Click() {
  const std::optional<ReportRow> row = ListView1->SelectedRow();
  if (!row) {
    ShowMessageBox(kPickARow, "提示", BoxIcon::Question, kBoxOk, this);
    return;
  }
  // The root is looked up at each click, from the source if one is set, else from the database;
  // with neither it stays empty and ExtRowAddress works with that.
  std::string root;
  if (siteRootSource_) {
    root = siteRootSource_(extCenterId);
  } else if (Database* db = ConnectedDatabase()) {
    root = SiteRootOf(*db, extCenterId);
  }
  // Only web addresses reach the desktop opener; a region or an hour range opens nothing.
  const std::string address = ExtRowAddress(extReportIndex, TextOf(bbmc), *row, root);
  if (!address.empty()) OpenOrTell(address, this);
}

// The button has no such condition; the double click acts only where ExtOpensRowAddress accepts
// the report index.
void ExtensionReportWindow::ListView1DblClick() {
  if (ExtOpensRowAddress(extReportIndex)) BitBtn5Click();
}

void ExtensionReportWindow::ListView1ColumnClick(int column) {
  extSortColumn = column;
  const SortKind kind = ExtColumnSortKind(extReportIndex, TextOf(bbmc), column);
  // SortBy turns the flag over after sorting, and one flag serves all columns: from 0, a click on
  // column 2 sorts with 0 and leaves 1, so a following click on column 3 starts with 1.
  ListView1->SortBy(column, kind, extSortFlag);
}

ShownExtension ExtensionReportWindow::Snapshot() const {
  ShownExtension r;
  r.parentIndex = extReportIndex;
  r.siteName = siteName_;
  r.kind = TextOf(bblx);
  r.dateLine = TextOf(nn);
  r.subject = subject_;
  r.title = S(Panel3->text());
  r.jlzs = TextOf(jlzs);
  r.columns = ListView1->Captions();
  r.rows = ShownRows();
  r.chartPath = extChartPath;
  std::error_code ec;
  // Checked again on disk, since the picture may have gone after it was saved; a failed check
  // counts as no chart.
  r.chartSaved = chartSaved_ && std::filesystem::exists(std::filesystem::u8path(extChartPath), ec);
  r.dataFolder = ShippedDataFolder();
  r.reportFolder = ReportFolderOf(UserDataFolder(), r.siteName);
  return r;
}

void ExtensionReportWindow::BitBtn3Click() {
  // The widgets are read here, and the export works on the copy alone. The busy cursor ends with
  // the lambda, before the export starts.
  const ShownExtension shown = [this] {
    const BusyCursor busy;
    return Snapshot();
  }();
  HeldCloses closes;
  const HtmlExportResult page = RunAside([&shown] { return ExportExtensionHtml(shown); }, closes);
  if (page.ok) extHtmlPath = page.pagePath;
  FinishExport(page.ok ? "" : page.message, page.pagePath, this, closes);
}

void ExtensionReportWindow::BitBtn2Click() {
  // Calling an empty std::function would throw, so the button does nothing until one is set.
  if (exportExcel) exportExcel();
}

// QDialog's reject goes through done, so leaving by this button runs FormClose as well.
void ExtensionReportWindow::BitBtn1Click() { reject(); }

void ExtensionReportWindow::FormClose() { ListView1->ClearAll(); }

void ExtensionReportWindow::Label1Click() { OpenHelpPage(); }

}  // namespace kovra
