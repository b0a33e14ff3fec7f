#pragma once
// What the report windows' export buttons do with the export's outcome: show its message
// (caption "Kovra 提示...", question icon, OK) or open the written file, telling the user
// where it lies when the desktop cannot open it. A window closed while the file was written
// closes after the message and before the file is opened; when that ends the program, the
// file is left for the user to open, not handed to an opener of a program that is leaving.
#include <string>

#include "export/excel/ExcelExport.h"

class QWidget;

namespace kovra {

class HeldCloses;

void FinishExport(const std::string& failure, const std::string& written, QWidget* owner, HeldCloses& closes);
void FinishExcelExport(const ExcelExportOutcome& outcome, QWidget* owner, HeldCloses& closes);
// A workbook written on the window's thread: no close was held meanwhile.
void FinishExcelExport(const ExcelExportOutcome& outcome, QWidget* owner);

}  // namespace kovra
