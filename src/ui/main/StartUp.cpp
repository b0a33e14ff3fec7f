/*
 * Sets up fonts and language, then creates the program's database object and windows and wires
 * them together. Each creation also records a destroyer, and DestroyProgramWindows runs these
 * backwards, both at the end and when start-up fails. The windows are joined by callbacks set
 * here: the report windows ask the main window for site switches and the shared globals for the
 * current site.
 */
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

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "reports/chart/ChartRenderer.h"
#include "ui/main/CurrentSite.h"
#include "ui/ftp/RemoteLogBrowser.h"
#include "ui/pages/ChannelDialog.h"
#include "ui/pages/PageDialog.h"
#include "ui/sites/PageExtensionsDialog.h"
#include "ui/ftp/DownloadBox.h"
#include "ui/pages/PageDefinitionDialog.h"
#include "ui/ftp/LogDownloadWindow.h"
#include "ui/main/AboutBox.h"
#include "ui/pages/BrowserAddressPicker.h"
#include "ui/analysis/AppendOrReplaceQuestion.h"
#include "ui/pages/HomePageDialog.h"
#include "ui/main/MainWindow.h"
#include "reports/ReportPeriod.h"
#include "reports/extension/ExtensionPage.h"
#include "ui/BusyCursor.h"
#include "ui/WorkAside.h"
#include "ui/reports/ExcelButton.h"
#include "ui/reports/SummaryWindow.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/ReportWindow.h"
#include "ui/analysis/LogSourceDialog.h"
#include "ui/reports/PathView.h"
#include "ui/main/VersionBox.h"
#include "ui/main/SupportBox.h"
#include "ui/sites/SiteDialog.h"

namespace kovra {
namespace {

std::vector<std::string> created;
// One entry per created object, in step with the names in created.
std::vector<std::function<void()>> destroyers;

// Creates the object, stores it in its global pointer and records how to undo that. The destroyer
// keeps a reference to the pointer itself, so pass only variables that live as long as the
// program, never a local one.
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

// Applies to the whole application, so call it before windows are created. The font families are
// tried in order until one is installed, and the size is in pixels, independent of the screen's
// DPI.
void SetUpApplication(QApplication& app) {
  QFont font;
  font.setFamilies({"SimSun", "NSimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"});
  font.setPixelSize(12);
  app.setFont(font);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  // Without the catalogue (Debian's qt6-translations-l10n) Qt's texts stay English.
  auto* qtTexts = new QTranslator(&app);
  // Looks for the Chinese qtbase catalogue in Qt's own translations folder. An installed
  // translator must stay alive, which its parent, the application, takes care of; one that did not
  // load is deleted at once.
  if (qtTexts->load(chinese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtTexts);
  else
    delete qtTexts;
}

// Returns false with everything taken down again when the main window cannot load its site list.
// Starting with a teardown lets it be called repeatedly without leaving older windows behind.
bool CreateProgramWindows() {
  DestroyProgramWindows();
  // Created first because the main window's constructor already uses it, and therefore destroyed
  // last, after the main window's destructor has removed its log watch.
  programDatabase = new ProgramDatabase([](const std::string& text, const std::string& caption) {
    ShowMessageBox(text, caption, BoxIcon::Question, kBoxOk);
  });
  created.push_back("ProgramDatabase");
  destroyers.push_back([] {
    delete programDatabase;
    programDatabase = nullptr;
  });
  // Created and filled before the other windows, so a failed site list ends the start-up with only
  // two objects to remove.
  Create(mainWindow, "MainWindow");
  if (!mainWindow->FormCreate()) {
    DestroyProgramWindows();
    return false;
  }
  Create(aboutBox, "AboutBox");
  Create(pageDefinitionDialog, "PageDefinitionDialog");
  Create(pageExtensionsDialog, "PageExtensionsDialog");
  Create(downloadBox, "DownloadBox");
  Create(chartRenderer, "ChartRenderer");
  Create(logSourceDialog, "LogSourceDialog");
  Create(versionBox, "VersionBox");
  Create(remoteLogBrowser, "RemoteLogBrowser");
  Create(siteDialog, "SiteDialog");
  Create(logDownloadWindow, "LogDownloadWindow");
  Create(extensionReportWindow, "ExtensionReportWindow");
  Create(reportWindow, "ReportWindow");
  // The report window switches sites through the main window, which owns the current site.
  reportWindow->SetSiteSwitcher({.currentIndex = [] { return mainWindow->SiteIndex(); },
                                 .switchTo = [](int index) { return mainWindow->SwitchSite(index); },
                                 .currentId = [] { return currentCenterId; },
                                 .currentName = [] { return currentSiteName; }});
  Create(summaryWindow, "SummaryWindow");
  Create(channelDialog, "ChannelDialog");
  Create(appendOrReplaceQuestion, "AppendOrReplaceQuestion");
  Create(pathView, "PathView");
  // The report windows define pages through the main window's page dialog, for its current site.
  const auto definePage = [](const std::string& url) {
    pageDefinitionDialog->page1->setText(QString::fromStdString(url));
    pageDefinitionDialog->pagefuc1->clear();
    RunModal(*pageDefinitionDialog);
  };
  reportWindow->definePage = definePage;
  // Reads the global at each call, so the window follows a site switch without being told.
  reportWindow->currentCenterId = [] { return currentCenterId; };
  // A drill-down opens the extension report window for the item, with the report's period.
  reportWindow->openExtension = [](const DrillDown& drill, const ReportRequest& request) {
    extensionReportWindow->Open(drill, request, reportWindow->nn->text().toStdString(), reportWindow->windowTitle().toStdString());
  };
  // The extension window's Excel button: its list as the sheet of its parent report, saved in
  // the folder of the site that the report window shows.
  extensionReportWindow->exportExcel = [] {
    // The inner function limits the busy cursor to taking the snapshot; it is gone before the
    // export starts.
    const ShownExtension shown = [] {
      const BusyCursor busy;
      return extensionReportWindow->Snapshot();
    }();
    const std::string folder = ReportFolderOf(UserDataFolder(), reportWindow->wz->text().toStdString());
    const SheetSource source = SheetSourceOf(shown, folder);
    const SheetBuilder builder = ExtensionSheetBuilder(shown.parentIndex);
    HeldCloses closes;
    // The work refers to source by reference, so source must stay in this scope until RunAside has
    // returned. The builder is copied in.
    FinishExcelExport(RunAside([&source, builder] { return RunExcelExport(source, builder); }, closes),
                      extensionReportWindow, closes);
  };
  pathView->definePage = definePage;
  pathView->currentCenterId = [] { return currentCenterId; };
  Create(supportBox, "SupportBox");
  Create(homePageDialog, "HomePageDialog");
  Create(browserAddressPicker, "BrowserAddressPicker");
  Create(pageDialog, "PageDialog");
  return true;
}

// Runs the destroyers from last to first, so later windows go before the main window and the
// database object goes at the very end. With nothing created it does nothing.
void DestroyProgramWindows() {
  while (!destroyers.empty()) {
    destroyers.back()();
    destroyers.pop_back();
  }
  created.clear();
}

// Names in creation order; the reference shows later creations and is empty after a teardown.
const std::vector<std::string>& CreatedWindows() { return created; }

}  // namespace kovra
