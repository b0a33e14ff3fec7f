#pragma once
// What the report windows' Excel buttons do with the export's outcome: show its message
// (caption "Kovra 提示...", question icon, OK) or open the saved workbook, telling the user
// where it lies when the desktop cannot open it.
#include "export/excel/ExcelExport.h"

class QWidget;

namespace kovra {

void FinishExcelExport(const ExcelExportOutcome& outcome, QWidget* owner);

}  // namespace kovra
