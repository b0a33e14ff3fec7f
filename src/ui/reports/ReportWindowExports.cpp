// The report window's exports of the report shown: the HTML page and the workbook, both read
// from the same snapshot of the labels and the list.
#include <QLabel>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/ProgramDatabase.h"
#include "reports/ReportPeriod.h"
#include "ui/BusyCursor.h"
#include "ui/QtText.h"
#include "ui/WorkAside.h"
#include "ui/reports/ExcelButton.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportWindow.h"

namespace kovra {

// Copies what an export needs out of the widgets into a plain value, so the work handed to
// RunAside reads this copy and not the window's labels or list.
ShownReport ReportWindow::Snapshot() const {
  ShownReport r;
  r.index = reportIndex;
  r.siteName = S(wz->text());
  r.kind = S(bblx->text());
  r.dateLine = S(nn->text());
  r.title = S(Panel3->text());
  r.jlzs = S(jlzs->text());
  r.columns = ListView1->Captions();
  r.rows = ListView1->Rows();
  std::error_code ec;
  // The overload taking an error code reports a failed lookup as false instead of throwing, so a
  // chart file that is gone or cannot be checked leaves chartPath unset.
  if (!reportJpegPath.empty() && std::filesystem::exists(std::filesystem::u8path(reportJpegPath), ec))
    r.chartPath = reportJpegPath;
  r.dataFolder = ShippedDataFolder();
  r.reportFolder = ReportFolderOf(UserDataFolder(), r.siteName);
  return r;
}

void ReportWindow::BitBtn3Click() {
  std::optional<ShownReport> shown;
  {
    const BusyCursor busy;
    shown = Snapshot();
  }
  // Declared ahead of the export because RunAside and the finishing call both take it, so it has
  // to outlive them both.
  HeldCloses closes;
  const HtmlExportResult page = RunAside([&shown] { return ExportReportHtml(*shown); }, closes);
  FinishExport(page.ok ? "" : page.message, page.pagePath, this, closes);
}

void ReportWindow::BitBtn2Click() {
  std::optional<SheetSource> source;
  {
    const BusyCursor busy;
    source = SheetSourceOf(Snapshot());
  }
  // Chosen before the export starts and captured by value, so the work does not read reportIndex.
  const SheetBuilder builder = ReportSheetBuilder(reportIndex);
  HeldCloses closes;
  FinishExcelExport(RunAside([&source, builder] { return RunExcelExport(*source, builder); }, closes), this, closes);
}

}  // namespace kovra
