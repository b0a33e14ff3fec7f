/*
 * Fills site, page and channel records from database rows, links channels to their parents, and
 * checks or normalises site addresses. Loading a site passes its domain through SiteRootAddress,
 * while IsSiteDomain cuts scheme, path and port off a text before testing the host. A channel owns
 * the pages LoadPages adds, and a channel node of the tree owns its channel.
 */
#include "engine/SiteRecords.h"

#include <cctype>

#include "platform/Database.h"
#include "platform/Text.h"

namespace kovra {
namespace {

// Setting bit 0x20 folds A-Z onto a-z, so one range test covers both cases.
bool IsAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

// A label of a host name; bytes from 0x80 up are the UTF-8 of an international name.
bool IsHostLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (unsigned char c : label)
    if (!IsAsciiAlnum(c) && c != '-' && c < 0x80) return false;
  return true;
}

bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {
    if (host.size() < 4 || host.back() != ']') return false;
    for (unsigned char c : host.substr(1, host.size() - 2))
      if (!std::isxdigit(c) && c != ':' && c != '.') return false;
    return true;
  }
  // Labels of digits only make an IPv4 address, which has four parts up to 255.
  bool numeric = true, octets = true;
  int labels = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    // After the last dot the length is npos, which takes the rest. Two adjacent dots or a dot at
    // the end give an empty label, which IsHostLabel refuses.
    std::string_view label = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (!IsHostLabel(label)) return false;
    ++labels;
    // The size is tested before std::stoi runs, so it converts three digits at most and cannot
    // overflow.
    if (label.find_first_not_of("0123456789") != std::string_view::npos)
      numeric = false;
    else if (label.size() > 3 || std::stoi(std::string(label)) > 255)
      octets = false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return !numeric || (octets && labels == 4);
}

bool IsPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

std::string SiteRootAddress(std::string_view domain) {
  std::string d = Trim(domain);
  // Returns before back() is called, which is undefined on an empty string.
  if (d.empty()) return d;
  if (d.back() != '/') d += '/';
  if (!StartsWithNoCase(d, "http://") && !StartsWithNoCase(d, "https://")) d.insert(0, "http://");
  return d;
}

bool IsSiteDomain(std::string_view domain) {
  std::string d = Trim(domain);
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
  // refused here as control characters.
  for (unsigned char c : d)
    if (c <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\') return false;
  std::string_view rest(d);
  if (StartsWithNoCase(rest, "http://"))
    rest.remove_prefix(7);
  else if (StartsWithNoCase(rest, "https://"))
    rest.remove_prefix(8);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  std::string_view host = authority;
  std::size_t colon = authority.rfind(':');
  // A colon with a "]" after it belongs to an IPv6 address. In [::1] the last colon is such a one,
  // so no port is cut off; in [::1]:8080 it is not, and 8080 is checked as the port.
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    if (!IsPort(authority.substr(colon + 1))) return false;
    host = authority.substr(0, colon);
  }
  return IsHostName(host);
}

// Leaves spare1, spare2 and analysisDate as they were.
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
  s.Domain1 = SiteRootAddress(s.Domain1);
}

// Copies the whole record and puts the two kept fields back, so a field added to WebService is
// copied without a change here.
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

// Also copies flag, which LoadFromRow does not touch.
void WebPage::Assign(WebPage& t, const WebPage& s) { t = s; }

void WebColumn::LoadFromRow(const Statement& row) {
  CENTERID = row.Text("CENTERID");
  COLUMNID = row.Text("COLUMNID");
  NAME = row.Text("NAME");
  PARENTID = row.Text("PARENTID");
  DEEPTH = static_cast<int>(row.Int("DEEPTH"));
}

// Copies field by field because pages holds unique_ptrs and cannot be copied. The target keeps its
// own pages, spares and parent link.
void WebColumn::Assign(const WebColumn& s) {
  COLUMNID = s.COLUMNID;
  CENTERID = s.CENTERID;
  NAME = s.NAME;
  DEEPTH = s.DEEPTH;
  PARENTID = s.PARENTID;
}

// The old link is cleared first, so a PARENTID missing from the list leaves parent null rather
// than stale. The pointer is good only as long as the parent channel lives.
WebColumn* WebColumn::LinkParent(KeyedList<WebColumn*>& channels) {
  parent = nullptr;
  if (PARENTID == "-1") return nullptr;
  if (WebColumn** found = channels.Find(PARENTID)) parent = *found;
  return parent;
}

// Appends to pages without clearing them: loading twice with no FreePages between lists each page
// twice.
void WebColumn::LoadPages(Database& db) {
  Statement q = db.Prepare("select * from PageAttr where COLUMNID=?");
  q.Bind(1, ToInt64(COLUMNID, -1));
  while (q.Step()) {
    auto page = std::make_unique<WebPage>();
    WebPage::LoadFromRow(*page, q);
    pages.push_back(std::move(page));
  }
}

long long RecordId(std::string_view text) { return ToInt64(Trim(text), -1); }

void WebColumn::FreePages() { pages.clear(); }

// data is untyped, so kind alone decides the cast. A page node frees nothing, since its page
// belongs to the channel's list; its pointer dangles once the channel node is gone.
TreeNode::~TreeNode() {
  if (data && kind == kChannel) {
    auto* column = static_cast<WebColumn*>(data);
    column->FreePages();
    delete column;
  }
  data = nullptr;
}

// Unlike SiteRootAddress, it takes any "//" as a sign that a scheme is there. Upper-casing comes
// last, so the added scheme is upper case too.
std::string NormalizeDomain(std::string_view text) {
  std::string s = Trim(text);
  if (s.empty()) return s;
  if (s.back() != '/') s += '/';
  if (s.find("//") == std::string::npos) s.insert(0, "http://");
  return ToUpper(s);
}

}  // namespace kovra
