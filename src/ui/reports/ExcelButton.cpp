/*
 * Ends HTML and Excel exports alike through one routine that takes an empty failure text as
 * success, so a failed export must bring a message to be told.
 */
#include "ui/reports/ExcelButton.h"

#include "platform/Services.h"
#include "ui/WorkAside.h"

namespace kovra {

void FinishExport(const std::string& failure, const std::string& written, QWidget* owner, HeldCloses& closes) {
  if (!failure.empty()) ShowMessageBox(failure, kExcelCaption, BoxIcon::Question, kBoxOk, owner);
  // Carried out after a failure too, so a held close is not lost.
  const bool programGoesOn = closes.CarryOut();
  if (failure.empty() && programGoesOn) OpenOrTell(written, owner);
}

void FinishExcelExport(const ExcelExportOutcome& outcome, QWidget* owner, HeldCloses& closes) {
  FinishExport(outcome.message, outcome.openPath, owner, closes);
}

void FinishExcelExport(const ExcelExportOutcome& outcome, QWidget* owner) {
  HeldCloses none;
  FinishExcelExport(outcome, owner, none);
}

}  // namespace kovra
