#include "ui/main/StartUp.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>
#include <functional>

#include "engine/DataModule.h"
#include "platform/Services.h"
#include "reports/chart/FormChart.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/TDownLogfileFrm.h"
#include "ui/main/TFormColumn.h"
#include "ui/main/TFormDir.h"
#include "ui/main/TFormDocView.h"
#include "ui/main/TFormDownloading.h"
#include "ui/main/TFormPageDef.h"
#include "ui/main/TTLogdownload.h"
#include "ui/main/Tabout.h"
#include "ui/main/Tbrowse.h"
#include "ui/main/Tfrmanalybz.h"
#include "ui/main/Thomepagedy.h"
#include "ui/main/Tkovraprot.h"
#include "reports/ReportPeriod.h"
#include "reports/extension/ExtensionPage.h"
#include "reports/window/ExcelButton.h"
#include "reports/window/Tkovraview2t.h"
#include "reports/extension/Tkovraview31t.h"
#include "reports/window/Tkovraview3t.h"
#include "ui/main/Tkovraview4t_2.h"
#include "reports/window/Tkovraview5t.h"
#include "ui/main/Tlogv.h"
#include "ui/main/Tsupport.h"
#include "ui/main/Twebinfot.h"

namespace kovra {
namespace {

std::vector<std::string> created;
std::vector<std::function<void()>> destroyers;

template <typename T>
void Create(T*& global, const char* name) {
  global = new T;
  created.push_back(name);
  destroyers.push_back([&global] {
    delete global;
    global = nullptr;
  });
}

}  // namespace

void SetUpApplication(QApplication& app) {
  QFont font;
  font.setFamilies({"SimSun", "NSimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"});
  font.setPixelSize(12);
  app.setFont(font);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  // Without the catalogue (Debian's qt6-translations-l10n) Qt's texts stay English.
  auto* qtTexts = new QTranslator(&app);
  if (qtTexts->load(chinese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtTexts);
  else
    delete qtTexts;
}

bool CreateProgramWindows() {
  DestroyProgramWindows();
  DataModule1 = new TDataModule1([](const std::string& text, const std::string& caption) {
    ShowMessageBox(text, caption, BoxIcon::Question, kBoxOk);
  });
  created.push_back("TDataModule1");
  destroyers.push_back([] {
    delete DataModule1;
    DataModule1 = nullptr;
  });
  Create(kovraprot, "Tkovraprot");
  if (!kovraprot->FormCreate()) {
    DestroyProgramWindows();
    return false;
  }
  Create(about, "Tabout");
  Create(FormPageDef, "TFormPageDef");
  Create(FormDocView, "TFormDocView");
  Create(FormDownloading, "TFormDownloading");
  Create(FormChart, "TFormChart");
  Create(kovraview4t_2, "Tkovraview4t_2");
  Create(logv, "Tlogv");
  Create(DownLogfileFrm, "TDownLogfileFrm");
  Create(webinfot, "Twebinfot");
  Create(TLogdownload, "TTLogdownload");
  Create(kovraview31t, "Tkovraview31t");
  Create(kovraview3t, "Tkovraview3t");
  // The report window switches sites through the main window, which owns the current site.
  kovraview3t->SetSiteSwitcher({.currentIndex = [] { return kovraprot->ComboBox7->currentIndex(); },
                                .switchTo = [](int index) { return kovraprot->SwitchSite(index); },
                                .currentId = [] { return currentCenterId; },
                                .currentName = [] { return currentSiteName; }});
  Create(kovraview2t, "Tkovraview2t");
  Create(FormColumn, "TFormColumn");
  Create(frmanalybz, "Tfrmanalybz");
  Create(kovraview5t, "Tkovraview5t");
  // The report windows define pages through the main window's page dialog, for its current site.
  const auto definePage = [](const std::string& url) {
    FormPageDef->page1->setText(QString::fromStdString(url));
    FormPageDef->pagefuc1->clear();
    RunModal(*FormPageDef);
  };
  kovraview3t->definePage = definePage;
  kovraview3t->currentCenterId = [] { return currentCenterId; };
  // A drill-down opens the extension report window for the item, with the report's period.
  kovraview3t->openExtension = [](const DrillDown& drill, const ReportRequest& request) {
    kovraview31t->Open(drill, request, kovraview3t->nn->text().toStdString(), kovraview3t->windowTitle().toStdString());
  };
  // The extension window's Excel button: its list as the sheet of its parent report, saved in
  // the folder of the site that the report window shows.
  kovraview31t->exportExcel = [] {
    const ShownExtension shown = kovraview31t->Snapshot();
    const std::string folder = ReportFolderOf(ProgramFolder(), kovraview3t->wz->text().toStdString());
    FinishExcelExport(RunExcelExport(SheetSourceOf(shown, folder), ExtensionSheetBuilder(shown.parentIndex)),
                      kovraview31t);
  };
  kovraview5t->definePage = definePage;
  kovraview5t->currentCenterId = [] { return currentCenterId; };
  Create(support, "Tsupport");
  Create(homepagedy, "Thomepagedy");
  Create(browse, "Tbrowse");
  Create(FormDir, "TFormDir");
  return true;
}

void DestroyProgramWindows() {
  while (!destroyers.empty()) {
    destroyers.back()();
    destroyers.pop_back();
  }
  created.clear();
}

const std::vector<std::string>& CreatedWindows() { return created; }

}  // namespace kovra
