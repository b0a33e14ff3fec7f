// The report window's actions on the selected row: the drill and open buttons, "网页定义",
// the double-click, the right-click menu, the summary's explanation of a click, header sorting.
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include "platform/Services.h"
#include "reports/ReportCatalog.h"
#include "ui/BusyCursor.h"
#include "ui/QtText.h"
#include "ui/reports/PathView.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportWindow.h"

namespace kovra {

// Carries out what the catalog functions decided. The click handlers only collect the row and the
// report index, so the messages and window calls for a row action are all here. The hooks
// definePage and openExtension and the pathView pointer may be unset, and their actions then do
// nothing.
void ReportWindow::CarryOut(const RowAction& action) {
  switch (action.kind) {
    case RowActionKind::Nothing: break;
    case RowActionKind::Refuse: ShowMessageBox(action.message, action.caption, action.icon, kBoxOk, this); break;
    case RowActionKind::OpenUrl: OpenOrTell(action.url, this); break;
    case RowActionKind::DefinePage:
      if (definePage) definePage(action.url);
      break;
    case RowActionKind::Extension:
      // The request of the report in view goes along, so the extension receives the same site and
      // period as the list.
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
  // Null tells the catalog that no row is selected. The pointer refers to this local value, so it
  // is good only for the length of the call; the other button handlers follow the same pattern.
  const auto row = ListView1->SelectedRow();
  CarryOut(RegionButton(reportIndex, row ? &*row : nullptr));
}

void ReportWindow::BitBtn5Click() {
  const auto row = ListView1->SelectedRow();
  CarryOut(HourButton(reportIndex, row ? &*row : nullptr));
}

void ReportWindow::BitBtn6Click() {
  const auto row = ListView1->SelectedRow();
  CarryOut(PageButton(reportIndex, row ? &*row : nullptr));
}

void ReportWindow::BitBtn7Click() {
  const auto row = ListView1->SelectedRow();
  // The number tells OpenButton which of the three open buttons was pressed, since they share one
  // function.
  CarryOut(OpenButton(7, reportIndex, row ? &*row : nullptr));
}

void ReportWindow::BitBtn8Click() {
  const auto row = ListView1->SelectedRow();
  CarryOut(OpenButton(8, reportIndex, row ? &*row : nullptr));
}

void ReportWindow::BitBtn9Click() {
  const auto row = ListView1->SelectedRow();
  CarryOut(OpenButton(9, reportIndex, row ? &*row : nullptr));
}

void ReportWindow::BitBtn11Click() {
  const auto row = ListView1->SelectedRow();
  // The currentCenterId hook takes precedence when it is set; otherwise the site of the report in
  // view is used.
  CarryOut(DefinePageButton(reportIndex, row ? &*row : nullptr, currentCenterId ? currentCenterId() : reportCenterId));
}

// Stands in for the buttons the report offers. isVisibleTo asks whether a button is hidden within
// this window, so the answer does not depend on the window itself being on screen. When both are
// shown, both actions run in this order.
void ReportWindow::ListView1DblClick() {
  if (BitBtn4->isVisibleTo(this)) BitBtn4Click();
  if (BitBtn7->isVisibleTo(this)) BitBtn7Click();
}

int ReportWindow::RowMenu() const { return RowMenuOf(reportIndex, ListView1->SelectedRow().has_value()); }

// Only the summary explains its rows. A click that leaves no row selected puts the hint back in
// place of the last explanation.
void ReportWindow::ListView1Click() {
  if (reportIndex != kSummaryReport) return;
  if (!ListView1->SelectedRow()) {
    RichEdit2->setPlainText(kExplanationHint);
    return;
  }
  ShowIntroduction(RichEdit2, SummaryExplanation(ListView1->CurrentRow()));
  ListView1->setFocus();
}

void ReportWindow::ListView1ColumnClick(int column) {
  if (!IsSortable(reportIndex)) return;
  sort.sortColumn = column;
  const BusyCursor busy;
  // The sort kind is looked up by report as well as column, because the same column number holds
  // different data in different reports.
  ListView1->SortBy(column, ColumnSortKind(reportIndex, column), sort.sortFlip);
}

}  // namespace kovra
