// Writes the workbook of every sheet kind from the fixture lists of a JSON file, through the
// export sequence the Excel buttons run, into OUTDIR/Report/<trimmed site>_Report/; the
// checkers read them back with openpyxl and LibreOffice. Prints a line for each fixture: the
// kind of sheet its report's catalog row names, a tab, the path written (empty when none).
//
//   excel_fixture_sheets FIXTURES.json OUTDIR
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <string>

#include "export/excel/ExcelExport.h"
#include "reports/ReportPeriod.h"

using namespace kovra;

namespace {

std::string S(const QJsonValue& value) { return value.toString().toStdString(); }

// The name check_sheets.py knows a kind of sheet by.
const char* KindName(ReportSheet sheet) {
  switch (sheet) {
    case ReportSheet::Summary: return "Summary";
    case ReportSheet::Indicator: return "Indicator";
    case ReportSheet::List4: return "List4";
    case ReportSheet::List5: return "List5";
    case ReportSheet::List6: return "List6";
    case ReportSheet::List8: return "List8";
    case ReportSheet::ExtensionList4: return "ExtensionList4";
    case ReportSheet::ExtensionList5: return "ExtensionList5";
    case ReportSheet::None: break;
  }
  return "None";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: excel_fixture_sheets FIXTURES.json OUTDIR\n");
    return 2;
  }
  QFile file(argv[1]);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
  const std::string folder = ReportFolderOf(std::string(argv[2]) + "/", S(doc["site"]));
  if (!MakeReportFolder(folder)) {
    std::fprintf(stderr, "cannot make %s\n", folder.c_str());
    return 1;
  }
  int failures = 0;
  for (const QJsonValue& entry : doc["sheets"].toArray()) {
    const QJsonObject sheet = entry.toObject();
    SheetSource source;
    source.title = S(sheet["title"]);
    source.siteName = S(doc["site"]);
    source.dateLine = S(doc["dateLine"]);
    source.subject = S(sheet["subject"]);
    for (const QJsonValue& c : sheet["columns"].toArray()) source.columns.push_back(S(c));
    for (const QJsonValue& r : sheet["rows"].toArray()) {
      const QJsonArray cells = r.toArray();
      ReportRow row{S(cells[0]), {}};
      for (qsizetype k = 1; k < cells.size(); ++k) row.subItems.push_back(S(cells[k]));
      source.rows.push_back(std::move(row));
    }
    source.reportFolder = folder;
    const int index = sheet["index"].toInt();
    const bool extension = S(sheet["window"]) == "extension";
    const ReportNode* node = ReportNodeAt(index);
    const ReportSheet kind = !node ? ReportSheet::None : extension ? node->drillSheet : node->sheet;
    const SheetBuilder builder = extension ? ExtensionSheetBuilder(index) : ReportSheetBuilder(index);
    const ExcelExportOutcome outcome = RunExcelExport(source, builder);
    if (!outcome.message.empty()) {
      std::fprintf(stderr, "index %d: %s\n", index, outcome.message.c_str());
      ++failures;
    }
    std::printf("%s\t%s\n", KindName(kind), outcome.openPath.c_str());
  }
  return failures ? 1 : 0;
}
