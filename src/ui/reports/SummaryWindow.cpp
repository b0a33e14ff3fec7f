/*
 * Shows the summary or the indicator report in a dialog of its own and exports it to Excel. The
 * period, site id and report index arrive as texts of hidden labels, and the site name through
 * ShowSiteName; they have to be set before the dialog is shown. Showing it turns them into a
 * request, has the table built and fills the list. The export takes its rows from that list and
 * not from a new query, so it matches what is on screen. Closing empties the list again.
 */
#include "ui/reports/SummaryWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "reports/BuildReport.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"
#include "ui/QtText.h"
#include "ui/reports/ExcelButton.h"
#include "ui/reports/ReportList.h"
#include "ui/services/PlainLabels.h"
#include "ui/services/ScreenFit.h"

namespace kovra {

SummaryWindow* summaryWindow = nullptr;

namespace {

// Makes a label that serves as a named text field: it is never laid out, and its text is read back
// when the request is put together.
QLabel* HiddenLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->hide();
  return label;
}

}  // namespace

SummaryWindow::SummaryWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("SummaryWindow");
  setWindowTitle("Kovra 分析报表");
  resize(640, 520);
  FitToScreen(this);
  bblx = HiddenLabel(this, "bblx");
  bbmc = HiddenLabel(this, "bbmc");
  ksrq = HiddenLabel(this, "ksrq");
  jsrq = HiddenLabel(this, "jsrq");
  bbindex = HiddenLabel(this, "bbindex");
  wzym = HiddenLabel(this, "wzym");

  auto* layout = new QVBoxLayout(this);
  Panel3 = new QLabel("报表", this);
  Panel3->setObjectName("Panel3");
  Panel3->setAlignment(Qt::AlignCenter);
  Panel3->setStyleSheet("font-weight: bold; font-size: 16px;");
  layout->addWidget(Panel3);
  auto* texts = new QHBoxLayout;
  texts->addWidget(new QLabel("网站：", this));
  wz = new QLabel(this);
  wz->setObjectName("wz");
  texts->addWidget(wz);
  texts->addStretch(1);
  texts->addWidget(new QLabel("时间：", this));
  nn = new QLabel(this);
  nn->setObjectName("nn");
  texts->addWidget(nn);
  layout->addLayout(texts);

  ListView1 = new ReportList(this);
  ListView1->setObjectName("ListView1");
  layout->addWidget(ListView1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtn3 = new QPushButton("浏览器", this);
  BitBtn2 = new QPushButton("Excel", this);
  BitBtn1 = new QPushButton("退出", this);
  for (auto [button, name] : {std::pair{BitBtn3, "BitBtn3"}, {BitBtn2, "BitBtn2"}, {BitBtn1, "BitBtn1"}}) {
    button->setObjectName(name);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  layout->addWidget(StatusBar1);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  // Comes after the labels are created, so that they are all children of the window by the time it
  // runs.
  ShowLabelsAsPlainText(this);
}

void SummaryWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. Skipping them keeps the report from being built again each time.
  if (!event->spontaneous()) FormShow();
}

// Accepting, rejecting and closing a visible dialog all pass through done, so clearing the list
// here covers each way out.
void SummaryWindow::done(int result) {
  FormClose();
  QDialog::done(result);
}

ReportRequest SummaryWindow::CurrentRequest() const {
  ReportRequest r;
  r.kind = TextOf(bblx);
  r.start = TextOf(ksrq);
  r.end = TextOf(jsrq);
  r.centerId = Trim(TextOf(wzym));
  // Taken from siteName_ and not from wz, whose text has been through QShown and may differ from
  // the name the report folder is built on.
  r.siteName = siteName_;
  r.index = reportIndex;
  r.reportFolder = ReportFolderOf(UserDataFolder(), r.siteName);
  return r;
}

void SummaryWindow::ShowSiteName(const std::string& name) {
  siteName_ = name;
  wz->setText(QShown(name));
}

void SummaryWindow::FormShow() {
  // Text that is no number gives -1, which the test below turns away like any other index this
  // window does not show.
  reportIndex = ToInt(Trim(TextOf(bbindex)), -1);
  StatusBar1->clearMessage();
  if (reportIndex != kSummaryReport && reportIndex != kIndicatorReport) return;
  const ReportRequest request = CurrentRequest();
  MakeReportFolder(request.reportFolder);
  ReportTable table;
  // A report source, when set, takes precedence over the database. With neither at hand the table
  // stays as constructed.
  if (reportSource_) {
    table = reportSource_(request);
  } else if (programDatabase && programDatabase->Connected()) {
    table = BuildReport(programDatabase->DatabaseKovra, request);
  }
  if (!table.built) return;
  // Captions that came with the table win; the catalog's columns fill in when there are none. The
  // node needs no null test, as only two known report indexes get this far.
  std::vector<std::string> columns = table.ShownColumns();
  if (columns.empty())
    for (const ReportColumn& c : ReportNodeAt(reportIndex)->columns) columns.push_back(c.caption);
  ListView1->SetCaptions(columns);
  // The rows are moved out of the table, so nothing after this line may read them; the status text
  // is still intact.
  ListView1->ShowRows(std::move(table.rows));
  if (!table.status.empty()) StatusBar1->showMessage(Q(table.status));
}

// Gathers the source from the widgets and exports within this call, without RunAside, so the
// window does not respond until the export returns.
void SummaryWindow::BitBtn2Click() {
  ShowMessageBox(kExcelCloseFirst, kExcelCaption, BoxIcon::Question, kBoxOk, this);
  SheetSource source;
  source.title = S(Panel3->text());
  source.siteName = siteName_;
  source.dateLine = TextOf(nn);
  source.columns = ListView1->Captions();
  source.rows = ListView1->Rows();
  source.reportFolder = ReportFolderOf(UserDataFolder(), source.siteName);
  const SheetBuilder builder =
      reportIndex == kSummaryReport ? ExportSummaryXls : reportIndex == kIndicatorReport ? ExportIndicatorXls : nullptr;
  FinishExcelExport(RunExcelExport(source, builder), this);
}

// reject leads to done, which clears the list before the dialog closes.
void SummaryWindow::BitBtn1Click() { reject(); }

void SummaryWindow::FormClose() {
  ListView1->ClearAll();
}

}  // namespace kovra
