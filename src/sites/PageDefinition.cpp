/*
 * Checks a page URL, builds the row from the dialog's target and stores it through PageTable.
 * Refusals come back as values, so the caller can word them, while database failures throw.
 */
#include "sites/PageDefinition.h"

#include "platform/Text.h"
#include "sites/PageTable.h"

namespace kovra {

const char* PageUrlRefusal(const std::string& url) {
  if (url.empty()) return "网页URL地址不能为空";
  if (url.find('\'') != std::string::npos) return "网页URL地址中不能有\"'\"字符";
  if (url.find(',') != std::string::npos) return "网页URL地址中不能有\",\"字符";
  return nullptr;
}

WebPage PageOfTarget(const PageDefTarget& t, const std::string& url, const std::string& functionality) {
  WebPage page;
  page.PAGE = url;
  page.FUNCTIONALITY = functionality;
  page.COLUMNID = t.mode == 1 ? t.columnId : t.oldColumnId;
  page.SERVICEID = t.centerId;
  return page;
}

PageSave SavePage(Database& db, const PageDefTarget& t, const WebPage& page) {
  if (t.columnId.empty() || !ColumnExists(db, t.centerId, page.COLUMNID)) return PageSave::kNoChannel;
  if (t.mode == 1) {
    if (SitePageExists(db, t.centerId, page.PAGE)) return PageSave::kExists;
    InsertPage(db, page);
    return PageSave::kAdded;
  }
  // A URL that differs from the old one only in ASCII case skips the duplicate test, which would
  // find the page itself: "/A.htm" can become "/a.htm".
  if (!EqualsNoCase(page.PAGE, t.oldPage) && SitePageExists(db, t.centerId, page.PAGE)) return PageSave::kExists;
  return UpdatePage(db, page, t.oldPage, t.oldColumnId) ? PageSave::kUpdated : PageSave::kGone;
}

}  // namespace kovra
