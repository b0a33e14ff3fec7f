// The report window's exports of the report shown: the HTML page and the workbook, both read
// from the same snapshot of the labels and the list.
#include <QLabel>
#include <QTreeWidget>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "reports/ReportPeriod.h"
#include "ui/BusyCursor.h"
#include "ui/QtText.h"
#include "ui/reports/ExcelButton.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportWindow.h"

namespace kovra {

ShownReport ReportWindow::Snapshot() const {
  ShownReport r;
  r.index = reportIndex;
  r.siteName = S(wz->text());
  r.kind = S(bblx->text());
  r.dateLine = S(nn->text());
  r.title = S(Panel3->text());
  r.jlzs = S(jlzs->text());
  r.columns = ListColumns(ListView1);
  r.rows = ListRows(ListView1);
  std::error_code ec;
  if (!reportJpegPath.empty() && std::filesystem::exists(std::filesystem::u8path(reportJpegPath), ec))
    r.chartPath = reportJpegPath;
  r.dataFolder = ShippedDataFolder();
  r.reportFolder = ReportFolderOf(UserDataFolder(), r.siteName);
  return r;
}

void ReportWindow::BitBtn3Click() {
  std::optional<BusyCursor> busy(std::in_place);
  const HtmlExportResult page = ExportReportHtml(Snapshot());
  busy.reset();
  if (!page.ok) {
    ShowMessageBox(page.message, "Kovra 提示...", BoxIcon::Question, kBoxOk, this);
    return;
  }
  OpenOrTell(page.pagePath, this);
}

void ReportWindow::BitBtn2Click() {
  std::optional<BusyCursor> busy(std::in_place);
  const ExcelExportOutcome outcome = RunExcelExport(SheetSourceOf(Snapshot()), ReportSheetBuilder(reportIndex));
  busy.reset();
  FinishExcelExport(outcome, this);
}

}  // namespace kovra
