#include "engine/SiteRecords.h"

#include "platform/Database.h"
#include "platform/Text.h"

namespace kovra {

void WebService::LoadFromRow(WebService& s, const Statement& row) {
  s.CENTERID = row.Text("CENTERID");
  s.SERVICEID = row.Text("SERVICEID");
  s.HomePage = row.Text("HomePage");
  s.Domain1 = row.Text("Domain1");
  s.LogFileDir = row.Text("LogFileDir");
  s.NOTES = row.Text("NOTES");
  s.FTPServer = row.Text("FTPServer");
  s.LogfileDesDir = row.Text("LogfileDesDir");
  s.FTPUser = row.Text("FTPUser");
  s.FTPPassword = row.Text("FTPPassword");
  s.FTPPort = row.Text("FTPPort");
  s.DocviewExt = row.Text("DocviewExt");
  if (!s.HomePage.empty() && s.HomePage.front() != '/') s.HomePage.insert(0, "/");
  if (!s.Domain1.empty()) {
    if (s.Domain1.back() != '/') s.Domain1 += '/';
    if (!StartsWithNoCase(s.Domain1, "http://")) s.Domain1.insert(0, "http://");
  }
}

void WebService::Assign(WebService& t, const WebService& s) {
  std::string spare = t.spare1, day = t.analysisDate;
  t = s;
  t.spare1 = std::move(spare);
  t.analysisDate = std::move(day);
}

void WebPage::LoadFromRow(WebPage& p, const Statement& row) {
  p.PAGEID = row.Text("PAGEID");
  p.PAGE = row.Text("PAGE");
  p.COLUMNID = row.Text("COLUMNID");
  p.FUNCTIONALITY = row.Text("FUNCTIONALITY");
  p.SERVICEID = row.Text("SERVICEID");
}

void WebPage::Assign(WebPage& t, const WebPage& s) { t = s; }

void WebColumn::LoadFromRow(const Statement& row) {
  CENTERID = row.Text("CENTERID");
  COLUMNID = row.Text("COLUMNID");
  NAME = row.Text("NAME");
  PARENTID = row.Text("PARENTID");
  DEEPTH = static_cast<int>(row.Int("DEEPTH"));
}

void WebColumn::Assign(const WebColumn& s) {
  COLUMNID = s.COLUMNID;
  CENTERID = s.CENTERID;
  NAME = s.NAME;
  DEEPTH = s.DEEPTH;
  PARENTID = s.PARENTID;
}

WebColumn* WebColumn::LinkParent(KeyedList<WebColumn*>& channels) {
  parent = nullptr;
  if (PARENTID == "-1") return nullptr;
  if (WebColumn** found = channels.Find(PARENTID)) parent = *found;
  return parent;
}

void WebColumn::LoadPages(Database& db) {
  Statement q = db.Prepare("select * from PageAttr where COLUMNID=?");
  q.Bind(1, ToInt64(COLUMNID, -1));
  while (q.Step()) {
    auto page = std::make_unique<WebPage>();
    WebPage::LoadFromRow(*page, q);
    pages.push_back(std::move(page));
  }
}

void WebColumn::FreePages() { pages.clear(); }

TreeNode::~TreeNode() {
  if (data && kind == kChannel) {
    auto* column = static_cast<WebColumn*>(data);
    column->FreePages();
    delete column;
  }
  data = nullptr;
}

}  // namespace kovra
