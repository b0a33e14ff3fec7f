#pragma once
// What the page dialogs share around the save of sites/PageDefinition.h: the target taken
// from the channel tree, the refusals shown as boxes, and the tree and list following a save.
#include <string>

#include "sites/PageDefinition.h"

class QTreeWidgetItem;
class QWidget;

namespace kovra {

// The channel node's ids and, in edit mode, the selected page node's values. An edit without
// a page of the channel selected becomes an add.
PageDefTarget PageDefTargetFromTree(const QTreeWidgetItem* channelNode, const QTreeWidgetItem* selectedNode, int mode,
                                    const std::string& siteUrl);

// The messages of one dialog.
struct PageDefTexts {
  const char* addExists;
  const char* editExists;
  const char* added;
  const char* updated;
};

inline constexpr const char* kNoChannelText = "网页所属频道不存在，不能保存...";

// Checks a trimmed page URL (empty, "'" or ","); false after the message.
bool CheckPageUrl(const std::string& url, QWidget* parent);

// Saves the page: refused (false, after the message; the dialog stays open) when the channel
// no longer exists or the URL is another stored page of the site, ignoring case. Otherwise
// the row is inserted or updated, the tree and list follow when asked, and the result is
// true (the dialog closes), also when the database failed.
bool SavePageDef(const PageDefTarget& target, const std::string& url, const std::string& functionality,
                 const PageDefTexts& texts, QWidget* parent);

// Disables the page management commands while a page dialog is open; the main window's
// change event sets them again when it closes.
void DisablePageCommands();
void RestorePageCommands();

}  // namespace kovra
