/*
 * Turns a tree selection into a target that can be saved, checks the URL, writes the page and
 * reports the outcome. PageDefTargetFromTree runs when a dialog is filled, CheckPageUrl and then
 * SavePageDef when the user saves. Between these steps the target carries ids and texts instead of
 * node pointers, so it does not depend on the nodes it was read from.
 */
#include "ui/pages/PageDialogSave.h"

#include <QAction>
#include <QTreeWidget>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "ui/pages/PageNodes.h"
#include "ui/main/MainWindow.h"

namespace kovra {

PageDefTarget PageDefTargetFromTree(const QTreeWidgetItem* channelNode, const QTreeWidgetItem* selectedNode, int mode,
                                    const std::string& siteUrl) {
  PageDefTarget t;
  t.mode = mode;
  t.siteUrl = siteUrl;
  if (const WebColumn* column = ColumnOf(channelNode)) {
    t.columnId = column->COLUMNID;
    t.centerId = column->CENTERID;
    t.columnName = column->NAME;
  }
  const WebPage* page = PageOf(selectedNode);
  // The parent test keeps a page of one channel from being edited under another: mode 0 with a
  // page of channel A selected and channel B passed in gives mode 1, and the old values stay
  // unset.
  if (mode == 0 && page && selectedNode->parent() == channelNode) {
    t.oldPage = page->PAGE;
    t.oldColumnId = page->COLUMNID;
    t.oldFunctionality = page->FUNCTIONALITY;
  } else {
    t.mode = 1;
  }
  return t;
}

bool CheckPageUrl(const std::string& url, QWidget* parent) {
  const char* refusal = PageUrlRefusal(url);
  if (!refusal) return true;
  ShowMessageBox(refusal, "错误信息", BoxIcon::Critical, kBoxOk, parent);
  return false;
}

bool SavePageDef(const PageDefTarget& t, const std::string& url, const std::string& functionality,
                 const PageDefTexts& texts, QWidget* parent) {
  auto refuse = [&](const char* text) {
    ShowMessageBox(text, "错误", BoxIcon::Critical, kBoxOk, parent);
    return false;
  };
  if (!programDatabase || !programDatabase->Connected()) return true;
  const WebPage page = PageOfTarget(t, url, functionality);
  try {
    switch (SavePage(programDatabase->DatabaseKovra, t, page)) {
      case PageSave::kNoChannel:
        return refuse(kNoChannelText);
      case PageSave::kExists:
        return refuse(t.mode == 1 ? texts.addExists : texts.editExists);
      case PageSave::kAdded:
        // The tree follows before the message box opens, so the new page is already in place while
        // the box waits.
        if (mainWindow && t.updatesTree) mainWindow->Pages().PageAdded(page);
        ShowMessageBox(texts.added, "Kovra提示信息", BoxIcon::Information, kBoxOk, parent);
        break;
      case PageSave::kUpdated:
        // The node still carries the old values, so it is looked up by the old channel id and URL;
        // page supplies the new ones.
        if (mainWindow && t.updatesTree) mainWindow->Pages().PageUpdated(t.oldColumnId, t.oldPage, page);
        ShowMessageBox(texts.updated, "Kovra提示信息", BoxIcon::Information, kBoxOk, parent);
        break;
      // Ends without a message and leaves the tree alone; the dialog still closes.
      case PageSave::kGone:
        break;
    }
  } catch (const std::exception&) {
    // Not stored: no success message, nothing changes, the dialog closes.
  }
  return true;
}

void DisablePageCommands() {
  if (mainWindow) mainWindow->Pages().DisablePageCommands();
}

void RestorePageCommands() {
  if (mainWindow) mainWindow->Pages().RestorePageCommands();
}

}  // namespace kovra
