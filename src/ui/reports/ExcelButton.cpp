#include "ui/reports/ExcelButton.h"

#include "platform/Services.h"

namespace kovra {

void FinishExcelExport(const ExcelExportOutcome& outcome, QWidget* owner) {
  if (!outcome.message.empty()) {
    ShowMessageBox(outcome.message, kExcelCaption, BoxIcon::Question, kBoxOk, owner);
    return;
  }
  OpenOrTell(outcome.openPath, owner);
}

}  // namespace kovra
